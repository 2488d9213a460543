/*
 * Builds keymap records and a small sample keymap for tests and writes them out through Archive,
 * to a file or to memory.
 */
#include "keymap_builder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "format/archive.h"

namespace qlm::test {

MappingEntry makeEntry(uint32_t ordinal, Section section, const std::u16string& output, const char* tag) {
    MappingEntry entry{};
    entry.ordinal = ordinal;
    entry.section = static_cast<uint32_t>(section);
    // At most kOutputUnits units are copied; the value-initialised entry leaves the rest zero.
    std::memcpy(entry.output, output.data(), std::min(output.size(), kOutputUnits) * sizeof(char16_t));
    // Copying at most size - 1 bytes into a zeroed field keeps the last byte zero, so a long tag
    // is cut short but always ends with a terminator.
    std::strncpy(entry.tag, tag, sizeof entry.tag - 1);
    return entry;
}

AlternateForm makeForm(const std::u16string& output, const char* tag) {
    AlternateForm form{};
    // length holds the clamped count, so a longer output is stored cut to kOutputUnits units.
    form.length = static_cast<uint16_t>(std::min(output.size(), kOutputUnits));
    std::memcpy(form.output, output.data(), form.length * sizeof(char16_t));
    std::strncpy(form.tag, tag, sizeof form.tag - 1);
    return form;
}

KMapImg sampleKeymap(const std::string& id, const std::string& language) {
    KMapImg keymap;
    keymap.id = id;
    keymap.language = language;
    keymap.name = language + " test";
    keymap.scheme = "itrans";
    keymap.fontName = "Mangal";
    keymap.fontSize = 12;
    keymap.icon1 = "3301";
    keymap.icon2 = "3302";
    keymap.virama = u"\u094D";
    // Ordinals 1 to 3 number the three entries: two keys and one digit.
    keymap.keyTable["a"] = makeEntry(1, Section::Vowels, u"\u0905");
    keymap.keyTable["k"] = makeEntry(2, Section::Consonants, u"\u0915");
    keymap.digitTable[1] = makeEntry(3, Section::Digits, u"\u0967");
    return keymap;
}

void writeKeymap(const std::string& path, KMapImg& keymap) {
    Archive ar = Archive::storeFile(path);
    keymap.Serialize(ar);
    // ASSERT_TRUE returns only from this function; callers go on unless they check
    // HasFatalFailure().
    ASSERT_TRUE(ar.finish()) << "writing " << path;
}

std::vector<uint8_t> keymapBytes(KMapImg& keymap) {
    Archive ar = Archive::storeMemory();
    keymap.Serialize(ar);
    // A non-fatal check: the bytes are returned even when the archive reports an error.
    EXPECT_TRUE(ar.ok());
    return ar.bytes();
}

}  // namespace qlm::test
