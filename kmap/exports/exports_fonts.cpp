// Exported language fonts.
#include "common/bounded_copy.h"
#include "catalogue/catalogue.h"
#include "quilmar/exports.h"
#include "format/kmap.h"
#include "settings/language_fonts.h"

using namespace qlm;

// Returns 1 whenever a font is set for the language, even if its face does not fit the buffer.
QLM_EXPORT QlmBool QLM_API qlmGetFontDetails(const char* language, char* face, int size, int* pointSize) {
    if (language == nullptr) return 0;
    const auto font = fonts::languageFont(language);
    if (!font) return 0;
    copyToCallerBuffer(font->face, face, size);
    // pointSize stays as it was when the language font has no size.
    if (font->size && pointSize != nullptr) *pointSize = *font->size;
    return 1;
}

QLM_EXPORT void QLM_API qlmSetFontDetails(const char* language, const char* face, int pointSize) {
    // Calls with a null language or face are ignored.
    if (language != nullptr && face != nullptr) fonts::setLanguageFont(language, face, pointSize);
}

// With preferLanguageFont, the font chosen for the keymap's language (as the
// catalogue lists it) comes first; else, or without one, the keymap's own.
QLM_EXPORT char* QLM_API qlmGetKMapFontName(int keymapId, char* face, int size, int* pointSize,
                                            QlmBool preferLanguageFont) {
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return nullptr;
    if (preferLanguageFont) {
        if (const auto entry = catalogue::entry(keymapId)) {
            if (const auto font = fonts::languageFont(entry->language)) {
                if (font->size && pointSize != nullptr) *pointSize = *font->size;
                // A language font whose face does not fit gives null, without falling back to the
                // keymap's own font.
                return copyToCallerBuffer(font->face, face, size) ? face : nullptr;
            }
        }
    }
    // Without a font name of its own, the keymap gives null and pointSize is left untouched.
    if (keymap->fontName.empty()) return nullptr;
    // The size is written before the copy, so it is set even when the name does not fit.
    if (pointSize != nullptr) *pointSize = static_cast<int>(keymap->fontSize);
    return copyToCallerBuffer(keymap->fontName, face, size) ? face : nullptr;
}
