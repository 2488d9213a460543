#include "direct_input.h"

namespace qlm::kbd {
namespace {
constexpr size_t kBatchKeys = 64;  // key presses per SendInput call

INPUT keyEvent(WORD virtualKey, WORD scan, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    input.ki.dwExtraInfo = kInjectedKeyMark;
    return input;
}

// Presses (down and up) go in batches of a fixed size; each counts as in
// flight until its key-down comes back through the hook.
template <typename PressAt>
void sendPresses(WindowContext& window, size_t count, PressAt pressAt) {
    INPUT batch[2 * kBatchKeys];
    for (size_t done = 0; done < count;) {
        const size_t n = count - done < kBatchKeys ? count - done : kBatchKeys;
        for (size_t i = 0; i < n; ++i) {
            const auto [virtualKey, scan, flags] = pressAt(done + i);
            batch[2 * i] = keyEvent(virtualKey, scan, flags);
            batch[2 * i + 1] = keyEvent(virtualKey, scan, flags | KEYEVENTF_KEYUP);
        }
        window.injectedInFlight += static_cast<int32_t>(n);
        const UINT sent = SendInput(static_cast<UINT>(2 * n), batch, sizeof(INPUT));
        // Presses the system refused never come back.
        const size_t lost = n - sent / 2;
        if (lost > 0) window.injectedInFlight -= static_cast<int32_t>(lost);
        done += n;
    }
}

struct Press {
    WORD virtualKey;
    WORD scan;
    DWORD flags;
};
}  // namespace

bool isInjectedKey() { return static_cast<ULONG_PTR>(GetMessageExtraInfo()) == kInjectedKeyMark; }

void sendBackspaces(WindowContext& window, int count) {
    if (count <= 0) return;
    window.context.pendingBackspaces += count;
    sendPresses(window, static_cast<size_t>(count), [](size_t) { return Press{VK_BACK, 0, 0}; });
}

void sendText(WindowContext& window, const wchar_t* text, size_t length) {
    sendPresses(window, length,
                [text](size_t i) { return Press{0, static_cast<WORD>(text[i]), KEYEVENTF_UNICODE}; });
}

void resendKey(WindowContext& window, WORD virtualKey) {
    sendPresses(window, 1, [virtualKey](size_t) { return Press{virtualKey, 0, 0}; });
}

}  // namespace qlm::kbd
