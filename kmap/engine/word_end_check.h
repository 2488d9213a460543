// The check at the end of a typed word. The engine hands every completed word
// to it; it may change the output and the erase count (to offer a correction)
// and answers whether it did. The dictionary, which sits above the engine,
// installs the check; until then words pass unchanged.
#pragma once

#include <string>

#include "engine/translit_context.h"

namespace qlm {

using WordEndCheck = bool (*)(TranslitContext& context, int& eraseCount, std::u16string& output);

// Any thread may install it at any time; null removes it.
void installWordEndCheck(WordEndCheck check);

bool checkWordAtWordEnd(TranslitContext& context, int& eraseCount, std::u16string& output);

}  // namespace qlm
