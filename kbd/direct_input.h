// Delivering converted text by direct Unicode key input, and erasing with
// Backspaces. Every key injected here carries kInjectedKeyMark, by which the
// hook recognises it when it comes back.
#pragma once

#include <windows.h>

#include <cstddef>

#include "context_table.h"

namespace qlm::kbd {

inline constexpr ULONG_PTR kInjectedKeyMark = 0x51A7E11;

bool isInjectedKey();
void sendBackspaces(WindowContext& window, int count);
// Types text (UTF-16 units) into the focused window.
void sendText(WindowContext& window, const wchar_t* text, size_t length);
// Presses a key again, behind the keys already injected.
void resendKey(WindowContext& window, WORD virtualKey);

}  // namespace qlm::kbd
