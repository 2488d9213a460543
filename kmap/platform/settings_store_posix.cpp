// The settings store as one text file, laid out like a .reg export:
//
//   QUILMAR-SETTINGS 1
//   [Software\Quilmar]
//   "KMap Data"=sz:"/usr/share/quilmar/keymaps/"
//   "wKey"=dword:00000054
//
// Names and texts are quoted with \\, \" and \xHH escapes for control bytes.
// Every write reads the file, changes it and replaces it atomically under an
// advisory lock, so concurrent writers in several processes do not lose each
// other's values. A file that cannot be parsed is never overwritten: writes
// fail instead, and the values it holds stay as they are.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/ascii_case.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace qlm::platform {

namespace {

constexpr const char* kHeader = "QUILMAR-SETTINGS 1";

struct StoredValue {
    std::string name;
    bool isNumber = false;
    std::string text;
    uint32_t number = 0;
};

struct StoredKey {
    std::string path;
    std::vector<StoredValue> values;
};

using Tree = std::vector<StoredKey>;

bool sameName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

std::string storePath() {
    if (const char* explicitPath = std::getenv("QUILMAR_REGISTRY"); explicitPath && *explicitPath) return explicitPath;
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/quilmar/settings.reg";
}

void makeParentDirectories(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0700);
}

std::string quote(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at line[pos]; leaves pos after the closing quote.
bool unquote(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++pos >= line.size()) return false;
        c = line[pos];
        if (c == '\\' || c == '"') {
            out.push_back(c);
        } else if (c == 'x' && pos + 2 < line.size() && hexDigit(line[pos + 1]) >= 0 && hexDigit(line[pos + 2]) >= 0) {
            out.push_back(static_cast<char>(hexDigit(line[pos + 1]) * 16 + hexDigit(line[pos + 2])));
            pos += 2;
        } else {
            return false;
        }
    }
    return false;
}

bool parseValue(const std::string& line, StoredValue& value) {
    size_t pos = 0;
    if (!unquote(line, pos, value.name)) return false;
    std::string rest = line.substr(pos);
    if (rest.rfind("=sz:", 0) == 0) {
        size_t textPos = 4;
        value.isNumber = false;
        return unquote(rest, textPos, value.text) && textPos == rest.size();
    }
    if (rest.rfind("=dword:", 0) == 0 && rest.size() == 7 + 8) {
        uint32_t number = 0;
        for (size_t i = 7; i < rest.size(); ++i) {
            const int digit = hexDigit(rest[i]);
            if (digit < 0) return false;
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        value.isNumber = true;
        value.number = number;
        return true;
    }
    return false;
}

enum class LoadResult { Loaded, Missing, Unreadable, Malformed };

// Parses what it can; reports Malformed when any line could not be understood.
LoadResult loadTree(const std::string& path, Tree& tree) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    std::string line;
    bool wellFormed = static_cast<bool>(std::getline(in, line)) && line == kHeader;
    StoredKey* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            tree.push_back(StoredKey{line.substr(1, line.size() - 2), {}});
            current = &tree.back();
            continue;
        }
        StoredValue value;
        if (current == nullptr || !parseValue(line, value)) {
            wellFormed = false;
            continue;
        }
        current->values.push_back(std::move(value));
    }
    return wellFormed ? LoadResult::Loaded : LoadResult::Malformed;
}

std::string renderTree(const Tree& tree) {
    std::ostringstream out;
    out << kHeader << '\n';
    for (const StoredKey& key : tree) {
        out << '[' << key.path << "]\n";
        for (const StoredValue& value : key.values) {
            out << quote(value.name);
            if (value.isNumber) {
                char digits[9];
                std::snprintf(digits, sizeof digits, "%08x", value.number);
                out << "=dword:" << digits << '\n';
            } else {
                out << "=sz:" << quote(value.text) << '\n';
            }
        }
    }
    return out.str();
}

