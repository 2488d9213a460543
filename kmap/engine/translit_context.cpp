/*
 * Keeps each context's typing history outside the record and edits the record's pending input
 * buffer. On 32-bit builds the history field holds a pointer. Elsewhere it holds a 32-bit handle
 * into a process-wide slot table guarded by a mutex, and freed slots are reused. pendingLength
 * clamps the stored length into 0..kInputCapacity before the input helpers copy anything.
 */
#include "engine/translit_context.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/typing_history.h"

namespace qlm {

#if UINTPTR_MAX == 0xFFFFFFFF
TypingHistory* historyOf(const TranslitContext& context) { return context.history; }

TypingHistory& ensureHistory(TranslitContext& context) {
    if (context.history == nullptr) context.history = new TypingHistory();
    return *context.history;
}

// The field is nulled, so calling this twice deletes nothing the second time.
void destroyHistory(TranslitContext& context) {
    delete context.history;
    context.history = nullptr;
}
#else
namespace {
// Handle n refers to slot n-1; 0 is no history. The table is shared by every
// thread of the process (each converts into contexts of its own); the
// histories themselves never move when it grows.
struct HistorySlots {
    std::mutex lock;
    std::vector<std::unique_ptr<TypingHistory>> slots;
};

// A function-local static, built on first use with initialization the language makes thread-safe.
HistorySlots& historySlots() {
    static HistorySlots table;
    return table;
}
}  // namespace

// A handle of 0 or past the table yields nullptr instead of reading outside the vector.
TypingHistory* historyOf(const TranslitContext& context) {
    auto& table = historySlots();
    const std::lock_guard<std::mutex> guard(table.lock);
    const uint32_t handle = context.history;
    return handle == 0 || handle > table.slots.size() ? nullptr : table.slots[handle - 1].get();
}

TypingHistory& ensureHistory(TranslitContext& context) {
    // historyOf takes the non-recursive lock itself, so it must run before the guard below.
    if (TypingHistory* existing = historyOf(context)) return *existing;
    auto& table = historySlots();
    const std::lock_guard<std::mutex> guard(table.lock);
    auto& slots = table.slots;
    size_t free = 0;
    while (free < slots.size() && slots[free]) ++free;
    if (free == slots.size()) slots.emplace_back();
    slots[free] = std::make_unique<TypingHistory>();
    context.history = static_cast<uint32_t>(free + 1);
    return *slots[free];
}

void destroyHistory(TranslitContext& context) {
    // Declared before the guard so that the history is destroyed after the lock is released.
    std::unique_ptr<TypingHistory> gone;
    auto& table = historySlots();
    const std::lock_guard<std::mutex> guard(table.lock);
    const uint32_t handle = context.history;
    if (handle != 0 && handle <= table.slots.size()) gone = std::move(table.slots[handle - 1]);
    context.history = 0;
}
#endif

size_t pendingLength(const TranslitContext& context) {
    // Within the buffer whatever the caller stored: everything before this
    // length is readable, terminated or not.
    if (context.inputLength <= 0) return 0;
    return std::min(static_cast<size_t>(context.inputLength), kInputCapacity);
}

// Clears the word state but keeps the pending input; resetContext also empties the input.
void resetWord(TranslitContext& context) {
    context.deferredForm = HistoryEntry{};
    if (TypingHistory* history = historyOf(context)) history->clear();
}

void resetContext(TranslitContext& context) {
    context.inputLength = 0;
    context.input[0] = '\0';
    resetWord(context);
}

void dropLeadingChars(TranslitContext& context, size_t n) {
    const size_t length = pendingLength(context);
    n = std::min(n, length);
    // memmove because source and destination overlap. For length 5 and n 2, three bytes move and
    // the terminator lands at index 3.
    std::memmove(context.input, context.input + n, length - n);
    context.input[length - n] = '\0';
    context.inputLength = static_cast<int32_t>(length - n);
}

size_t appendInput(TranslitContext& context, std::string_view text) {
    const size_t length = pendingLength(context);
    // Only what fits is taken, and the rest of text is dropped; callers learn how much from the
    // return value.
    const size_t taken = std::min(text.size(), kInputCapacity - length);
    std::memcpy(context.input + length, text.data(), taken);
    context.input[length + taken] = '\0';
    context.inputLength = static_cast<int32_t>(length + taken);
    return taken;
}

}  // namespace qlm
