#include "dictionary/dictionary_service.h"

#include <cctype>
#include <memory>

#include "common/ascii_case.h"
#include "compiler/compiler.h"
#include "format/kmap.h"
#include "dictionary/metaphone.h"
#include "platform/files.h"
#include "platform/user_messages.h"
#include "settings/settings.h"

namespace qlm::dictionary {

namespace {
struct State {
    odbc::Connection connection;
    std::unique_ptr<Dictionary> dictionary;
    std::map<int32_t, std::string> languages;
    KMap* metaphone = nullptr;
    std::optional<std::string> keymapDirectory;
    std::optional<std::string> connectString;
};

// Never destroyed: keymaps destroyed at process exit may still close the
// connection through it.
State& state() {
    static State* instance = new State;
    return *instance;
}

}  // namespace

Dictionary* open(std::string& error) {
    State& s = state();
    if (s.connection.isOpen() && s.dictionary) return s.dictionary.get();
    if (!s.connection.open(s.connectString.value_or(kConnectString))) {
        error = s.connection.lastError().text;
        return nullptr;
    }
    s.dictionary = std::make_unique<Dictionary>(s.connection);
    return s.dictionary.get();
}

bool isOpen() { return state().connection.isOpen(); }

void close() {
    State& s = state();
    s.dictionary.reset();  // its statements go before their connection
    s.connection.close();
}

bool readLanguageList(std::string& error) {
    Dictionary* dictionary = open(error);
    if (dictionary == nullptr) return false;
    std::map<int32_t, std::string> languages;
    if (!dictionary->languages(languages)) {
        error = dictionary->errorText();
        return false;
    }
    state().languages = std::move(languages);
    return true;
}

const std::map<int32_t, std::string>& languageList() { return state().languages; }

int32_t languageIdOf(const std::string& language) {
    int32_t found = 0;
    for (const auto& [id, name] : state().languages)
        if (equalsIgnoringAsciiCase(name, language)) found = id;  // ascending ids: the highest wins
    return found;
}

KMap* metaphoneKeymap() {
    State& s = state();
    if (s.metaphone != nullptr) return s.metaphone;
    std::string directory = s.keymapDirectory ? *s.keymapDirectory : settings::keymapDirectory();
    if (!directory.empty()) {
        const char last = directory.back();
        if (last != '/' && last != '\\') directory += platform::pathSeparator();
        // A missing file is told through the error text alone; a damaged one
        // also shows the keymap loader's own message.
        const std::string path = directory + kMetaphoneFile;
        if (platform::fileSize(path)) s.metaphone = KMap::LoadKMap(path.c_str(), 1);
    }
    if (s.metaphone == nullptr) {
        settings::writeNumber(settings::kDictionaryEnabled, 0);
        processCompiler().setErrorText(kMetaphoneMissing);
    }
    return s.metaphone;
}

std::optional<std::string> metaphoneKey(std::string_view utf8Word) {
    KMap* keymap = metaphoneKeymap();
    if (keymap == nullptr) return std::nullopt;
    return metaphoneKeyOf(*keymap, utf8Word);
}

void useKeymapDirectory(std::optional<std::string> directory) {
    State& s = state();
    if (directory == s.keymapDirectory) return;
    s.keymapDirectory = std::move(directory);
    KMap* metaphone = s.metaphone;
    s.metaphone = nullptr;
    delete metaphone;
}

void setUpForFirstKeymap(KMap& keymap) {
    if (!settings::readFlag(settings::kDictionaryEnabled, false)) return;
    std::string error;
    if (!readLanguageList(error)) {
        settings::writeNumber(settings::kDictionaryEnabled, 0);
        platform::showMessage(error, kDatabaseErrorCaption, platform::MessageKind::Information);
        return;
    }
    keymap.dictionaryLanguage = languageIdOf(keymap.language);
}

void resetForTests() {
    State& s = state();
    close();
    s.languages.clear();
    useKeymapDirectory(std::nullopt);
    s.connectString.reset();
    KMap* metaphone = s.metaphone;
    s.metaphone = nullptr;
    delete metaphone;
}

void overrideConnectStringForTests(std::optional<std::string> connectString) {
    close();
    state().connectString = std::move(connectString);
}

}  // namespace qlm::dictionary
