// Whole-text conversion of repeated words: a word followed by a byte that
// ends every word (qlmGetWordBreaks) converts the same wherever it stands,
// since the engine starts each such word afresh and reads nothing beyond the
// break to convert it. Its output is kept, so that the next time the word
// comes it costs a lookup.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <deque>

#include "whole_text.h"

namespace qlm::utils {

class WordMemo {
public:
    WordMemo(int keymapId, InputForm form);

    int keymapId() const { return keymapId_; }
    InputForm form() const { return form_; }
    bool isBreak(char c) const { return breaks_[static_cast<unsigned char>(c)]; }

    // Words are looked up with their break: "word ".
    const std::u16string* find(std::string_view wordAndBreak) const;
    void remember(std::string_view wordAndBreak, std::u16string_view output);
    size_t size() const { return words_.size(); }

    // Longer words are rare, and seldom repeated.
    static constexpr size_t kMaxWordBytes = 48;
    // Bounds the memory: the words met first stay (the frequent ones, mostly).
    static constexpr size_t kMaxWords = 1 << 15;

private:
    int keymapId_;
    InputForm form_;
    std::bitset<256> breaks_;
    // Open addressing over twice as many slots as words: a lookup is a hash
    // of the word and, mostly, one comparison.
    struct Word {
        uint64_t hash;
        std::string bytes;
        std::u16string output;
    };
    static constexpr size_t kSlots = 2 * kMaxWords;  // a power of two
    static uint64_t hashOf(std::string_view word);
    std::vector<uint32_t> slots_;  // index into words_ + 1; 0 empty
    std::vector<Word> words_;
};

// The memos of the keymaps of one caller's conversions, by keymap and form.
class WordMemos {
public:
    WordMemo& of(int keymapId, InputForm form);

private:
    std::deque<WordMemo> memos_;  // references stay valid as it grows
};

}  // namespace qlm::utils
