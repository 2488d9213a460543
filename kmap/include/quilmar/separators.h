// The separator set shared by the engine, the hook and the utilities: the
// characters that end a word unless a keymap counts them as part of one
// (qlmIsNonSeparator).
#pragma once

namespace qlm {

// TAB, LF, CR, space and the ASCII punctuation except the backslash.
bool isSeparatorChar(unsigned char c);

}  // namespace qlm
