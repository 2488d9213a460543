#include "catalogue/loaded_keymaps.h"

#include <memory>
#include <mutex>

#include "process/process_state.h"
#include "dictionary/dictionary_service.h"
#include "format/kmap.h"

namespace qlm::loaded {

namespace {
Registry& registry() { return processState().keymaps; }

std::unique_lock<std::mutex> locked() { return std::unique_lock<std::mutex>(processState().lock); }
}  // namespace

void registerKMap(KMap* keymap) {
    auto guard = locked();
    auto& slot = registry().byId[keymap->id];
    if (slot) registry().replaced.push_back(std::move(slot));
    slot.reset(keymap);
}

KMap* find(const std::string& id) {
    auto guard = locked();
    auto it = registry().byId.find(id);
    return it == registry().byId.end() ? nullptr : it->second.get();
}

void destroy(KMap* keymap) {
    std::unique_ptr<KMap> gone;
    {
        auto guard = locked();
        auto it = registry().byId.find(keymap->id);
        if (it != registry().byId.end() && it->second.get() == keymap) {
            gone = std::move(it->second);
            registry().byId.erase(it);
        }
    }
    // Destroyed unlocked: the last keymap to go closes the dictionary.
}

}  // namespace qlm::loaded

KMap* KMap::LoadKMap(const char* path, QlmBool unregistered) {
    if (path == nullptr) return nullptr;
    KMap* keymap = qlm::dictionary::loadKeymap(path);
    if (keymap != nullptr && !unregistered) qlm::loaded::registerKMap(keymap);
    return keymap;
}
