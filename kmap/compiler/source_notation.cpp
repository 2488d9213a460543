/*
 * Reads the pieces of a keymap source for the compiler. It prepares lines, splits directive values
 * into items and mapping lines into tokens, and rewrites keys by their escapes. It reads outputs
 * and alternate forms into UTF-16 units with an optional tag. readForm strips a class group and a
 * selector group, then passes the rest to readOutput, which strips its own tag and reads hex,
 * quoted or plain text. Bad input is reported in a message box and gives an empty or partial
 * result, so compilation goes on.
 */
#include "compiler/source_notation.h"

#include "common/messages.h"
#include "platform/ansi_codepage.h"
#include "format/records.h"
#include "common/utf8.h"

namespace qlm::source {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void rejectOutput() {
    platform::showMessage(messages::text(messages::kMoreThanExpected), messages::kCaption,
                          platform::MessageKind::Exclamation);
}

// The hexadecimal form: "0x915,0x94D,...". Reading stops at the first item
// without its own 0x; an item's value is its leading hex digits.
std::optional<std::u16string> readHexForm(std::string_view text) {
    // Each value keeps its last four hex digits, so "0x12345" gives 0x2345. Anything between the
    // digits and the next comma is skipped, so "0x915zz,0x94D" gives two units. A space after a
    // comma ends the reading, since the next item must start with 0x.
    std::u16string units;
    while (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        text.remove_prefix(2);
        size_t digits = 0;
        uint32_t value = 0;
        while (digits < text.size() && hexValue(text[digits]) >= 0) {
            value = ((value << 4) | uint32_t(hexValue(text[digits]))) & 0xFFFF;
            ++digits;
        }
        if (digits == 0) break;  // "0x" without a number adds nothing
        // One item past kOutputUnits rejects the whole output rather than cutting it.
        if (units.size() == kOutputUnits) return std::nullopt;
        units.push_back(static_cast<char16_t>(value));
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return units;
}
}  // namespace

std::string prepareLine(std::string_view line) {
    // Any "//" cuts the line, even inside a quoted output.
    const size_t comment = line.find("//");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    return std::string(trim(line));
}

// Example: "a ,,b, c" gives "a ", "b" and "c": spaces before a comma stay in the item, and a
// trailing comma adds no empty item.
std::vector<std::string> splitItems(std::string_view value) {
    std::vector<std::string> items;
    if (value.empty()) return items;
    size_t pos = 0;
    while (pos < value.size()) {
        const size_t comma = value.find(',', pos);
        items.emplace_back(value.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (comma == std::string_view::npos) break;
        pos = comma;
        while (pos < value.size() && (value[pos] == ',' || value[pos] == ' ' || value[pos] == '\t')) ++pos;
    }
    return items;
}

std::vector<std::string> splitTokens(std::string_view line) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        const size_t end = line.find_first_of(" \t", pos);
        if (pos < line.size()) tokens.emplace_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
        pos = end;
    }
    return tokens;
}

std::string rewriteKey(std::string_view key) {
    // Only a leading backslash turns escapes on: a\x41 stays as written.
    if (key.empty() || key[0] != '\\') return std::string(key);
    std::string out;
    size_t i = 0;
    auto dropOneComma = [&] {
        if (i < key.size() && key[i] == ',') ++i;
    };
    while (i < key.size()) {
        if (key[i] != '\\') {
            const size_t next = key.find('\\', i);
            const size_t end = next == std::string_view::npos ? key.size() : next;
            out.append(key.substr(i, end - i));
            i = end;
            continue;
        }
        const char what = i + 1 < key.size() ? key[i + 1] : '\0';
        if (what == '#' || what == '\\') {
            out.push_back(what);
            i += 2;
        } else if (what == 'x') {
            // Leading zeros do not count towards the size: \x0041 is "A".
            size_t j = i + 2;
            // All hex digits are read but only the low 16 bits kept. One or two significant digits
            // make one raw byte ("\x41" gives "A", "\xE9" the single byte 0xE9). More make the
            // UTF-8 of that unit ("\x915" gives three bytes).
            uint32_t low16 = 0;
            size_t significant = 0;
            while (j < key.size() && hexValue(key[j]) >= 0) {
                const int digit = hexValue(key[j]);
                if (significant > 0 || digit != 0) ++significant;
                low16 = ((low16 << 4) | uint32_t(digit)) & 0xFFFF;
                ++j;
            }
            // A zero value replaces only the backslash and x; the digits stay as plain text, so
            // "\x00" gives "x00".
            if (low16 == 0) {
                out.push_back('x');  // \x0 or \x alone is the letter x
                i += 2;
                continue;
            }
            if (significant <= 2) {
                out.push_back(static_cast<char>(low16));
            } else {
                out += utf16ToUtf8(std::u16string(1, static_cast<char16_t>(low16)));
            }
            i = j;
            // One comma right after an escape only separates it and is dropped: "\x41,\x42" gives
            // "AB".
            dropOneComma();
        } else {
            // Octal: up to three digits after the backslash make one byte.
            size_t j = i + 1;
            uint32_t value = 0;
            while (j < key.size() && j < i + 4 && key[j] >= '0' && key[j] <= '7') value = value * 8 + uint32_t(key[j++] - '0');
            // Up to three octal digits make one byte, so "\101" gives "A". A zero byte warns and
            // drops only the backslash: "\q" gives "q", "\400" wraps to 0 and gives "400", and a
            // lone backslash gives nothing.
            if ((value & 0xFF) == 0) {
                platform::showMessage("Unrecognized Octal character", "Warning", platform::MessageKind::Warning);
                ++i;  // only the backslash goes
                continue;
            }
            out.push_back(static_cast<char>(value & 0xFF));
            i = j;
            dropOneComma();
        }
    }
    return out;
}

