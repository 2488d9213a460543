// Everything the engine keeps for this process between calls, in one place:
// the catalogue, the registry of loaded keymaps and the dictionary (its
// connection, language list and metaphone keymap). The error text has its own
// small module (common/error_text.h).
//
// Inside a hooked process many threads convert at once, one per window, and
// the first of them to need something loads it. Loaded keymaps never change
// (per-typing state lives in the caller's context), so the lock only guards
// these containers while they are read or filled. It is held for short
// steps only: never across loading a keymap file (which may show a message),
// a message box, or a call into the database.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue.h"
#include "dictionary/dictionary.h"
#include "dictionary/odbc_connection.h"

class KMap;

namespace qlm {

namespace catalogue {
struct State {
    std::map<int32_t, CatalogueEntry> entries;
    std::optional<std::string> filter;
};
}  // namespace catalogue

namespace loaded {
struct Registry {
    std::unordered_map<std::string, std::unique_ptr<KMap>> byId;
    std::vector<std::unique_ptr<KMap>> replaced;
};
}  // namespace loaded

namespace dictionary {
struct State {
    // The connection serves one caller at a time: held while it is opened,
    // closed or queried (the dictionary's own lock, so that a slow database
    // never stalls typing in other windows).
    std::mutex connectionLock;
    odbc::Connection connection;
    std::unique_ptr<Dictionary> dictionary;
    std::map<int32_t, std::string> languages;
    KMap* metaphone = nullptr;
    std::optional<std::string> keymapDirectory;
    std::optional<std::string> connectString;
};
}  // namespace dictionary

struct ProcessState {
    std::mutex lock;  // the catalogue, the registry and the dictionary's plain fields
    catalogue::State catalogue;
    loaded::Registry keymaps;
    dictionary::State dictionary;
};

// Never destroyed: keymaps destroyed while the process ends may still close
// the dictionary's connection through it.
ProcessState& processState();

// Forgets the catalogue and its filter, every loaded keymap, the dictionary
// (connection closed, metaphone keymap dropped, test overrides undone) and the
// error text, as in a process that has just started.
void resetProcessStateForTests();

}  // namespace qlm
