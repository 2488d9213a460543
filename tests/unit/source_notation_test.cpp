// The notations of keymap sources: lines, items, tokens, key escapes, outputs
// and alternate forms.
#include <gtest/gtest.h>

#include "fresh_process_test.h"
#include "common/messages.h"
#include "compiler/source_notation.h"

namespace qlm::source {
namespace {

using SourceNotationTest = test::FreshProcessTest;  // for the message recorder

TEST(SourceLineTest, CommentsAndBlanksGo) {
    EXPECT_EQ(prepareLine("  a 0x905 // vowel a"), "a 0x905");
    EXPECT_EQ(prepareLine("\t// only a comment"), "");
    EXPECT_EQ(prepareLine("x 'http://'"), "x 'http:");
    EXPECT_EQ(prepareLine("#name = A\r"), "#name = A");
}

TEST(SourceLineTest, ItemsSplitAtCommasAndDropTheBlanksAfterThem) {
    struct Case {
        const char* value;
        std::vector<std::string> items;
    };
    // Blanks after a comma are dropped, but blanks before it stay ("Arial "). Items that are empty
    // or only blank are skipped, so a trailing comma adds nothing.
    const Case cases[] = {
        {"Arial, 12", {"Arial", "12"}},
        {"Arial ,12", {"Arial ", "12"}},
        {"a,, ,\t,b", {"a", "b"}},
        {"one", {"one"}},
        {"", {}},
        {"a,", {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitItems(c.value), c.items) << c.value;
}

TEST(SourceLineTest, TokensSplitAtRunsOfSpacesAndTabs) {
    EXPECT_EQ(splitTokens("aa \t 0x906   0x93E"), (std::vector<std::string>{"aa", "0x906", "0x93E"}));
    EXPECT_EQ(splitTokens("a"), (std::vector<std::string>{"a"}));
}

TEST_F(SourceNotationTest, KeyEscapes) {
    struct Case {
        const char* written;
        std::string key;
    };
    const Case cases[] = {
        {"\\x23", "#"},
        {"\\#a", "#a"},
        {"\\101", "A"},
        {"\\\\x", "\\x"},
        {"\\x41,\\x42", "AB"},
        {"\\101,\\102", "AB"},
        {"\\#,a", "#,a"},                    // no comma is dropped after \#
        {"\\x915", "\xE0\xA4\x95"},          // UTF-8 of U+0915
        {"\\x0041", "A"},                    // leading zeros do not make it wide
        {"\\x", "x"},
        {"\\x0", "x0"},                      // V = 0: the letter x, the digits stay
        {"\\x41zz", "Azz"},
        {"a\\x41", "a\\x41"},                // only keys that begin with a backslash
        {"\\1011", "A1"},                    // three octal digits at most
        {"\\7x", "\x07x"},
        {"\\x7e\\x7e", "~~"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewriteKey(c.written), c.key) << c.written;
    EXPECT_TRUE(messages.empty());
}

TEST_F(SourceNotationTest, OctalZeroWarnsAndDropsOnlyTheBackslash) {
    // A backslash before a non-octal character, or an octal value of 0, loses only the backslash
    // and records one warning per key.
    EXPECT_EQ(rewriteKey("\\q1"), "q1");
    EXPECT_EQ(rewriteKey("\\000a"), "000a");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Unrecognized Octal character");
    EXPECT_EQ(messages[0].caption, "Warning");
}

TEST_F(SourceNotationTest, OutputNotation) {
    struct Case {
        const char* text;
        std::u16string units;
        std::string tag;
    };
    // The items of a hex list give one unit each, cut to the low 16 bits; the item 94D, which has
    // no 0x, gives nothing. Quotes, single or doubled double, are taken off only at the outer
    // ends. The tag runs from the first [ to the last ], as "a][b" shows.
    const Case cases[] = {
        {"0x915", u"\u0915", ""},
        {"0x915,0x93E", u"\u0915\u093E", ""},
        {"0x915,94D", u"\u0915", ""},
        {"0x915,0x94D,0x937[w]", u"\u0915\u094D\u0937", "w"},
        {"0x10915", u"\u0915", ""},          // low 16 bits
        {"0x", u"", ""},
        {"''", u"", ""},
        {"'ka'", u"ka", ""},
        {"\"\"ka\"\"", u"ka", ""},
        {"'it''s'", u"it''s", ""},
        {"plain", u"plain", ""},
        {"\xE9", u"\u00E9", ""},             // ANSI code page text
        {"x[ab]", u"x", "ab"},
        {"x]", u"x]", ""},                    // no [: no tag
        {"0x915[a][b]", u"\u0915", "a][b"},
    };
    for (const Case& c : cases) {
        const Output out = readOutput(c.text);
        EXPECT_EQ(out.units, c.units) << c.text;
        EXPECT_EQ(out.tag, c.tag) << c.text;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SourceNotationTest, OutputsBeyondTheLimitsAreRejectedWithMessage10004) {
    // One item plus 31 more gives 32 items, the most accepted; hex33 has one more.
    std::string hex32 = "0x41";
    for (int i = 1; i < 32; ++i) hex32 += ",0x41";
    const std::string hex33 = hex32 + ",0x41";
    struct Case {
        std::string text;
        size_t units;  // 0 with a message: rejected
        bool rejected;
    };
    const Case cases[] = {
        {hex32, 32, false},
        {hex33, 0, true},
        {"'" + std::string(32, 'q') + "'", 32, false},
        {"'" + std::string(33, 'q') + "'", 0, true},
        {std::string(1024, '\''), 0, false},  // only quotes: empty, not too long
        {std::string(1025, '\''), 0, true},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(readOutput(c.text).units.size(), c.units) << c.text.substr(0, 40);
        EXPECT_EQ(messages.size(), c.rejected ? 1u : 0u) << c.text.substr(0, 40);
        if (c.rejected) {
            EXPECT_EQ(messages[0].text, messages::text(messages::kMoreThanExpected));
            EXPECT_EQ(messages[0].kind, platform::MessageKind::Exclamation);
        }
    }
}

TEST_F(SourceNotationTest, LongTagsAreCutToSevenLettersWithAWarning) {
    // The tag keeps its first seven letters, and the warning quotes the whole bracketed tag.
    const Output out = readOutput("0x915[abcdefghij]");
    EXPECT_EQ(out.tag, "abcdefg");
    EXPECT_EQ(out.units, u"\u0915");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("[abcdefghij]"), std::string::npos);
}

TEST_F(SourceNotationTest, FormsTakeClassThenSelector) {
    struct Case {
        const char* token;
        uint8_t defaultClass;
        uint8_t formClass;
        char selector;
        std::u16string units;
    };
    // An optional first bracket sets the class through formClassOfLetter; an empty bracket or an
    // unknown letter keeps the default. An optional second bracket gives the selector, or 0 when
    // empty.
    const Case cases[] = {
        {"0x93E", 1, 1, 0, u"\u093E"},
        {"0x93E", 2, 2, 0, u"\u093E"},
        {"[t]0x93E", 1, 6, 0, u"\u093E"},
        {"[A]0x93E", 2, 4, 0, u"\u093E"},
        {"[z]0x93E", 2, 2, 0, u"\u093E"},       // a letter outside the table keeps the default
        {"[][x]0x93F", 1, 1, 'x', u"\u093F"},
        {"[b][]0x93F", 1, 2, 0, u"\u093F"},
        {"[i][y]'k'", 2, 13, 'y', u"k"},
        {"[x]", 2, 2, 0, u""},
    };
    for (const Case& c : cases) {
        const Form form = readForm(c.token, c.defaultClass);
        EXPECT_EQ(form.formClass, c.formClass) << c.token;
        EXPECT_EQ(form.selector, static_cast<uint8_t>(c.selector)) << c.token;
        EXPECT_EQ(form.output.units, c.units) << c.token;
    }
    const char letters[] = "baAsthwWSrci";
    // The letter at index i has class i + 2: 'b' gives 2, 't' gives 6, 'i' gives 13.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(formClassOfLetter(letters[i]), std::optional<uint8_t>(i + 2)) << letters[i];
}

}  // namespace
}  // namespace qlm::source
