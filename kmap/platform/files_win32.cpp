#include <windows.h>

#include <atomic>

#include "common/ascii_case.h"
#include "platform/files.h"

namespace qlm::platform {

char pathSeparator() { return '\\'; }

namespace {

bool endsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// FILETIME counts 100 ns steps since 1601-01-01 UTC.
int64_t secondsSince1970(const FILETIME& time) {
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    const int64_t since1970 = ticks - kTicksFrom1601To1970;
    // Round down, also before 1970.
    return since1970 >= 0 ? since1970 / kTicksPerSecond : -((-since1970 + kTicksPerSecond - 1) / kTicksPerSecond);
}

bool attributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

}  // namespace

std::vector<std::string> findFilesWithExtension(const std::string& directory, const std::string& extension) {
    std::vector<std::string> names;
    std::string pattern = directory;
    if (!pattern.empty() && !endsWithSeparator(pattern)) pattern.push_back('\\');
    pattern += "*" + extension;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The pattern also matches 8.3 short names: "a.qkmx" can show up as "A~1.QKM".
        const std::string name = found.cFileName;
        if (endsWithIgnoringAsciiCase(name, extension)) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string temporaryDirectory() {
    std::string path(MAX_PATH + 1, '\0');
    DWORD length = GetTempPathA(static_cast<DWORD>(path.size()), path.data());
    if (length > path.size()) {
        path.assign(length, '\0');
        length = GetTempPathA(static_cast<DWORD>(path.size()), path.data());
    }
    if (length == 0 || length > path.size()) return {};
    path.resize(length);
    if (!endsWithSeparator(path)) path.push_back('\\');
    return path;
}

std::optional<int64_t> fileModificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributesOf(path, data)) return std::nullopt;
    return secondsSince1970(data.ftLastWriteTime);
}

bool isDirectory(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return attributesOf(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<uint64_t> fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributesOf(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::string uniqueSiblingName(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    return path + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++) + ".tmp";
}

}  // namespace qlm::platform
