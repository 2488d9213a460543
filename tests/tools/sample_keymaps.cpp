// Writes a few small compiled keymaps into a directory, with the engine's own
// writer, so that the catalogue tools have something to show before real
// keymaps are compiled from their sources.
#include <cstdio>
#include <string>

#include "format/archive.h"
#include "format/kmap_img.h"
#include "platform/files.h"

namespace {

// Copies at most kOutputUnits code units; the remaining units stay zero from the value-initialised
// entry.
qlm::MappingEntry entry(uint32_t ordinal, qlm::Section section, std::u16string output) {
    qlm::MappingEntry e{};
    e.ordinal = ordinal;
    e.section = static_cast<uint32_t>(section);
    for (size_t i = 0; i < output.size() && i < qlm::kOutputUnits; ++i) e.output[i] = output[i];
    return e;
}

// Each language differs only in these texts and in four code units: the vowel a, the consonant ka,
// the virama and the digit one.
struct Sample {
    const char* file;
    const char* id;
    const char* language;
    const char* name;
    const char* font;
    const char* icons[2];
    char16_t a, ka, virama, one;
};

// Every sample uses scheme "itrans" and font size 12, with entries "a", "k" and digit 1 numbered
// 1, 2 and 3. The result of finish is returned, so a failed file write is reported to main.
bool write(const std::string& directory, const Sample& s) {
    KMapImg k;
    k.id = s.id;
    k.language = s.language;
    k.name = s.name;
    k.scheme = "itrans";
    k.fontName = s.font;
    k.fontSize = 12;
    k.icon1 = s.icons[0];
    k.icon2 = s.icons[1];
    k.virama = std::u16string(1, s.virama);
    k.keyTable["a"] = entry(1, qlm::Section::Vowels, std::u16string(1, s.a));
    k.keyTable["k"] = entry(2, qlm::Section::Consonants, std::u16string(1, s.ka));
    k.digitTable[1] = entry(3, qlm::Section::Digits, std::u16string(1, s.one));
    qlm::Archive ar = qlm::Archive::storeFile(directory + s.file);
    k.Serialize(ar);
    return ar.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_keymaps DIR\n");
        return 2;
    }
    // A separator is appended only when the argument lacks one. An empty argument stays empty, so
    // the files go to the current directory.
    std::string directory = argv[1];
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\')
        directory.push_back(qlm::platform::pathSeparator());
    const Sample samples[] = {
        {"hindi-sample.qkm", "hindi-sample", "Hindi", "Hindi sample", "Mangal", {"3301", "3302"},
         0x0905, 0x0915, 0x094D, 0x0967},
        {"tamil-sample.qkm", "tamil-sample", "Tamil", "Tamil sample", "Latha", {"3441", "3442"},
         0x0B85, 0x0B95, 0x0BCD, 0x0BE7},
        {"malayalam-sample.qkm", "malayalam-sample", "Malayalam", "Malayalam sample", "Kartika", {"3501", "3502"},
         0x0D05, 0x0D15, 0x0D4D, 0x0D67},
    };
    // Stops at the first file that cannot be written, returning 1, while the files already written
    // stay; a wrong argument count returns 2.
    for (const Sample& s : samples) {
        if (!write(directory, s)) {
            std::fprintf(stderr, "sample_keymaps: cannot write %s%s\n", directory.c_str(), s.file);
            return 1;
        }
    }
    return 0;
}
