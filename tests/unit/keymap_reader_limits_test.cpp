// What the keymap reader keeps of a file that holds more than can be used:
// keys too long to be typed, ids too long for the catalogue.
#include <gtest/gtest.h>

#include "format/archive.h"
#include "format/kmap_img.h"
#include "keymap_builder.h"
#include "quilmar/translit_context.h"

namespace qlm {
namespace {

KMapImg readBack(KMapImg& written) {
    const std::vector<uint8_t> bytes = test::keymapBytes(written);
    Archive in = Archive::loadMemory(bytes.data(), bytes.size());
    KMapImg read;
    read.Serialize(in);
    EXPECT_TRUE(in.ok());
    return read;
}

TEST(KeymapReaderLimitsTest, KeysLongerThanThePendingInputAreSkipped) {
    // The pending input holds 255 characters: a longer key can never match,
    // and building lookups for it would cost memory in proportion to its length.
    KMapImg keymap = test::sampleKeymap("limits", "Hindi");
    const std::string longest(kInputCapacity, 'q'), tooLong(kInputCapacity + 1, 'q');
    keymap.keyTable[longest] = test::makeEntry(3, Section::Others, u"\u0970");
    keymap.keyTable[tooLong] = test::makeEntry(4, Section::Others, u"\u0971");
    keymap.keyTable[std::string(100000, 'z')] = test::makeEntry(5, Section::Others, u"\u0972");

    const KMapImg read = readBack(keymap);
    EXPECT_EQ(read.keyTable.size(), keymap.keyTable.size() - 2);
    EXPECT_TRUE(read.keyTable.contains(longest));
    EXPECT_FALSE(read.keyTable.contains(tooLong));
    EXPECT_TRUE(read.keyTable.contains("k")) << "the keys after a skipped one are read";
    EXPECT_EQ(read.digitTable.size(), keymap.digitTable.size());
    EXPECT_EQ(read.uniscribe, keymap.uniscribe);
}

TEST(KeymapReaderLimitsTest, IdsAreCutToWhatTheCatalogueKeeps) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(31, 'i'), std::string(31, 'i')},
        {std::string(32, 'i'), std::string(31, 'i')},
        {"hindi-" + std::string(60, 'x'), "hindi-" + std::string(25, 'x')},
    };
    for (const auto& [id, kept] : cases) {
        SCOPED_TRACE(id.size());
        KMapImg keymap = test::sampleKeymap(id, "Hindi");
        EXPECT_EQ(readBack(keymap).id, kept);
    }
}

}  // namespace
}  // namespace qlm
