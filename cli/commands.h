// The commands of the qlm tool. Each takes the arguments after its name and
// returns the process exit code: 0 success, 1 failure, 2 wrong usage.
#pragma once

#include <string>
#include <vector>

namespace qlm::cli {

using Arguments = std::vector<std::string>;

int commandList(const Arguments& args);

// Prints "qlm: message" to stderr; returns code.
int fail(int code, const std::string& message);

}  // namespace qlm::cli