const StoredValue* findValue(const Tree& tree, const std::string& keyPath, const std::string& valueName) {
    for (const StoredKey& key : tree) {
        if (!sameName(key.path, keyPath)) continue;
        for (const StoredValue& value : key.values)
            if (sameName(value.name, valueName)) return &value;
        errno = ENOENT;
        return nullptr;
    }
    errno = ENOENT;
    return nullptr;
}

const StoredValue* readValue(const std::string& keyPath, const std::string& valueName) {
    const std::string path = storePath();
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    static thread_local Tree tree;
    tree.clear();
    const LoadResult result = loadTree(path, tree);
    if (result == LoadResult::Missing || result == LoadResult::Unreadable) {
        if (result == LoadResult::Missing) errno = ENOENT;
        return nullptr;
    }
    return findValue(tree, keyPath, valueName);
}

// Holds an exclusive advisory lock on "<store>.lock" for one read-change-write.
class StoreLock {
public:
    explicit StoreLock(const std::string& path) : fd_(open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

bool writeValue(const std::string& keyPath, const StoredValue& newValue) {
    const std::string path = storePath();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    makeParentDirectories(path);
    StoreLock lock(path);
    if (!lock.held()) return false;
    Tree tree;
    const LoadResult result = loadTree(path, tree);
    if (result == LoadResult::Unreadable) return false;
    if (result == LoadResult::Malformed) {
        errno = EINVAL;
        return false;
    }
    StoredKey* key = nullptr;
    for (StoredKey& candidate : tree)
        if (sameName(candidate.path, keyPath)) key = &candidate;
    if (key == nullptr) {
        tree.push_back(StoredKey{keyPath, {}});
        key = &tree.back();
    }
    bool replaced = false;
    for (StoredValue& value : key->values) {
        if (sameName(value.name, newValue.name)) {
            const std::string keptName = value.name;  // the registry keeps the first spelling
            value = newValue;
            value.name = keptName;
            replaced = true;
        }
    }
    if (!replaced) key->values.push_back(newValue);

    const std::string temp = uniqueSiblingName(path);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << renderTree(tree);
        out.flush();
        if (!out) {
            removeFile(temp);
            return false;
        }
    }
    if (!replaceFile(temp, path)) {
        removeFile(temp);
        return false;
    }
    return true;
}

bool validKeyPath(const std::string& keyPath) {
    // Key names cannot hold the characters that frame them in the file.
    for (char c : keyPath)
        if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

}  // namespace

bool storeReadText(const std::string& keyPath, const std::string& valueName, std::string& out) {
    const StoredValue* value = readValue(keyPath, valueName);
    if (value == nullptr) return false;
    if (value->isNumber) {
        errno = EINVAL;
        return false;
    }
    std::string text = value->text.substr(0, value->text.find('\0'));
    if (text.size() + 1 > kStoreTextBuffer) {
        errno = EOVERFLOW;
        return false;
    }
    out = std::move(text);
    return true;
}

bool storeReadNumber(const std::string& keyPath, const std::string& valueName, uint32_t& out) {
    const StoredValue* value = readValue(keyPath, valueName);
    if (value == nullptr) return false;
    if (!value->isNumber) {
        errno = EINVAL;
        return false;
    }
    out = value->number;
    return true;
}

bool storeWriteText(const std::string& keyPath, const std::string& valueName, const std::string& text) {
    if (!validKeyPath(keyPath)) {
        errno = EINVAL;
        return false;
    }
    StoredValue value;
    value.name = valueName;
    value.text = text;
    return writeValue(keyPath, value);
}

bool storeWriteNumber(const std::string& keyPath, const std::string& valueName, uint32_t number) {
    if (!validKeyPath(keyPath)) {
        errno = EINVAL;
        return false;
    }
    StoredValue value;
    value.name = valueName;
    value.isNumber = true;
    value.number = number;
    return writeValue(keyPath, value);
}

}  // namespace qlm::platform
