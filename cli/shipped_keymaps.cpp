/*
 * Finds compiled keymaps shipped with qlm by taking the running program's own path and checking
 * two candidate folders, in order, for .qkm files.
 */
#include "shipped_keymaps.h"

#include "platform/files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qlm::cli {

namespace {
// The folder of the running program, with its final separator; empty when unknown.
std::string programFolder() {
    char path[4096];
#if defined(_WIN32)
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length that fills the whole buffer may be a truncated path, so it is treated as unknown.
    if (length == 0 || length >= sizeof path) return std::string();
    const std::string program(path, length);
#else
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return std::string();
    // readlink adds no terminator, so the string is built from the returned length.
    const std::string program(path, static_cast<size_t>(length));
#endif
    const size_t slash = program.find_last_of("\\/");
    // The trailing separator is kept, so candidate folders can be formed by plain concatenation.
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}
}  // namespace

std::string shippedKeymapFolder() {
    const std::string folder = programFolder();
    if (folder.empty()) return std::string();
    const std::string separator(1, platform::pathSeparator());
    // The program's folder is tried first, then its sibling compiled-keymaps folder. For example,
    // /opt/qlm/bin/ is tried, then /opt/qlm/bin/../compiled-keymaps/. The first folder holding at
    // least one .qkm wins.
    for (const std::string& candidate : {folder, folder + ".." + separator + "compiled-keymaps" + separator})
        if (!platform::findFilesWithExtension(candidate, ".qkm").empty()) return candidate;
    return std::string();
}

}  // namespace qlm::cli
