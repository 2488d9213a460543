/*
 * Tab, LF, CR, space and ASCII punctuation other than backslash end a word; bytes 0x80 and above
 * never do.
 */
#include "engine/separators.h"

namespace qlm {

bool isSeparatorChar(unsigned char c) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return true;
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || c == 0x5B || (c >= 0x5D && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

}  // namespace qlm
