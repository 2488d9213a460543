// The transliteration engine, typed key by key through small keymaps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "catalogue/catalogue.h"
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

const char* const kForms = test::kRewritingForms;

// Every kind of form and special output at once, for the random typing test.
const char* kEverything =
    "#language = Test\n#virama = '+', dead\n"
    "#vowels\na 'A' '' [t]'@'\ni 'I' [b]'i' [S]'!'\ne 'E' [a]'e'\nu 'U' 'u' [h]'h'\n"
    "#consonants\nk 'K' [W]'k'[s] [i]'kk'[s]\nr 'R' [r]'^'\nj 'J' [c]'%'\nt 'T' [w]'t'\nd 'D' [A]'d'\n"
    "n 'N' [W]'n' [][x]'m'[x]\ns 'S'[w] [s]'$'\n"
    "#others\nq 'Q'[s] [w]'&'\n, ',' [b]';' [w]'~'\nz 0xFFFA\nx 0xFFFD\n";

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
    // With a swapped form as well, the word-final form comes first and the
    // previous key is rewritten once (typed() checks nothing more is erased).
    const char* swapped = "#consonants\nk 'K' [W]'k'\n#others\nq 'Q'[s] [w]'q'\n";
    EXPECT_EQ(typed(swapped, "kq"), "kQ");
    EXPECT_EQ(typed(swapped, " kq"), " kQ") << "the space before the word stays";
}

TEST_F(EngineTest, TheFirstKeyOfATextIsAtAWordStart) {
    EXPECT_EQ(typed(kMini, "o"), "ॐ");
    EXPECT_EQ(typed(kMini, "ka o"), "क ॐ");
    EXPECT_EQ(typed(kMini, "kio"), "किओ") << "o after a vowel sign: its own output";
}

// Converts all pending input in calls, as a caller that shows nothing of it
// does: each call erases from the text converted so far what it rewrites
// beyond the pending characters.
int convertPending(KMap& km, TranslitContext& context, std::u16string& converted) {
    int calls = 0;
    while (pendingLength(context) > 0 && calls < 1000) {
        const int shown = static_cast<int>(pendingLength(context)) - 1;
        int erase = 0;
        std::u16string out;
        if (!transliterate(km, context, erase, out, 0)) break;
        EXPECT_LE(out.size(), kMaxCallOutput);
        const size_t rewrite = static_cast<size_t>(std::max(0, erase - shown));
        EXPECT_LE(rewrite, converted.size());
        converted.resize(converted.size() - std::min(rewrite, converted.size()));
        converted += out;
        ++calls;
    }
    return calls;
}

TEST_F(EngineTest, LongPendingInputConvertsInBoundedCalls) {
    KMap& km = keymap(kMini);
    const std::string keys(255, 'g');
    TranslitContext context{};
    appendInput(context, keys);
    std::u16string all;
    const int calls = convertPending(km, context, all);
    destroyHistory(context);
    EXPECT_GT(calls, 1) << "one call may not produce it all";
    EXPECT_EQ(pendingLength(context), 0u);
    EXPECT_EQ(utf8(all), typed(kMini, keys)) << "the text typed key by key";
}

