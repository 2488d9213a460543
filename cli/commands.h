// The commands of the qlm tool. Each takes the arguments after its name and
// returns the process exit code: 0 success, 1 failure, 2 wrong usage.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qlm::cli {

using Arguments = std::vector<std::string>;

int commandList(const Arguments& args);
int commandCompile(const Arguments& args);
int commandInfo(const Arguments& args);

int commandTranslit(const Arguments& args);
int commandChart(const Arguments& args);
int commandDict(const Arguments& args);

// Makes the catalogue available: the keymaps of directory (without touching
// the shared summary file), else those of the keymap directory setting (with
// rebuild, the summary file is rebuilt first). 0, or the exit code of a failure.
int openCatalogue(const std::optional<std::string>& directory, bool rebuild);

// Prints "qlm: message" to stderr; returns code.
int fail(int code, const std::string& message);

// The engine's messages are printed to stderr; while a command sets a location
// ("FILE:LINE"), they are printed after it as warnings. Empty: no location.
void setMessageLocation(std::function<std::string()> location);
// Sends the engine's messages to stderr as above (after a command has silenced them).
void printEngineMessages();

}  // namespace qlm::cli
