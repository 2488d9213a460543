// UTF-8 <-> UTF-16 without the operating system, shared by the engine (the
// virama is stored as UTF-8 in compiled keymaps) and the utilities (UTF-8
// callers). Invalid sequences become U+FFFD; nothing is dropped.
#pragma once

#include <string>
#include <string_view>

namespace qlm {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view text);
// True when utf8ToUtf16 finds no invalid sequence in text.
bool decodesWithoutReplacement(std::string_view text);

}  // namespace qlm
