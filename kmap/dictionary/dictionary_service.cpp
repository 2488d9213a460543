/*
 * Holds the process-wide dictionary connection, language list and metaphone keymap in processState
 * and hands them out under two locks. The connection lock serializes every use of the connection
 * and of its Dictionary, which is made on each successful open. The process lock guards the
 * language list, the keymap directory choice and the metaphone keymap. readLanguageList reads
 * langid under the connection lock and then stores the result under the process lock. loadKeymap
 * registers close for when the last keymap goes and the spelling check for word ends, then sets up
 * the first keymap.
 */
#include "dictionary/dictionary_service.h"

#include <cctype>
#include <memory>

#include "quilmar/ascii_case.h"
#include "common/error_text.h"
#include "process/process_state.h"
#include "engine/word_end_check.h"
#include "format/kmap.h"
#include "dictionary/metaphone.h"
#include "dictionary/spelling_check.h"
#include "platform/files.h"
#include "platform/user_messages.h"
#include "settings/settings.h"

namespace qlm::dictionary {

namespace {
State& state() { return processState().dictionary; }

std::unique_lock<std::mutex> locked() { return std::unique_lock<std::mutex>(processState().lock); }

// With the connection lock held.
Dictionary* openLocked(State& s, std::string& error) {
    // An open connection is reused only together with its Dictionary; otherwise Connection::open
    // closes whatever is there and connects again.
    if (s.connection.isOpen() && s.dictionary) return s.dictionary.get();
    // Without a test override the built-in connect string is used.
    if (!s.connection.open(s.connectString.value_or(kConnectString))) {
        error = s.connection.lastError().text;
        return nullptr;
    }
    // A fresh Dictionary is made for each open, so its statements are prepared on the new
    // connection.
    s.dictionary = std::make_unique<Dictionary>(s.connection);
    return s.dictionary.get();
}

}  // namespace

Dictionary* open(std::string& error) {
    State& s = state();
    const std::lock_guard<std::mutex> guard(s.connectionLock);
    return openLocked(s, error);
}

bool useDictionary(const std::function<bool(Dictionary&)>& use, std::string& error) {
    State& s = state();
    const std::lock_guard<std::mutex> guard(s.connectionLock);
    Dictionary* dictionary = openLocked(s, error);
    // use runs only when opening worked, and still under the lock, so no other thread reaches the
    // statements while it runs.
    return dictionary != nullptr && use(*dictionary);
}

bool isOpen() {
    State& s = state();
    const std::lock_guard<std::mutex> guard(s.connectionLock);
    return s.connection.isOpen();
}

void close() {
    State& s = state();
    const std::lock_guard<std::mutex> guard(s.connectionLock);
    s.dictionary.reset();  // its statements go before their connection
    s.connection.close();
}

bool readLanguageList(std::string& error) {
    State& s = state();
    std::map<int32_t, std::string> languages;
    {
        const std::lock_guard<std::mutex> guard(s.connectionLock);
        Dictionary* dictionary = openLocked(s, error);
        if (dictionary == nullptr) return false;
        if (!dictionary->languages(languages)) {
            error = dictionary->errorText();
            // On failure the previously stored language list stays as it was.
            return false;
        }
    }
    auto guard = locked();
    s.languages = std::move(languages);
    return true;
}

std::map<int32_t, std::string> languageList() {
    auto guard = locked();
    return state().languages;
}

int32_t languageIdOf(const std::string& language) {
    auto guard = locked();
    int32_t found = 0;
    for (const auto& [id, name] : state().languages)
        if (equalsIgnoringAsciiCase(name, language)) found = id;  // ascending ids: the highest wins
    return found;
}

KMap* metaphoneKeymap() {
    State& s = state();
    std::optional<std::string> chosenDirectory;
    {
        auto guard = locked();
        // A keymap already loaded is returned without consulting the directory setting.
        if (s.metaphone != nullptr) return s.metaphone;
        chosenDirectory = s.keymapDirectory;
    }
    // A directory given through useKeymapDirectory takes precedence over the setting.
    std::string directory = chosenDirectory ? *chosenDirectory : settings::keymapDirectory();
    // Loaded unlocked (a damaged file shows the loader's message); a thread
    // that lost the race to load it drops its own copy.
    std::unique_ptr<KMap> loadedHere;
    if (!directory.empty()) {
        const char last = directory.back();
        // A directory already ending in a slash or backslash is used as it is; any other gets the
        // platform separator before the file name.
        if (last != '/' && last != '\\') directory += platform::pathSeparator();
        // A missing file is told through the error text alone; a damaged one
        // also shows the keymap loader's own message.
        const std::string path = directory + kMetaphoneFile;
        // Loading starts only when fileSize gives a value; otherwise loadedHere stays null and the
        // failure path below runs.
        if (platform::fileSize(path)) loadedHere.reset(loadKeymap(path));
    }
    if (loadedHere == nullptr) {
        // An empty directory, a missing file and an invalid keymap all end here. Nothing is
        // cached, so the next call tries again.
        settings::writeNumber(settings::kDictionaryEnabled, 0);
        setErrorText(kMetaphoneMissing);
        return nullptr;
    }
    auto guard = locked();
    // If another thread stored its keymap first, that one is kept and loadedHere deletes this copy
    // on return.
    if (s.metaphone == nullptr) s.metaphone = loadedHere.release();
    return s.metaphone;
}

std::optional<std::string> metaphoneKey(std::string_view utf8Word) {
    KMap* keymap = metaphoneKeymap();
    if (keymap == nullptr) return std::nullopt;
    return metaphoneKeyOf(*keymap, utf8Word);
}

void useKeymapDirectory(std::optional<std::string> directory) {
    State& s = state();
    KMap* previous = nullptr;
    {
        auto guard = locked();
        // Naming the same directory again keeps the loaded keymap.
        if (directory == s.keymapDirectory) return;
        s.keymapDirectory = std::move(directory);
        previous = s.metaphone;
        s.metaphone = nullptr;
    }
    // Deleted outside the lock; the next metaphoneKeymap call loads from the new directory.
    delete previous;
}

void setUpForFirstKeymap(KMap& keymap) {
    // While the dictionary setting is off nothing is opened and the keymap's dictionaryLanguage is
    // left as it was.
    if (!settings::readFlag(settings::kDictionaryEnabled, false)) return;
    std::string error;
    if (!readLanguageList(error)) {
        settings::writeNumber(settings::kDictionaryEnabled, 0);
        platform::showMessage(error, kDatabaseErrorCaption, platform::MessageKind::Information);
        return;
    }
    // 0 when the keymap's language is not in langid, which offerCorrection treats as having no
    // dictionary.
    keymap.dictionaryLanguage = languageIdOf(keymap.language);
}

KMap* loadKeymap(const std::string& path) {
    // Keymaps keep the connection open while any of them lives, and typed
    // words reach the dictionary at their end.
    KMap::whenLastGone(&close);
    installWordEndCheck(&offerCorrection);
    auto keymap = std::make_unique<KMap>(path);
    // An invalid keymap is freed here by the unique_ptr.
    if (!keymap->valid) return nullptr;
    // Only the first keymap to come alive reads langid and gets its dictionaryLanguage set here.
    if (keymap->cameFirst()) setUpForFirstKeymap(*keymap);
    return keymap.release();
}

void overrideConnectStringForTests(std::optional<std::string> connectString) {
    State& s = state();
    const std::lock_guard<std::mutex> guard(s.connectionLock);
    // Drops the Dictionary before closing, as close does, so the next open connects with the new
    // string.
    s.dictionary.reset();
    s.connection.close();
    s.connectString = std::move(connectString);
}

}  // namespace qlm::dictionary
