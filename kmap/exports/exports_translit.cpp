// Exported conversion of typed input.
#include "catalogue/catalogue.h"
#include "quilmar/exports.h"
#include "format/kmap.h"
#include "common/messages.h"
#include "engine/transliterator.h"

using namespace qlm;

QLM_EXPORT QlmBool QLM_API qlmTranslit(TranslitContext* context, int* eraseCount, QlmWChar* output,
                                       QlmDword modifiers) {
    // A null context returns 0 before anything is written to eraseCount or output.
    if (context == nullptr) return 0;
    KMap* keymap = catalogue::resolve(context->kmapId);
    // An unresolved kmapId shows a message and returns 0, leaving eraseCount and output untouched.
    if (keymap == nullptr) {
        platform::showMessage("Could not load KMaps", "INTERNAL ERROR", platform::MessageKind::Information);
        return 0;
    }
    int erase = 0;
    std::u16string text;
    const bool converted = transliterate(*keymap, *context, erase, text, modifiers);
    // eraseCount and output are filled even when transliterate reports no conversion; only the
    // return value tells the two cases apart.
    if (eraseCount != nullptr) *eraseCount = erase;
    if (output != nullptr) {
        // Callers pass 256 units for live typing, more elsewhere.
        const size_t n = std::min(text.size(), kMaxCallOutput);
        for (size_t i = 0; i < n; ++i) output[i] = static_cast<QlmWChar>(text[i]);
        // The terminator goes at output[n], so a buffer for text this long must hold
        // kMaxCallOutput + 1 units.
        output[n] = 0;
    }
    return converted ? 1 : 0;
}
