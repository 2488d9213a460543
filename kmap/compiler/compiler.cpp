/*
 * Turns a keymap source into a KMapImg and, through compileFile, writes it out as a compiled
 * keymap. compile resets all state and feeds each line to handleLine, which sends '#' lines to
 * handleDirective and, while a section is open, other lines to handleMapping. After reading,
 * continuationPass and nonSeparatorPass derive lookup data from the finished key table. The
 * handlers share section_, entryCount_ and lastTokens_, so a directive's items can be what a
 * following lone key repeats. error_ is set before each phase, so a false return leaves the text
 * of the phase or line that failed.
 */
#include "compiler/compiler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "quilmar/ascii_case.h"
#include "format/archive.h"
#include "compiler/source_notation.h"
#include "platform/user_messages.h"
#include "quilmar/translit_context.h"

namespace qlm {

namespace {
constexpr const char* kReadingError = "Error: Unrecognized syntax; ";
constexpr const char* kDirectiveError = "Error: Unrecognized syntax; Line: ";
constexpr const char* kContinuationError = "Error: Unrecognized syntax while checking ambiguities";
constexpr const char* kNonSeparatorError = "Error: Unrecognized syntax while finding non-separators";
constexpr size_t kContinuationBytes = sizeof(MappingEntry::continuations);
// Forms find their entry by the ordinal's low 16 bits: more lines cannot be told apart.
constexpr uint32_t kMaxMappingLines = 0xFFFF;
// The pending input holds this many characters: a longer key could never be typed.
constexpr size_t kMaxKeyBytes = kInputCapacity;
constexpr size_t kMaxIdLength = KMapImg::kMaxIdLength;

// True when both paths name one file (also through links); false when either is missing.
bool sameFile(const std::string& a, const std::string& b) {
    // The error_code overload does not throw: when either path is missing it sets error and gives
    // false, so an output path that does not exist yet never counts as the source.
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error) && !error;
}

std::string trimmed(const std::string& s) { return source::prepareLine(s); }

// Zero-fills first, then copies at most kOutputUnits units, so the last unit is always a
// terminator and any longer output is cut without notice.
void storeOutput(char16_t (&field)[kOutputUnits + 1], const std::u16string& units) {
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(units.begin(), std::min(units.size(), kOutputUnits), field);
}

void storeTag(char (&field)[8], const std::string& tag) {
    std::fill(std::begin(field), std::end(field), '\0');
    std::copy_n(tag.begin(), std::min(tag.size(), sizeof field - 1), field);
}

// Leading decimal digits of a digit key; a key without digits is 0.
int32_t digitKeyValue(const std::string& key) {
    int64_t value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') break;
        value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

// Keys in sorted order, so that the passes give the same lists on every build.
std::vector<const std::string*> sortedKeys(const KMapImg& keymap) {
    std::vector<const std::string*> keys;
    keys.reserve(keymap.keyTable.size());
    for (const auto& [key, entry] : keymap.keyTable) keys.push_back(&key);
    std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    return keys;
}
}  // namespace

const std::vector<std::string>& KeymapCompiler::keywords() {
    static const std::vector<std::string> list = {
        "vowels", "consonants", "digits", "others",  "end",        "id",         "name",
        "virama", "language",   "scheme", "encoding", "font",      "icons",      "noformat",
        "htmlformat", "rtfformat", "copyright", "platform", "uniscribe"};
    return list;
}

// Every compilation starts from an empty keymap: nothing of an earlier
// compilation in this process may end up in the next file.
void KeymapCompiler::reset() {
    target_ = KMapImg();
    // Unset tells apart a keymap without a usable virama line; a virama line with an unknown mode
    // letter leaves it Unset.
    target_.viramaMode = static_cast<uint32_t>(ViramaMode::Unset);
    section_ = 0;
    entryCount_ = 0;
    lastTokens_.clear();
    line_ = 0;
    failedLine_ = 0;
    sawSection_ = false;
}

bool KeymapCompiler::compile(std::istream& source) {
    reset();
    error_ = kReadingError;
    std::string raw;
    while (std::getline(source, raw)) {
        ++line_;
        // Checked before any parsing, so a binary file stops on its first line holding a NUL
        // instead of being read as odd mappings.
        if (raw.find('\0') != std::string::npos) {
            // A compiled keymap or other binary file handed over as a source.
            error_ = "Error: not a keymap source: line " + std::to_string(line_) + " holds binary data";
            failedLine_ = line_;
            line_ = 0;
            return false;
        }
        if (handleLine(raw) == Step::Stop) {
            failedLine_ = line_;
            line_ = 0;
            return false;
        }
    }
    line_ = 0;
    // Only the continuation pass can fail; after success error_ still holds the non-separator
    // text.
    error_ = kContinuationError;
    if (!continuationPass()) return false;
    error_ = kNonSeparatorError;
    nonSeparatorPass();
    return true;
}

bool KeymapCompiler::compileFile(const std::string& sourcePath, const std::string& outputPath) {
    // Checked before the source is opened; reset clears an earlier compilation, so keymap() shows
    // an empty keymap beside this error.
    if (sameFile(sourcePath, outputPath)) {
        reset();
        error_ = "Error: The compiled keymap " + outputPath + " would replace its own source";
        return false;
    }
    std::ifstream source(sourcePath, std::ios::binary);
    if (!source) {
        reset();
        error_ = "Error: Cannot open the keymap source " + sourcePath;
        return false;
    }
    if (!compile(source)) return false;
    // compile accepts a text with no section, so only this path rejects it rather than writing an
    // empty keymap.
    if (!sawSection_) {
        // Not a keymap source at all: writing it would only make an empty keymap.
        error_ = "Error: not a keymap source: " + sourcePath +
                 " opens no section (#vowels, #consonants, #digits or #others)";
        return false;
    }
    Archive ar = Archive::storeFile(outputPath);
    target_.Serialize(ar);
    if (!ar.finish()) {
        error_ = "Error: Cannot write the compiled keymap " + outputPath;
        return false;
    }
    return true;
}

KeymapCompiler::Step KeymapCompiler::handleLine(const std::string& raw) {
    std::string line = source::prepareLine(raw);
    // Blank and comment-only lines leave lastTokens_ untouched, so a lone key after them still
    // repeats the last mapping.
    if (line.empty()) return Step::Continue;
    if (line[0] == '#') {
        // Preset so that an unknown keyword, which stops without its own text, still names the
        // line; needItems replaces it with a reason.
        error_ = kDirectiveError + line;
        return handleDirective(line);
    }
    // Mapping lines before the first section keyword or after #end are ignored without error.
    if (section_ == 0) return Step::Continue;
    return handleMapping(line);
}

bool KeymapCompiler::needItems(const std::string& line, size_t count, const char* what) {
    if (lastTokens_.size() >= count) return true;
    error_ = kDirectiveError + line + " (" + what + ")";
    return false;
}

KeymapCompiler::Step KeymapCompiler::handleDirective(const std::string& line) {
    // Leading and trailing '#' are stripped: "##vowels" and "#vowels#" both give "vowels"; a line
    // of only '#' gives an empty keyword, which stops as unknown.
    size_t begin = line.find_first_not_of('#');
    size_t end = line.find_last_not_of('#');
    const std::string body = begin == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
    // The keyword ends only at a space or tab, so "#name=Foo" reads as the keyword "name=Foo" and
    // stops; "#name = Foo" gives "name".
    const size_t wordStart = body.find_first_not_of(" \t");
    const size_t wordEnd = wordStart == std::string::npos ? std::string::npos : body.find_first_of(" \t", wordStart);
    const std::string keyword =
        wordStart == std::string::npos ? std::string() : body.substr(wordStart, wordEnd - wordStart);
    const size_t equals = body.find('=');
    const std::string value = equals == std::string::npos ? std::string() : trimmed(body.substr(equals + 1));
    if (!value.empty()) lastTokens_ = source::splitItems(value);

    auto is = [&](const char* word) { return equalsIgnoringAsciiCase(keyword, word); };
    // Matching ignores ASCII case; sections get 1 to 4 in this order, and #end returns to 0 so
    // that mapping lines are ignored until the next section.
    if (is("vowels")) section_ = 1;
    else if (is("consonants")) section_ = 2;
    else if (is("digits")) section_ = 3;
    else if (is("others")) section_ = 4;
    else if (is("end")) section_ = 0;
    else if (is("id")) setId(value);
    else if (is("name")) target_.name = value;
    else if (is("language")) target_.language = value;
    else if (is("scheme")) target_.scheme = value;
    else if (is("copyright")) target_.notice = value;
    else if (is("platform")) target_.platform = value;
    else if (is("uniscribe")) target_.uniscribe = value;
    else if (is("virama")) {
        if (!needItems(line, 2, "virama needs an output and a mode")) return Step::Stop;
        target_.virama = source::readOutput(lastTokens_[0]).units;
        // Only the first letter of the mode counts, in either case: "Normal" and "n" both give
        // Normal; any other letter leaves the earlier mode.
        switch (lastTokens_[1].empty() ? '\0' : asciiLower(lastTokens_[1][0])) {
            case 'n': target_.viramaMode = static_cast<uint32_t>(ViramaMode::Normal); break;
            case 's': target_.viramaMode = static_cast<uint32_t>(ViramaMode::S); break;
            case 'd': target_.viramaMode = static_cast<uint32_t>(ViramaMode::RepeatedKey); break;
            case 'r': target_.viramaMode = static_cast<uint32_t>(ViramaMode::RepeatedOutput); break;
            default: break;
        }
    } else if (is("encoding")) {
        if (!needItems(line, 1, "encoding needs a name")) return Step::Stop;
        const std::string& name = lastTokens_[0];
        switch (name.empty() ? '\0' : asciiLower(name[0])) {
            case 'u': target_.encoding = static_cast<uint32_t>(Encoding::Unicode); break;
            case 'i': target_.encoding = static_cast<uint32_t>(Encoding::Itrans); break;
            case 'a': target_.encoding = static_cast<uint32_t>(Encoding::Ascii); break;
            case 's': target_.encoding = static_cast<uint32_t>(Encoding::Iscii); break;
            case 'r': target_.encoding = static_cast<uint32_t>(Encoding::Rts); break;
            case '8': target_.encoding = static_cast<uint32_t>(Encoding::Utf8); break;
            default: break;
        }
    } else if (is("font")) {
        if (!needItems(line, 2, "font needs a face and a size")) return Step::Stop;
        target_.fontName = lastTokens_[0];
        // strtoul reads only the leading digits: "12pt" gives 12, and a size without digits gives
        // 0.
        target_.fontSize = static_cast<uint32_t>(std::strtoul(lastTokens_[1].c_str(), nullptr, 10));
    } else if (is("icons")) {
        if (!needItems(line, 2, "icons needs two icon numbers")) return Step::Stop;
        target_.icon1 = lastTokens_[0];
        target_.icon2 = lastTokens_[1];
    } else if (is("noformat")) target_.noFormatApps = lastTokens_;
    else if (is("htmlformat")) target_.htmlFormatApps = lastTokens_;
    else if (is("rtfformat")) target_.rtfFormatApps = lastTokens_;
    else return Step::Stop;  // a keyword outside the table: the error text names the line
    // Set by any directive read while a section is open, the section keyword included; #end leaves
    // section_ at 0 and does not count.
    if (section_ != 0) sawSection_ = true;
    return Step::Continue;
}

KeymapCompiler::Step KeymapCompiler::handleMapping(const std::string& line) {
    std::vector<std::string> tokens = source::splitTokens(line);
    // Example: after "ka 0x915 [b]0x94D", the line "k" becomes "k 0x915 [b]0x94D". Item 0 of
    // lastTokens_ is skipped as the earlier key; if a directive with a value came between, its
    // items from the second on are used instead.
    if (tokens.size() == 1) {
        // A lone key repeats the outputs and forms of the list before it.
        for (size_t i = 1; i < lastTokens_.size(); ++i) tokens.push_back(lastTokens_[i]);
    }
    lastTokens_ = tokens;
    if (tokens.size() < 2) {
        error_ = kDirectiveError + line + " (a key needs an output)";
        return Step::Stop;
    }
    const std::string key = source::rewriteKey(tokens[0]);
    // A lone backslash is such a key: rewriteKey drops it with a warning and returns nothing.
    if (key.empty()) {
        error_ = kDirectiveError + line + " (the key is empty after its escapes)";
        return Step::Stop;
    }
    if (key.size() > kMaxKeyBytes) {
        error_ = kDirectiveError + line.substr(0, 64) + "... (the key has " + std::to_string(key.size()) +
                 " bytes; keys longer than " + std::to_string(kMaxKeyBytes) + " bytes can never be typed)";
        return Step::Stop;
    }
    // Every accepted line takes an ordinal, a repeated key too, so the cap counts lines rather
    // than distinct keys.
    if (entryCount_ >= kMaxMappingLines) {
        error_ = kDirectiveError + line + " (more than " + std::to_string(kMaxMappingLines) +
                 " mapping lines; a compiled keymap cannot hold more)";
        return Step::Stop;
    }
    MappingEntry entry{};
    entry.ordinal = ++entryCount_;
    entry.section = section_;
    const source::Output output = source::readOutput(tokens[1]);
    storeOutput(entry.output, output.units);
    storeTag(entry.tag, output.tag);
    // Digit keys are stored by their number, not their text, and stay out of keyTable, so neither
    // pass sees them; a later line with the same number or key replaces the earlier entry.
    if (section_ == static_cast<uint32_t>(Section::Digits)) {
        target_.digitTable.insert_or_assign(digitKeyValue(key), entry);
    } else {
        target_.keyTable.insert_or_assign(key, entry);
    }

    const uint8_t defaultClass =
        classCode(section_ == static_cast<uint32_t>(Section::Vowels) ? FormClass::VowelSign : FormClass::Joined);
    for (size_t i = 2; i < tokens.size(); ++i) {
        const source::Form form = source::readForm(tokens[i], defaultClass);
        AlternateForm stored{};
        // readOutput keeps outputs within kOutputUnits, so this length matches the units stored.
        stored.length = static_cast<uint16_t>(form.output.units.size());
        storeOutput(stored.output, form.output.units);
        storeTag(stored.tag, form.output.tag);
        // Forms are keyed by ordinal, selector and class, and a second form with the same three
        // replaces the first; the ordinal never exceeds kMaxMappingLines, so the mask keeps it
        // whole.
        target_.formTable.insert_or_assign(formKey(entry.ordinal & 0xFFFF, form.selector, form.formClass), stored);
        if (form.formClass == classCode(FormClass::WithAlt)) target_.altUsed = 1;
        if (form.formClass == classCode(FormClass::Joined) && section_ == static_cast<uint32_t>(Section::Others)) target_.othersHaveForms = 1;
    }
    return Step::Continue;
}

// Each shorter prefix of a key that is itself a key gets the rest of the key added to its
// continuation list. Example: with keys "k", "kh" and "kha", "kh" adds "h" to k, and "kha" adds
// "a" to kh and "ha" to k, so k's list holds "h", "ha" and the closing empty string.
bool KeymapCompiler::continuationPass() {
    for (const std::string* key : sortedKeys(target_)) {
        for (size_t n = key->size() - (key->empty() ? 0 : 1); n >= 1; --n) {
            auto prefix = target_.keyTable.find(key->substr(0, n));
            if (prefix == target_.keyTable.end()) continue;
            char* list = prefix->second.continuations;
            size_t used = 0;
            while (used < kContinuationBytes && list[used] != '\0') used += std::strlen(list + used) + 1;
            const std::string suffix = key->substr(n);
            // Room is needed for the suffix, its NUL and the list's closing NUL; without it the
            // whole compilation fails.
            if (used + suffix.size() + 2 > kContinuationBytes) {
                error_ = "ERROR: " + *key + " is too ambiguous...";
                return false;
            }
            std::memcpy(list + used, suffix.c_str(), suffix.size() + 1);
            list[used + suffix.size() + 1] = '\0';
        }
    }
    return true;
}

// Collects, in first-seen order over the sorted keys and without repeats, each key byte that is
// ASCII white space or printable punctuation other than the backslash. Example: keys "a." and "~n"
// give ".~".
void KeymapCompiler::nonSeparatorPass() {
    std::string& set = target_.nonSeparators;
    set.clear();
    for (const std::string* key : sortedKeys(target_)) {
        for (char c : *key) {
            const unsigned char b = static_cast<unsigned char>(c);
            const bool whitespace = b == '\t' || b == '\n' || b == '\r' || b == ' ';
            const bool punctuation = b > 0x20 && b < 0x7F && !std::isalnum(b) && b != '\\';
            if ((whitespace || punctuation) && set.find(c) == std::string::npos) set.push_back(c);
        }
    }
}

// Longer ids are cut where the catalogue cuts them, so that the keymap is
// registered under the same id it is listed and looked up by.
void KeymapCompiler::setId(const std::string& value) {
    target_.id = value.substr(0, kMaxIdLength);
    if (value.size() > kMaxIdLength)
        platform::showMessage("The id '" + value + "' is longer than " + std::to_string(kMaxIdLength) +
                                  " characters; it is cut to '" + target_.id + "'",
                              "Warning", platform::MessageKind::Warning);
}

KeymapCompiler& processCompiler() {
    // Built on first use and reused by every later compilation in the process, which is why
    // compile resets it.
    static KeymapCompiler instance;
    return instance;
}

std::string compiledPathFor(const std::string& sourcePath) {
    // Only a dot after the last '\', '/' or ':' starts an extension: "keys.v2/hindi" gives
    // "keys.v2/hindi.qkm", and "hindi.qkt" gives "hindi.qkm".
    const size_t slash = sourcePath.find_last_of("\\/:");
    const size_t dot = sourcePath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? sourcePath.substr(0, dot) : sourcePath) + ".qkm";
}

}  // namespace qlm
