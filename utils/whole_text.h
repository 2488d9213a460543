// Whole-text conversion: a text through one keymap, and through a chain of
// keymaps where each converts the output of the one before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qlm::utils {

// How narrow engine input carries its text.
enum class InputForm {
    LowBytes,  // one byte per UTF-16 unit (its low byte)
    Utf8,
};

class WordMemo;
class WordMemos;

// Converts all of input with the keymap into output (emptied first).
// Characters the engine declines twice in a row are taken over as they are,
// read back in the input's form; a lone line feed at the very end is dropped.
// With a memo of this keymap and form, words it knows are taken from it and
// the words converted are added to it: the same output, faster.
void convertWholeText(int keymapId, std::string_view input, InputForm form, std::u16string& output,
                      WordMemo* memo = nullptr);

// Keymap string IDs separated by ";" or ","; empty items are skipped.
std::vector<std::string> splitChain(std::string_view chain);

// Converts text through the chain. False when a name is not an installed
// keymap: output then holds what the keymaps before it produced (untouched when
// it was the first). An empty chain converts nothing and returns true.
// With memos, each keymap of the chain uses (and fills) its memo there.
bool convertThroughChain(std::string_view chain, std::u16string_view text, std::u16string& output,
                         WordMemos* memos = nullptr);

// As convertThroughChain, with the text in UTF-8: without the detour through
// UTF-16 where the first keymap reads it as it is (valid UTF-8) or as one byte
// per character (none beyond U+00FF).
bool convertUtf8ThroughChain(std::string_view chain, std::string_view utf8, std::u16string& output,
                             WordMemos* memos = nullptr);

// The form a keymap takes its input in: UTF-8 when its scheme is "unicode".
InputForm inputFormOf(int keymapId);
// Text in that form, with the line feed that whole-text conversion drops again.
std::string engineInput(std::u16string_view text, InputForm form);

// The low byte of each UTF-16 unit.
std::string lowByteNarrowing(std::u16string_view text);

}  // namespace qlm::utils
