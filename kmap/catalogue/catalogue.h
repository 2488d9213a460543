// The catalogue of installed keymaps: keymap IDs (0-based, in directory order)
// with each keymap's string ID, language, title and path, cached for every
// process in the summary file "keymap.qms" in the user's temporary directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class KMap;

namespace qlm {

#pragma pack(push, 1)
struct CatalogueEntry {
    int32_t keymapId;
    char stringId[32];
    char language[32];
    char title[128];  // name (scheme -> encoding)
    char path[260];
};
#pragma pack(pop)
static_assert(sizeof(CatalogueEntry) == 456);
static_assert(offsetof(CatalogueEntry, stringId) == 4);
static_assert(offsetof(CatalogueEntry, language) == 36);
static_assert(offsetof(CatalogueEntry, title) == 68);
static_assert(offsetof(CatalogueEntry, path) == 196);

class Archive;
void serializeRecord(Archive& ar, CatalogueEntry& entry);

namespace catalogue {

inline constexpr const char* kSummaryFileName = "keymap.qms";
inline constexpr const char* kSummaryVersion = "1.5";

// Path of the summary file; empty when there is no safe temporary directory.
std::string summaryPath();

// The entries the keymaps in directory make: every compiled keymap that loads,
// has a language and (with a filter) whose language equals the filter without
// regard to case. Loaded keymaps stay registered; skipped ones are dropped.
// Empty when the directory holds no compiled keymap at all (found is false then).
std::vector<CatalogueEntry> scanDirectory(const std::string& directory, const std::optional<std::string>& filter,
                                          bool* found = nullptr);

// Makes the catalogue of this process the keymaps of directory, without
// writing the summary file that other processes share (tools that look at
// another directory). False when the directory holds no compiled keymap.
bool useDirectory(const std::string& directory);

// Rebuilds the catalogue from directory and writes the summary file.
bool rebuild(const std::string& directory);
// Stores or loads the summary file's content: the version "1.5", a count, and
// per entry its ID and record. Loading fails on another version.
void serializeSummary(Archive& ar, std::map<int32_t, CatalogueEntry>& entries);
// Replaces the catalogue by the summary file's content; empty on any failure.
bool readSummary();
// Makes the catalogue available (reads the summary, rebuilding it first when it
// is missing or empty) and returns the keymap count, 0 on failure. A non-null
// filter is remembered for later rebuilds.
int makeAvailable(const char* filter);
// The summary file's modification time in seconds since 1970, 0 when missing.
uint32_t summaryModified();

int count();
// A copy of the entry of a keymap ID (another thread may replace the catalogue).
std::optional<CatalogueEntry> entry(int keymapId);
// The loaded keymap of a keymap ID (loading it on first use), or null.
KMap* resolve(int keymapId);
// First entry (in ID order) whose string ID, or title, equals text byte for byte; -1 when none.
int findByStringId(const std::string& text);
int findByTitle(const std::string& text);

// The remembered language filter.
std::optional<std::string> languageFilter();

}  // namespace catalogue
}  // namespace qlm
