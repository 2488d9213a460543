// Characters that end a word.
#pragma once

namespace qlm {

// TAB, LF, CR, space and the ASCII punctuation except the backslash.
bool isSeparatorChar(unsigned char c);

}  // namespace qlm
