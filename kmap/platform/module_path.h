// Where the engine library itself lives.
#pragma once

#include <optional>
#include <string>

namespace qlm::platform {

// The directory of the module holding this code, with a trailing separator.
// Empty on POSIX: the native build is a static library with no home of its own.
std::optional<std::string> libraryDirectory();

}  // namespace qlm::platform
