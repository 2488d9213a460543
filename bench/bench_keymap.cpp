/*
 * Compiles the benchmark keymap on first use and supplies the words and Latin text the benchmarks
 * type. benchKeymap compiles the source into a temporary directory, points the catalogue at that
 * directory and returns catalogue entry 0, ending the process on any failure.
 */
#include "bench_keymap.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue.h"
#include "compiler/compiler.h"
#include "platform/files.h"

namespace qlm::bench {

KMap& benchKeymap() {
    // The lambda runs only on the first call, so the keymap is compiled once per process. Every
    // later call returns the same keymap.
    static KMap* keymap = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quilmar-bench";
        std::filesystem::create_directories(dir);
        const std::string source = QLM_BENCH_KEYMAP_SOURCE;
        const std::string compiled = (dir / "bench-deva.qkm").string();
        KeymapCompiler compiler;
        if (!compiler.compileFile(source, compiled)) {
            std::fprintf(stderr, "cannot compile %s: %s\n", source.c_str(), compiler.errorText().c_str());
            std::exit(1);
        }
        // The catalogue must scan this directory before resolve(0), or entry 0 is not taken from
        // the file just compiled.
        catalogue::useDirectory(dir.string());
        KMap* loaded = catalogue::resolve(0);
        if (loaded == nullptr) {
            std::fprintf(stderr, "cannot load %s\n", compiled.c_str());
            std::exit(1);
        }
        return loaded;
    }();
    return *keymap;
}

const std::vector<std::string>& typedWords() {
    static const std::vector<std::string> words = {
        "namaste", "duniyaa", "bhaarata", "kShatriya", "shrii", "raama", "vidyaalaya", "pustaka",
        "hindii",  "bhaaShaa", "svaagata", "dhanyavaada", "samaachaara", "pRithvii", "kaarya", "gyaana"};
    return words;
}

std::string latinText(size_t size) {
    const auto& words = typedWords();
    std::string text;
    // The loop can pass size by one word and its separator, so the extra 64 bytes keep the string
    // from reallocating at the end.
    text.reserve(size + 64);
    size_t n = 0;
    while (text.size() < size) {
        // The words are picked in a scattered order: n = 0, 1, 2, 3 give indices 0, 7, 14 and (21
        // + 1) % 16 = 6.
        text += words[(n * 7 + n / 3) % words.size()];
        ++n;
        // n has already been incremented here. Multiples of 11 end a sentence, other multiples of
        // 5 add a comma, so n = 55 gets ".\n".
        text += (n % 11 == 0) ? ".\n" : (n % 5 == 0) ? ", " : " ";
    }
    return text;
}

}  // namespace qlm::bench
