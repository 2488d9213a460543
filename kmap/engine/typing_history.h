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
    // ever rewritten, so beyond this many entries the oldest half goes. Only
    // between calls: a key's steps hold positions into the history.
    static constexpr size_t kMaxEntries = 1024;
    void trimOldest();

    // How far back one key may rewrite: no step touches an entry further
    // from the end than this, which is what lets a key be undone cheaply.
    static constexpr size_t kMaxRewriteEntries = 64;

    // The entries one key may change, taken before it: rollBack(mark) puts
    // them back, whatever the key appended, inserted or rewrote.
    struct Mark {
        size_t size = 0;
        std::vector<HistoryEntry> tail;
    };
    Mark mark() const;
    void rollBack(const Mark& mark);

private:
    void makeRoom();
    std::vector<HistoryEntry> entries_;
};

}  // namespace qlm
