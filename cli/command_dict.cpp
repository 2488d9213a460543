// qlm dict: the word dictionary in its database (data source "qlmdict").
//
// init creates an SQLite database with the dictionary's tables and registers
// the data source in the user's odbc.ini; import, check, suggest and
// alternates work through the data source as the product does.
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>
#include <string_view>

#include "catalogue/catalogue.h"
#include "commands.h"
#include "common/error_text.h"
#include "dictionary/dictionary_service.h"
#include "quilmar/exports.h"
#include "format/kmap.h"
#include "common/utf8.h"
#include "dictionary/word_list.h"
#include "platform/files.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace qlm::cli {

namespace {
const char* kDictUsage =
    "usage: qlm dict SUBCOMMAND [--keymap-dir DIR]\n"
    "\n"
    "  init [--database PATH]        create an SQLite dictionary (default\n"
    "                                $XDG_DATA_HOME/quilmar/dictionary.db) and register\n"
    "                                the data source qlmdict in $ODBCINI or ~/.odbc.ini\n"
    "  import FILE.qkd               add the words of a word list\n"
    "  check WORD --keymap ID        whether WORD is in the dictionary of the keymap's language\n"
    "  suggest WORD --keymap ID      the words that sound like WORD (same metaphone key)\n"
    "  alternates KEYMAP KEY         the other keys of KEYMAP with the same output as KEY\n"
    "\n"
    "  --keymap-dir DIR  take keymaps (and metafone.qkm) from DIR instead of the\n"
    "                    keymap directory setting (\"KMap Data\")\n";

// Words are script text: on Windows main's arguments are in the ANSI code
// page, which cannot hold them, so they are read again as UTF-16.
Arguments utf8Arguments(const Arguments& args) {
#if defined(_WIN32)
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    Arguments converted;
    for (int i = count - static_cast<int>(args.size()); i >= 0 && i < count; ++i) {
        const std::wstring_view text(wide[i]);
        converted.push_back(utf16ToUtf8(std::u16string(text.begin(), text.end())));
    }
    LocalFree(wide);
    return converted.size() == args.size() ? converted : args;
#else
    return args;
#endif
}

struct Options {
    std::string subcommand;
    std::vector<std::string> operands;
    std::optional<std::string> keymapDirectory, keymap, database;
};

std::string defaultDatabasePath() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
        return std::string(data) + "/quilmar/dictionary.db";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/quilmar/dictionary.db";
}

std::string odbcIniPath() {
    if (const char* ini = std::getenv("ODBCINI"); ini != nullptr && *ini != '\0') return ini;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.odbc.ini";
}

// A section header names our data source: "[qlmdict]", with any blanks around
// it and in any case, as the driver manager looks names up.
bool isOurSectionHeader(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    const size_t end = line.find_last_not_of(" \t\r");
    if (start == std::string_view::npos) return false;
    const std::string_view header = line.substr(start, end - start + 1);
    constexpr std::string_view kOurs = "[qlmdict]";
    if (header.size() != kOurs.size()) return false;
    for (size_t i = 0; i < kOurs.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != kOurs[i]) return false;
    return true;
}

bool isSectionHeader(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '[';
}

// The ini text with its [qlmdict] section replaced (or added at the end) by one
// that names database; every other line stays as it was.
std::string withDataSource(std::string_view ini, const std::string& database) {
    std::string kept;
    bool inOurs = false;
    while (!ini.empty()) {
        const size_t end = ini.find('\n');
        const std::string_view line = ini.substr(0, end);
        ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
        if (isSectionHeader(line)) inOurs = isOurSectionHeader(line);
        if (inOurs) continue;
        kept.append(line);
        kept.push_back('\n');
    }
    // One blank line between the last section and ours.
    if (!kept.empty() && kept.find_first_not_of(" \t\r\n") == std::string::npos) kept.clear();
    if (!kept.empty() && !kept.ends_with("\n\n") && !kept.ends_with("\n\r\n")) kept.push_back('\n');
    return kept + "[qlmdict]\nDescription=Quilmar dictionary\nDriver=SQLite3\nDatabase=" + database + "\n";
}

// Registers the data source in the ini file, keeping the other sources there.
// The file may hold their passwords: it keeps its mode and owner, a new one is
// the user's alone, and a linked file is changed where it lies.
bool registerDataSource(const std::string& iniPath, const std::string& database) {
    // Far more than any list of data sources: a file this big is not one.
    constexpr uint64_t kMaxIniBytes = 16u << 20;
    if (platform::fileSize(iniPath).value_or(0) > kMaxIniBytes) return false;
    std::string text;
    // On Windows another init replacing the file holds it for a moment, and
    // opening it then fails: it is tried again for up to 5 s.
    for (int attempt = 1;; ++attempt) {
        std::ifstream in{iniPath, std::ios::binary};
        if (in) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad() || text.size() > kMaxIniBytes) return false;
            break;
        }
        if (errno == ENOENT) break;
        if (attempt == 250) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return platform::replaceFileContents(iniPath, withDataSource(text, database), platform::NewFileAccess::OwnerOnly);
}

int dictInit(const Options& options) {
    const std::string database = options.database.value_or(defaultDatabasePath());
    // The path goes into a connect string, where these characters separate fields.
    if (database.find_first_of(";{}") != std::string::npos)
        return fail(1, "the database path must not hold ';', '{' or '}': " + database);
    const std::filesystem::path parent = std::filesystem::path(database).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    odbc::Connection connection;
    if (!connection.open("DRIVER={SQLite3};Database=" + database))
        return fail(1, "cannot create " + database + ": " + connection.lastError().text);
    if (!createDictionarySchema(connection))
        return fail(1, "cannot create the tables in " + database + ": " + connection.lastError().text);
    connection.close();
    const std::string ini = odbcIniPath();
    if (!registerDataSource(ini, database)) return fail(1, "cannot write the data source to " + ini);
    std::cout << "dictionary " << database << " ready; data source qlmdict registered in " << ini << '\n';
    return 0;
}

