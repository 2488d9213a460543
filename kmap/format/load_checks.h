// Requirements a keymap sets on the system that loads it: a minimum shaping
// library version, a minimum platform, and a notice shown on every load.
#pragma once

#include <string>

class KMapImg;

namespace qlm {

// Applies the checks to a keymap read from path; shows the notice and the
// messages the checks call for. Returns false when the keymap must not be used.
bool passLoadChecks(const KMapImg& keymap, const std::string& path);

}  // namespace qlm
