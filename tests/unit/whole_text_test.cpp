// Whole texts through one keymap and through chains of keymaps.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "catalogue/catalogue.h"
#include "common/utf8.h"
#include "compiler/compiler.h"
#include "fresh_process_test.h"
#include "quilmar/exports.h"
#include "typing.h"
#include "whole_text.h"

namespace qlm::utils {
namespace {

class WholeTextTest : public test::FreshProcessTest {
protected:
    // Compiles the sources into a keymap directory and catalogues it.
    void install(const std::vector<std::string>& sources) {
        const std::string keymaps = dir("keymaps");
        int n = 0;
        for (const std::string& source : sources) {
            const std::string path = keymaps + "k" + std::to_string(n++) + ".qkt";
            std::ofstream(path, std::ios::binary) << source;
            ASSERT_EQ(qlmProcessFile(path.c_str()), 1) << processCompiler().errorText();
        }
        ASSERT_TRUE(qlmWriteKMapSummary(keymaps.c_str()));
    }
    std::string convert(const std::string& chain, const std::u16string& text) {
        std::u16string out;
        EXPECT_TRUE(convertThroughChain(chain, text, out));
        return utf16ToUtf8(out);
    }
    std::string convert(const std::string& chain, const std::string& keys) { return convert(chain, utf8ToUtf16(keys)); }
    // The same keys typed one by one with the installed keymap.
    std::string typedKeyByKey(const std::string& id, const std::string& keys) {
        KMap* keymap = catalogue::resolve(qlmGetKMapID(id.c_str()));
        if (keymap == nullptr) {
            ADD_FAILURE() << "no keymap " << id;
            return {};
        }
        test::TypingSimulator typing(*keymap);
        typing.typeAll(keys);
        EXPECT_FALSE(typing.erasedTooMuch() || typing.outputCut()) << keys;
        return utf16ToUtf8(typing.screen());
    }
};

const char* kHindi =
    "#id = hi\n#language = Hindi\n#scheme = itrans\n#virama = 0x94D, normal\n"
    "#vowels\na 0x905 ''\naa 0x906 0x93E\ni 0x907 0x93F\n#consonants\nk 0x915\nkh 0x916\nm 0x92E\n"
    "s 0x938 0x938,0x94D [W]0x938,0x94D\n";

TEST_F(WholeTextTest, WordsSeparatorsAndDeclinedCharacters) {
    install({kHindi});
    struct Case {
        const char16_t* text;
        const char* converted;
    };
    const Case cases[] = {
        {u"kaa", "का"},
        {u"kaa kii", "का किइ"},       // ii is no key: a sign, then a vowel after the sign
        {u"ki ma", "कि म"},
        {u"123", "123"},               // digits are no keys: each comes back after two attempts
        {u"k1m", "क1म"},
        {u"ka\n", "क\n"},              // the caller's own line feed stays; the appended one goes
        {u"\n\n", "\n\n"},
        {u"", ""},
        {u"q?!", "q?!"},
        {u"q\u00E9", "q\u00E9"},       // a byte above 0x7F comes back as the character it was
        {u"kaas", "कास्"},             // the word-final form at the end of the text...
        {u"kaas\n", "कास्\n"},        // ... with the caller's line feed kept
        {u"kaas kaas", "कास् कास्"},
    };
    for (const Case& c : cases) EXPECT_EQ(convert("hi", c.text), c.converted) << utf16ToUtf8(c.text);
}

TEST_F(WholeTextTest, LongTextsConvertWithoutLoss) {
    install({kHindi});
    std::u16string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text += u"kaa mi ";
        expected += "का मि ";
    }
    EXPECT_EQ(convert("hi", text), expected);
    // One word longer than the engine's input buffer.
    std::u16string word;
    std::string wordExpected;
    for (int i = 0; i < 1000; ++i) {
        word += u"ka";
        wordExpected += "क";
    }
    EXPECT_EQ(convert("hi", word), wordExpected);
}

TEST_F(WholeTextTest, LongWordsConvertAsTheirPartsAndAsTypedKeyByKey) {
    install({kHindi, test::kRewritingForms});
    // Words of one part repeated, with no separator: the word converts as its
    // first part followed by what each further part adds.
    struct Case {
        const char* keymap;
        std::string part;
    };
    const Case cases[] = {
        {"hi", "k"},            // one cluster of all the consonants
        {"hi", "ksmaakhi"},     // clusters and vowel signs
        {"hi", "skhaamikaa"},
        {"forms", "k"},
        {"forms", "kkritdkajke"},  // every rewriting form
        {"forms", "tkrjiknde"},
    };
    for (const Case& c : cases) {
        const std::string one = convert(c.keymap, c.part);
        const std::string two = convert(c.keymap, c.part + c.part);
        ASSERT_EQ(two.substr(0, one.size()), one) << c.part << ": a second part does not change the first";
        const std::string added = two.substr(one.size());
        for (const size_t keys : {150u, 300u, 600u}) {
            const size_t parts = (keys + c.part.size() - 1) / c.part.size();
            std::string word, expected = one;
            for (size_t i = 0; i < parts; ++i) word += c.part;
            for (size_t i = 1; i < parts; ++i) expected += added;
            SCOPED_TRACE(std::string(c.keymap) + ": " + c.part + " x " + std::to_string(parts));
            const std::string whole = convert(c.keymap, word);
            EXPECT_EQ(whole, expected);
            EXPECT_EQ(whole + " ", typedKeyByKey(c.keymap, word + " "));
        }
    }
}

TEST_F(WholeTextTest, WholeTextEqualsTypingKeyByKeyOnLongRandomWords) {
    install({kHindi, test::kRewritingForms});
    struct Keymap {
        const char* id;
        std::vector<std::string> keys;
    };
    const Keymap keymaps[] = {
        {"hi", {"a", "aa", "i", "k", "k", "kh", "m", "s", "s"}},
        {"forms", {"a", "i", "e", "k", "k", "k", "r", "j", "t", "d", "n"}},
    };
    const uint32_t seed = 1212;
    for (const Keymap& k : keymaps) {
        for (uint32_t word = 0; word < 40; ++word) {
            std::mt19937 random(seed + word);
            const size_t length = 256 + random() % 450;
            std::string keys;
            while (keys.size() < length) keys += k.keys[random() % k.keys.size()];
            keys += ' ';
            ASSERT_EQ(convert(k.id, keys), typedKeyByKey(k.id, keys))
                << "keymap " << k.id << ", seed " << seed << " + " << word << "\nkeys: " << keys;
        }
    }
}

TEST_F(WholeTextTest, ChainsFeedEachKeymapTheOutputOfTheOneBefore) {
    // The second keymap reads UTF-8 (its keys are the UTF-8 bytes of Devanagari).
    const char* toLatin =
        "#id = back\n#language = Latin\n#scheme = unicode\n#others\n\\x915 'K'\n\\x92E 'M'\n\\x93E 'aa'\n";
    const char* narrow = "#id = narrow\n#language = Test\n#encoding = ascii\n#others\nk 'Q'\nQ 'z'\n";
    install({kHindi, toLatin, narrow});
    EXPECT_EQ(convert("hi;back", u"kaa ma"), "Kaa M");
    EXPECT_EQ(convert("hi,back", u"kaa"), "Kaa");
    EXPECT_EQ(convert(";;hi;;", u"kaa"), "का") << "empty names are skipped";
    EXPECT_EQ(convert("narrow;narrow", u"k"), "z") << "non-Unicode output goes on as bytes";

    std::u16string out = u"untouched";
    EXPECT_TRUE(convertThroughChain("", u"kaa", out));
    EXPECT_EQ(out, u"untouched");
    EXPECT_FALSE(convertThroughChain("hi;nothere", u"kaa", out));
    EXPECT_EQ(utf16ToUtf8(out), "का") << "the output of the keymaps before the unknown one";
    out = u"untouched";
    EXPECT_FALSE(convertThroughChain("nothere;hi", u"kaa", out));
    EXPECT_EQ(out, u"untouched");
}

TEST_F(WholeTextTest, Utf8InputComesBackWholeWhenDeclined) {
    install({"#id = u\n#language = Test\n#scheme = unicode\n#others\nx 'y'\n"});
    EXPECT_EQ(convert("u", u"x\u0915x\U0001F600"), "y\u0915y\U0001F600");
}

TEST_F(WholeTextTest, AKeymapTheEngineCannotHaveGivesTheTextBackAndSaysSoOnce) {
    install({kHindi});
    const int missing = qlmGetKMapCount() + 3;
    std::u16string out;
    convertWholeText(missing, "kaa kii\n", InputForm::LowBytes, out);
    EXPECT_EQ(out, u"kaa kii");
    convertWholeText(missing, "k\xC3\xA9\n", InputForm::Utf8, out);
    EXPECT_EQ(out, u"k\u00E9");
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Could not load KMaps", "Could not load KMaps"}));
}

// Text given as UTF-8 converts as the same text given as UTF-16, whatever
// the first keymap reads: Latin-1 characters, characters beyond U+00FF and
// invalid bytes (which take the way through UTF-16).
TEST_F(WholeTextTest, Utf8TextConvertsAsItsUtf16) {
    const char* unicode = "#id = u\n#language = Test\n#scheme = unicode\n#others\nx 'y'\n\xC3\xA9 'E'\n";
    install({kHindi, unicode});
    const std::vector<std::string> texts = {
        "kaa mi", "k\xC3\xA9 kaa\xC2\xA0x", "x\xE0\xA4\x95 kaa", "kaa \xFF\xC3 x\xE0\xA4", "", "\xC3\xA9\xC3\xA9",
    };
    for (const char* chain : {"hi", "u", "hi;u", "u;hi"}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(chain) + ": " + ::testing::PrintToString(text));
            std::u16string fromUtf8, fromUtf16;
            EXPECT_TRUE(convertUtf8ThroughChain(chain, text, fromUtf8));
            EXPECT_TRUE(convertThroughChain(chain, utf8ToUtf16(text), fromUtf16));
            EXPECT_EQ(utf16ToUtf8(fromUtf8), utf16ToUtf8(fromUtf16));
        }
    }
}

TEST_F(WholeTextTest, InputFormsOfTheFirstKeymap) {
    EXPECT_EQ(lowByteNarrowing(u"A\u0915\u00E9"), std::string("A\x15\xE9"));
    EXPECT_EQ(engineInput(u"k\u0915", InputForm::Utf8), "k\xE0\xA4\x95\n");
    EXPECT_EQ(engineInput(u"k", InputForm::LowBytes), "k\n");
    EXPECT_EQ(splitChain("a;b,,c;"), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace qlm::utils
