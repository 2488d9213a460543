// The ANSI code page that engine text (pending input, passed-through keys)
// is converted with.
#include <gtest/gtest.h>

#include "platform/ansi_codepage.h"

namespace qlm {
namespace {

TEST(AnsiCodePageTest, Windows1252RoundTripsAndUnmappableBecomesQuestionMark) {
    // The euro sign sits at 0x80 only in Windows-1252: the POSIX build's table,
    // and Wine's for the locale scripts/wine-env.sh pins. Another code page here
    // is a broken test environment, not a reason to skip.
    ASSERT_EQ(platform::utf16ToAnsi(u"\u20AC"), "\x80") << "conversion code page " << platform::conversionCodePage();
    EXPECT_EQ(platform::ansiToUtf16("A\xE9\x80\x9F"), u"A\u00E9\u20AC\u0178");
    EXPECT_EQ(platform::utf16ToAnsi(u"A\u00E9\u20AC\u0178"), "A\xE9\x80\x9F");
    EXPECT_EQ(platform::utf16ToAnsi(u"\u0915x"), "?x");
}

}  // namespace
}  // namespace qlm
