// Exported dictionary services: word list import, alternate keys, the connection.
#include <algorithm>
#include <string>

#include "common/bounded_copy.h"
#include "catalogue/catalogue.h"
#include "common/error_text.h"
#include "dictionary/dictionary_service.h"
#include "dictionary/spelling_check.h"
#include "quilmar/exports.h"
#include "format/kmap.h"
#include "engine/translit_context.h"
#include "dictionary/word_list.h"

using namespace qlm;

QLM_EXPORT QlmBool QLM_API qlmAddToDictionary(const char* path, int* added, int* duplicates) {
    // Both counts are zeroed first, so callers read 0 on every early failure.
    if (added != nullptr) *added = 0;
    if (duplicates != nullptr) *duplicates = 0;
    if (path == nullptr) {
        setErrorText("No word list given");
        return 0;
    }
    ImportCounts counts;
    const bool ok = importWordList(path, counts);
    // The counts are reported even when the import fails partway.
    if (added != nullptr) *added = counts.added;
    if (duplicates != nullptr) *duplicates = counts.duplicates;
    return ok ? 1 : 0;
}

QLM_EXPORT QlmBool QLM_API qlmShowDictionary(TranslitContext* context, int* eraseCount, QlmWChar* output) {
    if (context == nullptr || eraseCount == nullptr || output == nullptr) return 0;
    try {
        std::u16string text;
        // Reads the caller's word up to its terminator, or up to kOutputUnits units when none is
        // found.
        for (size_t i = 0; i < kOutputUnits && output[i] != 0; ++i) text += static_cast<char16_t>(output[i]);
        // The check works on copies, so the caller's erase count and buffer stay unchanged unless
        // a correction is offered.
        int erase = *eraseCount;
        if (!dictionary::offerCorrection(*context, erase, text)) return 0;
        const size_t n = std::min(text.size(), kOutputUnits - 1);  // the caller's 32 units
        for (size_t i = 0; i < n; ++i) output[i] = static_cast<QlmWChar>(text[i]);
        output[n] = 0;
        *eraseCount = erase;
        return 1;
    } catch (...) {
        return 0;  // out of memory: the word stays as typed
    }
}

QLM_EXPORT int QLM_API qlmGetAlternates(int keymapId, const char* key, char* buffer, int size) {
    // Clearing the buffer first leaves it empty on every early return.
    copyToCallerBuffer("", buffer, size);
    if (key == nullptr) return 0;
    const KMap* keymap = catalogue::resolve(keymapId);
    if (keymap == nullptr) return 0;
    const MappingEntry* entry = keymap->findKey(key);
    if (entry == nullptr) return 0;
    const std::u16string output = outputOf(*entry);
    // Special outputs (literal toggle, repeat, ...) are actions, not letters.
    if (output.empty() || output[0] >= 0xFFF0) return 0;
    std::string joined;
    int count = 0;
    // Each other key with the same output is added, followed by a space: if "aa" and "A" match,
    // the text is "aa A " and the result is 2.
    for (const auto& [otherKey, other] : keymap->keyTable) {
        if (otherKey == key || outputOf(other) != output) continue;
        joined += otherKey;
        joined += ' ';
        ++count;
    }
    // The count is returned whatever the copy manages to hold.
    copyToCallerBuffer(joined, buffer, size);
    return count;
}

// Always reports 1; availability is not checked here.
QLM_EXPORT QlmBool QLM_API qlmIsDictAvailable() { return 1; }

QLM_EXPORT void QLM_API qlmCloseDB() { dictionary::close(); }
