// The settings store is the registry below HKEY_LOCAL_MACHINE. Values there can
// be written by anyone with an editor, so every read checks the type and size
// before the data is used.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace qlm::platform {

namespace {

// The key below HKEY_LOCAL_MACHINE that keyPath is relative to: the machine
// root itself, or for tests the key named by QUILMAR_REGISTRY_ROOT, so that a
// test run never touches the settings of a real installation.
std::string rootedPath(const std::string& keyPath) {
    const DWORD needed = GetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", nullptr, 0);
    if (needed == 0) return keyPath;
    std::string root(needed, '\0');
    const DWORD length = GetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", root.data(), needed);
    root.resize(length < needed ? length : 0);
    if (root.empty()) return keyPath;
    return keyPath.empty() ? root : root + "\\" + keyPath;
}

// Runs use on the opened key and closes it again; returns the first registry
// error, or ERROR_SUCCESS.
template <typename Use>
LONG withKey(const std::string& relativePath, bool forWriting, Use use) {
    const std::string keyPath = rootedPath(relativePath);
    HKEY key = nullptr;
    const LONG opened =
        forWriting ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr)
                   : RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return opened;
    const LONG result = use(key);
    RegCloseKey(key);
    return result;
}

// The last error is set after the key is closed, so nothing can overwrite it.
bool succeeded(LONG status) {
    if (status == ERROR_SUCCESS) return true;
    SetLastError(static_cast<DWORD>(status));
    return false;
}

}  // namespace

bool storeReadText(const std::string& keyPath, const std::string& valueName, std::string& out) {
    return succeeded(withKey(keyPath, false, [&](HKEY key) -> LONG {
        BYTE buffer[kStoreTextBuffer];
        DWORD type = REG_NONE;
        DWORD size = sizeof buffer;
        const LONG status = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer, &size);
        if (status != ERROR_SUCCESS) return status;
        if (type != REG_SZ) return ERROR_INVALID_DATA;
        // The stored bytes need not end with a NUL and may hold one early.
        const std::string_view stored(reinterpret_cast<const char*>(buffer), size < sizeof buffer ? size : sizeof buffer);
        const size_t end = stored.find('\0');
        // A full buffer without a NUL leaves no room for the terminator.
        if (end == std::string_view::npos && stored.size() == sizeof buffer) return ERROR_MORE_DATA;
        out.assign(stored.substr(0, end));
        return ERROR_SUCCESS;
    }));
}

bool storeReadNumber(const std::string& keyPath, const std::string& valueName, uint32_t& out) {
    return succeeded(withKey(keyPath, false, [&](HKEY key) -> LONG {
        DWORD value = 0;
        DWORD type = REG_NONE;
        DWORD size = sizeof value;
        const LONG status =
            RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        // A value too big for a number exists but is not one.
        if (status == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
        if (status != ERROR_SUCCESS) return status;
        if (type != REG_DWORD || size != sizeof value) return ERROR_INVALID_DATA;
        out = value;
        return ERROR_SUCCESS;
    }));
}

bool storeWriteText(const std::string& keyPath, const std::string& valueName, const std::string& text) {
    if (text.size() >= MAXDWORD) return succeeded(ERROR_INVALID_PARAMETER);
    return succeeded(withKey(keyPath, true, [&](HKEY key) {
        // With its terminator, as every other Windows program writes a string.
        return RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }));
}

bool storeWriteNumber(const std::string& keyPath, const std::string& valueName, uint32_t value) {
    return succeeded(withKey(keyPath, true, [&](HKEY key) {
        const DWORD data = value;
        return RegSetValueExA(key, valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                              sizeof data);
    }));
}

}  // namespace qlm::platform
