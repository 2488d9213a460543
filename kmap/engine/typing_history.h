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
    // Removes the newest entry (the owner's Backspace over it); between calls only.
    void dropLast() {
        if (!entries_.empty()) entries_.pop_back();
    }

    // A word can be arbitrarily long in pasted text; only its recent end is
    // ever rewritten, so beyond this many entries the oldest half goes. Only
    // between calls: a key's steps hold positions into the history.
    static constexpr size_t kMaxEntries = 1024;
    void trimOldest();

    // How far back one key may rewrite: no step touches an entry further
    // from the end than this, which is what lets a key be undone cheaply.
    static constexpr size_t kMaxRewriteEntries = 64;

    // A key runs on trial: rollBack() puts back the entries it may change,
    // whatever it appended, inserted or rewrote; keep() accepts them. Those
    // entries are copied only when the key first changes one that was there
    // before it (most keys only append), unless eager trials are set.
    void beginTrial();
    void rollBack();
    void keep() { inTrial_ = false; }

    // The reference behaviour for tests: every trial copies its entries at
    // the start, as a key that rewrites would. Process-wide.
    static void setEagerTrials(bool eager);

private:
    void makeRoom();
    // Called before a change that reaches entries at and after position.
    void saveTrialTail(size_t position);
    std::vector<HistoryEntry> entries_;
    bool inTrial_ = false;
    bool tailSaved_ = false;
    size_t trialSize_ = 0;
    std::vector<HistoryEntry> trialTail_;  // reused, so a trial allocates nothing
};

}  // namespace qlm
