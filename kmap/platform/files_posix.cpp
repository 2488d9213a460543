#include "platform/files.h"

#include "common/ascii_case.h"

#include <dirent.h>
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
    const std::string dir = withSeparator(base) + "quilmar-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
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
    return path + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

}  // namespace qlm::platform
