// The typing contexts of this process, one per window that had the focus while
// conversion was on. Records never move: a context the hook procedure of one
// thread holds stays valid while another thread adds windows.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "quilmar/translit_context.h"

namespace qlm::kbd {

// A window's context and what the hook alone keeps for it.
struct WindowContext {
    TranslitContext context;
    // Keys injected for this window (Backspaces and text) that have not come
    // back through the hook yet: a key let through meanwhile would overtake them.
    std::atomic<int32_t> injectedInFlight;
};

class WindowContextTable {
public:
    static constexpr size_t kBlockSlots = 8;
    static constexpr size_t kMaxBlocks = 64;  // 512 windows: bounded in a foreign process

    WindowContextTable();
    ~WindowContextTable();
    WindowContextTable(const WindowContextTable&) = delete;
    WindowContextTable& operator=(const WindowContextTable&) = delete;

    // The window's context, made on first use; null for an excluded window
    // class, or when every slot is taken and no more may be made.
    WindowContext* lookup(HWND window);
    // Frees the window's slot (and the history the engine hung on it).
    void release(HWND window);
    size_t capacity() const;

private:
    WindowContext* find(HWND window) const;
    WindowContext* takeFreeSlot(HWND window);
    static void clearSlot(WindowContext& slot);

    CRITICAL_SECTION lock_;
    WindowContext* blocks_[kMaxBlocks] = {};
    size_t blockCount_ = 0;
};

// Window classes that never get a context (case-sensitive, as the system names them).
bool isExcludedWindowClass(const char* className);

WindowContextTable& contextTable();
// The context of the window that has the focus in this process, or null.
WindowContext* currentContext();
void setCurrentContext(WindowContext* context);

}  // namespace qlm::kbd
