// Conversions between the ANSI code page and UTF-16.
//
// Windows: MultiByteToWideChar / WideCharToMultiByte with the process's
// conversion code page. POSIX: a built-in Windows-1252 table. Characters that
// the code page cannot hold become '?'.
#pragma once

#include <string>
#include <string_view>

namespace qlm::platform {

std::u16string ansiToUtf16(std::string_view ansi);
std::string utf16ToAnsi(std::u16string_view text);

// The code page used for the conversions (1252 on POSIX).
unsigned conversionCodePage();

}  // namespace qlm::platform