int dictImport(const Options& options) {
    if (options.operands.size() != 1) return fail(2, "dict import takes one word list (.qkd)");
    ImportCounts counts;
    const bool ok = importWordList(options.operands[0], counts, [](int handled) {
        std::fprintf(stderr, "qlm: %d words...\n", handled);
    });
    if (!ok) return fail(1, errorText());
    std::printf("Successfully added %d records, found %d duplicates\n", counts.added, counts.duplicates);
    if (counts.rejected > 0) std::printf("%s\n", errorText().c_str());
    return 0;
}

// The dictionary language of the keymap named by --keymap; 0 after printing why not.
int32_t languageOfKeymap(const Options& options) {
    if (!options.keymap) {
        fail(2, "dict " + options.subcommand + " needs --keymap ID");
        return 0;
    }
    if (openCatalogue(options.keymapDirectory, false) != 0) return 0;
    const int id = qlmGetKMapID(options.keymap->c_str());
    const KMap* keymap = id >= 0 ? catalogue::resolve(id) : nullptr;
    if (keymap == nullptr) {
        fail(1, "no keymap with the string ID '" + *options.keymap + "' (see qlm list)");
        return 0;
    }
    std::string error;
    if (!dictionary::readLanguageList(error)) {
        fail(1, "dictionary database: " + error);
        return 0;
    }
    const int32_t language = dictionary::languageIdOf(keymap->language);
    if (language == 0) fail(1, "the language '" + keymap->language + "' of " + *options.keymap + " is not in the dictionary");
    return language;
}

int dictCheck(const Options& options) {
    if (options.operands.size() != 1) return fail(2, "dict check takes one word");
    const int32_t language = languageOfKeymap(options);
    if (language == 0) return 1;
    std::string error;
    Dictionary* dictionary = dictionary::open(error);
    bool known = false;
    if (dictionary == nullptr || !dictionary->contains(options.operands[0], language, known))
        return fail(1, "dictionary database: " + (dictionary != nullptr ? dictionary->errorText() : error));
    std::cout << options.operands[0] << (known ? ": known\n" : ": not known\n");
    return 0;
}

int dictSuggest(const Options& options) {
    if (options.operands.size() != 1) return fail(2, "dict suggest takes one word");
    const int32_t language = languageOfKeymap(options);
    if (language == 0) return 1;
    const auto key = dictionary::metaphoneKey(options.operands[0]);
    if (!key) {
        if (dictionary::metaphoneKeymap() == nullptr) return fail(1, errorText());
        return 0;  // nothing of the word is script text: nothing sounds like it
    }
    std::string error;
    Dictionary* dictionary = dictionary::open(error);
    std::vector<std::string> words;
    if (dictionary == nullptr || !dictionary->wordsWithKey(*key, language, words))
        return fail(1, "dictionary database: " + (dictionary != nullptr ? dictionary->errorText() : error));
    for (const std::string& word : words) std::cout << word << '\n';
    return 0;
}

int dictAlternates(const Options& options) {
    if (options.operands.size() != 2) return fail(2, "dict alternates takes a keymap and a key");
    if (const int failed = openCatalogue(options.keymapDirectory, false)) return failed;
    const int id = qlmGetKMapID(options.operands[0].c_str());
    if (id < 0) return fail(1, "no keymap with the string ID '" + options.operands[0] + "' (see qlm list)");
    char buffer[4096];
    qlmGetAlternates(id, options.operands[1].c_str(), buffer, sizeof buffer);
    std::string keys = buffer;
    if (!keys.empty()) keys.pop_back();  // each key is followed by a space
    std::cout << keys << '\n';
    return 0;
}
}  // namespace

int commandDict(const Arguments& ansiArgs) {
    const Arguments args = utf8Arguments(ansiArgs);
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kDictUsage;
            return 0;
        } else if (args[i] == "--keymap-dir" && i + 1 < args.size()) {
            options.keymapDirectory = args[++i];
        } else if (args[i] == "--keymap" && i + 1 < args.size()) {
            options.keymap = args[++i];
        } else if (args[i] == "--database" && i + 1 < args.size()) {
            options.database = args[++i];
        } else if (options.subcommand.empty() && !args[i].empty() && args[i][0] != '-') {
            options.subcommand = args[i];
        } else if (!options.subcommand.empty() && (args[i].empty() || args[i][0] != '-')) {
            options.operands.push_back(args[i]);
        } else {
            std::cerr << "qlm dict: unexpected argument '" << args[i] << "'\n" << kDictUsage;
            return 2;
        }
    }
    if (options.keymapDirectory) dictionary::useKeymapDirectory(options.keymapDirectory);
    int code;
    if (options.subcommand == "init") {
        code = dictInit(options);
    } else if (options.subcommand == "import") {
        code = dictImport(options);
    } else if (options.subcommand == "check") {
        code = dictCheck(options);
    } else if (options.subcommand == "suggest") {
        code = dictSuggest(options);
    } else if (options.subcommand == "alternates") {
        code = dictAlternates(options);
    } else {
        std::cerr << (options.subcommand.empty() ? "" : "qlm dict: unknown subcommand '" + options.subcommand + "'\n")
                  << kDictUsage;
        return 2;
    }
    qlmCloseDB();
    return code;
}

}  // namespace qlm::cli
