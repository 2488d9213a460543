#include "dictionary/spelling_check.h"

#include <atomic>

#include "common/utf8.h"
#include "dictionary/dictionary_service.h"
#include "engine/typing_history.h"
#include "platform/user_messages.h"
#include "settings/settings.h"

namespace qlm::dictionary {

namespace {
// Set while a check runs: a message that arrives meanwhile (while the dialog
// is up, or from another window's thread) is not checked.
std::atomic<bool> busy{false};

std::function<void(const SpellingOffer&, int)>& offerWatcher() {
    static std::function<void(const SpellingOffer&, int)> watcher;
    return watcher;
}

struct BusyFlag {
    bool taken = !busy.exchange(true);
    ~BusyFlag() {
        if (taken) busy.store(false);
    }
};

// The database said no: the dictionary goes off until the user turns it on again.
bool databaseFailed(const std::string& text) {
    settings::writeNumber(settings::kDictionaryEnabled, 0);
    platform::showMessage(text, kDatabaseErrorCaption, platform::MessageKind::Information);
    return false;
}

}  // namespace

std::u16string typedWord(const TranslitContext& context) {
    std::u16string word;
    if (const TypingHistory* history = historyOf(context)) {
        for (size_t i = 0; i < history->size(); ++i) {
            const char16_t* output = history->at(static_cast<ptrdiff_t>(i)).output;
            for (size_t n = 0; n < kOutputUnits && output[n] != 0; ++n) word += output[n];
            if (word.size() >= kOutputUnits) return {};  // no room to spare in the dialog's 32 units
        }
    }
    return word;
}

bool offerCorrection(TranslitContext& context, int& /*eraseCount*/, std::u16string& /*output*/) {
    // The cheap refusals first: the engine asks at every word end.
    if (context.literalMode != 0 || context.dictionaryLanguage == 0) return false;
    const BusyFlag flag;
    if (!flag.taken) return false;
    uint32_t enabled = 0;
    if (!settings::readNumber(settings::kDictionaryEnabled, enabled) || enabled != 1) return false;
    const std::u16string word = typedWord(context);
    if (word.empty()) return false;

    const std::string utf8Word = utf16ToUtf8(word);
    const int32_t language = context.dictionaryLanguage;
    std::string error;
    bool known = false;
    const bool looked = useDictionary(
        [&](Dictionary& dictionary) {
            if (dictionary.contains(utf8Word, language, known)) return true;
            error = dictionary.errorText();
            return false;
        },
        error);
    if (!looked) return databaseFailed(error);
    if (known) return false;
    // Computed with the connection free: loading the metaphone keymap may need it.
    const std::optional<std::string> key = metaphoneKey(utf8Word);
    if (!key) return false;
    SpellingOffer offer{word, {}};
    const bool found = useDictionary(
        [&](Dictionary& dictionary) {
            if (dictionary.wordsWithKey(*key, language, offer.suggestions)) return true;
            error = dictionary.errorText();
            return false;
        },
        error);
    if (!found) return databaseFailed(error);
    // The Spelling dialog comes here; without it the word stays as typed.
    if (offerWatcher()) offerWatcher()(offer, context.kmapId);
    return false;
}

void watchOffersForTests(std::function<void(const SpellingOffer& offer, int keymapId)> watcher) {
    offerWatcher() = std::move(watcher);
}

}  // namespace qlm::dictionary
