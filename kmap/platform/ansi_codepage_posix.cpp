/*
 * Converts between Windows-1252 bytes and UTF-16 without any system call. Bytes below 0x80 and
 * from 0xA0 up keep their value as code units, and bytes 0x80..0x9F go through kHigh in both
 * directions. Units that the code page lacks become '?'.
 */
#include "platform/ansi_codepage.h"

#include <array>

namespace qlm::platform {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined ones, which map to
// the C1 control of the same value as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t decode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0) return kHigh[byte - 0x80];
    return byte;
}
}  // namespace

unsigned conversionCodePage() { return 1252; }

std::u16string ansiToUtf16(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi) out.push_back(decode(static_cast<unsigned char>(c)));
    return out;
}

std::string utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        char result = '?';
        // Units in the ranges shared with the code page go straight across, e.g. unit 0x00E9
        // becomes byte 0xE9. Units 0x80..0x9F and anything above 0xFF are looked up in the table
        // instead.
        if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) {
            result = static_cast<char>(unit);
        } else {
            for (size_t i = 0; i < kHigh.size(); ++i) {
                // A zero slot at index i matches unit 0x80 + i, the same unit decode gives for
                // that byte, so such bytes round-trip.
                const char16_t mapped = kHigh[i] != 0 ? kHigh[i] : static_cast<char16_t>(0x80 + i);
                if (mapped == unit) {
                    result = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        out.push_back(result);
    }
    return out;
}

}  // namespace qlm::platform
