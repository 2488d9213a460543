// Random text through a shipped keymap (the first byte picks it) converted as
// a whole three ways that must agree byte for byte: plainly, with a memo of
// words kept across runs (so that words come both converted and remembered),
// and with every key on trial copying its history entries at the start.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "engine/typing_history.h"
#include "platform/user_messages.h"
#include "whole_text.h"
#include "word_memo.h"

namespace {
int keymapCount = 0;
qlm::utils::WordMemos& memos() {
    static qlm::utils::WordMemos all;
    return all;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No settings of the user's: the dictionary is off, as in a fresh installation.
    setenv("QUILMAR_REGISTRY", QLM_FUZZ_SETTINGS_FILE, 1);
    qlm::platform::setMessageHandler([](const qlm::platform::UserMessage&) { return qlm::platform::MessageAnswer::Ok; });
    if (!qlm::catalogue::useDirectory(QLM_FUZZ_KEYMAP_DIR)) std::abort();
    keymapCount = qlm::catalogue::count();
    if (keymapCount == 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int keymapId = data[0] % keymapCount;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const qlm::utils::InputForm form = qlm::utils::inputFormOf(keymapId);
    std::u16string plain, memoised, eager;
    qlm::utils::convertWholeText(keymapId, text, form, plain);
    qlm::utils::convertWholeText(keymapId, text, form, memoised, &memos().of(keymapId, form));
    qlm::TypingHistory::setEagerTrials(true);
    qlm::utils::convertWholeText(keymapId, text, form, eager);
    qlm::TypingHistory::setEagerTrials(false);
    if (memoised != plain || eager != plain) std::abort();
    return 0;
}
