// The dictionary check at the end of a typed word. The engine hands every
// completed word to it; it may change the output and the erase count (to offer
// a correction) and answers whether it did.
#pragma once

#include <string>

#include "engine/translit_context.h"

namespace qlm {

bool checkWordAtWordEnd(TranslitContext& context, int& eraseCount, std::u16string& output);

}  // namespace qlm
