// qlm translit: text through a chain of keymaps, printed as UTF-8.
//
// Only what the chain's first keymap can take goes through it: with a keymap
// that reads single bytes, characters beyond U+00FF (and any byte that is no
// valid UTF-8) are copied to the output as they are, so that no text is lost.
#include <iostream>
#include <optional>

#include "commands.h"
#include "quilmar/exports.h"
#include "common/utf8.h"
#include "whole_text.h"

namespace qlm::cli {

namespace {
const char* kTranslitUsage =
    "usage: qlm translit -k CHAIN [--keymap-dir DIR] [TEXT...]\n"
    "\n"
    "Converts TEXT (the arguments, joined by spaces), or standard input line by\n"
    "line, through the keymaps of CHAIN (string IDs separated by ';' or ','), and\n"
    "prints the result as UTF-8, one line per input line.\n"
    "  --keymap-dir DIR  use the compiled keymaps in DIR instead of the keymap\n"
    "                    directory setting (\"KMap Data\")\n";

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when invalid.
size_t decodeOne(std::string_view text, size_t i, char32_t& cp) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    const std::u16string units = utf8ToUtf16(text.substr(i, length));
    if (units.empty() || units.find(u'\uFFFD') != std::u16string::npos) return 0;
    cp = units.size() == 2 ? 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00) : units[0];
    return length;
}

class LineConverter {
public:
    LineConverter(std::string chain, utils::InputForm form) : chain_(std::move(chain)), form_(form) {}

    std::string convert(std::string_view line) {
        std::string out;
        std::string run;  // UTF-8 of the text still to convert
        auto flush = [&] {
            if (run.empty()) return;
            std::u16string converted;
            utils::convertThroughChain(chain_, utf8ToUtf16(run), converted);
            out += utf16ToUtf8(converted);
            run.clear();
        };
        for (size_t i = 0; i < line.size();) {
            char32_t cp = 0;
            const size_t length = decodeOne(line, i, cp);
            const bool convertible = length > 0 && cp != 0 && (form_ == utils::InputForm::Utf8 || cp < 0x100);
            if (convertible) {
                run.append(line.substr(i, length));
            } else {
                flush();
                out.append(line.substr(i, length > 0 ? length : 1));
            }
            i += length > 0 ? length : 1;
        }
        flush();
        return out;
    }

private:
    std::string chain_;
    utils::InputForm form_;
};
}  // namespace

int commandTranslit(const Arguments& args) {
    std::string chain;
    std::optional<std::string> directory;
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kTranslitUsage;
            return 0;
        } else if ((args[i] == "-k" || args[i] == "--keymap") && i + 1 < args.size()) {
            chain = args[++i];
        } else if (args[i] == "--keymap-dir" && i + 1 < args.size()) {
            directory = args[++i];
        } else if (args[i] == "--") {
            words.insert(words.end(), args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
            break;
        } else {
            words.push_back(args[i]);
        }
    }
    const std::vector<std::string> names = utils::splitChain(chain);
    if (names.empty()) {
        std::cerr << "qlm translit: no keymap given (-k CHAIN)\n" << kTranslitUsage;
        return 2;
    }
    if (const int failed = openCatalogue(directory, false)) return failed;
    for (const std::string& name : names)
        if (qlmGetKMapID(name.c_str()) < 0) return fail(1, "no keymap with the string ID '" + name + "' (see qlm list)");

    LineConverter converter(chain, utils::inputFormOf(qlmGetKMapID(names.front().c_str())));
    if (!words.empty()) {
        std::string line;
        for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
        std::cout << converter.convert(line) << '\n';
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) std::cout << converter.convert(line) << '\n';
    return std::cout.good() ? 0 : 1;
}

}  // namespace qlm::cli
