// The word list reader on arbitrary bytes. Whatever it hands on as a word must
// be what the database may store: non-empty trimmed UTF-8 of at most
// kMaxWordBytes bytes, outside comments; and UTF-8 it accepts must convert to
// UTF-16 and back unchanged, as the Spelling dialog shows words that way.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dictionary/dictionary.h"
#include "common/utf8.h"
#include "dictionary/word_list.h"

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const qlm::WordList list = qlm::parseWordList(content);
    if (list.language == 0 && (!list.words.empty() || list.invalidUtf8 != 0 || list.tooLong != 0)) std::abort();
    for (const std::string& word : list.words) {
        if (word.empty() || word.size() > qlm::kMaxWordBytes) std::abort();
        if (isSpace(word.front()) || isSpace(word.back())) std::abort();
        if (word.find("//") != std::string::npos || word.find('\n') != std::string::npos) std::abort();
        if (!qlm::isValidUtf8(word)) std::abort();
        if (qlm::utf16ToUtf8(qlm::utf8ToUtf16(word)) != word) std::abort();
    }
    return 0;
}
