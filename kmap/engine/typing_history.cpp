#include "engine/typing_history.h"

#include <algorithm>

namespace qlm {

namespace {
constexpr size_t kGrowth = 10;
const HistoryEntry kEmptyEntry{};
}  // namespace

TypingHistory::TypingHistory() { entries_.reserve(kGrowth); }

TypingHistory::~TypingHistory() = default;

const HistoryEntry& TypingHistory::at(ptrdiff_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= entries_.size()) return kEmptyEntry;
    return entries_[static_cast<size_t>(position)];
}

void TypingHistory::makeRoom() {
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.capacity() + kGrowth);
}

void TypingHistory::append(const HistoryEntry& entry) {
    makeRoom();
    entries_.push_back(entry);
}

void TypingHistory::insert(size_t position, const HistoryEntry& entry) {
    makeRoom();
    position = std::min(position, entries_.size());
    entries_.insert(entries_.begin() + static_cast<ptrdiff_t>(position), entry);
}

void TypingHistory::replaceOutput(size_t position, std::u16string_view output) {
    if (position < entries_.size()) setOutputOf(entries_[position], output);
}

void TypingHistory::appendToLast(std::u16string_view text) {
    if (entries_.empty()) return;
    std::u16string joined = outputOf(entries_.back());
    joined.append(text);
    setOutputOf(entries_.back(), joined);
}

void TypingHistory::swapLastTwo() {
    if (entries_.size() >= 2) std::swap(entries_[entries_.size() - 1], entries_[entries_.size() - 2]);
}

void TypingHistory::moveToEnd(size_t position) {
    if (position < entries_.size())
        std::rotate(entries_.begin() + static_cast<ptrdiff_t>(position), entries_.begin() + static_cast<ptrdiff_t>(position) + 1,
                    entries_.end());
}

void TypingHistory::clear() { entries_.clear(); }

void TypingHistory::trimOldest() {
    if (entries_.size() > kMaxEntries)
        entries_.erase(entries_.begin(), entries_.end() - static_cast<ptrdiff_t>(kMaxEntries / 2));
}

TypingHistory::Mark TypingHistory::mark() const {
    // The moved or rewritten entries lie within reach of a rewrite, and one
    // more: the previous key, which a swapped form moves.
    const size_t kept = std::min(entries_.size(), kMaxRewriteEntries + 1);
    return Mark{entries_.size(), std::vector<HistoryEntry>(entries_.end() - static_cast<ptrdiff_t>(kept), entries_.end())};
}

void TypingHistory::rollBack(const Mark& mark) {
    entries_.resize(std::min(entries_.size(), mark.size - mark.tail.size()));
    entries_.insert(entries_.end(), mark.tail.begin(), mark.tail.end());
}

}  // namespace qlm
