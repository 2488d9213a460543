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
// other's values. A damaged file never stops the store: reads take what can be
// understood, and the next write keeps the damaged file aside and starts a new
// one from that.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quilmar/ascii_case.h"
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

// The largest settings file that is read; a bigger one is not a settings file.
constexpr size_t kMaxStoreFileBytes = 4u << 20;

enum class LoadResult { Loaded, Missing, Unreadable, Damaged };

// Every reader and writer understands the file by these rules:
// - lines end with LF, and a CR before it is dropped (so CRLF files work too);
// - the first line is the header; blank lines count for nothing;
// - sections whose names differ only in case are one key, spelt as the first;
// - within a key the first value of a name counts, later ones are ignored;
// - anything else (no header, a line that is neither a section nor a value, a
//   value before the first section, a file too big to be ours) is damage: the
//   lines that were understood are kept, the rest is not.
// An empty file is an empty store.
LoadResult parseTree(std::string_view text, Tree& tree) {
    tree.clear();
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return LoadResult::Loaded;
    bool damaged = false;
    bool first = true;
    // Names seen so far, without case, so that a file of many names still
    // reads in linear time.
    std::unordered_map<std::string, size_t> keyIndex;
    std::unordered_set<std::string> valuesSeen;
    StoredKey* current = nullptr;
    size_t currentIndex = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            if (line == kHeader) continue;
            damaged = true;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const std::string path = line.substr(1, line.size() - 2);
            const auto [found, added] = keyIndex.emplace(asciiLowered(path), tree.size());
            if (added) tree.push_back(StoredKey{path, {}});
            currentIndex = found->second;
            current = &tree[currentIndex];
            continue;
        }
        StoredValue value;
        if (current == nullptr || !parseValue(line, value)) {
            damaged = true;
            continue;
        }
        if (valuesSeen.insert(std::to_string(currentIndex) + '\n' + asciiLowered(value.name)).second)
            current->values.push_back(std::move(value));
    }
    return damaged ? LoadResult::Damaged : LoadResult::Loaded;
}

LoadResult loadTree(const std::string& path, Tree& tree) {
    tree.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    std::string text;
    char chunk[16384];
    while (text.size() <= kMaxStoreFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        errno = EIO;
        return LoadResult::Unreadable;
    }
    if (text.size() > kMaxStoreFileBytes) return LoadResult::Damaged;
    return parseTree(text, tree);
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
    explicit StoreLock(const std::string& path) : fd_(open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600)) {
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

// Keeps a damaged settings file under a name the user can find beside it, so
// that the store can start again from what could be read. The old name keeps
// the damaged file until the new one replaces it.
bool setAsideDamagedFile(const std::string& path) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (link(path.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            // No hard links here: move it instead, never over another file.
            struct stat info {};
            if (lstat(aside.c_str(), &info) == 0) continue;
            if (std::rename(path.c_str(), aside.c_str()) != 0) return false;
        }
        std::fprintf(stderr,
                     "quilmar: the settings file %s is damaged; it is kept as %s and a new one starts with "
                     "the settings that could be read from it\n",
                     path.c_str(), aside.c_str());
        return true;
    }
    errno = EEXIST;
    return false;
}

bool writeValue(const std::string& keyPath, const StoredValue& newValue) {
    const std::string storeLink = storePath();
    if (storeLink.empty()) {
        errno = ENOENT;
        return false;
    }
    makeParentDirectories(storeLink);
    // A linked settings file is changed where it lies; the link stays.
    const std::string path = linkTarget(storeLink);
    StoreLock lock(path);
    if (!lock.held()) return false;
    Tree tree;
    const LoadResult result = loadTree(path, tree);
    if (result == LoadResult::Unreadable) return false;
    if (result == LoadResult::Damaged && !setAsideDamagedFile(path)) return false;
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
    return replaceFileContents(path, renderTree(tree), NewFileAccess::Everyone);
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
