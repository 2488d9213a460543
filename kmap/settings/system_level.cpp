/*
 * Places the running system and a keymap's platform name on one numbered scale of levels, and
 * reports the shaping library version a keymap may require. The level and the library version each
 * come from the platform unless a test has set a file-local override, which is always checked
 * first.
 */
#include "settings/system_level.h"

#include <array>

namespace qlm {

namespace {
std::optional<int> g_levelOverride;
// Outer empty means no override; an inner empty means an override saying there is no shaping
// library.
std::optional<std::optional<platform::FileVersion>> g_shapingOverride;
}  // namespace

int systemLevelOf(const std::optional<platform::OsVersion>& version) {
    if (!version) return 0;
    switch (version->platformId) {
        case 0:
            return 1;
        case 1:
            // Only major version 4 counts here: 4.0, 4.10 and 4.90 give 2, 3 and 4, and any other
            // version gives 0.
            if (version->major != 4) return 0;
            if (version->minor == 0) return 2;
            if (version->minor == 10) return 3;
            if (version->minor == 90) return 4;
            return 0;
        case 2:
            if (version->major < 4) return 5;
            if (version->major == 4) return 6;
            // For example 5.0 gives 7, 5.1 gives 8 and 5.2 gives 9.
            if (version->major == 5) return version->minor == 0 ? 7 : version->minor == 1 ? 8 : 9;
            return 9;
        default:
            return 0;
    }
}

int systemLevel() { return g_levelOverride ? *g_levelOverride : systemLevelOf(platform::osVersion()); }

int platformLevel(std::string_view name) {
    // The match is exact and case-sensitive, and the level is the index plus one: "32s" gives 1
    // and "xp" gives 8.
    static constexpr std::array<std::string_view, 8> kNames = {"32s", "95", "98", "me", "nt3", "nt4", "2k", "xp"};
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

std::optional<platform::FileVersion> shapingLibraryVersion() {
    return g_shapingOverride ? *g_shapingOverride : platform::shapingLibraryVersion();
}

void overrideSystemLevelForTests(std::optional<int> level) { g_levelOverride = level; }
void overrideShapingLibraryVersionForTests(std::optional<std::optional<platform::FileVersion>> version) {
    g_shapingOverride = version;
}

}  // namespace qlm
