/*
 * Answers the engine's load checks from Windows itself: the system version from GetVersionExA and
 * file versions from a file's version resource. shapingLibraryVersion finds the usp10.dll this
 * process uses and passes its path to fileVersion, which is empty on any failure.
 */
#include <windows.h>
#include <winver.h>

#include <string>
#include <vector>

#include "platform/system_info.h"

namespace qlm::platform {

std::optional<OsVersion> osVersion() {
    // Systems before NT 4 SP6 reject the larger structure.
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    // The size field tells the system which layout it was given; a system that rejects the
    // extended one falls through to the basic retry.
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)))
        return OsVersion{extended.dwPlatformId, extended.dwMajorVersion, extended.dwMinorVersion};
    OSVERSIONINFOA basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    if (GetVersionExA(&basic)) return OsVersion{basic.dwPlatformId, basic.dwMajorVersion, basic.dwMinorVersion};
    return std::nullopt;
}

std::optional<FileVersion> fileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    // Zero means no version resource or an unreadable file.
    if (size == 0) return std::nullopt;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return std::nullopt;
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueA(block.data(), "\\", &fixed, &fixedSize) || fixed == nullptr ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (info->dwSignature != VS_FFI_SIGNATURE) return std::nullopt;
    // Only three of the four 16-bit parts are kept: file version 6.1.7601.17514 gives major 6,
    // minor 1, build 7601.
    return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS)};
}

std::optional<FileVersion> shapingLibraryVersion() {
    // The copy this process has loaded is the one that shapes its text; a
    // private copy beside a program can differ from the system's.
    std::string library = "usp10.dll";
    if (HMODULE loaded = GetModuleHandleA("usp10.dll")) {
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(loaded, path, sizeof path);
        // A length equal to the buffer size means a truncated path, so the bare name is used
        // instead.
        if (length > 0 && length < sizeof path) library.assign(path, length);
    }
    return fileVersion(library);
}

}  // namespace qlm::platform
