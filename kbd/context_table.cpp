/*
 * Keeps this process's window contexts in blocks of slots that are allocated on demand and never
 * freed, with a critical section guarding every search, reuse and release. lookup skips excluded
 * window classes, then finds the window's slot by its stored handle or takes a free or stale one.
 * release clears the slot, and clears the current context too if it pointed there. The current
 * context is an atomic pointer, so the hook procedures read it without the lock.
 */
#include "context_table.h"

#include <cstring>
#include <new>

#include "quilmar/exports.h"
#include "shared_state.h"

namespace qlm::kbd {
namespace {
// Read without the table's lock; release clears it only by compare-exchange, so a pointer to
// another window's slot is never dropped.
std::atomic<WindowContext*> g_current{nullptr};

// Holds the critical section until the end of the enclosing scope, on every return path.
struct Guard {
    explicit Guard(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Guard() { LeaveCriticalSection(&lock_); }
    CRITICAL_SECTION& lock_;
};
}  // namespace

bool isExcludedWindowClass(const char* className) {
    static constexpr const char* kExcluded[] = {"Button", "Menu", "SysListView32", "tty", "ttyGrab",
                                                "ConsoleWindowClass"};
    // Exact, case-sensitive comparison; className must be NUL-terminated.
    for (const char* excluded : kExcluded)
        if (std::strcmp(className, excluded) == 0) return true;
    return false;
}

WindowContextTable::WindowContextTable() { InitializeCriticalSection(&lock_); }

// Contexts are left to the end of the process: another thread may still hold one.
WindowContextTable::~WindowContextTable() { DeleteCriticalSection(&lock_); }

size_t WindowContextTable::capacity() const { return blockCount_ * kBlockSlots; }

WindowContext* WindowContextTable::find(HWND window) const {
    const uint32_t key = handleSlot(window);
    // A linear scan of at most kMaxBlocks times kBlockSlots slots.
    for (size_t b = 0; b < blockCount_; ++b)
        for (size_t i = 0; i < kBlockSlots; ++i)
            if (blocks_[b][i].context.window == key) return &blocks_[b][i];
    return nullptr;
}

void WindowContextTable::clearSlot(WindowContext& slot) {
    qlmReleaseContext(&slot.context);
    // Zeroing sets window to 0, which is what marks the slot free for takeFreeSlot.
    std::memset(&slot.context, 0, sizeof slot.context);
    slot.injectedInFlight = 0;
}

// A released slot, or one whose window is gone without the hook hearing of it
// (child windows are destroyed without a notice of their own).
WindowContext* WindowContextTable::takeFreeSlot(HWND window) {
    for (size_t b = 0; b < blockCount_; ++b)
        for (size_t i = 0; i < kBlockSlots; ++i) {
            WindowContext& slot = blocks_[b][i];
            const uint32_t owner = slot.context.window;
            // A slot whose owner is still a window stays taken; a stale one is cleared before
            // reuse.
            if (owner != 0 && IsWindow(handleFrom<HWND>(owner))) continue;
            if (owner != 0) clearSlot(slot);
            slot.context.window = handleSlot(window);
            return &slot;
        }
    // Blocks are only ever added, so pointers already handed out stay valid; a new block is
    // value-initialised, so all its slots start free.
    if (blockCount_ == kMaxBlocks) return nullptr;
    auto* block = new (std::nothrow) WindowContext[kBlockSlots]();
    if (block == nullptr) return nullptr;
    blocks_[blockCount_++] = block;
    block[0].context.window = handleSlot(window);
    return &block[0];
}

WindowContext* WindowContextTable::lookup(HWND window) {
    if (window == nullptr) return nullptr;
    char className[256] = {};
    // A failed class query leaves an empty name, which matches no excluded class.
    if (GetClassNameA(window, className, sizeof className) <= 0) className[0] = '\0';
    if (isExcludedWindowClass(className)) return nullptr;
    // The class check comes before the lock because it reads no table state.
    Guard guard(lock_);
    if (WindowContext* found = find(window)) return found;
    return takeFreeSlot(window);
}

void WindowContextTable::release(HWND window) {
    if (window == nullptr) return;
    Guard guard(lock_);
    WindowContext* slot = find(window);
    if (slot == nullptr) return;
    WindowContext* expected = slot;
    g_current.compare_exchange_strong(expected, nullptr);
    clearSlot(*slot);
}

WindowContextTable& contextTable() {
    static WindowContextTable table;
    return table;
}

WindowContext* currentContext() { return g_current.load(); }
void setCurrentContext(WindowContext* context) { g_current.store(context); }

}  // namespace qlm::kbd
