// The keymaps that come with qlm itself.
#pragma once

#include <string>

namespace qlm::cli {

// The folder of compiled keymaps shipped with this qlm: beside the program
// once installed, or the build tree's compiled-keymaps/ folder beside cli/.
// Empty when neither holds a compiled keymap.
std::string shippedKeymapFolder();

}  // namespace qlm::cli
