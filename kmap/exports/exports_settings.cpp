// Exported settings and hot keys.
#include "common/bounded_copy.h"
#include "quilmar/exports.h"
#include "settings/settings.h"

using namespace qlm;
using namespace qlm::settings;

namespace {
// Reads the slot once and writes to each out-pointer that is not null. The modifiers are also
// returned, so a caller passing two nulls still gets them.
QlmWord getHotKey(const HotKeySlot& slot, QlmWord* key, QlmWord* modifiers) {
    const HotKey value = readHotKey(slot);
    if (key != nullptr) *key = value.key;
    if (modifiers != nullptr) *modifiers = value.modifiers;
    return value.modifiers;
}

// Only the low byte of a flag argument is stored.
void setFlag(const char* name, int flag) { writeNumber(name, static_cast<uint32_t>(flag) & 0xFF); }

uint32_t readNumberOr(const char* name, uint32_t fallback) {
    // The bool from readNumber is not checked, so the result is whatever fallback holds after the
    // call.
    readNumber(name, fallback);
    return fallback;
}
}  // namespace

// Each use of the macro defines one exported getter and setter pair. The getter goes through
// getHotKey; the setter writes key and modifiers together to the same slot.
#define QLM_HOTKEY_EXPORTS(getName, setName, slot)                                                      \
    QLM_EXPORT QlmWord QLM_API getName(QlmWord* key, QlmWord* modifiers) {                                \
        return getHotKey(slot, key, modifiers);                                                           \
    }                                                                                                     \
    QLM_EXPORT void QLM_API setName(QlmWord key, QlmWord modifiers) { writeHotKey(slot, {key, modifiers}); }

// The first two arguments become the exported function names, and the third picks the stored slot
// they read and write.
QLM_HOTKEY_EXPORTS(qlmGetHotKey, qlmSetHotKey, hotkeys::kEnable)
QLM_HOTKEY_EXPORTS(qlmGetPastelitHotKey, qlmSetPastelitHotKey, hotkeys::kPasteTransliterate)
QLM_HOTKEY_EXPORTS(qlmGetNextHotKey, qlmSetNextHotKey, hotkeys::kNextKeymap)
QLM_HOTKEY_EXPORTS(qlmGetMultiMapHotKey, qlmSetMultiMapHotKey, hotkeys::kMultiMap)
QLM_HOTKEY_EXPORTS(qlmGetPasteBmpHotKey, qlmSetPasteBmpHotKey, hotkeys::kPasteBitmap)
QLM_HOTKEY_EXPORTS(qlmGetPastelitBmpHotKey, qlmSetPastelitBmpHotKey, hotkeys::kPasteTransliterateBitmap)
QLM_HOTKEY_EXPORTS(qlmGetPasteUnicodeHotKey, qlmSetPasteUnicodeHotKey, hotkeys::kPasteUnicode)
QLM_HOTKEY_EXPORTS(qlmGetPasteUtf8HotKey, qlmSetPasteUtf8HotKey, hotkeys::kPasteUtf8)

#define QLM_FLAG_EXPORTS(getName, setName, valueName, defaultOn)                               \
    QLM_EXPORT QlmBool QLM_API getName() { return readFlag(valueName, defaultOn) ? 1 : 0; } \
    QLM_EXPORT void QLM_API setName(int flag) { setFlag(valueName, flag); }

QLM_FLAG_EXPORTS(qlmIsSkipKeymapsOn, qlmSetSkipKeymaps, kSkipKeymaps, true)
QLM_FLAG_EXPORTS(qlmIsUniscribeWarningEnabled, qlmSetUniscribeWarningEnabled, kUniscribeWarning, true)
QLM_FLAG_EXPORTS(qlmIsMultiMapEnabled, qlmSetMultiMapEnabled, kMultiMapEnabled, false)
QLM_FLAG_EXPORTS(qlmIsDictionaryEnabled, qlmSetDictionaryEnabled, kDictionaryEnabled, false)

QLM_EXPORT QlmBool QLM_API qlmGetPasteBmpWidth(QlmDword* width) {
    // *width changes only after a successful read; on failure it is left as it was and 0 is
    // returned.
    uint32_t value = 0;
    if (width == nullptr || !readNumber(kPasteBitmapWidth, value)) return 0;
    *width = value;
    return 1;
}
// The width is stored as given, with no range check.
QLM_EXPORT void QLM_API qlmSetPasteBmpWidth(QlmDword width) { writeNumber(kPasteBitmapWidth, width); }

// Both of these getters fall back to 0 through readNumberOr.
QLM_EXPORT QlmDword QLM_API qlmGetFormatting() { return readNumberOr(kFormatting, 0); }
QLM_EXPORT void QLM_API qlmSetFormatting(QlmDword value) { writeNumber(kFormatting, value); }
QLM_EXPORT QlmDword QLM_API qlmGetOutputOption() { return readNumberOr(kOutputOption, 0); }
QLM_EXPORT void QLM_API qlmSetOutputOption(QlmDword value) { writeNumber(kOutputOption, value); }

// Returns 0 for a null name, for text that cannot be read, or when copyToCallerBuffer refuses the
// copy; it returns 1 only when the text was copied.
QLM_EXPORT QlmBool QLM_API qlmGetRegistryString(const char* name, char* buffer, int size) {
    std::string text;
    if (name == nullptr || !readText(name, text)) return 0;
    return copyToCallerBuffer(text, buffer, size) ? 1 : 0;
}

QLM_EXPORT void QLM_API qlmSetRegistryString(const char* name, const char* text) {
    // A null name or text is ignored: nothing is written, and the caller gets no sign of it.
    if (name != nullptr && text != nullptr) writeText(name, text);
}

QLM_EXPORT QlmBool QLM_API qlmGetRegistryInt(const char* name, QlmDword* value) {
    uint32_t number = 0;
    // The same contract as qlmGetPasteBmpWidth: *value changes only on success.
    if (name == nullptr || value == nullptr || !readNumber(name, number)) return 0;
    *value = number;
    return 1;
}
