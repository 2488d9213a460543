/*
 * Reads and writes a language's font as a "face:size" text value below Fonts, refusing language
 * names that are empty or hold a backslash. parseFontValue splits at the first colon and leaves
 * the size empty unless a number in int range follows it.
 */
#include "settings/language_fonts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "settings/settings.h"

namespace qlm::fonts {

namespace {
constexpr const char* kFontsKey = "Fonts\\";

// A backslash would address another subkey than Fonts.
bool usableName(const std::string& language) {
    return !language.empty() && language.find('\\') == std::string::npos;
}
}  // namespace

FontChoice parseFontValue(const std::string& value) {
    FontChoice choice;
    const size_t colon = value.find(':');
    choice.face = value.substr(0, colon);
    if (colon == std::string::npos) return choice;
    const char* digits = value.c_str() + colon + 1;
    char* end = nullptr;
    errno = 0;
    const long size = std::strtol(digits, &end, 10);
    // Leading digits suffice: "Arial:12pt" gives size 12, while "Arial:" or "Arial:big" leave the
    // size empty; errno catches numbers beyond long.
    if (end != digits && errno == 0 && size >= INT_MIN && size <= INT_MAX) choice.size = static_cast<int>(size);
    return choice;
}

std::optional<FontChoice> languageFont(const std::string& language) {
    if (!usableName(language)) return std::nullopt;
    std::string value;
    if (!settings::readText(kFontsKey + language, value)) return std::nullopt;
    return parseFontValue(value);
}

bool setLanguageFont(const std::string& language, const std::string& face, int size) {
    if (!usableName(language)) return false;
    return settings::writeText(kFontsKey + language, face + ":" + std::to_string(size));
}

}  // namespace qlm::fonts
