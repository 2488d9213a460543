#include "tray_notification.h"

#include <windows.h>

#include "quilmar/kbd_exports.h"
#include "shared_state.h"

namespace qlm::kbd {
namespace {
constexpr UINT kNotifyTimeoutMs = 200;

void notify(uint32_t window) {
    if (window == 0) return;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(handleFrom<HWND>(window), kTrayNotifyMessage, 0, kTrayStateChanged,
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kNotifyTimeoutMs, &ignored);
}
}  // namespace

void notifyTray() {
    SharedHookState* state = sharedState();
    if (state == nullptr) return;
    notify(state->trayWindow.load());
    notify(state->attachWindow.load());
}

}  // namespace qlm::kbd
