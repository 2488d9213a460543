/*
 * Implements the file helpers with POSIX calls, reporting each failure through errno.
 * replaceFileContents ties the rest together in order. linkTarget resolves symbolic links to the
 * real file, and createTemporaryFile opens an exclusive sibling. The bytes are written and flushed
 * with flushToDisk, and takeOverAttributes copies the old file's mode and owner. A rename then
 * swaps the new file in, and flushDirectoryToDisk makes that rename durable.
 */
#include "platform/files.h"

#include "quilmar/ascii_case.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qlm::platform {

char pathSeparator() { return '/'; }

namespace {
// Only a non-empty path gets a '/', so an empty directory stays empty and findFilesWithExtension
// opens "." for it.
std::string withSeparator(std::string directory) {
    if (!directory.empty() && directory.back() != '/') directory.push_back('/');
    return directory;
}
}  // namespace

std::vector<std::string> findFilesWithExtension(const std::string& directory, const std::string& extension) {
    std::vector<std::string> names;
    const std::string dir = withSeparator(directory);
    DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
    if (handle == nullptr) return names;
    while (dirent* entry = readdir(handle)) {
        std::string name = entry->d_name;
        // The name is matched first, which spares a stat for every other entry. stat then follows
        // links, so a link to a regular file counts.
        if (!endsWithIgnoringAsciiCase(name, extension)) continue;
        struct stat info {};
        if (stat((dir + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.push_back(std::move(name));
    }
    closedir(handle);
    std::sort(names.begin(), names.end());
    return names;
}

// A directory of our own below the usual temporary area: another user can
// neither plant a summary file in it nor replace ours.
std::string temporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = std::getenv("XDG_RUNTIME_DIR");
    if (base == nullptr || *base == '\0') base = "/tmp";
    const uid_t uid = getuid();
    // For uid 1000 with neither TMPDIR nor XDG_RUNTIME_DIR set, the result is /tmp/quilmar-1000/.
    const std::string dir = withSeparator(base) + "quilmar-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // lstat, not stat, so a symbolic link under that name fails the S_ISDIR test instead of being
    // followed.
    if (lstat(dir.c_str(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) return {};
    return dir + "/";
}

std::optional<int64_t> fileModificationTime(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<int64_t>(info.st_mtime);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::string uniqueSiblingName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    // Process id plus a per-process counter keep names apart between processes and threads.
    // createTemporaryFile still relies on O_EXCL, because a name can be taken anyway.
    return path + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

namespace {
// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinksFollowed = 40;
// Names taken by someone else before one is free: more means someone plants them.
constexpr int kTemporaryNameTries = 64;

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on the disk only once its directory is.
void flushDirectoryToDisk(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The replacement takes the place of the file at target: same mode, same owner.
// When the owner cannot be kept, only the owner's bits of the mode are, so that
// no other group gets to read what the old file kept from it.
bool takeOverAttributes(int fd, const struct stat& old) {
    mode_t mode = old.st_mode & 07777;
    // The owner or group is changed only when they would differ. If fchown fails, e.g. for an old
    // 0640 file, the new file gets 0600.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0)
        mode &= 0700;
    return fchmod(fd, mode) == 0;
}
}  // namespace

std::string linkTarget(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < kMaxLinksFollowed; ++i) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(4096, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        // A target that fills the whole buffer may be cut short, so the link itself is returned
        // instead.
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) return current;
        target.resize(static_cast<size_t>(length));
        // A relative target is read from the link's own directory, e.g. /etc/a -> b gives /etc/b.
        current = target.front() == '/' ? target : directoryOf(current) + "/" + target;
    }
    return current;
}

std::FILE* createTemporaryFile(const std::string& path, NewFileAccess access, std::string& temporaryPath) {
    const mode_t mode = access == NewFileAccess::OwnerOnly ? 0600 : 0666;
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::string name = uniqueSiblingName(path);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            // Only a taken name moves on to the next counter value. Any other error ends the
            // search, with errno set by open.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* file = fdopen(fd, "wb");
        if (file == nullptr) {
            const int failure = errno;
            close(fd);
            unlink(name.c_str());
            errno = failure;
            return nullptr;
        }
        temporaryPath = name;
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

bool flushToDisk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool replaceFileContents(const std::string& path, std::string_view bytes, NewFileAccess access) {
    // Resolving links first makes the temporary file a sibling of the real file, so the rename
    // stays within one directory.
    const std::string target = linkTarget(path);
    std::string temporary;
    std::FILE* file = createTemporaryFile(target, access, temporary);
    if (file == nullptr) return false;
    struct stat old {};
    // Checked after the temporary file exists. A target that does not exist keeps the mode the
    // temporary file was created with.
    const bool replacing = stat(target.c_str(), &old) == 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && flushToDisk(file) &&
                   (!replacing || takeOverAttributes(fileno(file), old));
    int failure = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0) {
        // The directory's own flush failure is not reported, because the new contents are already
        // in place.
        flushDirectoryToDisk(directoryOf(target));
        return true;
    }
    // When the writes succeeded, the rename's errno replaces the one saved earlier.
    if (written) failure = errno;
    unlink(temporary.c_str());
    errno = failure;
    return false;
}

}  // namespace qlm::platform
