// UTF-8 for the stored virama, and the ANSI code page for engine text.
#include <gtest/gtest.h>

#include "platform/ansi_codepage.h"
#include "common/utf8.h"

namespace qlm {
namespace {

TEST(Utf8Test, RoundTripsEveryPlaneAndReplacesInvalidBytes) {
    const std::u16string text = u"a\u00E9\u094D\u0B95\U0001F600";
    EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
    EXPECT_EQ(utf16ToUtf8(u"\u094D"), "\xE0\xA5\x8D");
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    const Case invalid[] = {
        {"\xE0\xA5", u"\uFFFD\uFFFD"},           // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xFF" "a", u"\uFFFDa"},
    };
    for (const Case& c : invalid) EXPECT_EQ(utf8ToUtf16(c.bytes), c.expected) << c.bytes;
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD") << "a lone surrogate";
}

TEST(AnsiCodePageTest, Windows1252RoundTripsAndUnmappableBecomesQuestionMark) {
    // The euro sign sits at 0x80 only in Windows-1252 (the POSIX build's table, and Wine's default).
    if (platform::utf16ToAnsi(u"\u20AC") != "\x80") GTEST_SKIP() << "code page " << platform::conversionCodePage();
    EXPECT_EQ(platform::ansiToUtf16("A\xE9\x80\x9F"), u"A\u00E9\u20AC\u0178");
    EXPECT_EQ(platform::utf16ToAnsi(u"A\u00E9\u20AC\u0178"), "A\xE9\x80\x9F");
    EXPECT_EQ(platform::utf16ToAnsi(u"\u0915x"), "?x");
}

}  // namespace
}  // namespace qlm
