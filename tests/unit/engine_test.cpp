// The transliteration engine, typed key by key through small keymaps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "fresh_process_test.h"
#include "engine/transliterator.h"
#include "typing.h"
#include "engine/typing_history.h"

namespace qlm {
namespace {

using test::TypingSimulator;
using test::utf8;

// A little Devanagari: inherent a, vowel signs, two consonants with an
// aspirate, a danda.
const char* kMini =
    "#id = mini\n#language = Hindi\n#virama = 0x94D, normal\n"
    "#vowels\na 0x905 ''\naa 0x906 0x93E\nA\ni 0x907 0x93F\nu 0x909 0x941\n"
    "e 0xFFFF 0x947\no 0x913 0x94B [S]0x950\n"
    "#consonants\nk 0x915\nkh 0x916\ng 0x917\n"
    "#others\n. 0x964\n\\#\\# 0xFFFE\n";

// Letters for outputs, so that reordering is readable: one form of each kind.
const char* kForms =
    "#id = forms\n#language = Test\n#virama = '+', normal\n"
    "#vowels\na 'A' ''\ni 'I' [b]'i'\ne 'E' [a]'e'\n"
    "#consonants\nk 'K'\nr 'R' [r]'^'\nj 'J' [c]'%'\nt 'T' [w]'t'\nd 'D' [A]'d'\nn 'N' [W]'n'\n";

// Every kind of form and special output at once, for the random typing test.
const char* kEverything =
    "#language = Test\n#virama = '+', dead\n"
    "#vowels\na 'A' '' [t]'@'\ni 'I' [b]'i' [S]'!'\ne 'E' [a]'e'\nu 'U' 'u' [h]'h'\n"
    "#consonants\nk 'K' [W]'k'[s] [i]'kk'[s]\nr 'R' [r]'^'\nj 'J' [c]'%'\nt 'T' [w]'t'\nd 'D' [A]'d'\n"
    "n 'N' [W]'n' [][x]'m'[x]\ns 'S'[w] [s]'$'\n"
    "#others\nq 'Q'[s]\n, ',' [b]';' [w]'~'\nz 0xFFFA\nx 0xFFFD\n";

class EngineTest : public test::FreshProcessTest {
protected:
    KMap& keymap(const char* source) {
        loadedKeymap = test::keymapFromSource(source, dir("km"));
        EXPECT_NE(loadedKeymap, nullptr);
        return *loadedKeymap;
    }
    std::string typed(const char* source, const std::string& keys) {
        TypingSimulator typing(keymap(source));
        typing.typeAll(keys);
        EXPECT_FALSE(typing.erasedTooMuch()) << keys;
        return utf8(typing.screen());
    }
    std::unique_ptr<KMap> loadedKeymap;
};

TEST_F(EngineTest, WordsTypeKeyByKey) {
    struct Case {
        const char* keys;
        const char* screen;
    };
    // A key that a longer key may still extend stays on screen as typed.
    const Case cases[] = {
        {"ka ", "क "},     {"ka", "कa"},       {"kaa", "का"},     {"kA", "का"},     {"ki", "कि"},
        {"kh", "ख"},       {"kha ", "ख "},     {"kg", "क्ग"},     {"kga ", "क्ग "}, {"kgi", "क्गि"},
        {"ke", "के"},      {"ko", "को"},       {"o", "ॐ"},        {"ai", "अइ"},     {"k ", "क "},
        {"kaa ", "का "},   {"ka.", "क।"},      {"a", "a"},        {"k", "k"},       {"kx", "कx"},
        {"ka o", "क ॐ"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(kMini, c.keys), c.screen) << c.keys;
}

TEST_F(EngineTest, AKeyWaitsWhileALongerKeyMayCome) {
    // k may become kh; a begins no longer key and its sign has no output.
    TypingSimulator typing(keymap("#vowels\na 0x905 ''\n#consonants\nk 0x915\nkh 0x916\n"));
    const auto k = typing.type('k');
    EXPECT_FALSE(k.converted);
    EXPECT_EQ(k.erase, 0);
    // a's sign has no output: k comes out alone, and the history holds k and an empty sign.
    const auto a = typing.type('a');
    EXPECT_TRUE(a.converted);
    EXPECT_EQ(a.erase, 1);
    EXPECT_EQ(utf8(a.output), "क");
    const TypingHistory* history = historyOf(typing.context());
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ(uint32_t{history->at(0).section}, 2u);
    EXPECT_EQ(outputOf(history->at(0)), u"\u0915");
    EXPECT_EQ(uint32_t{history->at(1).section}, kVowelSignSection);
    EXPECT_EQ(outputOf(history->at(1)), u"");
}

TEST_F(EngineTest, ConsonantAfterConsonantJoinsWithTheViramaInOneEntry) {
    TypingSimulator typing(keymap(kMini));
    typing.type('k');
    const auto g = typing.type('g');
    EXPECT_TRUE(g.converted);
    EXPECT_EQ(g.erase, 1);
    EXPECT_EQ(utf8(g.output), "क्ग");
    EXPECT_EQ(utf8(typing.screen()), "क्ग");
    const TypingHistory* history = historyOf(typing.context());
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ(outputOf(history->at(1)), u"\u094D\u0917");
}

TEST_F(EngineTest, ViramaModesThreeAndFour) {
    const char* mode3 = "#virama = 0x94D, dead\n#consonants\nk 0x915\nq 0x915\n";
    const char* mode4 = "#virama = 0x94D, repeat\n#consonants\nk 0x915\nq 0x915\n";
    EXPECT_EQ(typed(mode3, "kk"), "क्");
    EXPECT_EQ(typed(mode3, "kq"), "क्क");  // another key: the usual join
    EXPECT_EQ(typed(mode4, "kq"), "क्");    // the same output repeated
    EXPECT_EQ(typed(mode4, "kk"), "क्");
}

TEST_F(EngineTest, NotStandaloneKeysConvertOnlyThroughTheirForms) {
    TypingSimulator typing(keymap(kMini));
    EXPECT_FALSE(typing.type('e').converted);
    EXPECT_EQ(typed(kMini, "ke"), "के");
}

TEST_F(EngineTest, LiteralModeWithATwoCharacterToggle) {
    TypingSimulator typing(keymap(kMini));
    typing.type('#');
    const auto on = typing.type('#');
    EXPECT_TRUE(on.converted);
    EXPECT_TRUE(on.output.empty());
    EXPECT_EQ(typing.context().literalMode, 1);

    TranslitContext& context = typing.context();
    appendInput(context, "ab#");
    int erase = 0;
    std::u16string out;
    ASSERT_TRUE(transliterate(*loadedKeymap, context, erase, out, 0));
    EXPECT_EQ(out, u"ab");
    EXPECT_EQ(std::string(context.input), "#") << "the hash may be the toggle arriving";
    EXPECT_FALSE(transliterate(*loadedKeymap, context, erase, out, 0));
    appendInput(context, "#");
    ASSERT_TRUE(transliterate(*loadedKeymap, context, erase, out, 0));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(context.literalMode, 0);
    EXPECT_EQ(pendingLength(context), 0u);
}

TEST_F(EngineTest, LiteralModeDoesNotStallOnTextThatOnlyBeginsLikeTheToggle) {
    TypingSimulator typing(keymap(kMini));
    typing.typeAll("##");
    typing.typeAll("#x");  // "#x" can no longer become "##"
    EXPECT_EQ(pendingLength(typing.context()), 0u);
    EXPECT_EQ(utf8(typing.screen()), "#x");
    typing.typeAll("##ka ");
    EXPECT_EQ(utf8(typing.screen()), "#xक ");
}

TEST_F(EngineTest, AltOnAKeymapWithoutAltFormsDeclinesAndKeepsTheInput) {
    TypingSimulator typing(keymap(kMini));
    appendInput(typing.context(), "ka");
    int erase = 77;
    std::u16string out;
    EXPECT_FALSE(transliterate(*loadedKeymap, typing.context(), erase, out, kAltHeld));
    EXPECT_EQ(erase, 77);
    EXPECT_EQ(std::string(typing.context().input), "ka");
}

TEST_F(EngineTest, FormsRewriteEarlierOutput) {
    struct Case {
        const char* keys;
        const char* screen;
    };
    const Case cases[] = {
        {"ki", "iK"},      // a sign of class 2 goes before the consonant
        {"kki", "iK+K"},   // ... before the whole cluster
        {"ke", "Ke"},      // class 3: after the first consonant
        {"kr", "^K"},      // class 11: in front of the cluster
        {"kj", "%J"},      // class 12 of the new consonant replaces the previous one
        {"kt", "tK"},      // class 8: form, then the previous consonant
        {"dk", "K"},       // class 4 of the previous consonant: deferred...
        {"dka", "Kd"},     // ... until a key that is no consonant
        {"n ", "n "},      // class 9: the word-final form at a separator
        {"kn ", "Kn "},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(kForms, c.keys), c.screen) << c.keys;
}

TEST_F(EngineTest, OthersTaggedSFollowAWordFinalForm) {
    const char* source = "#vowels\na 'A'\n#consonants\nk 'K' [W]'k'\n#others\nq 'Q'[s]\n";
    EXPECT_EQ(typed(source, "kq"), "kQ");
    EXPECT_EQ(typed(source, "aq"), "AQ");
}

TEST_F(EngineTest, TheFirstKeyOfATextIsAtAWordStart) {
    EXPECT_EQ(typed(kMini, "o"), "ॐ");
    EXPECT_EQ(typed(kMini, "ka o"), "क ॐ");
    EXPECT_EQ(typed(kMini, "kio"), "किओ") << "o after a vowel sign: its own output";
}

TEST_F(EngineTest, LongPendingInputConvertsInBoundedCalls) {
    KMap& km = keymap(kMini);
    TranslitContext context{};
    appendInput(context, std::string(255, 'g'));
    std::u16string all;
    int calls = 0;
    while (pendingLength(context) > 0 && calls < 300) {
        int erase = 0;
        std::u16string out;
        if (!transliterate(km, context, erase, out, 0)) break;
        EXPECT_LE(out.size(), kMaxCallOutput);
        all += out;
        ++calls;
    }
    destroyHistory(context);
    EXPECT_GT(calls, 1) << "one call may not produce it all";
    EXPECT_EQ(pendingLength(context), 0u);
    // g, then 254 times virama + g
    EXPECT_EQ(all.size(), 1u + 254u * 2u);
}

TEST_F(EngineTest, BadCallerLengthsCannotMakeTheEngineReadPastTheInput) {
    KMap& km = keymap(kMini);
    TranslitContext context{};
    std::memset(context.input, 'k', sizeof context.input);  // no terminator at all
    context.inputLength = 100000;
    int erase = 0;
    std::u16string out;
    EXPECT_TRUE(transliterate(km, context, erase, out, 0));
    EXPECT_LE(erase, 255);
    context.inputLength = -5;
    EXPECT_FALSE(transliterate(km, context, erase, out, 0));
    destroyHistory(context);
}

TEST_F(EngineTest, RandomTypingNeverErasesMoreThanTheScreenHolds) {
    std::mt19937 random(20261212);
    const std::string alphabet = "akhgiuAeo.# x\tnrjtdqKsz,";
    for (const char* source : {kMini, kForms, kEverything}) {
        KMap& km = keymap(source);
        for (int word = 0; word < 20000; ++word) {
            TypingSimulator typing(km);
            const int length = 1 + static_cast<int>(random() % 40);
            std::string keys;
            for (int i = 0; i < length; ++i) {
                const char key = alphabet[random() % alphabet.size()];
                keys.push_back(key);
                const uint32_t modifiers = random() % 8 == 0 ? kShiftHeld : random() % 8 == 0 ? kAltHeld : 0;
                typing.type(key, modifiers);
                ASSERT_FALSE(typing.erasedTooMuch()) << "keys: " << keys;
                ASSERT_LE(pendingLength(typing.context()), kInputCapacity);
            }
        }
    }
}

}  // namespace
}  // namespace qlm
