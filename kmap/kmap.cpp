#include "kmap.h"

#include <algorithm>

#include "archive.h"
#include "load_checks.h"
#include "loaded_keymaps.h"
#include "messages.h"

namespace {
int g_liveKMaps = 0;
}

KMap::KMap(const std::string& path) : fileName(path) {
    ++g_liveKMaps;
    qlm::Archive ar = qlm::Archive::loadFile(path);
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
    if (loadedVersion.compare("1.4") >= 0 && !qlm::passLoadChecks(*this, path)) {
        valid = 0;
        return;
    }
    buildIndexes();
    // The dictionary connection and the keymap's dictionaryLanguage are set up
    // here by the dictionary service, which this build does not contain yet.
}

KMap::~KMap() { --g_liveKMaps; }

void KMap::buildIndexes() {
    for (const auto& [key, entry] : keyTable) {
        maxKeyLength_ = std::max(maxKeyLength_, key.size());
        // With the same ordinal twice (only in hand-made files) the first wins.
        byOrdinal_.emplace(entry.ordinal, &entry);
    }
}

const qlm::MappingEntry* KMap::entryByOrdinal(uint32_t ordinal) const {
    auto it = byOrdinal_.find(ordinal);
    return it == byOrdinal_.end() ? nullptr : it->second;
}

int KMap::liveCount() { return g_liveKMaps; }

KMap* KMap::LoadKMap(const char* path, QlmBool unregistered) {
    if (path == nullptr) return nullptr;
    auto* keymap = new KMap(path);
    if (!keymap->valid) {
        delete keymap;
        return nullptr;
    }
    if (!unregistered) qlm::loaded::registerKMap(keymap);
    return keymap;
}
