// Builds keymap models in test code and writes them as compiled keymap files
// with the engine's own writer.
#pragma once

#include <string>
#include <vector>

#include "format/kmap_img.h"

namespace qlm::test {

// A small keymap: id, language, name "<Language> test", scheme "itrans",
// Unicode output, a vowel "a", a consonant "k" and a digit 1.
KMapImg sampleKeymap(const std::string& id, const std::string& language);

MappingEntry makeEntry(uint32_t ordinal, Section section, const std::u16string& output, const char* tag = "");
AlternateForm makeForm(const std::u16string& output, const char* tag = "");

// Writes the keymap to path; fails the test when the write fails.
void writeKeymap(const std::string& path, KMapImg& keymap);

// The bytes the writer produces for keymap.
std::vector<uint8_t> keymapBytes(KMapImg& keymap);

}  // namespace qlm::test
