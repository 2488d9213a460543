// The operating system level that a keymap's minimum platform is checked against.
#include <gtest/gtest.h>

#include "settings/system_level.h"

namespace qlm {
namespace {

TEST(SystemLevelTest, VersionsMapToTheirLevels) {
    struct Case {
        unsigned platformId, major, minor;
        int level;
    };
    const Case cases[] = {
        {0, 3, 10, 1},                                                        // Win32s
        {1, 4, 0, 2},  {1, 4, 10, 3}, {1, 4, 90, 4}, {1, 4, 5, 0}, {1, 5, 0, 0},  // 9x family
        {2, 3, 51, 5}, {2, 4, 0, 6},  {2, 5, 0, 7},  {2, 5, 1, 8}, {2, 5, 2, 9},  // NT up to XP
        {2, 6, 1, 9},  {2, 10, 0, 9},                                         // later NT
        {3, 6, 0, 0},                                                         // unknown platform
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemLevelOf(platform::OsVersion{c.platformId, c.major, c.minor}), c.level)
            << c.platformId << " " << c.major << "." << c.minor;
    EXPECT_EQ(systemLevelOf(std::nullopt), 0);
}

TEST(SystemLevelTest, PlatformNamesAreLevelsOneToEight) {
    const char* names[] = {"32s", "95", "98", "me", "nt3", "nt4", "2k", "xp"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(platformLevel(names[i]), i + 1) << names[i];
    EXPECT_EQ(platformLevel("XP"), 0);
    EXPECT_EQ(platformLevel("vista"), 0);
    EXPECT_EQ(platformLevel(""), 0);
}

TEST(SystemLevelTest, TheRunningSystemIsALaterNtOrWineSystem) {
    // Natively the core stands in for a current Windows; Wine reports Windows 7 by default.
    EXPECT_EQ(systemLevel(), 9);
}

}  // namespace
}  // namespace qlm
