#include "catalogue/catalogue.h"

#include <cstring>

#include "quilmar/ascii_case.h"
#include "format/archive.h"
#include "format/byte_order.h"
#include "format/kmap.h"
#include "catalogue/loaded_keymaps.h"
#include "process/process_state.h"
#include "common/messages.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace qlm {

void serializeRecord(Archive& ar, CatalogueEntry& e) {
    uint8_t raw[sizeof(CatalogueEntry)] = {};
    if (ar.isStoring()) {
        putU32(raw + offsetof(CatalogueEntry, keymapId), static_cast<uint32_t>(e.keymapId));
        putChars(raw + offsetof(CatalogueEntry, stringId), e.stringId, sizeof e.stringId);
        putChars(raw + offsetof(CatalogueEntry, language), e.language, sizeof e.language);
        putChars(raw + offsetof(CatalogueEntry, title), e.title, sizeof e.title);
        putChars(raw + offsetof(CatalogueEntry, path), e.path, sizeof e.path);
        ar.block(raw, sizeof raw);
        return;
    }
    ar.block(raw, sizeof raw);
    e.keymapId = static_cast<int32_t>(getU32(raw + offsetof(CatalogueEntry, keymapId)));
    getChars(raw + offsetof(CatalogueEntry, stringId), e.stringId, sizeof e.stringId);
    getChars(raw + offsetof(CatalogueEntry, language), e.language, sizeof e.language);
    getChars(raw + offsetof(CatalogueEntry, title), e.title, sizeof e.title);
    getChars(raw + offsetof(CatalogueEntry, path), e.path, sizeof e.path);
}

