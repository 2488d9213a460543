// qlm chart: which keys produce which letters, as text or as an HTML page.
//
// Entries are shown in the order the keymap defines them; keys that give the
// same output in the same section share one row ("aa, A"). Vowels show their
// sign (the form used after a consonant) beside the letter.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "commands.h"
#include "quilmar/exports.h"
#include "engine/translit_context.h"
#include "format/kmap.h"
#include "table.h"
#include "common/utf8.h"

namespace qlm::cli {

namespace {
// Printed for --help and after any argument error.
const char* kChartUsage =
    "usage: qlm chart KEYMAP [--html] [-o FILE] [--keymap-dir DIR]\n"
    "\n"
    "Shows which keys produce which letters: vowels with their signs,\n"
    "consonants, other keys, digits, and each key's other forms. KEYMAP is a\n"
    "keymap's string ID, or the path of a compiled keymap (.qkm).\n";

// One chart row: a group of keys with identical output, sign and other forms.
struct Row {
    // The first key's ordinal; it is also used to look up the row's forms.
    uint32_t ordinal;
    // Grows when a later key of the section matches this row, giving cells like "aa, A".
    std::vector<std::string> keys;
    std::u16string output;
    std::u16string sign;                                // vowels: the form after a consonant
    std::vector<std::pair<std::string, std::u16string>> forms;  // other forms: what, output
};

// Turns a form class from the low byte of a form key into its chart label. Class 1 never reaches
// here because it is shown as the sign. Unlisted classes read "form".
const char* formName(uint8_t formClass) {
    switch (formClass) {
        case 2: return "joined";
        case 3: return "class a";
        case 4: return "deferred";
        case 5: return "before sign";
        case 6: return "with Alt";
        case 7: return "with Shift";
        case 8: return "swapped";
        case 9: return "at word end";
        case 10: return "at word start";
        case 11: return "before cluster";
        case 12: return "after consonant";
        case 13: return "short word end";
        default: return "form";
    }
}

// The sentinel units U+FFFA..U+FFFF in the first unit are shown as words. Any other output is
// converted to UTF-8 as it stands.
std::string describeOutput(const std::u16string& output) {
    if (output.empty()) return "(nothing)";
    switch (output[0]) {
        case 0xFFFE: return "literal mode on/off";
        case 0xFFFA: return "repeat the last letter";
        case 0xFFFD: return "(swallowed)";
        case 0xFFFF: return "(only as a sign)";
        default: return utf16ToUtf8(output);
    }
}

std::string codes(const std::u16string& output) {
    std::string text;
    for (char16_t unit : output) {
        char code[8];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(unit));
        text += (text.empty() ? "" : " ") + std::string(code);
    }
    return text;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Rows of one section, in definition order, keys of equal output together.
std::vector<Row> rowsOf(const KMap& keymap, uint32_t section) {
    std::vector<Row> rows;
    // Pointers into keyTable stay valid because the table is not changed while rows are built.
    // Sorting by ordinal puts the keys in ordinal order.
    std::vector<std::pair<uint32_t, const std::string*>> keys;
    for (const auto& [key, entry] : keymap.keyTable)
        if (entry.section == section) keys.emplace_back(entry.ordinal, &key);
    std::sort(keys.begin(), keys.end());
    for (const auto& [ordinal, key] : keys) {
        const MappingEntry& entry = keymap.keyTable.at(*key);
        Row row{ordinal, {*key}, outputOf(entry), {}, {}};
        // Form class 1 with an empty selector is the vowel sign, kept in its own column.
        if (const AlternateForm* sign = keymap.findForm(ordinal, "", 1)) row.sign = outputOf(*sign);
        for (const auto& [formKey, form] : keymap.formTable) {
            // A form key holds the entry's ordinal in its bits from 16 up, a selector byte in bits
            // 8..15 and the form class in the low byte. Only the low 16 bits of the ordinal are
            // compared, and class 1 is skipped because it is already the sign.
            if ((formKey >> 16) != (ordinal & 0xFFFF) || (formKey & 0xFF) == 1) continue;
            // The dead consonant (with the virama) goes without saying.
            if (!keymap.virama.empty() && outputOf(form) == row.output + keymap.virama) continue;
            std::string what = formName(static_cast<uint8_t>(formKey & 0xFF));
            // A nonzero selector byte is shown as the character it holds, e.g. "deferred after
            // [h]".
            if (const uint8_t selector = static_cast<uint8_t>(formKey >> 8)) what += " after [" + std::string(1, char(selector)) + "]";
            row.forms.emplace_back(what, outputOf(form));
        }
        // The forms are sorted so that two keys compare equal below whatever order formTable
        // yields them in.
        std::sort(row.forms.begin(), row.forms.end());
        // A linear search over the rows already built, so keys join the first earlier row with
        // equal output, sign and forms, wherever it is.
        auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return r.output == row.output && r.sign == row.sign && r.forms == row.forms;
        });
        if (same != rows.end()) {
            same->keys.push_back(*key);
        } else {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string formsText(const Row& row) {
    std::string text;
    for (const auto& [what, output] : row.forms) text += (text.empty() ? "" : "; ") + what + ": " + describeOutput(output);
    return text;
}

// A section gets the "Other forms" column only when at least one of its rows has forms.
bool anyForms(const std::vector<Row>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const Row& row) { return !row.forms.empty(); });
}

struct Section {
    const char* title;
    uint32_t number;
};
// Only these sections are charted; the numbers are the section values in the keymap's entries.
const Section kSections[] = {{"Vowels", 1}, {"Consonants", 2}, {"Other keys", 4}};

void printText(const KMap& keymap, std::ostream& out) {
    out << keymap.name << " (" << keymap.language << ", " << keymap.scheme << ")\n";
    for (const Section& section : kSections) {
        const std::vector<Row> rows = rowsOf(keymap, section.number);
        if (rows.empty()) continue;
        out << '\n' << section.title << "\n\n";
        const bool forms = anyForms(rows);
        // Only the vowel section (1) calls its output "Letter" and adds a sign column.
        std::vector<std::string> headings = {"Keys", section.number == 1 ? "Letter" : "Output"};
        if (section.number == 1) headings.push_back("Sign");
        if (forms) headings.push_back("Other forms");
        Table table(headings);
        for (const Row& row : rows) {
            std::vector<std::string> cells = {joined(row.keys), describeOutput(row.output)};
            if (section.number == 1) cells.push_back(row.sign.empty() ? "-" : utf16ToUtf8(row.sign));
            if (forms) cells.push_back(formsText(row));
            table.add(cells);
        }
        table.print(out);
    }
    // The digits are copied into a std::map so they print in ascending numeric order, whatever
    // order digitTable holds them in.
    if (!keymap.digitTable.empty()) {
        out << "\nDigits\n\n";
        Table table({"Digit", "Output"});
        std::map<int32_t, std::u16string> digits;
        for (const auto& [value, entry] : keymap.digitTable) digits[value] = outputOf(entry);
        for (const auto& [value, output] : digits) table.add({std::to_string(value), describeOutput(output)});
        table.print(out);
    }
}

// Replaces &, <, > and the double quote with entities. Every other byte, UTF-8 included, passes
// through unchanged.
std::string html(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

void printHtml(const KMap& keymap, std::ostream& out) {
    // A keymap without a name is titled by its string ID.
    const std::string title = html(keymap.name.empty() ? keymap.id : keymap.name);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << title
        << " keymap chart</title>\n<style>\n"
        << "body { font-family: sans-serif; margin: 2em; color: #222; }\n"
        << "h1 { font-size: 1.6em; } h2 { margin-top: 1.6em; border-bottom: 1px solid #ccc; }\n"
        << "table { border-collapse: collapse; }\n"
        << "td, th { border: 1px solid #ddd; padding: 0.3em 0.8em; text-align: left; vertical-align: middle; }\n"
        << "th { background: #f3f3f3; }\n"
        << ".keys { font-family: monospace; font-size: 1.1em; }\n"
        << ".script { font-family: \"" << html(keymap.fontName)
        << "\", \"Nirmala UI\", \"Noto Sans\", \"Lohit Devanagari\", sans-serif; font-size: 1.8em; }\n"
        << ".code { color: #888; font-size: 0.8em; font-family: monospace; }\n"
        << "</style>\n</head>\n<body>\n<h1>" << title << "</h1>\n<p>Language: " << html(keymap.language)
        << ". Scheme: " << html(keymap.scheme) << ". Type the keys on the left to get the letters on the right.</p>\n";
    // Builds one output cell. Text that is script gets the script font and its hex codes, while
    // sentinel descriptions such as "(swallowed)" are shown plain.
    auto cell = [&](const std::u16string& output) {
        const std::string shown = describeOutput(output);
        // Output beginning at U+FFF0 or above is taken as a sentinel, not as script.
        const bool script = !output.empty() && output[0] < 0xFFF0;
        return "<td><span class=\"" + std::string(script ? "script" : "") + "\">" + html(shown) + "</span>" +
               (script ? " <span class=\"code\">" + codes(output) + "</span>" : "") + "</td>";
    };
    for (const Section& section : kSections) {
        const std::vector<Row> rows = rowsOf(keymap, section.number);
        if (rows.empty()) continue;
        const bool forms = anyForms(rows);
        out << "<h2>" << section.title << "</h2>\n<table>\n<tr><th>Keys</th><th>"
            << (section.number == 1 ? "Letter</th><th>Sign" : "Output") << "</th>"
            << (forms ? "<th>Other forms</th>" : "") << "</tr>\n";
        for (const Row& row : rows) {
            out << "<tr><td class=\"keys\">" << html(joined(row.keys)) << "</td>" << cell(row.output);
            // The sign cell exists only in the vowel section; without a sign it is a bare "-".
            if (section.number == 1) out << (row.sign.empty() ? "<td>-</td>" : cell(row.sign));
            if (forms) {
                out << "<td>";
                for (const auto& [what, output] : row.forms)
                    out << html(what) << ": <span class=\"script\">" << html(describeOutput(output)) << "</span><br>";
                out << "</td>";
            }
            out << "</tr>\n";
        }
        out << "</table>\n";
    }
    out << "</body>\n</html>\n";
}
}  // namespace

int commandChart(const Arguments& args) {
    std::optional<std::string> directory;
    std::string name, output;
    bool asHtml = false;
    // The first argument not starting with '-' is the keymap. A second one, or "-o" or
    // "--keymap-dir" with no value after it, is an error with exit code 2.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kChartUsage;
            return 0;
        } else if (args[i] == "--html") {
            asHtml = true;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--keymap-dir" && i + 1 < args.size()) {
            directory = args[++i];
        } else if (name.empty() && (args[i].empty() || args[i][0] != '-')) {
            name = args[i];
        } else {
            std::cerr << "qlm chart: unexpected argument '" << args[i] << "'\n" << kChartUsage;
            return 2;
        }
    }
    if (name.empty()) {
        std::cerr << kChartUsage;
        return 2;
    }

    // The chart needs the whole keymap: the file is loaded apart from the
    // registry of loaded keymaps, found by its path in the catalogue when named by ID.
    std::string path = name;
    // A name longer than ".qkm" that ends in it is a file path. Any other name is a string ID
    // looked up in the catalogue.
    if (!(name.size() > 4 && name.substr(name.size() - 4) == ".qkm")) {
        // A nonzero result is openCatalogue's exit code, returned as it is.
        if (const int failed = openCatalogue(directory, false)) return failed;
        const int id = qlmGetKMapID(name.c_str());
        // The buffer is zeroed, and an empty file name means the catalogued ID has no file to
        // load.
        char catalogued[300] = {};
        if (id < 0 || qlmGetKMapFileName(id, catalogued, sizeof catalogued)[0] == '\0')
            return fail(1, "no keymap with the string ID '" + name + "' (see qlm list)");
        path = catalogued;
    }
    // The keymap is loaded separately and owned here, freed on every return path.
    const std::unique_ptr<KMap> keymap(KMap::LoadKMap(path.c_str(), true));
    if (keymap == nullptr) return fail(1, "could not load " + path);

    // The chart is built in memory and then written in one go, to stdout or to the file.
    std::ostringstream chart;
    if (asHtml) {
        printHtml(*keymap, chart);
    } else {
        printText(*keymap, chart);
    }
    if (output.empty()) {
        std::cout << chart.str();
        return 0;
    }
    // Binary mode keeps the '\n' line ends on Windows; trunc replaces an existing file.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << chart.str();
    // Closing flushes the stream before the check, so a failed final write is also reported.
    file.close();
    if (!file) return fail(1, "could not write " + output);
    return 0;
}

}  // namespace qlm::cli
