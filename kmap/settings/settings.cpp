/*
 * Turns setting names into a key path and value name below the product key and passes reads and
 * writes to the platform store. The typed helpers keep the caller's default when a read fails,
 * since the store writes its output only on success. keymapDirectory tries the stored setting,
 * then the shipped directory, then the library's own folder, in that order.
 */
#include "settings/settings.h"

#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/settings_store.h"

namespace qlm::settings {

ValueAddress addressOf(const std::string& name, bool absolute) {
    ValueAddress address{absolute ? std::string() : std::string(kProductKey), name};
    // The last backslash splits the name: "Fonts\\Hindi" becomes key Software\\Quilmar\\Fonts and
    // value Hindi; with absolute set, the key path starts empty, so no separator goes before the
    // subkey.
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) return address;
    if (!address.keyPath.empty() && address.keyPath.back() != '\\') address.keyPath.push_back('\\');
    address.keyPath += name.substr(0, slash);
    address.valueName = name.substr(slash + 1);
    return address;
}

bool readText(const std::string& name, std::string& out, bool absolute) {
    const ValueAddress a = addressOf(name, absolute);
    return platform::storeReadText(a.keyPath, a.valueName, out);
}

bool readNumber(const std::string& name, uint32_t& out) {
    const ValueAddress a = addressOf(name);
    return platform::storeReadNumber(a.keyPath, a.valueName, out);
}

bool writeText(const std::string& name, const std::string& text) {
    const ValueAddress a = addressOf(name);
    return platform::storeWriteText(a.keyPath, a.valueName, text);
}

bool writeNumber(const std::string& name, uint32_t value) {
    const ValueAddress a = addressOf(name);
    return platform::storeWriteNumber(a.keyPath, a.valueName, value);
}

bool readFlag(const std::string& name, bool defaultValue) {
    uint32_t stored = defaultValue ? 1 : 0;
    readNumber(name, stored);
    // Any stored number other than 1, such as 2, reads as off even when the default is on.
    return stored == 1;
}

HotKey readHotKey(const HotKeySlot& slot) {
    uint32_t key = slot.defaults.key;
    uint32_t modifiers = slot.defaults.modifiers;
    readNumber(slot.keyValue, key);
    readNumber(slot.modifierValue, modifiers);
    // Stored numbers above 0xFFFF keep only their low 16 bits.
    return HotKey{static_cast<uint16_t>(key), static_cast<uint16_t>(modifiers)};
}

void writeHotKey(const HotKeySlot& slot, HotKey value) {
    writeNumber(slot.keyValue, value.key);
    writeNumber(slot.modifierValue, value.modifiers);
}

namespace {
std::string& shippedKeymapDirectory() {
    static std::string directory;
    return directory;
}

std::string withSeparator(std::string directory) {
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/')
        directory.push_back(platform::pathSeparator());
    return directory;
}
}  // namespace

void setShippedKeymapDirectory(std::string directory) { shippedKeymapDirectory() = std::move(directory); }

std::string keymapDirectory() {
    std::string directory;
    if (readText(kKeymapDirectory, directory)) return withSeparator(directory);
    if (!shippedKeymapDirectory().empty()) return withSeparator(shippedKeymapDirectory());
    if (const auto own = platform::libraryDirectory()) {
        // Storing the folder lets later reads find it; a failed write is ignored and the folder is
        // still returned.
        writeText(kKeymapDirectory, *own);
        return withSeparator(*own);
    }
    return std::string();
}

bool skipKeymapsOn() { return readFlag(kSkipKeymaps, true); }
bool uniscribeWarningOn() { return readFlag(kUniscribeWarning, true); }

}  // namespace qlm::settings