namespace catalogue {

namespace {
State& state() { return processState().catalogue; }

std::unique_lock<std::mutex> locked() { return std::unique_lock<std::mutex>(processState().lock); }

// Copies text into a fixed field, cut to leave room for the terminator.
template <size_t N>
void setField(char (&field)[N], const std::string& text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

std::string withSeparator(std::string directory) {
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/')
        directory.push_back(platform::pathSeparator());
    return directory;
}

CatalogueEntry makeEntry(int32_t keymapId, const KMap& keymap, const std::string& path) {
    CatalogueEntry entry{};
    entry.keymapId = keymapId;
    setField(entry.stringId, keymap.id);
    setField(entry.language, keymap.language);
    setField(entry.title, keymap.name + " (" + keymap.scheme + " -> " + encodingDisplayName(keymap.encoding) + ")");
    setField(entry.path, path);
    return entry;
}

bool writeSummary(std::map<int32_t, CatalogueEntry> entries) {
    const std::string path = summaryPath();
    if (path.empty()) {
        messages::show(messages::kCannotOpenKeymap, kSummaryFileName, platform::MessageKind::Warning);
        return false;
    }
    Archive ar = Archive::storeFile(path);
    serializeSummary(ar, entries);
    if (!ar.finish()) {
        messages::show(messages::kCannotOpenKeymap, path, platform::MessageKind::Warning);
        return false;
    }
    return true;
}
}  // namespace

std::string summaryPath() {
    const std::string dir = platform::temporaryDirectory();
    return dir.empty() ? std::string() : dir + kSummaryFileName;
}

std::vector<CatalogueEntry> scanDirectory(const std::string& directory, const std::optional<std::string>& filter,
                                          bool* found) {
    std::vector<CatalogueEntry> entries;
    const std::string dir = withSeparator(directory);
    const std::vector<std::string> names = platform::findFilesWithExtension(dir, ".qkm");
    if (found != nullptr) *found = !names.empty();
    for (const std::string& name : names) {
        const std::string path = dir + name;
        KMap* keymap = KMap::LoadKMap(path.c_str(), false);
        if (keymap == nullptr) continue;
        if (keymap->language.empty() || (filter && !equalsIgnoringAsciiCase(*filter, keymap->language))) {
            loaded::destroy(keymap);
            continue;
        }
        entries.push_back(makeEntry(static_cast<int32_t>(entries.size()), *keymap, path));
    }
    return entries;
}

bool useDirectory(const std::string& directory) {
    bool found = false;
    // Scanned unlocked: loading a keymap may show a message.
    std::vector<CatalogueEntry> scanned = scanDirectory(directory, languageFilter(), &found);
    if (!found) return false;
    auto guard = locked();
    state().entries.clear();
    for (const CatalogueEntry& entry : scanned) state().entries.emplace(entry.keymapId, entry);
    return true;
}

bool rebuild(const std::string& directory) {
    if (!useDirectory(directory)) return false;
    std::map<int32_t, CatalogueEntry> entries;
    {
        auto guard = locked();
        entries = state().entries;
    }
    return writeSummary(std::move(entries));
}

void serializeSummary(Archive& ar, std::map<int32_t, CatalogueEntry>& entries) {
    std::string version = kSummaryVersion;
    ar.text(version);
    if (!ar.isStoring() && ar.ok() && version != kSummaryVersion) ar.fail(ArchiveError::VersionTooOld);
    uint32_t n = static_cast<uint32_t>(entries.size());
    ar.count(n);
    if (ar.isStoring()) {
        for (auto& [id, entry] : entries) {
            uint32_t key = static_cast<uint32_t>(id);
            ar.u32(key);
            serializeRecord(ar, entry);
        }
        return;
    }
    entries.clear();
    if (uint64_t(n) * (4 + sizeof(CatalogueEntry)) > ar.remaining()) ar.fail(ArchiveError::Truncated);
    for (uint32_t i = 0; i < n && ar.ok(); ++i) {
        uint32_t key = 0;
        CatalogueEntry entry{};
        ar.u32(key);
        serializeRecord(ar, entry);
        entry.keymapId = static_cast<int32_t>(key);  // the table's key is the ID
        if (ar.ok()) entries.insert_or_assign(entry.keymapId, entry);
    }
}

bool readSummary() {
    std::map<int32_t, CatalogueEntry> entries;
    const std::string path = summaryPath();
    bool ok = false;
    if (!path.empty()) {
        Archive ar = Archive::loadFile(path);
        if (ar.ok()) serializeSummary(ar, entries);
        ok = ar.ok();
    }
    if (!ok) entries.clear();
    auto guard = locked();
    state().entries = std::move(entries);
    return ok;
}

namespace {
// True when every entry of the catalogue read names a file directly in directory.
bool summaryIsOf(const std::string& directory) {
    const std::string dir = withSeparator(directory);
    auto guard = locked();
    for (const auto& [id, e] : state().entries) {
        const std::string_view path = e.path;
        if (!path.starts_with(dir) || path.find_first_of("\\/", dir.size()) != std::string_view::npos) return false;
    }
    return true;
}
}  // namespace

int makeAvailable(const char* filter) {
    if (filter != nullptr) {
        auto guard = locked();
        state().filter = std::string(filter);
    }
    const std::string directory = settings::keymapDirectory();
    if (directory.empty()) return 0;
    // A missing, damaged or older summary, or one made for another directory,
    // would hide the installed keymaps until someone rebuilt it by hand.
    if (!readSummary() || !summaryIsOf(directory)) {
        if (!rebuild(directory)) return 0;
        readSummary();
    }
    return count();
}

uint32_t summaryModified() {
    const std::string path = summaryPath();
    const auto time = path.empty() ? std::nullopt : platform::fileModificationTime(path);
    return time && *time > 0 ? static_cast<uint32_t>(*time) : 0;
}

int count() {
    auto guard = locked();
    return static_cast<int>(state().entries.size());
}

std::optional<CatalogueEntry> entry(int keymapId) {
    auto guard = locked();
    auto it = state().entries.find(keymapId);
    if (it == state().entries.end()) return std::nullopt;
    return it->second;
}

KMap* resolve(int keymapId) {
    // Called for every key typed: only the string ID is copied out, and the
    // summary is read only while the catalogue is empty.
    std::string stringId;
    bool empty = false;
    {
        auto guard = locked();
        empty = state().entries.empty();
        const auto it = state().entries.find(keymapId);
        if (it != state().entries.end())
            stringId.assign(it->second.stringId, strnlen(it->second.stringId, sizeof it->second.stringId));
    }
    if (empty) {
        if (makeAvailable(nullptr) == 0) return nullptr;
        const std::optional<CatalogueEntry> found = entry(keymapId);
        if (!found) return nullptr;
        stringId.assign(found->stringId, strnlen(found->stringId, sizeof found->stringId));
    }
    if (stringId.empty()) return nullptr;
    if (KMap* keymap = loaded::find(stringId)) return keymap;
    const std::optional<CatalogueEntry> found = entry(keymapId);
    if (!found) return nullptr;
    // Two threads may both load it: the registry keeps the one registered
    // last and keeps the other alive, so either answer stays valid.
    KMap::LoadKMap(found->path, false);
    return loaded::find(stringId);
}

int findByStringId(const std::string& text) {
    auto guard = locked();
    for (const auto& [id, e] : state().entries)
        if (text == e.stringId) return id;
    return -1;
}

int findByTitle(const std::string& text) {
    auto guard = locked();
    for (const auto& [id, e] : state().entries)
        if (text == e.title) return id;
    return -1;
}

std::optional<std::string> languageFilter() {
    auto guard = locked();
    return state().filter;
}

}  // namespace catalogue
}  // namespace qlm