Output readOutput(std::string_view text) {
    Output output;
    // A tag is taken only when the text ends with ']', and runs from the first '[': "ka[xy]" gives
    // tag "xy" and text "ka".
    if (!text.empty() && text.back() == ']') {
        const size_t open = text.find('[');
        if (open != std::string_view::npos) {
            std::string tag(text.substr(open + 1, text.size() - open - 2));
            if (tag.size() > kMaxTagLetters) {
                platform::showMessage("The tag [" + tag + "] is longer than 7 characters; it is cut to [" +
                                          tag.substr(0, kMaxTagLetters) + "].",
                                      messages::kCaption, platform::MessageKind::Exclamation);
                tag.resize(kMaxTagLetters);
            }
            output.tag = std::move(tag);
            text = text.substr(0, open);
        }
    }
    // The byte limit is checked before the hex form or quotes are read; a rejected output keeps
    // its tag but no units.
    if (text.size() > kMaxOutputBytes) {
        rejectOutput();
        return output;
    }
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        auto units = readHexForm(text);
        if (!units) {
            rejectOutput();
            return output;
        }
        output.units = std::move(*units);
        return output;
    }
    // Every leading and trailing copy of the opening quote goes, so "'a'" gives a; a closing quote
    // of the other kind stays.
    if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
        const char quote = text[0];
        while (!text.empty() && text.front() == quote) text.remove_prefix(1);
        while (!text.empty() && text.back() == quote) text.remove_suffix(1);
    }
    // Plain text is converted from the platform's ANSI code page, not read as UTF-8.
    std::u16string units = platform::ansiToUtf16(text);
    if (units.size() > kOutputUnits) {
        rejectOutput();
        return output;
    }
    output.units = std::move(units);
    return output;
}

// Letters are case-sensitive: 'a' and 'A', 'w' and 'W', 's' and 'S' name different classes.
std::optional<uint8_t> formClassOfLetter(char letter) {
    switch (letter) {
        case 'b': return classCode(FormClass::Joined);
        case 'a': return classCode(FormClass::InCluster);
        case 'A': return classCode(FormClass::Deferred);
        case 's': return classCode(FormClass::BeforeSign);
        case 't': return classCode(FormClass::WithAlt);
        case 'h': return classCode(FormClass::WithShift);
        case 'w': return classCode(FormClass::Swapped);
        case 'W': return classCode(FormClass::WordEnd);
        case 'S': return classCode(FormClass::WordStart);
        case 'r': return classCode(FormClass::BeforeCluster);
        case 'c': return classCode(FormClass::AfterConsonant);
        case 'i': return classCode(FormClass::ShortWordEnd);
        default: return std::nullopt;
    }
}

namespace {
// Removes a "[...]" group at the front of text and returns the character after
// its "[" (0 when there is none or it is the closing bracket). Without a "]" the
// group runs to the end.
std::optional<char> takeBracketGroup(std::string_view& text) {
    if (text.empty() || text[0] != '[') return std::nullopt;
    const char inside = text.size() > 1 && text[1] != ']' ? text[1] : '\0';
    const size_t close = text.find(']');
    text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
    return inside;
}
}  // namespace

Form readForm(std::string_view token, uint8_t defaultClass) {
    Form form{defaultClass, 0, {}};
    // The first group names the class and the second the selector: "[b][x]0x94D" gives class
    // Joined, selector 'x'. An unknown class letter is still consumed and the default kept, so
    // "[x]ka" sets no selector; a selector needs a class group before it, even an empty "[]".
    if (auto letter = takeBracketGroup(token)) {
        if (auto formClass = formClassOfLetter(*letter)) form.formClass = *formClass;
    }
    if (auto selector = takeBracketGroup(token)) form.selector = static_cast<uint8_t>(*selector);
    form.output = readOutput(token);
    return form;
}

}  // namespace qlm::source
