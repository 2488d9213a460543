// The error text of this process: the last failure of the keymap compiler or
// of the dictionary import (or what a successful import skipped), read by
// callers through qlmGetErrorString. Safe to use from any thread.
#pragma once

#include <string>

namespace qlm {

void setErrorText(std::string text);
std::string errorText();

}  // namespace qlm
