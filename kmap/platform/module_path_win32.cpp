#include <windows.h>

#include "platform/module_path.h"

namespace qlm::platform {

std::optional<std::string> libraryDirectory() {
    HMODULE self = nullptr;
    // The module that contains this function: QlmKMap.dll, or the exe that links the core.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&libraryDirectory), &self))
        return std::nullopt;
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, path, sizeof path);
    if (length == 0 || length >= sizeof path) return std::nullopt;
    std::string directory(path, length);
    const size_t slash = directory.find_last_of("\\/");
    if (slash == std::string::npos) return std::nullopt;
    return directory.substr(0, slash + 1);
}

}  // namespace qlm::platform
