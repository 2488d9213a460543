// The cases written in the keymap sources themselves (keymaps/*.qkt):
//   // test: KEYS => TEXT       typed as whole text and key by key
//   // same: WORD WORD          metaphone keys that must be equal
//   // differ: WORD WORD        ... and different
// One test per source, so that a keymap's author runs exactly its cases. A
// comment line that looks like a case but does not parse fails the source's test.
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

#include "catalogue/catalogue.h"
#include "compiler/compiler.h"
#include "fresh_process_test.h"
#include "dictionary/metaphone.h"
#include "engine/typing_history.h"
#include "typing.h"
#include "common/utf8.h"
#include "whole_text.h"
#include "word_memo.h"

namespace qlm {
namespace {

struct Case {
    int line;
    std::string kind;  // test, same, differ
    std::string left, right;
};

struct CaseLines {
    std::vector<Case> cases;
    std::vector<std::string> problems;  // "LINE: what is wrong"
};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A comment that starts with a case word, whatever its spacing, case and
// colon, or that holds "=>": a mistyped case, which would otherwise be
// silently left out.
bool looksLikeACase(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, 2) != "//") return false;
    std::string_view rest = line.substr(start + 2);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    for (std::string_view kind : {"test", "same", "differ"}) {
        if (!startsWithNoCase(rest, kind)) continue;
        const std::string_view after = rest.substr(kind.size());
        const size_t next = after.find_first_not_of(" \t");
        if (next == std::string_view::npos || after[next] == ':' || after.find("=>") != std::string_view::npos) return true;
    }
    return rest.find("=>") != std::string_view::npos;
}

CaseLines casesOf(std::istream& in) {
    CaseLines found;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool matched = false;
        for (const char* kind : {"test", "same", "differ"}) {
            const std::string marker = std::string("// ") + kind + ":";
            if (line.rfind(marker, 0) != 0) continue;
            matched = true;
            std::string rest = line.substr(marker.size());
            rest.erase(0, rest.find_first_not_of(' '));
            const std::string separator = std::string(kind) == "test" ? " => " : " ";
            const size_t at = rest.find(separator);
            if (at == std::string::npos) {
                found.problems.push_back(std::to_string(number) + ": no '" + separator + "' in the case");
                continue;
            }
            found.cases.push_back({number, kind, rest.substr(0, at), rest.substr(at + separator.size())});
        }
        if (!matched && looksLikeACase(line))
            found.problems.push_back(std::to_string(number) +
                                     ": looks like a case but is none (cases start with '// test:', '// same:' "
                                     "or '// differ:'): " + line);
    }
    return found;
}

TEST(KeymapCaseLines, MistypedCasesAreReportedNotLeftOut) {
    std::istringstream source(
        "// test: ka => \xE0\xA4\x95\n"  // 1: a case
        "//test: ka => x\n"                 // 2: no space
        "// Test: ka => x\n"                // 3: capital
        "// test ka => x\n"                 // 4: no colon
        "  // same: a b\n"                  // 5: indented
        "// differ : a b\n"                 // 6: space before the colon
        "// ka => x\n"                      // 7: no kind
        "// test: ka\n"                     // 8: no =>
        "// tests follow below\n"           // 9: prose
        "// the same key, differently\n"    // 10: prose
        "k 0x915\n");
    const CaseLines found = casesOf(source);
    ASSERT_EQ(found.cases.size(), 1u);
    EXPECT_EQ(found.cases[0].left, "ka");
    std::vector<std::string> lines;
    for (const std::string& problem : found.problems) lines.push_back(problem.substr(0, problem.find(':')));
    EXPECT_EQ(lines, (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8"}))
        << ::testing::PrintToString(found.problems);
}

std::vector<std::string> keymapSources() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QLM_KEYMAP_SOURCE_DIR))
        if (entry.path().extension() == ".qkt") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keymaps that name their language: only these are catalogued, and so only
// these can be used for whole-text conversion (the metaphone keymap has none).
std::vector<std::string> keymapSourcesWithALanguage() {
    std::vector<std::string> names;
    for (const std::string& name : keymapSources()) {
        std::ifstream in(std::string(QLM_KEYMAP_SOURCE_DIR) + "/" + name + ".qkt", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#language", 0) != 0) continue;
            const size_t value = line.find_first_not_of(" \t=\r", std::string("#language").size());
            if (value != std::string::npos) names.push_back(name);
            break;
        }
    }
    return names;
}

class KeymapCases : public test::FreshProcessTest, public ::testing::WithParamInterface<std::string> {
protected:
    std::string source() const { return std::string(QLM_KEYMAP_SOURCE_DIR) + "/" + GetParam() + ".qkt"; }

