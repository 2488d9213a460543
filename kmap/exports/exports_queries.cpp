// Exported queries on the catalogue and on loaded keymaps.
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/bounded_copy.h"
#include "catalogue/catalogue.h"
#include "quilmar/exports.h"
#include "engine/separators.h"
#include "format/kmap.h"
#include "settings/settings.h"

using namespace qlm;

namespace {
// Copies a catalogue field of keymapId; null when the ID is unknown, the field
// empty or the buffer unusable.
template <size_t N>
char* copyField(int keymapId, char* buffer, int size, char (CatalogueEntry::*field)[N]) {
    // An unknown ID, an empty field, or a buffer the copy rejects all give null.
    const auto entry = catalogue::entry(keymapId);
    if (!entry || (*entry.*field)[0] == '\0') return nullptr;
    return copyToCallerBuffer(*entry.*field, buffer, size) ? buffer : nullptr;
}

// Names are matched whole and case-sensitively.
bool listed(const std::vector<std::string>& list, const char* application) {
    for (const std::string& name : list)
        if (name == application) return true;
    return false;
}
}  // namespace

QLM_EXPORT char* QLM_API qlmGetKMapName(int keymapId, char* buffer, int size) {
    return copyField(keymapId, buffer, size, &CatalogueEntry::title);
}

QLM_EXPORT char* QLM_API qlmGetKMapFileName(int keymapId, char* buffer, int size) {
    return copyField(keymapId, buffer, size, &CatalogueEntry::path);
}

QLM_EXPORT char* QLM_API qlmGetKMapLanguage(int keymapId, char* buffer, int size) {
    return copyField(keymapId, buffer, size, &CatalogueEntry::language);
}

// True only when the field is non-empty and fits the buffer.
QLM_EXPORT QlmBool QLM_API qlmGetKMapStringID(int keymapId, char* buffer, int size) {
    return copyField(keymapId, buffer, size, &CatalogueEntry::stringId) != nullptr;
}

QLM_EXPORT int QLM_API qlmGetKMapID(const char* stringId) {
    if (stringId == nullptr) return -1;
    // An empty catalogue is loaded on demand. If loading finds nothing, the result is -1 without a
    // search.
    if (catalogue::count() == 0 && catalogue::makeAvailable(nullptr) == 0) return -1;
    return catalogue::findByStringId(stringId);
}

QLM_EXPORT int QLM_API qlmGetKMapIDByTitle(const char* title) {
    if (title == nullptr) return -1;
    // The catalogue is loaded on demand here as well, and the result is -1 when nothing can be
    // loaded.
    if (catalogue::count() == 0 && catalogue::makeAvailable(nullptr) == 0) return -1;
    return catalogue::findByTitle(title);
}

QLM_EXPORT char* QLM_API qlmGetKMapScheme(int keymapId, char* buffer, int size) {
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return nullptr;
    return copyToCallerBuffer(keymap->scheme, buffer, size) ? buffer : nullptr;
}

QLM_EXPORT int QLM_API qlmGetKMapFontSize(int keymapId) {
    const KMap* keymap = catalogue::resolve(keymapId);
    // Unknown IDs give 0.
    return keymap != nullptr ? static_cast<int>(keymap->fontSize) : 0;
}

QLM_EXPORT int QLM_API qlmGetEncoding(int keymapId) {
    const KMap* keymap = catalogue::resolve(keymapId);
    return keymap != nullptr ? static_cast<int>(keymap->encoding) : 0;
}

QLM_EXPORT int QLM_API qlmGetIcon(int keymapId, QlmBool which) {
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return 0;
    // A nonzero which picks icon1. A non-numeric icon value reads as 0.
    return std::atoi((which ? keymap->icon1 : keymap->icon2).c_str());
}

QLM_EXPORT QlmBool QLM_API qlmGetFormat(int keymapId, const char* application, QlmByte* richText, QlmByte* html,
                                        QlmByte* directInput) {
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return 0;
    // A null application is matched as the empty name.
    const char* name = application != nullptr ? application : "";
    auto set = [](QlmByte* flag, QlmByte value) {
        if (flag != nullptr) *flag = value;
    };
    // Membership of the no-format list wins: all three flags are cleared, whatever the other lists
    // say.
    if (listed(keymap->noFormatApps, name)) {
        set(richText, 0), set(html, 0), set(directInput, 0);
        return 1;
    }
    // Flags are only ever raised here. Flags whose list does not name the application, and
    // directInput, keep the caller's values.
    if (listed(keymap->rtfFormatApps, name)) set(richText, 1);
    if (listed(keymap->htmlFormatApps, name)) set(html, 1);
    return 1;
}

QLM_EXPORT const QlmWChar* QLM_API qlmNormalVirama(int keymapId) {
    static const QlmWChar kEmpty[1] = {0};
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return nullptr;
    // Any mode other than 1 gives the empty string rather than null, which is kept for unknown
    // IDs.
    if (keymap->viramaMode != 1) return kEmpty;
    // Points into the keymap's own string, so it stays valid only as long as the keymap.
    return reinterpret_cast<const QlmWChar*>(keymap->virama.c_str());
}

QLM_EXPORT QlmBool QLM_API qlmIsNonSeparator(int keymapId, QlmWChar character) {
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return 0;
    // Only the low byte is checked: U+0141 is looked up as 0x41, 'A'. A zero low byte never
    // counts.
    const char low = static_cast<char>(static_cast<unsigned>(character) & 0xFF);
    return low != '\0' && keymap->nonSeparators.find(low) != std::string::npos;
}

QLM_EXPORT int QLM_API qlmGetWordBreaks(int keymapId, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = '\0';
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return -1;
    // A correction offered at a word end depends on more than the word's keys.
    if (keymap->dictionaryLanguage != 0 && settings::readFlag(settings::kDictionaryEnabled, false)) return 0;
    // Marks every byte the keymap uses: non-separators, keys, continuation bytes and literal
    // toggles.
    bool used[256] = {};
    const auto use = [&](std::string_view text) {
        for (char c : text) used[static_cast<unsigned char>(c)] = true;
    };
    use(keymap->nonSeparators);
    for (const auto& [key, entry] : keymap->keyTable) {
        use(key);
        // The whole fixed array is read, zero bytes included. Index 0 is skipped by the loop below
        // anyway.
        use(std::string_view(entry.continuations, sizeof entry.continuations));
    }
    for (const std::string& toggle : keymap->literalToggleKeys()) use(toggle);
    int count = 0;
    // Stops one short of size so the terminator fits: a size of 4 holds at most 3 characters.
    for (int c = 1; c < 256 && count + 1 < size; ++c)
        if (isSeparatorChar(static_cast<unsigned char>(c)) && !used[c]) buffer[count++] = static_cast<char>(c);
    buffer[count] = '\0';
    // Returns the number of word-break characters written.
    return count;
}

QLM_EXPORT QlmBool QLM_API qlmIsAltUsed(int keymapId) {
    const KMap* keymap = catalogue::resolve(keymapId);
    // Unknown IDs report that Alt is not used.
    return keymap != nullptr && keymap->altUsed != 0;
}

// Numbers are not translated: digits go through the keymap like any key.
QLM_EXPORT int QLM_API qlmTranslateNumber() { return 0; }
