/*
 * Tests, on Windows, the conversions between Windows-1252 bytes and UTF-16 in both directions, and
 * the question mark that replaces characters the code page lacks. Each test asserts that the code
 * page is 1252 rather than skipping.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_codepage.h"

namespace {

using namespace qlm::platform;

// Not a reason to skip: the test environment fixes the code page.
constexpr const char* kPinnedCodePage = "scripts/wine-env.sh pins the locale, and so Windows-1252";

TEST(AnsiCodePage, ConvertsThroughWindows1252) {
    ASSERT_EQ(1252u, GetACP()) << kPinnedCodePage;
    struct Case {
        std::string ansi;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"", u""},
        {"caf\xE9", u"caf\u00E9"},
        {"\x80 \x93x\x94", u"\u20AC \u201Cx\u201D"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // lengths, not terminators
    };
    // Each case is checked in both directions, so the mapping must be exact both ways.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(c.text, ansiToUtf16(c.ansi));
        EXPECT_EQ(c.ansi, utf16ToAnsi(c.text));
    }
}

TEST(AnsiCodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    ASSERT_EQ(1252u, GetACP()) << kPinnedCodePage;
    EXPECT_EQ("k?a", utf16ToAnsi(u"k\u0915a"));
}

}  // namespace