    // Compiles and loads the keymap of the parameter; null on failure (the
    // test has failed then). Whole-text conversion finds keymaps through the
    // catalogue, which takes only keymaps with a language; the metaphone
    // keymap has none and is loaded directly, as the dictionary loads it.
    KMap* load() {
        const std::string keymaps = dir("keymaps");
        KeymapCompiler compiler;
        if (!compiler.compileFile(source(), keymaps + GetParam() + ".qkm")) {
            ADD_FAILURE() << source() << ":" << compiler.failedLine() << ": " << compiler.errorText();
            return nullptr;
        }
        if (!catalogue::useDirectory(keymaps)) {
            ADD_FAILURE() << "no catalogue of " << keymaps;
            return nullptr;
        }
        catalogued = catalogue::count() == 1;
        KMap* keymap = catalogued ? catalogue::resolve(0) : nullptr;
        if (keymap == nullptr) {
            unregistered.reset(KMap::LoadKMap((keymaps + GetParam() + ".qkm").c_str(), true));
            keymap = unregistered.get();
        }
        return keymap;
    }

    bool catalogued = false;
    std::unique_ptr<KMap> unregistered;
};

TEST_P(KeymapCases, TypeAsWritten) {
    KMap* keymap = load();
    ASSERT_NE(keymap, nullptr);
    EXPECT_TRUE(messages.empty()) << "compiling or loading showed: " << ::testing::PrintToString(messageTexts());

    const std::string source = this->source();
    std::ifstream in(source, std::ios::binary);
    const auto [cases, problems] = casesOf(in);
    for (const std::string& problem : problems) ADD_FAILURE() << GetParam() << ".qkt:" << problem;
    EXPECT_FALSE(cases.empty()) << source << " has no cases";
    for (const Case& c : cases) {
        const std::string where = GetParam() + ".qkt:" + std::to_string(c.line) + ": ";
        if (c.kind == "test") {
            ASSERT_TRUE(catalogued) << where << "a keymap with typing cases needs a language";
            std::u16string whole;
            const std::u16string keys = utf8ToUtf16(c.left);
            utils::convertWholeText(0, utils::engineInput(keys, utils::inputFormOf(0)), utils::inputFormOf(0), whole);
            EXPECT_EQ(utf16ToUtf8(whole), c.right) << where << "as whole text: " << c.left;

            test::TypingSimulator typing(*keymap);
            typing.typeAll(c.left + " ");
            EXPECT_FALSE(typing.erasedTooMuch()) << where << c.left;
            EXPECT_EQ(test::utf8(typing.screen()), c.right + " ") << where << "typed key by key: " << c.left;
        } else {
            const auto left = metaphoneKeyOf(*keymap, c.left);
            const auto right = metaphoneKeyOf(*keymap, c.right);
            ASSERT_TRUE(left.has_value() && right.has_value()) << where << "no key for " << c.left << " or " << c.right;
            if (c.kind == "same") {
                EXPECT_EQ(*left, *right) << where << c.left << " and " << c.right;
            } else {
                EXPECT_NE(*left, *right) << where << c.left << " and " << c.right;
            }
        }
    }
}

// Inputs for comparing two ways of converting: the keymap's own cases, words
// made of pieces of them, and random bytes (invalid UTF-8, punctuation,
// digits, the literal-mode toggles, runs without separators).
std::vector<std::string> differentialInputs(const std::vector<Case>& cases, const KMap& keymap, uint32_t seed) {
    std::vector<std::string> inputs;
    std::string letters;
    for (const Case& c : cases)
        if (c.kind == "test") {
            inputs.push_back(c.left);
            letters += c.left;
        }
    if (letters.empty()) letters = "kakhagaghachajaTaDatadanapabamayaralavashasaha";
    std::mt19937 random(seed);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::string sentences;
    for (int word = 0; word < 300; ++word) {
        std::string text;
        for (size_t pieces = 1 + pick(4); pieces > 0; --pieces) text += letters.substr(pick(letters.size()), 1 + pick(3));
        inputs.push_back(text);
        sentences += text + (pick(5) == 0 ? ". " : " ");
    }
    inputs.push_back(sentences);
    const std::string punctuation = " .,;:!?'\"-()[]{}\t\n0123456789~`|^_";
    std::vector<std::string> toggles = keymap.literalToggleKeys();
    toggles.push_back("##");
    for (int n = 0; n < 60; ++n) {
        std::string text;
        const size_t length = n % 10 == 0 ? 400 + pick(400) : 1 + pick(60);  // some long runs
        const bool separators = n % 3 != 0;
        while (text.size() < length) {
            switch (pick(8)) {
                case 0: text.push_back(static_cast<char>(random() & 0xFF)); break;  // any byte
                case 1: if (separators) text.push_back(punctuation[pick(punctuation.size())]); break;
                case 2: text += toggles[pick(toggles.size())]; break;
                case 3: text += "\xE0\xA4\x95"; break;                               // valid UTF-8
                default: text += letters.substr(pick(letters.size()), 1 + pick(4)); break;
            }
        }
        inputs.push_back(text);
    }
    return inputs;
}

