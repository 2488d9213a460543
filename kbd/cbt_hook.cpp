// Follows the focus in every hooked thread and frees the contexts of destroyed windows.
#include <windows.h>

#include "context_table.h"
#include "hook_procedures.h"
#include "quilmar/kbd_exports.h"
#include "shared_state.h"

namespace qlm::kbd {

LRESULT CALLBACK cbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
    SharedHookState* state = sharedState();
    if (state != nullptr && state->enabled.load() != 0) {
        const auto self = static_cast<int32_t>(GetCurrentProcessId());
        // The tray program's own windows never get a context.
        if (code == HCBT_SETFOCUS && state->hookOwnerProcessId.load() != self)
            UpdateState(static_cast<QlmDword>(self), reinterpret_cast<HWND>(wParam));
        else if (code == HCBT_DESTROYWND && currentContext() != nullptr)
            contextTable().release(reinterpret_cast<HWND>(wParam));
    }
    return passOn(HookKind::Cbt, code, wParam, lParam);
}

}  // namespace qlm::kbd
