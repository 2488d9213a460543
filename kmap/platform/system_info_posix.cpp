#include "platform/system_info.h"

namespace qlm::platform {

// The portable build stands in for a current Windows: a later NT version, and a
// shaping library of unknown (so never "too old") version.
std::optional<OsVersion> osVersion() { return OsVersion{2, 10, 0}; }

std::optional<FileVersion> shapingLibraryVersion() { return std::nullopt; }

std::optional<FileVersion> fileVersion(const std::string&) { return std::nullopt; }

}  // namespace qlm::platform
