// qlm info: a compiled keymap's attributes and table sizes.
#include <cstdio>
#include <iostream>
#include <memory>

#include "commands.h"
#include "format/kmap.h"
#include "common/utf8.h"

namespace qlm::cli {

namespace {
// "क् (U+0915 U+094D)"
std::string describe(const std::u16string& text) {
    // An empty text prints "(none)". Otherwise the UTF-8 form is followed by one U+XXXX code for
    // each UTF-16 unit, so a character above U+FFFF shows as its two surrogate halves.
    if (text.empty()) return "(none)";
    std::string codes;
    for (char16_t unit : text) {
        char code[8];
        // Eight bytes hold "U+", four hex digits and the terminator. No char16_t value needs more
        // than four digits.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
        // A space goes only between codes, so the list in parentheses has no leading or trailing
        // blank.
        codes += (codes.empty() ? "" : " ") + std::string(code);
    }
    return utf16ToUtf8(text) + " (" + codes + ")";
}

// Items are joined with ", ". An empty vector prints "(none)", and so does a vector whose items
// are all empty strings, because out then never stops being empty.
std::string list(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out.empty() ? "(none)" : out;
}

std::string orNone(const std::string& text) { return text.empty() ? "(none)" : text; }
}  // namespace

int commandInfo(const Arguments& args) {
    // Exactly one argument is accepted. Help is only recognised as that single argument, so it
    // exits 0. For example, "qlm info -h" prints the usage and returns 0, while "qlm info" or "qlm
    // info a b" returns 2.
    if (args.size() != 1 || args[0] == "--help" || args[0] == "-h") {
        std::cerr << "usage: qlm info FILE.qkm\n\nShows a compiled keymap's attributes and table sizes.\n";
        return args.size() == 1 ? 0 : 2;
    }
    // The unique_ptr owns the loaded keymap and frees it on every return. A null result means the
    // load failed.
    std::unique_ptr<KMap> keymap(KMap::LoadKMap(args[0].c_str(), true));
    if (!keymap) return fail(1, "could not load " + args[0]);
    // Modes 0 to 4 are shown by name and any other value as "?". The raw number is always printed
    // after it in parentheses.
    static const char* kViramaModes[] = {"none", "normal", "s", "d", "r"};
    const KMap& k = *keymap;
    std::cout << "file:              " << args[0] << "\n"
              << "format version:    " << k.loadedVersion << "\n"
              << "name:              " << orNone(k.name) << "\n"
              << "id:                " << orNone(k.id) << "\n"
              << "language:          " << orNone(k.language) << "\n"
              << "scheme:            " << orNone(k.scheme) << "\n"
              << "encoding:          " << encodingDisplayName(k.encoding) << "\n"
              << "font:              " << orNone(k.fontName) << ", " << k.fontSize << " pt\n"
              << "icons:             " << orNone(k.icon1) << ", " << orNone(k.icon2) << "\n"
              << "virama:            " << describe(k.virama) << ", mode "
              << (k.viramaMode < 5 ? kViramaModes[k.viramaMode] : "?") << " (" << k.viramaMode << ")\n"
              << "non-separators:    " << orNone(k.nonSeparators) << "\n"
              << "no formatting for: " << list(k.noFormatApps) << "\n"
              << "HTML for:          " << list(k.htmlFormatApps) << "\n"
              << "Rich Text for:     " << list(k.rtfFormatApps) << "\n"
              << "notice:            " << orNone(k.notice) << "\n"
              << "needs platform:    " << orNone(k.platform) << "\n"
              << "needs Uniscribe:   " << orNone(k.uniscribe) << "\n"
              << "Alt forms:         " << (k.altUsed ? "yes" : "no") << "\n"
              << "forms in others:   " << (k.othersHaveForms ? "yes" : "no") << "\n"
              << "keys:              " << k.keyTable.size() << "\n"
              << "digits:            " << k.digitTable.size() << "\n"
              << "alternate forms:   " << k.formTable.size() << "\n";
    return 0;
}

}  // namespace qlm::cli
