// The dictionary import and lookup on SQLite: a word list of 100,000 words
// (from a word file, e.g. an aspell dump, topped up with generated words)
// imported into a fresh database through the data source qlmdict, then the
// cost of checking a known word plus finding its sound-alike suggestions.
//
//   dict_bench KEYMAP_DIR WORK_DIR [WORD_FILE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/error_text.h"
#include "dictionary/dictionary_service.h"
#include "common/utf8.h"
#include "dictionary/word_list.h"

namespace {

using namespace qlm;
using Clock = std::chrono::steady_clock;

constexpr size_t kWords = 100000;

// Distinct Devanagari words of three or four syllables, numbered n.
std::string generatedWord(size_t n) {
    std::u16string word;
    const size_t syllables = 3 + n % 2;
    n /= 2;
    for (size_t i = 0; i < syllables; ++i) {
        word += static_cast<char16_t>(0x915 + n % 37);  // consonants KA..HA
        n /= 37;
        const size_t sign = n % 8;
        n /= 8;
        if (sign > 0) word += static_cast<char16_t>(0x93E + sign - 1);  // vowel signs AA..E
    }
    return utf16ToUtf8(word);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: dict_bench KEYMAP_DIR WORK_DIR [WORD_FILE]\n";
        return 2;
    }
    const std::string keymaps = argv[1], work = argv[2];
    std::filesystem::create_directories(work);

    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    size_t fromFile = 0;
    if (argc > 3) {
        std::ifstream in(argv[3]);
        for (std::string line; std::getline(in, line) && words.size() < kWords;) {
            line = line.substr(0, line.find('/'));  // affix flags of a dump
            if (line.empty() || line.size() > kMaxWordBytes || !isValidUtf8(line) || !seen.insert(line).second) continue;
            words.push_back(line);
        }
        fromFile = words.size();
    }
    for (size_t n = 0; words.size() < kWords; ++n)
        if (std::string w = generatedWord(n); seen.insert(w).second) words.push_back(std::move(w));

    const std::string list = work + "/words.qkd", database = work + "/bench.db", ini = work + "/odbc.ini";
    {
        std::ofstream out(list, std::ios::binary);
        out << "// benchmark word list\n1\n";
        for (const std::string& w : words) out << w << '\n';
    }
    std::filesystem::remove(database);
    {
        odbc::Connection connection;
        if (!connection.open("DRIVER={SQLite3};Database=" + database) || !createDictionarySchema(connection)) {
            std::cerr << "dict_bench: cannot create " << database << ": " << connection.lastError().text << '\n';
            return 1;
        }
    }
    std::ofstream(ini) << "[qlmdict]\nDriver=SQLite3\nDatabase=" << database << "\n";
    setenv("ODBCINI", ini.c_str(), 1);
    setenv("QUILMAR_REGISTRY", (work + "/settings.reg").c_str(), 1);
    dictionary::useKeymapDirectory(keymaps);

    std::printf("words: %zu (%zu from the word file, %zu generated)\n", words.size(), fromFile, words.size() - fromFile);
    ImportCounts counts;
    const auto start = Clock::now();
    if (!importWordList(list, counts)) {
        std::cerr << "dict_bench: import failed: " << errorText() << '\n';
        return 1;
    }
    const double seconds = secondsSince(start);
    std::printf("import: %d added, %d duplicates in %.2f s: %.0f words/s\n", counts.added, counts.duplicates, seconds,
                counts.added / seconds);

    // A known word checked and its suggestions found, as at the end of a typed word.
    std::string error;
    Dictionary* dictionary = dictionary::open(error);
    if (dictionary == nullptr) {
        std::cerr << "dict_bench: " << error << '\n';
        return 1;
    }
    constexpr int kLookups = 2000;
    size_t suggestions = 0;
    const auto lookups = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
        const std::string& word = words[(static_cast<size_t>(i) * 7919) % words.size()];
        bool known = false;
        std::vector<std::string> alike;
        const auto key = dictionary::metaphoneKey(word);
        if (!dictionary->contains(word, 1, known) || !known || !key || !dictionary->wordsWithKey(*key, 1, alike)) {
            std::cerr << "dict_bench: lookup of a known word failed: " << dictionary->errorText() << '\n';
            return 1;
        }
        suggestions += alike.size();
    }
    const double perLookup = secondsSince(lookups) / kLookups;
    std::printf("check + suggest of a known word: %.3f ms (%.1f suggestions on average)\n", perLookup * 1000,
                static_cast<double>(suggestions) / kLookups);
    dictionary::close();
    return 0;
}
