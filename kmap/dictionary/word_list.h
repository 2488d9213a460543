// Dictionary word lists (.qkd): text files of untrusted origin.
//
// "//" starts a comment; lines are trimmed and empty ones skipped; the first
// remaining line whose decimal value is not 0 is the language number; every
// later line is one word, stored byte for byte as UTF-8. A UTF-8 byte order
// mark is skipped; CR LF and LF both end a line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm {

struct WordList {
    int32_t language = 0;  // 0: the list has no language line
    std::vector<std::string> words;
    int invalidUtf8 = 0;  // lines skipped because they are not UTF-8
    int tooLong = 0;      // lines skipped because they are longer than kMaxWordBytes
};

WordList parseWordList(std::string_view content);

bool isValidUtf8(std::string_view text);

struct ImportCounts {
    int added = 0;
    int duplicates = 0;
    int rejected = 0;  // invalid UTF-8 or too long
};

// "skipped N lines: not UTF-8 or too long": what callers that see only the
// error text learn of the rejected lines.
std::string skippedLinesText(int skipped);

// Called with the number of words handled so far, every kProgressInterval words.
using ImportProgress = std::function<void(int handled)>;
inline constexpr int kProgressInterval = 10000;

// Imports the word list at path into the shared dictionary of this process.
// False with the reason as the process error text when the metaphone keymap,
// the file or the database fails, or the list's language is missing or not in
// langid (nothing is stored then). A database error during the import rolls
// back the batch under way: added then counts what the database kept. After
// success the error text tells the lines skipped (skippedLinesText).
bool importWordList(const std::string& path, ImportCounts& counts, const ImportProgress& progress = {});

}  // namespace qlm
