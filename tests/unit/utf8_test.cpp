// UTF-8: how the compiled keymap stores the virama.
#include <gtest/gtest.h>

#include "common/utf8.h"

namespace qlm {
namespace {

// The sample mixes one-, two- and three-byte characters with U+1F600, which needs a surrogate pair
// in UTF-16, so the round trip covers every UTF-8 length.
TEST(Utf8Test, RoundTripsEveryPlaneAndReplacesInvalidBytes) {
    const std::u16string text = u"a\u00E9\u094D\u0B95\U0001F600";
    EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
    EXPECT_EQ(utf16ToUtf8(u"\u094D"), "\xE0\xA5\x8D");
    struct Case {
        const char* name;
        const char* bytes;
        std::u16string expected;
    };
    const Case invalid[] = {
        {"cut short", "\xE0\xA5", u"\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"no UTF-8 byte", "\xFF" "a", u"\uFFFDa"},
    };
    // Each invalid case expects one U+FFFD for each of its bad bytes, and 'a' after 0xFF still
    // decodes normally.
    for (const Case& c : invalid) EXPECT_EQ(utf8ToUtf16(c.bytes), c.expected) << c.name;
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD") << "a lone surrogate";
}

}  // namespace
}  // namespace qlm
