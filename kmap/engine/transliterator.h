// The transliteration engine: converts the pending Latin input of a context
// through a keymap, one call at a time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/translit_context.h"

class KMap;

namespace qlm {

// Modifier word: byte 0 nonzero while Shift is held, byte 1 nonzero while Alt is.
inline constexpr uint32_t kShiftHeld = 0x0001;
inline constexpr uint32_t kAltHeld = 0x0100;
inline constexpr uint32_t kShiftByte = 0x00FF;
inline constexpr uint32_t kAltByte = 0xFF00;

// Largest output one call returns, in UTF-16 units without the terminator: the
// smallest buffer callers pass holds 256 units. No key rewrites more than this,
// and a key whose output would not fit in the call's is left pending for the
// next call (a key that cannot fit even alone is declined).
inline constexpr size_t kMaxCallOutput = 255;

// Converts the front of the context's pending input. True: output holds the
// text to write after erasing eraseCount characters already shown, and the
// converted characters have left the input. False: nothing converted yet.
bool transliterate(KMap& keymap, TranslitContext& context, int& eraseCount, std::u16string& output,
                   uint32_t modifiers);

}  // namespace qlm
