#include <windows.h>

#include <charconv>
#include <climits>

#include "platform/ansi_codepage.h"
#include "platform/system_info.h"

namespace qlm::platform {

static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 text is passed to Win32 as is");

namespace {

// Windows 9x knows no CP_THREAD_ACP; there the thread locale names the code page.
// A locale without an ANSI code page (Hindi, Tamil, ...) reports 0.
unsigned chooseCodePage() {
    const auto version = osVersion();
    if (version && version->platformId == VER_PLATFORM_WIN32_NT && version->major >= 5) return CP_THREAD_ACP;
    char digits[8] = {};
    const int length = GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits);
    unsigned codePage = 0;
    if (length > 1) std::from_chars(digits, digits + length - 1, codePage);
    return codePage != 0 ? codePage : CP_ACP;
}

}  // namespace

unsigned conversionCodePage() {
    static const unsigned codePage = chooseCodePage();
    return codePage;
}

std::u16string ansiToUtf16(std::string_view ansi) {
    // Longer text cannot be passed in one call, and cutting it could split a character.
    if (ansi.empty() || ansi.size() > INT_MAX) return {};
    const int inLength = static_cast<int>(ansi.size());
    const int needed = MultiByteToWideChar(conversionCodePage(), 0, ansi.data(), inLength, nullptr, 0);
    if (needed <= 0) return {};
    std::u16string out(static_cast<size_t>(needed), u'\0');
    const int written =
        MultiByteToWideChar(conversionCodePage(), 0, ansi.data(), inLength, reinterpret_cast<LPWSTR>(out.data()), needed);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::string utf16ToAnsi(std::u16string_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const auto* in = reinterpret_cast<LPCWSTR>(text.data());
    const int inLength = static_cast<int>(text.size());
    // UTF-8 and a few other code pages refuse a default character: they get
    // their own replacement instead.
    const char* defaultChar = "?";
    int needed = WideCharToMultiByte(conversionCodePage(), 0, in, inLength, nullptr, 0, defaultChar, nullptr);
    if (needed <= 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
        defaultChar = nullptr;
        needed = WideCharToMultiByte(conversionCodePage(), 0, in, inLength, nullptr, 0, nullptr, nullptr);
    }
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    const int written =
        WideCharToMultiByte(conversionCodePage(), 0, in, inLength, out.data(), needed, defaultChar, nullptr);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

}  // namespace qlm::platform
