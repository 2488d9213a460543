/*
 * Keeps, for one keymap and input form, the output of words already converted, keyed by the word
 * with its trailing break. The constructor takes the break bytes from the engine. remember fills
 * an open-addressed table created on first use, and find probes it the same way. WordMemos gives
 * one memo per keymap and form.
 */
#include "word_memo.h"

#include "quilmar/exports.h"

namespace qlm::utils {

WordMemo::WordMemo(int keymapId, InputForm form) : keymapId_(keymapId), form_(form) {
    // Zero-filled, so the bytes read back stop at a NUL.
    char breaks[257] = {};
    if (qlmGetWordBreaks(keymapId, breaks, sizeof breaks) > 0)
        for (const char* c = breaks; *c != '\0'; ++c) breaks_.set(static_cast<unsigned char>(*c));
}

uint64_t WordMemo::hashOf(std::string_view word) {
    uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a: words are short
    for (char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
}

const std::u16string* WordMemo::find(std::string_view wordAndBreak) const {
    // slots_ is allocated only by the first remember, so an empty memo must not probe it.
    if (words_.empty()) return nullptr;
    const uint64_t hash = hashOf(wordAndBreak);
    // Linear probing: at most kMaxWords of kSlots slots are filled, so an empty slot always ends
    // the walk.
    for (size_t slot = hash & (kSlots - 1); slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
        const Word& word = words_[slots_[slot] - 1];
        if (word.hash == hash && word.bytes == wordAndBreak) return &word.output;
    }
    return nullptr;
}

void WordMemo::remember(std::string_view wordAndBreak, std::u16string_view output) {
    if (words_.size() >= kMaxWords || wordAndBreak.size() > kMaxWordBytes) return;
    if (slots_.empty()) slots_.assign(kSlots, 0);
    const uint64_t hash = hashOf(wordAndBreak);
    size_t slot = hash & (kSlots - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
        const Word& word = words_[slots_[slot] - 1];
        // A word already present keeps its first output.
        if (word.hash == hash && word.bytes == wordAndBreak) return;
    }
    words_.push_back(Word{hash, std::string(wordAndBreak), std::u16string(output)});
    // Stored as index + 1, since 0 marks an empty slot: the first word goes in as 1.
    slots_[slot] = static_cast<uint32_t>(words_.size());
}

WordMemo& WordMemos::of(int keymapId, InputForm form) {
    for (WordMemo& memo : memos_)
        if (memo.keymapId() == keymapId && memo.form() == form) return memo;
    return memos_.emplace_back(keymapId, form);
}

}  // namespace qlm::utils
