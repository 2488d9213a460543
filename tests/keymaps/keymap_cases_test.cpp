// The cases written in the keymap sources themselves (keymaps/*.qkt):
//   // test: KEYS => TEXT       typed as whole text and key by key
//   // same: WORD WORD          metaphone keys that must be equal
//   // differ: WORD WORD        ... and different
// One test per source, so that a keymap's author runs exactly its cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue/catalogue.h"
#include "compiler/compiler.h"
#include "fresh_process_test.h"
#include "dictionary/metaphone.h"
#include "typing.h"
#include "common/utf8.h"
#include "whole_text.h"

namespace qlm {
namespace {

struct Case {
    int line;
    std::string kind;  // test, same, differ
    std::string left, right;
};

std::vector<Case> casesOf(const std::string& path) {
    std::vector<Case> cases;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char* kind : {"test", "same", "differ"}) {
            const std::string marker = std::string("// ") + kind + ":";
            if (line.rfind(marker, 0) != 0) continue;
            std::string rest = line.substr(marker.size());
            rest.erase(0, rest.find_first_not_of(' '));
            const std::string separator = std::string(kind) == "test" ? " => " : " ";
            const size_t at = rest.find(separator);
            if (at == std::string::npos) {
                ADD_FAILURE() << path << ":" << number << ": no '" << separator << "' in the case";
                continue;
            }
            cases.push_back({number, kind, rest.substr(0, at), rest.substr(at + separator.size())});
        }
    }
    return cases;
}

std::vector<std::string> keymapSources() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QLM_KEYMAP_SOURCE_DIR))
        if (entry.path().extension() == ".qkt") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class KeymapCases : public test::FreshProcessTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KeymapCases, TypeAsWritten) {
    const std::string source = std::string(QLM_KEYMAP_SOURCE_DIR) + "/" + GetParam() + ".qkt";
    const std::string keymaps = dir("keymaps");
    KeymapCompiler compiler;
    ASSERT_TRUE(compiler.compileFile(source, keymaps + GetParam() + ".qkm"))
        << source << ":" << compiler.failedLine() << ": " << compiler.errorText();
    // Whole-text conversion finds keymaps through the catalogue, which takes
    // only keymaps with a language; the metaphone keymap has none and is
    // loaded directly, as the dictionary loads it.
    ASSERT_TRUE(catalogue::useDirectory(keymaps));
    const bool catalogued = catalogue::count() == 1;
    std::unique_ptr<KMap> unregistered;
    KMap* keymap = catalogued ? catalogue::resolve(0) : nullptr;
    if (keymap == nullptr) {
        unregistered.reset(KMap::LoadKMap((keymaps + GetParam() + ".qkm").c_str(), true));
        keymap = unregistered.get();
    }
    ASSERT_NE(keymap, nullptr);
    EXPECT_TRUE(messages.empty()) << "compiling or loading showed: " << ::testing::PrintToString(messageTexts());

    const std::vector<Case> cases = casesOf(source);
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

INSTANTIATE_TEST_SUITE_P(Keymap, KeymapCases, ::testing::ValuesIn(keymapSources()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeymapCases);

}  // namespace
}  // namespace qlm
