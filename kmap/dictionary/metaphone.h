// The sound-alike key of a word: the word converted through the metaphone
// keymap, whose keys are script letters (UTF-8) and outputs Latin codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class KMap;

namespace qlm {

// At most 4 characters; "a" when the conversion gives nothing; empty when the
// keymap converts nothing at the front of the word.
std::optional<std::string> metaphoneKeyOf(KMap& metaphoneKeymap, std::string_view utf8Word);

inline constexpr size_t kMetaphoneKeyLength = 4;

}  // namespace qlm
