// The font chosen for each language: "face:size" values in the settings
// store's subkey Fonts, named by the language.
#pragma once

#include <optional>
#include <string>

namespace qlm::fonts {

struct FontChoice {
    std::string face;
    std::optional<int> size;  // absent when the value holds no ":size"
};

// The language's font setting; empty when the name is unusable or nothing is set.
std::optional<FontChoice> languageFont(const std::string& language);
bool setLanguageFont(const std::string& language, const std::string& face, int size);

// "face:size" as stored: the face is everything before the first colon, the
// size the decimal number after it (when there is one).
FontChoice parseFontValue(const std::string& value);

}  // namespace qlm::fonts
