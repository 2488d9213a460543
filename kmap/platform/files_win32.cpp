/*
 * Implements the file helpers with Win32 ANSI calls, reporting each failure through the thread's
 * last error. replaceFileContents writes to an exclusive sibling from createTemporaryFile and
 * flushes it with FlushFileBuffers. It then moves that file over the target with replaceFile,
 * which retries while another process holds the old file open. NewFileAccess and symbolic links
 * are not looked at.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>

#include "quilmar/ascii_case.h"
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
    // E.g. a time 15 ticks past the 1970 offset gives 0 seconds. One tick before it gives -1,
    // where plain division would give 0.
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
        // Directories are skipped; every other entry, hidden and system files included, counts.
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
    // When the buffer is too small, GetTempPathA returns the size it needs, terminator included,
    // so a second call with that size fits.
    if (length > path.size()) {
        path.assign(length, '\0');
        length = GetTempPathA(static_cast<DWORD>(path.size()), path.data());
    }
    // 0 means the call failed. A path that grew again between the two calls is not chased further.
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
    // A reader in another process holds the old file open without delete
    // sharing for a moment: the move is tried again before it counts as failed
    // (for up to 5 s: on a busy machine that moment can be long).
    constexpr int kMoveTries = 250;
    constexpr DWORD kMoveRetryMilliseconds = 20;
    // Counting from 1 lets the 250th failure return without sleeping, so there are at most 249
    // pauses of 20 ms.
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        const bool heldOpen =
            error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
        if (!heldOpen || attempt == kMoveTries) {
            SetLastError(error);
            return false;
        }
        Sleep(kMoveRetryMilliseconds);
    }
}

bool removeFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::string uniqueSiblingName(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    return path + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++) + ".tmp";
}

namespace {
// Names taken by someone else before one is free: more means someone plants them.
constexpr int kTemporaryNameTries = 64;
}  // namespace

// No link resolution: the path is replaced as given.
std::string linkTarget(const std::string& path) { return path; }

std::FILE* createTemporaryFile(const std::string& path, NewFileAccess, std::string& temporaryPath) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::string name = uniqueSiblingName(path);
        // Share mode 0 keeps other opens out while the file is written. CREATE_NEW fails on any
        // existing name instead of opening it.
        HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // Only a taken name moves on. Any other error ends the search and keeps CreateFileA's
            // last error.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return nullptr;
        }
        // On success the descriptor owns the handle. On failure the handle is still open here, so
        // it is closed before the file is deleted.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileA(name.c_str());
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return nullptr;
        }
        std::FILE* file = _fdopen(fd, "wb");
        if (file == nullptr) {
            // Closing the descriptor also closes the handle it took over.
            _close(fd);
            DeleteFileA(name.c_str());
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return nullptr;
        }
        temporaryPath = name;
        return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return nullptr;
}

bool flushToDisk(std::FILE* file) {
    // fflush moves the stream's buffer into the descriptor first. FlushFileBuffers then needs the
    // system handle behind it.
    return std::fflush(file) == 0 &&
           FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
}

bool replaceFileContents(const std::string& path, std::string_view bytes, NewFileAccess access) {
    std::string temporary;
    std::FILE* file = createTemporaryFile(path, access, temporary);
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && flushToDisk(file);
    // A failure with no recorded error keeps ERROR_SUCCESS here. The last line turns that into
    // ERROR_WRITE_FAULT, so a false result never comes with a success code.
    DWORD failure = written ? ERROR_SUCCESS : GetLastError();
    if (std::fclose(file) != 0 && written) {
        written = false;
        failure = ERROR_WRITE_FAULT;
    }
    // replaceFile retries while a reader holds the target open, and on failure leaves its reason
    // as the last error, which is read below.
    if (written && replaceFile(temporary, path)) return true;
    if (written) failure = GetLastError();
    DeleteFileA(temporary.c_str());
    SetLastError(failure == ERROR_SUCCESS ? ERROR_WRITE_FAULT : failure);
    return false;
}

}  // namespace qlm::platform
