// The settings store: typed values below the product key Software\Quilmar.
//
// Nothing is cached: every read goes to the store again, so a change made by the
// tray program is seen by the hook in every process at its next read.
#pragma once

#include <cstdint>
#include <string>

namespace qlm::settings {

// String 10003: the product key below the machine-wide root.
inline constexpr const char* kProductKey = "Software\\Quilmar";

// Where a value name points: the key path and the value name within it. A name
// holding a backslash carries a subkey part ("Fonts\\Hindi" is the value Hindi of
// Software\Quilmar\Fonts); with absolute set the subkey part is taken from the
// root instead of the product key.
struct ValueAddress {
    std::string keyPath;
    std::string valueName;
};
ValueAddress addressOf(const std::string& name, bool absolute = false);

bool readText(const std::string& name, std::string& out, bool absolute = false);
bool readNumber(const std::string& name, uint32_t& out);
bool writeText(const std::string& name, const std::string& text);
bool writeNumber(const std::string& name, uint32_t value);

// A flag stored as a number: on only when the stored number is exactly 1.
bool readFlag(const std::string& name, bool defaultValue);

struct HotKey {
    uint16_t key;
    uint16_t modifiers;
};

// One hot key: its two value names and defaults.
struct HotKeySlot {
    const char* keyValue;
    const char* modifierValue;
    HotKey defaults;
};

namespace hotkeys {
// Modifier flags of the hot key control.
inline constexpr uint16_t kShift = 1, kControl = 2, kAlt = 4, kExtended = 8;

inline constexpr HotKeySlot kEnable{"wKey", "wMod", {0x54, kControl | kShift}};
inline constexpr HotKeySlot kPasteTransliterate{"wPasteKey", "wPasteMod", {0x49, kControl | kShift}};
inline constexpr HotKeySlot kNextKeymap{"wNextKey", "wNextMod", {0x4E, kControl | kShift}};
inline constexpr HotKeySlot kMultiMap{"wMultiMapKey", "wMultiMapMod", {0, 0}};
inline constexpr HotKeySlot kPasteBitmap{"wPasteBmpKey", "wPasteBmpMod", {0, 0}};
inline constexpr HotKeySlot kPasteTransliterateBitmap{"wPastelitBmpKey", "wPastelitBmpMod", {0, 0}};
inline constexpr HotKeySlot kPasteUnicode{"wPastelUnicodeKey", "wPastelUnicodeMod", {0, 0}};
inline constexpr HotKeySlot kPasteUtf8{"wPastelUtf8Key", "wPastelUtf8Mod", {0, 0}};
}  // namespace hotkeys

// Missing or mistyped values keep their defaults.
HotKey readHotKey(const HotKeySlot& slot);
void writeHotKey(const HotKeySlot& slot, HotKey value);

// Named values used across the engine.
inline constexpr const char* kKeymapDirectory = "KMap Data";
inline constexpr const char* kSkipKeymaps = "wSkipKeymaps";
inline constexpr const char* kUniscribeWarning = "wUniscribeWarning";
inline constexpr const char* kMultiMapEnabled = "wMultiMapEnabled";
inline constexpr const char* kDictionaryEnabled = "wDictionaryEnabled";
inline constexpr const char* kPasteBitmapWidth = "wPasteBmpWidth";
inline constexpr const char* kFormatting = "wFormatting";
inline constexpr const char* kOutputOption = "wOutputOption";

// The one rule for the keymap directory, ending with a separator: the "KMap
// Data" setting; without it the keymaps shipped with the running program (see
// setShippedKeymapDirectory); else, on Windows, the engine library's own folder,
// which is then stored as the setting, as the tray program stores its own.
// Empty when none is known.
std::string keymapDirectory();
// The folder of keymaps that came with the running program (qlm: its build
// tree's or its installation's); used only while the setting is missing, never stored.
void setShippedKeymapDirectory(std::string directory);

bool skipKeymapsOn();
bool uniscribeWarningOn();

}  // namespace qlm::settings
