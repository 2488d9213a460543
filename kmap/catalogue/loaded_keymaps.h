// The registry of loaded keymaps: every registered KMap of this process, by
// its string ID. Safe to use from any thread; its storage is in process_state.h.
#pragma once

#include <string>

class KMap;

namespace qlm::loaded {

// Takes ownership. A keymap already registered under the same id is replaced;
// it stays alive until the library is unloaded, because callers may still hold
// it or text it handed out.
void registerKMap(KMap* keymap);

// The keymap registered under id, or null (ids compare byte for byte).
KMap* find(const std::string& id);

// Unregisters and destroys keymap when it is the one registered under its id.
void destroy(KMap* keymap);

}  // namespace qlm::loaded