struct Conversions {
    std::u16string whole;
    std::vector<test::KeyResult> keys;
    std::u16string screen;
};

Conversions convertBothWays(KMap& keymap, bool catalogued, const std::string& input) {
    Conversions out;
    if (catalogued) {
        const std::u16string text = utf8ToUtf16(input);
        utils::convertWholeText(0, utils::engineInput(text, utils::inputFormOf(0)), utils::inputFormOf(0), out.whole);
    }
    test::TypingSimulator typing(keymap);
    for (char key : input) out.keys.push_back(typing.type(key));
    out.screen = typing.screen();
    return out;
}

// Keys converted on trial copy the history entries they may rewrite only when
// they first rewrite one: the same results, call by call, as copying them
// before every key.
TEST_P(KeymapCases, TrialsCopyOnFirstRewriteAsBeforeEveryKey) {
    KMap* keymap = load();
    ASSERT_NE(keymap, nullptr);
    std::ifstream in(source(), std::ios::binary);
    const std::vector<Case> cases = casesOf(in).cases;
    const std::vector<std::string> inputs =
        differentialInputs(cases, *keymap, static_cast<uint32_t>(std::hash<std::string>{}(GetParam())));
    struct EagerTrials {
        EagerTrials() { TypingHistory::setEagerTrials(true); }
        ~EagerTrials() { TypingHistory::setEagerTrials(false); }
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i) + ": " + ::testing::PrintToString(inputs[i]));
        const Conversions fast = convertBothWays(*keymap, catalogued, inputs[i]);
        Conversions reference;
        {
            const EagerTrials eager;
            reference = convertBothWays(*keymap, catalogued, inputs[i]);
        }
        EXPECT_EQ(test::utf8(fast.whole), test::utf8(reference.whole));
        ASSERT_EQ(fast.keys.size(), reference.keys.size());
        for (size_t k = 0; k < fast.keys.size(); ++k) {
            SCOPED_TRACE("key " + std::to_string(k));
            EXPECT_EQ(fast.keys[k].converted, reference.keys[k].converted);
            EXPECT_EQ(fast.keys[k].erase, reference.keys[k].erase);
            EXPECT_EQ(test::utf8(fast.keys[k].output), test::utf8(reference.keys[k].output));
        }
        EXPECT_EQ(test::utf8(fast.screen), test::utf8(reference.screen));
        if (HasFailure()) return;
    }
}

// Whole texts convert the same with a memo of words as without, whether a
// word is converted and remembered or taken from the memo: each input twice,
// then all of them as one text, through the same memo.
class CataloguedKeymapCases : public KeymapCases {};

TEST_P(CataloguedKeymapCases, WordsFromTheMemoConvertAsWithout) {
    KMap* keymap = load();
    ASSERT_NE(keymap, nullptr);
    ASSERT_TRUE(catalogued) << "a keymap with a language is catalogued";
    std::ifstream in(source(), std::ios::binary);
    const std::vector<Case> cases = casesOf(in).cases;
    std::vector<std::string> inputs =
        differentialInputs(cases, *keymap, static_cast<uint32_t>(std::hash<std::string>{}(GetParam()) + 1));
    std::string all;
    for (const std::string& input : inputs) all += input + " ";
    inputs.push_back(all);
    const utils::InputForm form = utils::inputFormOf(0);
    utils::WordMemo memo(0, form);
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", input " + std::to_string(i) + ": " +
                         ::testing::PrintToString(inputs[i]));
            const std::string text = utils::engineInput(utf8ToUtf16(inputs[i]), form);
            std::u16string plain, memoised;
            utils::convertWholeText(0, text, form, plain);
            utils::convertWholeText(0, text, form, memoised, &memo);
            ASSERT_EQ(test::utf8(memoised), test::utf8(plain));
        }
    }
    if (!cases.empty()) {
        EXPECT_GT(memo.size(), 0u) << "no word was remembered: the comparison compared nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Keymap, KeymapCases, ::testing::ValuesIn(keymapSources()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeymapCases);
INSTANTIATE_TEST_SUITE_P(Keymap, CataloguedKeymapCases, ::testing::ValuesIn(keymapSourcesWithALanguage()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CataloguedKeymapCases);

}  // namespace
}  // namespace qlm
