// What the engine's load checks need to know about the running system.
#pragma once

#include <optional>
#include <string>

namespace qlm::platform {

struct OsVersion {
    unsigned platformId;  // 0 Win32s, 1 Windows 9x, 2 NT
    unsigned major;
    unsigned minor;
};

// The system's version; empty when it cannot be asked. POSIX answers as a later
// NT system.
std::optional<OsVersion> osVersion();

struct FileVersion {
    unsigned major;
    unsigned minor;
    unsigned build;
};

// File version of the Unicode script shaping library (usp10.dll); empty when it
// cannot be read (POSIX, or a library without a version resource as in Wine).
std::optional<FileVersion> shapingLibraryVersion();

// The file version in the version resource of the file at path; empty when it
// has none or cannot be read (always on POSIX).
std::optional<FileVersion> fileVersion(const std::string& path);

}  // namespace qlm::platform