TEST_F(EngineTest, MoreKeysThanTheInputHoldsCollectedWithoutConverting) {
    // As a caller that converts only at a separator or when the input is full.
    struct Case {
        const char* source;
        std::string keys;
    };
    std::string mixed;
    while (mixed.size() < 400) mixed += "kkrikteakjdka";
    const Case cases[] = {
        {kMini, std::string(300, 'k')},
        {kForms, std::string(300, 'k') + "r"},
        {kForms, mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.substr(0, 20) + "... (" + std::to_string(c.keys.size()) + " keys)");
        KMap& km = keymap(c.source);
        TranslitContext context{};
        std::u16string converted;
        for (char key : c.keys) {
            ASSERT_EQ(appendInput(context, std::string_view(&key, 1)), 1u) << "a full input is converted first";
            if (pendingLength(context) == kInputCapacity) convertPending(km, context, converted);
        }
        appendInput(context, " ");
        convertPending(km, context, converted);
        // What no call converts stays on screen as typed.
        const std::string left(context.input, pendingLength(context));
        destroyHistory(context);
        EXPECT_EQ(utf8(converted) + left, typed(c.source, c.keys + " "));
    }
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

TEST_F(EngineTest, AFormOrSignInsideALongClusterKeepsTheScreenRight) {
    // The cluster is longer than one call can write again: the form goes in
    // front of as much of it as fits, and nothing else on screen changes.
    // Through the exported call, 150 consonants and r used to erase 299
    // characters and write 255.
    struct Case {
        size_t consonants;
        char key;
        char16_t inserted;
    };
    const Case cases[] = {
        {150, 'r', u'^'}, {300, 'r', u'^'},  // in front of the cluster
        {150, 'i', u'i'}, {300, 'i', u'i'},  // a sign before the cluster
        {150, 'e', u'e'}, {300, 'e', u'e'},  // a sign after the cluster's first consonant
    };
    const std::string keymaps = dir("keymaps");
    const std::unique_ptr<KMap> owned = test::keymapFromSource(kForms, keymaps);
    ASSERT_NE(owned, nullptr);
    KMap& km = *owned;
    ASSERT_TRUE(catalogue::useDirectory(keymaps));
    for (const Case& c : cases) {
        for (const bool exported : {false, true}) {
            SCOPED_TRACE(std::to_string(c.consonants) + " consonants, then " + c.key +
                         (exported ? ", through qlmTranslit" : ""));
            TypingSimulator typing = exported ? TypingSimulator(0) : TypingSimulator(km);
            typing.typeAll(std::string(c.consonants, 'k'));
            const std::u16string before = typing.screen();
            typing.type(c.key);
            EXPECT_FALSE(typing.outputCut());
            EXPECT_FALSE(typing.erasedTooMuch());
            std::u16string after = typing.screen();
            const size_t at = after.find(c.inserted);
            ASSERT_NE(at, std::u16string::npos);
            after.erase(at, 1);
            EXPECT_EQ(after, before) << "only the inserted letter is new";
        }
    }
}

TEST_F(EngineTest, RewritesInWordsLongerThanTheHistoryKeeps) {
    // A word of more than 1024 keys: the history drops its oldest entries,
    // never while a key rewrites the newest ones.
    for (size_t vowels = 1018; vowels <= 1026; ++vowels) {
        for (const char* tail : {"ktr", "kti", "kkr", "dka"}) {
            SCOPED_TRACE(std::to_string(vowels) + " vowels, then " + tail);
            EXPECT_EQ(typed(kForms, std::string(vowels, 'a') + tail), typed(kForms, std::string(vowels, 'a')) + typed(kForms, tail));
        }
    }
}

TEST_F(EngineTest, TwoContextsInterleavedInOneThread) {
    KMap& km = keymap(kForms);
    const std::string first = "kkritdkajke kr dka";
    const std::string second = "tkrjike kkkr ie";
    TypingSimulator one(km), two(km);
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size()) one.type(first[i]);
        if (i < second.size()) two.type(second[i]);
    }
    EXPECT_EQ(utf8(one.screen()), typed(kForms, first));
    EXPECT_EQ(utf8(two.screen()), typed(kForms, second));
}

TEST_F(EngineTest, TypingOnAfterAnUnknownKeyMidWord) {
    // x is no key: it stays pending (the caller shows it as typed) and so do
    // the keys after it, until a separator ends the word; the next word
    // converts as if nothing had happened.
    TypingSimulator typing(keymap(kMini));
    typing.typeAll("kax");
    const std::u16string beforeUnknown = typing.screen();
    for (char key : std::string("gi")) {
        const auto result = typing.type(key);
        EXPECT_FALSE(result.converted) << key;
    }
    typing.typeAll(" kaa ");
    EXPECT_FALSE(typing.erasedTooMuch());
    EXPECT_EQ(utf8(typing.screen()), utf8(beforeUnknown) + "gi " + typed(kMini, "kaa "));
}

// Keys for the random words: short words with every key, long words of the
// letters alone, so that clusters and signs grow past what one call writes.
struct RandomWords {
    const char* name;
    const char* source;
    std::string alphabet;
    std::string letters;
};

