// The running system's level, against which a keymap's minimum platform is
// checked, and the version of the shaping library a keymap may require.
#pragma once

#include <optional>
#include <string_view>

#include "platform/system_info.h"

namespace qlm {

// 0 not determined, 1 Win32s, 2 Windows 95, 3 Windows 98, 4 Windows Me,
// 5 NT 3.x, 6 NT 4, 7 Windows 2000, 8 Windows XP, 9 any later NT version.
int systemLevelOf(const std::optional<platform::OsVersion>& version);
int systemLevel();

// Level of a keymap's platform name ("32s", "95", "98", "me", "nt3", "nt4", "2k",
// "xp" are 1 to 8); 0 for a name outside the list.
int platformLevel(std::string_view name);

std::optional<platform::FileVersion> shapingLibraryVersion();

// Lets tests stand in for another system. Empty restores the real answers.
void overrideSystemLevelForTests(std::optional<int> level);
void overrideShapingLibraryVersionForTests(std::optional<std::optional<platform::FileVersion>> version);

}  // namespace qlm
