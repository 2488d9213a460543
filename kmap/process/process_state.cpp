/*
 * Holds the one process-wide ProcessState and resets it for tests; the reset moves owned objects
 * out under the lock and destroys them after releasing it.
 */
#include "process/process_state.h"

#include "common/error_text.h"
#include "dictionary/dictionary_service.h"
#include "format/kmap.h"

namespace qlm {

ProcessState& processState() {
    // Allocated and never freed, so no static destructor runs at exit while keymaps may still
    // reach it.
    static ProcessState* instance = new ProcessState;
    return *instance;
}

void resetProcessStateForTests() {
    ProcessState& s = processState();
    dictionary::overrideConnectStringForTests(std::nullopt);  // closes the connection
    loaded::Registry keymaps;
    KMap* metaphone = nullptr;
    {
        const std::lock_guard<std::mutex> guard(s.lock);
        s.catalogue.entries.clear();
        s.catalogue.filter.reset();
        keymaps = std::move(s.keymaps);
        s.keymaps = {};
        s.dictionary.languages.clear();
        s.dictionary.keymapDirectory.reset();
        metaphone = s.dictionary.metaphone;
        s.dictionary.metaphone = nullptr;
    }
    // Destroyed outside the lock: the last keymap to go closes the dictionary.
    keymaps = {};
    delete metaphone;
    setErrorText({});
}

}  // namespace qlm
