/*
 * Computes a word's metaphone key by running the word and a closing newline through the
 * transliterator with the metaphone keymap. The output is converted to the ANSI code page and cut
 * to kMetaphoneKeyLength characters.
 */
#include "dictionary/metaphone.h"

#include "platform/ansi_codepage.h"
#include "engine/translit_context.h"
#include "engine/transliterator.h"

namespace qlm {

std::optional<std::string> metaphoneKeyOf(KMap& metaphoneKeymap, std::string_view utf8Word) {
    TranslitContext context{};
    appendInput(context, utf8Word);
    appendInput(context, "\n");
    int erase = 0;
    std::u16string output;
    const bool converted = transliterate(metaphoneKeymap, context, erase, output, 0);
    destroyHistory(context);
    if (!converted) return std::nullopt;
    std::string key = platform::utf16ToAnsi(output).substr(0, kMetaphoneKeyLength);
    return key.empty() ? std::string("a") : key;
}

}  // namespace qlm
