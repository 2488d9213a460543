// Files and folders: directory search, the temporary directory, file times,
// atomic replacement.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::platform {

// The character that ends a directory path ("\\" on Windows, "/" on POSIX).
char pathSeparator();

// Names (not paths) of the regular files in directory whose names end with
// extension (compared without case, e.g. ".qkm"), in the order the system
// reports them: FindFirstFile order on Windows, sorted by name on POSIX.
// directory may or may not end with a separator.
std::vector<std::string> findFilesWithExtension(const std::string& directory, const std::string& extension);

// The directory for the user's temporary files, ending with a separator.
// Windows: GetTempPath. POSIX: a private per-user directory (mode 0700, owned by
// the user, not a symbolic link), created when missing; never a bare shared /tmp.
// Empty when no safe directory can be had.
std::string temporaryDirectory();

// Last modification time as seconds since 1970-01-01 UTC; empty when the file
// does not exist.
std::optional<int64_t> fileModificationTime(const std::string& path);

// True when path names an existing directory.
bool isDirectory(const std::string& path);

// Size in bytes; empty when the file does not exist or is not a regular file.
std::optional<uint64_t> fileSize(const std::string& path);

// Moves from over to, replacing to when it exists, as one step where the system
// allows it, so that readers of to see the old file or the new one, never a mix.
bool replaceFile(const std::string& from, const std::string& to);

bool removeFile(const std::string& path);

// A file name in the same directory as path that no other writer uses now.
std::string uniqueSiblingName(const std::string& path);

// Who may read a file that is made new (POSIX): OwnerOnly 0600, Everyone 0666,
// both less the umask. Ignored on Windows.
enum class NewFileAccess { OwnerOnly, Everyone };

// The file that writing to path changes: path itself, or the file its symbolic
// links lead to (which need not exist yet), so that replacing it keeps the links.
// Windows: path.
std::string linkTarget(const std::string& path);

// Opens a new temporary file beside path (a uniqueSiblingName) for binary
// writing. The name is created exclusively and never through a symbolic link
// (POSIX O_CREAT | O_EXCL | O_NOFOLLOW, Windows CREATE_NEW): a file or link that
// someone planted under that name makes this try another name, never write
// into it. Returns null when no file could be made; temporaryPath names the
// file otherwise.
std::FILE* createTemporaryFile(const std::string& path, NewFileAccess access, std::string& temporaryPath);

// Flushes the stream and has the system write the file's data to the disk.
bool flushToDisk(std::FILE* file);

// Replaces the file at path (at its linkTarget) with bytes as one step: written
// to a temporary file, flushed to disk and renamed over it. An existing file
// keeps its mode and owner (POSIX); a new one gets access. On failure the old
// file stays as it was, the temporary file is removed and errno (POSIX) or the
// last error (Windows) says why.
bool replaceFileContents(const std::string& path, std::string_view bytes, NewFileAccess access);

}  // namespace qlm::platform
