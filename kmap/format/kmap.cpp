/*
 * Builds a KMap from its compiled file. The constructor loads it through an Archive and Serialize,
 * tells the user when that fails, and applies the load checks to files of version 1.4 and later.
 * It then derives the lookup indexes the engine uses for each typed key: a byte trie over keyTable
 * for longest-prefix matching, an ordinal map, a bitmask of form classes for each ordinal, and the
 * literal-toggle keys sorted longest first. A process-wide atomic count of live KMaps lets the
 * constructor tell whether it came first, and lets the destructor run the installed action when
 * the last one is destroyed.
 */
#include "format/kmap.h"

#include <algorithm>
#include <atomic>

#include "format/archive.h"
#include "format/load_checks.h"
#include "common/messages.h"

namespace {
// The count is raised at the start of every constructor, so KMaps that end up invalid are counted
// too and lower it when destroyed.
std::atomic<int> g_liveKMaps{0};
std::atomic<void (*)()> g_whenLastGone{nullptr};
// The output that makes a key the literal-mode toggle for the engine.
constexpr char16_t kLiteralToggleOutput = 0xFFFE;
}  // namespace

KMap::KMap(const std::string& path) : fileName(path) {
    // fetch_add returns the earlier count, so only the instance that raised it from 0 is first.
    cameFirst_ = g_liveKMaps.fetch_add(1) == 0;
    qlm::Archive ar = qlm::Archive::loadFile(path);
    // Serialize runs only if the file opened; its own failures are read from the same archive just
    // below.
    if (ar.ok()) Serialize(ar);
    if (!ar.ok()) {
        valid = 0;
        // Unreadable or cut short: 10001. Readable but not a keymap this
        // version can use: 10005.
        const bool contentRefused =
            ar.error() == qlm::ArchiveError::VersionTooOld || ar.error() == qlm::ArchiveError::BadContent;
        qlm::messages::show(contentRefused ? qlm::messages::kKeymapNotLoaded : qlm::messages::kCannotOpenKeymap, path,
                            qlm::platform::MessageKind::Warning);
        return;
    }
    // The version is compared as text, so "1.10" sorts below "1.4" and skips the checks, matching
    // the layout Serialize chose for it.
    if (loadedVersion.compare("1.4") >= 0 && !qlm::passLoadChecks(*this, path)) {
        valid = 0;
        return;
    }
    // Indexes are built only for keymaps that passed every step; an invalid KMap keeps them empty.
    buildIndexes();
}

KMap::~KMap() {
    // fetch_sub returns the earlier count, so 1 means this was the last live instance.
    if (g_liveKMaps.fetch_sub(1) == 1) {
        if (void (*action)() = g_whenLastGone.load()) action();
    }
}

void KMap::whenLastGone(void (*action)()) { g_whenLastGone.store(action); }

void KMap::buildIndexes() {
    for (const auto& [key, form] : formTable) {
        // Form keys are read as the ordinal in the top 16 bits and the class in the low 8. For
        // example, 0x00050003 sets bit 3 of formClasses_[5].
        const uint32_t ordinal = key >> 16;
        const uint32_t formClass = key & 0xFF;
        if (formClass >= 16) continue;  // no such class: never looked up
        if (ordinal >= formClasses_.size()) formClasses_.resize(ordinal + 1, 0);
        formClasses_[ordinal] = static_cast<uint16_t>(formClasses_[ordinal] | (1u << formClass));
    }
    keyNodes_.clear();
    for (const auto& [key, entry] : keyTable) {
        maxKeyLength_ = std::max(maxKeyLength_, key.size());
        // The first output unit 0xFFFE marks a literal-mode toggle key; empty keys are left out
        // here, as they are from the trie.
        if (entry.output[0] == kLiteralToggleOutput && !key.empty()) literalToggleKeys_.push_back(key);
        // With the same ordinal twice (only in hand-made files) the first wins.
        byOrdinal_.emplace(entry.ordinal, &entry);
        if (key.empty()) continue;
        const unsigned char first = static_cast<unsigned char>(key[0]);
        // rootChildren_ holds the node index + 1, so that 0 can mean there is no node for this
        // first byte.
        if (rootChildren_[first] == 0) {
            keyNodes_.emplace_back();
            rootChildren_[first] = static_cast<uint32_t>(keyNodes_.size());
        }
        uint32_t node = rootChildren_[first] - 1;
        for (size_t i = 1; i < key.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(key[i]);
            auto& children = keyNodes_[node].children;
            // Children stay sorted by byte, so lower_bound finds either the child or the place to
            // insert it.
            auto it = std::lower_bound(children.begin(), children.end(), std::make_pair(c, uint32_t{0}));
            if (it != children.end() && it->first == c) {
                node = it->second;
                continue;
            }
            const uint32_t created = static_cast<uint32_t>(keyNodes_.size());
            // The insert comes before emplace_back because children refers into keyNodes_, and
            // growing the vector first would leave that reference dangling.
            children.insert(it, {c, created});
            keyNodes_.emplace_back();  // may move the vector: children is not used after this
            node = created;
        }
        // The node keeps a pointer into keyTable, which stays valid while no entries are erased
        // from the table.
        keyNodes_[node].entry = &entry;
    }
    std::sort(literalToggleKeys_.begin(), literalToggleKeys_.end(), [](const std::string& a, const std::string& b) {
        // Sorts longer keys first and breaks ties in byte order, so a scan of the list meets the
        // longest match first.
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
}

const qlm::MappingEntry* KMap::longestKeyAt(std::string_view input, size_t& keyLength) const {
    keyLength = 0;
    if (input.empty()) return nullptr;
    // For example, with the keys "k" and "kh", the input "kha" records "k" at length 1, then "kh"
    // at length 2, then finds no 'a' child and returns "kh" with keyLength 2.
    uint32_t index = rootChildren_[static_cast<unsigned char>(input[0])];
    if (index == 0) return nullptr;
    const qlm::MappingEntry* found = nullptr;
    uint32_t node = index - 1;
    for (size_t i = 1;; ++i) {
        if (keyNodes_[node].entry != nullptr) {
            found = keyNodes_[node].entry;
            keyLength = i;
        }
        // At the end of the input the loop stops, after recording any key that covers the whole
        // input.
        if (i == input.size()) break;
        const auto& children = keyNodes_[node].children;
        const unsigned char c = static_cast<unsigned char>(input[i]);
        auto it = std::lower_bound(children.begin(), children.end(), std::make_pair(c, uint32_t{0}));
        if (it == children.end() || it->first != c) break;
        node = it->second;
    }
    return found;
}

const qlm::MappingEntry* KMap::entryByOrdinal(uint32_t ordinal) const {
    auto it = byOrdinal_.find(ordinal);
    return it == byOrdinal_.end() ? nullptr : it->second;
}

int KMap::liveCount() { return g_liveKMaps.load(); }
