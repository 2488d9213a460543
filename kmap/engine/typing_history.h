// The typing history of a context: what each converted key of the current word
// produced, so that later keys can rewrite it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/translit_context.h"

namespace qlm {

class TypingHistory {
public:
    TypingHistory();
    virtual ~TypingHistory();

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The entry at position; the empty entry outside the history.
    const HistoryEntry& at(ptrdiff_t position) const;
    // The last entry, or the empty entry.
    const HistoryEntry& last() const { return at(static_cast<ptrdiff_t>(size()) - 1); }

    void append(const HistoryEntry& entry);
    void insert(size_t position, const HistoryEntry& entry);
    void replaceOutput(size_t position, std::u16string_view output);
    void appendToLast(std::u16string_view text);
    void swapLastTwo();
    // Moves the entry at position behind all others.
    void moveToEnd(size_t position);
    void clear();

    // A word can be arbitrarily long in pasted text; only its recent end is
    // ever rewritten, so the oldest entries go beyond this many.
    static constexpr size_t kMaxEntries = 1024;

private:
    void makeRoom();
    std::vector<HistoryEntry> entries_;
};

}  // namespace qlm
