// One loaded keymap serves every context of the process at once: what one
// context types must not change how another's is converted.
#include <gtest/gtest.h>

#include "fresh_process_test.h"
#include "typing.h"

namespace qlm {
namespace {

using test::TypingSimulator;
using test::utf8;

// Two literal-mode toggles.
const char* kTwoToggles =
    "#id = toggles\n#language = Hindi\n#virama = 0x94D, normal\n"
    "#vowels\na 0x905 ''\n#consonants\nk 0x915\n#others\n\\#\\# 0xFFFE\n%% 0xFFFE\n";

using SharedKeymapTest = test::FreshProcessTest;

TEST_F(SharedKeymapTest, EachContextLeavesLiteralModeWithItsOwnToggle) {
    auto keymap = test::keymapFromSource(kTwoToggles, dir("km"));
    ASSERT_NE(keymap, nullptr);
    TypingSimulator first(*keymap);
    TypingSimulator second(*keymap);
    first.typeAll("##");
    second.typeAll("%%");  // the other toggle, matched after the first one's
    ASSERT_EQ(first.context().literalMode, 1);
    ASSERT_EQ(second.context().literalMode, 1);

    first.typeAll("ab##ka");
    second.typeAll("ab%%ka");
    EXPECT_EQ(utf8(first.screen()), "abक") << "## ended literal mode in the first context";
    EXPECT_EQ(utf8(second.screen()), "abक") << "%% ended literal mode in the second context";
    EXPECT_EQ(first.context().literalMode, 0);
    EXPECT_EQ(second.context().literalMode, 0);
}

}  // namespace
}  // namespace qlm
