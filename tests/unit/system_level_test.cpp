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
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platformId) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(systemLevelOf(platform::OsVersion{c.platformId, c.major, c.minor}), c.level);
    }
    EXPECT_EQ(systemLevelOf(std::nullopt), 0);
}

// A keymap that names a platform as its minimum loads on that platform: each
// name's level is the level of the system it names.
TEST(SystemLevelTest, EachPlatformNameHasTheLevelOfTheSystemItNames) {
    struct Case {
        const char* name;
        platform::OsVersion system;
    };
    const Case cases[] = {
        {"32s", {0, 3, 10}}, {"95", {1, 4, 0}},  {"98", {1, 4, 10}}, {"me", {1, 4, 90}},
        {"nt3", {2, 3, 51}}, {"nt4", {2, 4, 0}}, {"2k", {2, 5, 0}},  {"xp", {2, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(platformLevel(c.name), 0);
        EXPECT_EQ(platformLevel(c.name), systemLevelOf(c.system));
    }
    EXPECT_LT(platformLevel("xp"), systemLevelOf(platform::OsVersion{2, 6, 1})) << "later systems meet every minimum";
    for (const char* unknown : {"XP", "vista", ""}) EXPECT_EQ(platformLevel(unknown), 0) << '"' << unknown << '"';
}

}  // namespace
}  // namespace qlm
