/*
 * Reports no library directory, so POSIX callers always get an empty result.
 */
#include "platform/module_path.h"

namespace qlm::platform {

std::optional<std::string> libraryDirectory() { return std::nullopt; }

}  // namespace qlm::platform
