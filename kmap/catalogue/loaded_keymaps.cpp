#include "catalogue/loaded_keymaps.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "format/kmap.h"

namespace qlm::loaded {

namespace {
struct Registry {
    std::unordered_map<std::string, std::unique_ptr<KMap>> byId;
    std::vector<std::unique_ptr<KMap>> replaced;
};

Registry& registry() {
    static Registry instance;
    return instance;
}
}  // namespace

void registerKMap(KMap* keymap) {
    auto& slot = registry().byId[keymap->id];
    if (slot) registry().replaced.push_back(std::move(slot));
    slot.reset(keymap);
}

KMap* find(const std::string& id) {
    auto it = registry().byId.find(id);
    return it == registry().byId.end() ? nullptr : it->second.get();
}

void destroy(KMap* keymap) {
    auto it = registry().byId.find(keymap->id);
    if (it != registry().byId.end() && it->second.get() == keymap) registry().byId.erase(it);
}

void clearForTests() {
    registry().byId.clear();
    registry().replaced.clear();
}

}  // namespace qlm::loaded
