// Settings store seam: typed values below the machine-wide root.
//
// Windows: the registry under HKEY_LOCAL_MACHINE (tests set QUILMAR_REGISTRY_ROOT
// to a key there that stands in for the whole root). POSIX: a file-backed tree with
// the same rules (string and 32-bit number values, case-insensitive key and value
// names, subkeys separated by backslashes), kept in one file that is replaced
// atomically; its location is $QUILMAR_REGISTRY, else the user's config directory.
//
// keyPath is relative to the root, e.g. "Software\\Quilmar\\Fonts"; an empty
// valueName is the key's default value. Every failure records an error code as
// the thread's last error and returns false.
#pragma once

#include <cstdint>
#include <string>

namespace qlm::platform {

// Longest text a read accepts, in bytes with the terminator: values are read
// through a buffer of this size, a longer one fails to read.
constexpr size_t kStoreTextBuffer = 256;

// True when the value exists and is a string; out gets the stored text up to its
// first NUL.
bool storeReadText(const std::string& keyPath, const std::string& valueName, std::string& out);
// True when the value exists and is a 4-byte number; out is untouched otherwise.
bool storeReadNumber(const std::string& keyPath, const std::string& valueName, uint32_t& out);
// Create the key when needed and store the value.
bool storeWriteText(const std::string& keyPath, const std::string& valueName, const std::string& text);
bool storeWriteNumber(const std::string& keyPath, const std::string& valueName, uint32_t value);

}  // namespace qlm::platform
