// The notations of a keymap source (.qkt): line preparation, item and token
// splitting, key escapes, the output notation and alternate forms. Pure
// functions; the warnings they raise go to the user through the message seam.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::source {

// Cuts the comment ("//" onward) and the white space at both ends.
std::string prepareLine(std::string_view line);

// Directive values: items up to each comma; after a comma, runs of commas,
// spaces and tabs are skipped. An empty value gives no items.
std::vector<std::string> splitItems(std::string_view value);

// Mapping lines: tokens between runs of spaces and tabs.
std::vector<std::string> splitTokens(std::string_view line);

// Rewrites a key that begins with a backslash by the escape rules (\#, \\,
// \xHEX, octal); other keys are returned as they are.
std::string rewriteKey(std::string_view key);

// An output read in the output notation: up to 32 UTF-16 units and a tag of up
// to 7 letters.
struct Output {
    std::u16string units;
    std::string tag;
};
// Reads text in the output notation. A text that is too long, or that holds
// more than 32 units, is rejected with message 10004 and gives an empty output.
Output readOutput(std::string_view text);

// An alternate form: its class, selector character (0 for none) and output.
struct Form {
    uint8_t formClass;
    uint8_t selector;
    Output output;
};
// defaultClass is the class used without a class letter (1 in vowels, 2 elsewhere).
Form readForm(std::string_view token, uint8_t defaultClass);

// The form class of a class letter; empty for a letter outside the table.
std::optional<uint8_t> formClassOfLetter(char letter);

inline constexpr size_t kMaxOutputBytes = 1024;
inline constexpr size_t kMaxTagLetters = 7;

}  // namespace qlm::source
