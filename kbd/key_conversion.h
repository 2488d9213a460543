// Converting typed Latin characters as they are typed (output option 0).
#pragma once

#include "context_table.h"
#include "quilmar/qlm_api.h"

namespace qlm::kbd {

// Modifier word of the engine: byte 0 Shift, byte 1 Alt.
inline constexpr QlmDword kShiftHeld = 0x1;

// The character ch (as ToAscii gave it) typed into the window: true when the
// key was consumed (its effect is delivered by injected keys), false when it
// must reach the application as it is.
bool processTypedChar(WindowContext& window, unsigned char ch, QlmDword modifiers);

}  // namespace qlm::kbd
