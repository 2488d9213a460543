/*
 * Keeps what each converted key of the current word produced, in a vector that grows ten slots at
 * a time, and lets one key's changes be undone. beginTrial() records the size, and each changing
 * method first calls saveTrialTail() with the lowest position it reaches. On the first change to
 * an entry that was there before the trial, that call copies the newest entries from before the
 * trial. rollBack() then cuts the history back and restores the copy, or only cuts it when nothing
 * was copied.
 */
#include "engine/typing_history.h"

#include <algorithm>
#include <atomic>

namespace qlm {

namespace {
// Capacity grows by a fixed step rather than doubling: a full vector of 10 is reserved to 20, then
// to 30.
constexpr size_t kGrowth = 10;
// The shared result of at() for any position outside the history, so callers always get a valid
// reference.
const HistoryEntry kEmptyEntry{};
std::atomic<bool> eagerTrials{false};
}  // namespace

TypingHistory::TypingHistory() { entries_.reserve(kGrowth); }

TypingHistory::~TypingHistory() = default;

const HistoryEntry& TypingHistory::at(ptrdiff_t position) const {
    // Negative positions land here too, such as the -1 that last() passes on an empty history.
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
    saveTrialTail(position);
    makeRoom();
    // The position is clamped only after the tail is saved, so a position past the end appends.
    position = std::min(position, entries_.size());
    entries_.insert(entries_.begin() + static_cast<ptrdiff_t>(position), entry);
}

void TypingHistory::replaceOutput(size_t position, std::u16string_view output) {
    saveTrialTail(position);
    // An out-of-range position changes nothing, though the trial may already have taken its copy.
    if (position < entries_.size()) setOutputOf(entries_[position], output);
}

void TypingHistory::appendToLast(std::u16string_view text) {
    if (entries_.empty()) return;
    saveTrialTail(entries_.size() - 1);
    std::u16string joined = outputOf(entries_.back());
    joined.append(text);
    setOutputOf(entries_.back(), joined);
}

void TypingHistory::swapLastTwo() {
    // With n of at least two entries the position is n-2, the older of the pair. With fewer
    // entries it is 0 and nothing is swapped.
    saveTrialTail(entries_.size() - std::min<size_t>(entries_.size(), 2));
    if (entries_.size() >= 2) std::swap(entries_[entries_.size() - 1], entries_[entries_.size() - 2]);
}

void TypingHistory::moveToEnd(size_t position) {
    saveTrialTail(position);
    if (position < entries_.size())
        std::rotate(entries_.begin() + static_cast<ptrdiff_t>(position), entries_.begin() + static_cast<ptrdiff_t>(position) + 1,
                    entries_.end());
}

void TypingHistory::clear() {
    // Position 0 reaches every entry from before the trial, so the copy is taken if it has not
    // been already.
    saveTrialTail(0);
    entries_.clear();
}

void TypingHistory::trimOldest() {
    saveTrialTail(0);
    // Beyond 1024 entries only the newest 512 stay: 1025 entries lose their first 513.
    if (entries_.size() > kMaxEntries)
        entries_.erase(entries_.begin(), entries_.end() - static_cast<ptrdiff_t>(kMaxEntries / 2));
}

void TypingHistory::setEagerTrials(bool eager) { eagerTrials.store(eager, std::memory_order_relaxed); }

void TypingHistory::beginTrial() {
    inTrial_ = true;
    tailSaved_ = false;
    trialSize_ = entries_.size();
    // Eager trials take the copy now instead of on the first rewrite.
    if (eagerTrials.load(std::memory_order_relaxed)) saveTrialTail(0);
}

void TypingHistory::saveTrialTail(size_t position) {
    // Entries from the trial's start on are the key's own: rollBack() drops them.
    if (!inTrial_ || tailSaved_ || position >= trialSize_) return;
    // The moved or rewritten entries lie within reach of a rewrite, and one
    // more: the previous key, which a swapped form moves. Until now the key
    // has only appended, so these are still as the trial found them.
    const size_t kept = std::min(trialSize_, kMaxRewriteEntries + 1);
    // With trialSize_ 100, entries 35 to 99 are copied (65 of them). With 40 entries, all 40 are
    // copied.
    const auto end = entries_.begin() + static_cast<ptrdiff_t>(trialSize_);
    trialTail_.assign(end - static_cast<ptrdiff_t>(kept), end);
    tailSaved_ = true;
}

void TypingHistory::rollBack() {
    if (!inTrial_) return;
    if (tailSaved_) {
        // Drops what the key added along with the copied range, then puts the copy back: 100
        // entries with a 65-entry copy are cut to 35 and grow back to 100.
        entries_.resize(std::min(entries_.size(), trialSize_ - trialTail_.size()));
        entries_.insert(entries_.end(), trialTail_.begin(), trialTail_.end());
    } else {
        // Only appends happened, so cutting back to the trial's size undoes the key.
        entries_.resize(std::min(entries_.size(), trialSize_));
    }
    inTrial_ = false;
}

}  // namespace qlm
