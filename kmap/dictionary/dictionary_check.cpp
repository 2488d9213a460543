#include "dictionary/dictionary_check.h"

namespace qlm {

// The dictionary service is not part of this build yet: words pass unchanged.
bool checkWordAtWordEnd(TranslitContext&, int&, std::u16string&) { return false; }

}  // namespace qlm
