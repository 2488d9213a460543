/*
 * Reads a word-list file into memory, splits it into a language number and words, and stores each
 * word with its metaphone key in the dictionary. importWordList checks the metaphone keymap and
 * reads the whole file. It parses the file with parseWordList, which rejects lines that fail
 * isValidUtf8 or exceed kMaxWordBytes, and checks the language against the dictionary's language
 * list before opening the dictionary. When the connection allows batching, rows are committed
 * every kRowsPerCommit words. A database failure rolls back the open batch, and counts.added falls
 * back to what was already committed.
 */
#include "dictionary/word_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/error_text.h"
#include "dictionary/dictionary_service.h"
#include "format/kmap.h"
#include "dictionary/metaphone.h"

namespace qlm {

namespace {
// The six whitespace characters of the C locale, compared directly so that no locale setting or
// negative char value from UTF-8 bytes can change the answer.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Also removes the CR of a CR LF line ending. A line of only whitespace becomes empty, and
// parseWordList then skips it.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    return line;
}

// The line's leading decimal number, as atoi reads it (0 when none).
long long decimalValue(std::string_view line) {
    size_t i = 0;
    bool negative = false;
    // A leading '+' is consumed; a leading '-' makes the result negative, so "-7" yields -7, which
    // counts as a language since it is not 0.
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        // Checked after every digit, so the value stays far inside long long and the later cast to
        // int32_t cannot overflow.
        if (value > 0x7FFFFFFF) return negative ? -1 : 0x7FFFFFFF;  // out of range: no language anyway
    }
    return negative ? -value : value;
}

// Commits in batches: one transaction per word would make an import of a large
// list take minutes.
constexpr int kRowsPerCommit = 5000;

// Appends the file's bytes to content in 64 KiB chunks. Binary mode passes CR LF through unchanged
// for trimmed to handle. On failure the error text is the path and the strerror text.
bool readWholeFile(const std::string& path, std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        setErrorText(path + ": " + std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may overwrite it.
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        setErrorText(path + ": " + std::strerror(readError));
        return false;
    }
    return true;
}
}  // namespace

// The lead byte gives the sequence length and its payload bits, and each continuation byte must be
// 10xxxxxx and adds six bits. Example: C3 A9 gives 0x03, then (0x03<<6)|0x29 = 0xE9, which is
// valid. Leads C0, C1 and F5 up, and stray continuation bytes, fail at once.
bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

WordList parseWordList(std::string_view content) {
    WordList list;
    // A UTF-8 byte order mark is dropped only at the very start of the content.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    while (!content.empty()) {
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // The last line is taken even without a final LF.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        // Everything from "//" on is dropped, so no stored word can contain "//".
        if (const size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
        line = trimmed(line);
        if (line.empty()) continue;
        // Lines read while the language is still 0 are consumed even when their value is 0. For
        // "abc", "42", "word", the "abc" line is discarded unseen, 42 becomes the language and
        // "word" is the only word.
        if (list.language == 0) {
            list.language = static_cast<int32_t>(decimalValue(line));
            continue;
        }
        // A line that is both invalid and too long counts once, as invalidUtf8.
        if (!isValidUtf8(line)) {
            ++list.invalidUtf8;
        } else if (line.size() > kMaxWordBytes) {
            ++list.tooLong;
        } else {
            list.words.emplace_back(line);
        }
    }
    return list;
}

std::string skippedLinesText(int skipped) {
    return "skipped " + std::to_string(skipped) + " lines: not UTF-8 or too long";
}

bool importWordList(const std::string& path, ImportCounts& counts, const ImportProgress& progress) {
    // Counts are reset first, so the caller never sees figures from an earlier import.
    counts = {};
    if (dictionary::metaphoneKeymap() == nullptr) return false;  // the error text is set
    std::string content;
    if (!readWholeFile(path, content)) return false;
    const WordList list = parseWordList(content);
    // Releases the file text before the database work; from here on, list holds the words.
    content = {};
    // Set before the language checks, so a failed import still reports the rejected lines.
    counts.rejected = list.invalidUtf8 + list.tooLong;
    if (list.language == 0) {
        setErrorText(path + ": no language number (the first line that is not a comment)");
        return false;
    }
    std::string error;
    if (!dictionary::readLanguageList(error)) {
        setErrorText(error);
        return false;
    }
    if (dictionary::languageList().count(list.language) == 0) {
        setErrorText(path + ": unknown language " + std::to_string(list.language) +
                                       " (not in the dictionary's language table)");
        return false;
    }
    Dictionary* dictionary = dictionary::open(error);
    if (dictionary == nullptr) {
        setErrorText(error);
        return false;
    }
    // Batched only where a duplicate cannot break the transaction (see Dictionary::add).
    odbc::Connection& connection = dictionary->connection();
    // Without batching, no commit is issued here and each add stands on its own.
    const bool batched = connection.backend() != odbc::Backend::Other && connection.setAutocommit(false);
    int pending = 0, committedAdded = 0;
    // Does nothing when not batched or when nothing is pending. After each successful commit,
    // committedAdded records how many added rows the database now holds.
    auto commitPending = [&]() {
        if (!batched || pending == 0) return true;
        pending = 0;
        if (!connection.commit()) return false;
        committedAdded = counts.added;
        return true;
    };
    bool ok = true;
    int handled = 0;
    for (const std::string& word : list.words) {
        // A word for which metaphoneKeyOf yields nothing is still stored, with an empty key.
        const std::string key = metaphoneKeyOf(*dictionary::metaphoneKeymap(), word).value_or("");
        switch (dictionary->add(word, list.language, key)) {
            case Dictionary::Added::Stored: ++counts.added; break;
            case Dictionary::Added::Duplicate: ++counts.duplicates; break;
            case Dictionary::Added::Failed: ok = false; break;
        }
        if (!ok) {
            error = dictionary->errorText();
            break;
        }
        // Duplicates count toward pending too. With 12,000 words, commits happen after 5,000 and
        // 10,000, and the last 2,000 are committed at the end of the loop.
        if (++pending >= kRowsPerCommit && !commitPending()) {
            ok = false;
            error = connection.lastError().text;
            break;
        }
        // The failing word is never reported, because a failure breaks out before this line.
        if (++handled % kProgressInterval == 0 && progress) progress(handled);
    }
    if (ok && !commitPending()) {
        ok = false;
        error = connection.lastError().text;
    }
    // Autocommit is switched back on whether the import succeeded or failed.
    if (batched) {
        if (!ok) {
            connection.rollback();
            counts.added = committedAdded;  // what the database kept
        }
        connection.setAutocommit(true);
    }
    if (!ok) {
        setErrorText(error);
        return false;
    }
    // On success the error text carries the skip summary, even when zero lines were skipped.
    setErrorText(skippedLinesText(counts.rejected));
    return true;
}

}  // namespace qlm