TEST_F(EngineTest, RandomTypingKeepsTheScreenRight) {
    const RandomWords keymaps[] = {
        {"kMini", kMini, "akhgiuAeo.# x\tnrjtdqKsz,", "akhgiuAeo"},
        {"kForms", kForms, "akhgiuAeo.# x\tnrjtdqKsz,", "aiekkkrjtdn"},
        {"kEverything", kEverything, "akhgiuAeo.# x\tnrjtdqKsz,", "aieukkkrjtdnsqz"},
    };
    const uint32_t seed = 20261212;
    for (const RandomWords& k : keymaps) {
        KMap& km = keymap(k.source);
        for (uint32_t word = 0; word < 20300; ++word) {
            // Each word has its own seed, so that a failure can be typed again.
            std::mt19937 random(seed + word);
            const bool longWord = word >= 20000;
            const std::string& alphabet = longWord ? k.letters : k.alphabet;
            const size_t length = longWord ? 256 + random() % 450 : 1 + random() % 40;
            std::string keys;
            std::string modifiers;  // S Shift, A Alt, - none
            while (keys.size() < length) {
                const char key = alphabet[random() % alphabet.size()];
                // Long words have runs of one key: clusters longer than one call writes.
                const size_t run = longWord && random() % 6 == 0 ? 1 + random() % 200 : 1;
                for (size_t r = 0; r < run && keys.size() < length; ++r) {
                    const uint32_t held = random() % 8 == 0 ? kShiftHeld : random() % 8 == 0 ? kAltHeld : 0;
                    keys.push_back(key);
                    modifiers.push_back(held == kShiftHeld ? 'S' : held == kAltHeld ? 'A' : '-');
                }
            }
            TypingSimulator typing(km);
            for (size_t i = 0; i < keys.size(); ++i) {
                typing.type(keys[i], modifiers[i] == 'S' ? kShiftHeld : modifiers[i] == 'A' ? kAltHeld : 0);
                const bool right = !typing.erasedTooMuch() && !typing.outputCut() &&
                                   pendingLength(typing.context()) <= kInputCapacity;
                ASSERT_TRUE(right) << "keymap " << k.name << ", seed " << seed << " + " << word
                                   << (typing.erasedTooMuch() ? ": erased more than the screen held" : "")
                                   << (typing.outputCut() ? ": wrote more than the caller's buffer" : "")
                                   << "\nkeys:      " << keys << "\nmodifiers: " << modifiers;
            }
        }
    }
}

}  // namespace
}  // namespace qlm

namespace qlm {
namespace {

HistoryEntry numbered(uint32_t n) {
    HistoryEntry entry{};
    entry.ordinal = n;
    entry.section = 1 + n % 5;
    setOutputOf(entry, std::u16string(1 + n % 3, static_cast<char16_t>(u'a' + n % 26)));
    return entry;
}

std::vector<std::u16string> contents(const TypingHistory& history) {
    std::vector<std::u16string> all;
    for (size_t i = 0; i < history.size(); ++i) {
        const HistoryEntry& e = history.at(static_cast<ptrdiff_t>(i));
        all.push_back(std::u16string(1, static_cast<char16_t>(e.ordinal)) + outputOf(e));
    }
    return all;
}

// A key on trial that first appends and then changes what was there before
// it: rolled back, the history is as the trial found it, whether its entries
// were copied at the start (eager) or at the first change.
TEST(TypingHistoryTrial, RollBackUndoesEveryKindOfChange) {
    using Change = void (*)(TypingHistory&);
    const std::vector<std::pair<const char*, Change>> changes = {
        {"replaceOutput", [](TypingHistory& h) { h.replaceOutput(h.size() - 2, u"xyz"); }},
        {"insert", [](TypingHistory& h) { h.insert(0, numbered(99)); }},
        {"appendToLast", [](TypingHistory& h) { h.appendToLast(u"!"); }},
        {"swapLastTwo", [](TypingHistory& h) { h.swapLastTwo(); }},
        {"moveToEnd", [](TypingHistory& h) { h.moveToEnd(0); }},
        {"clear", [](TypingHistory& h) { h.clear(); }},
        {"only appends", [](TypingHistory&) {}},
    };
    for (const bool eager : {false, true}) {
        TypingHistory::setEagerTrials(eager);
        for (const size_t before : {size_t{0}, size_t{1}, size_t{5}, TypingHistory::kMaxRewriteEntries + 1}) {
            for (const auto& [name, change] : changes) {
                SCOPED_TRACE(std::string(name) + ", " + std::to_string(before) + " entries" + (eager ? ", eager" : ""));
                TypingHistory history;
                for (uint32_t n = 1; n <= before; ++n) history.append(numbered(n));
                const auto original = contents(history);
                history.beginTrial();
                history.append(numbered(77));
                change(history);
                history.append(numbered(78));
                history.rollBack();
                EXPECT_EQ(contents(history), original);
                // A kept trial keeps its changes.
                history.beginTrial();
                history.append(numbered(79));
                history.keep();
                EXPECT_EQ(history.size(), original.size() + 1);
            }
        }
    }
    TypingHistory::setEagerTrials(false);
}

}  // namespace
}  // namespace qlm
