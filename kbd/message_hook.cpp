// Sees every message a hooked thread takes out of its queue; acts on key presses only.
#include <windows.h>

#include <cstring>

#include "context_table.h"
#include "direct_input.h"
#include "hook_procedures.h"
#include "key_conversion.h"
#include "shared_state.h"

namespace qlm::kbd {
namespace {
bool isDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

// Edit controls (plain and rich) that hide what is typed: nothing typed there
// is converted, collected or kept.
bool isPasswordField(HWND window) {
    char className[64] = {};
    if (GetClassNameA(window, className, sizeof className) <= 0) return false;
    const bool edit = _strnicmp(className, "Edit", 4) == 0 || _strnicmp(className, "RichEdit", 8) == 0;
    return edit && (GetWindowLongW(window, GWL_STYLE) & ES_PASSWORD) != 0;
}

// The character of the key as the thread's keyboard state gives it without
// Alt, or 0 when it is not exactly one character.
unsigned char typedChar(const MSG& message) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return 0;
    keys[VK_MENU] = keys[VK_LMENU] = keys[VK_RMENU] = 0;
    WORD chars[2] = {};
    const int n = ToAscii(static_cast<UINT>(message.wParam), static_cast<UINT>(message.lParam), keys, chars, 0);
    return n == 1 ? static_cast<unsigned char>(chars[0] & 0xFF) : 0;
}

// Keys whose press changes the keyboard state rather than the text: pressed
// again, their release would come while the user still holds them.
bool isModifierKey(WPARAM key) {
    switch (key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_PACKET:
        return true;
    default:
        return false;
    }
}

// A key press that is not converted reaches the application; while keys the
// hook injected are still on their way it is pressed again behind them, so
// that it does not overtake them.
bool letThrough(WindowContext& window, const MSG& message) {
    if (window.injectedInFlight.load() <= 0 || isModifierKey(message.wParam)) return false;
    resendKey(window, static_cast<WORD>(message.wParam));
    return true;
}

// True when the message is consumed.
bool onKeyDown(const MSG& message) {
    SharedHookState* state = sharedState();
    if (state == nullptr || state->enabled.load() == 0) return false;
    WindowContext* window = currentContext();
    if (window == nullptr || handleSlot(message.hwnd) != window->context.window) return false;
    TranslitContext& context = window->context;
    if (isInjectedKey()) {
        if (window->injectedInFlight.load() > 0) --window->injectedInFlight;
        if (message.wParam == VK_BACK && context.pendingBackspaces > 0) --context.pendingBackspaces;
        return false;
    }
    if (message.wParam == VK_BACK && context.pendingBackspaces > 0) {
        --context.pendingBackspaces;
        return false;
    }
    if (message.message == WM_SYSKEYDOWN || isDown(VK_CONTROL) || isDown(VK_MENU)) return false;
    if (isPasswordField(message.hwnd)) return false;
    context.kmapId = state->kmapId.load();
    const unsigned char ch = typedChar(message);
    if (ch == 0) return letThrough(*window, message);
    const QlmDword modifiers = isDown(VK_SHIFT) ? kShiftHeld : 0;
    if (processTypedChar(*window, ch, modifiers)) return true;
    return letThrough(*window, message);
}
}  // namespace

LRESULT CALLBACK messageHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam != 0 && (wParam & PM_REMOVE) != 0) {
        MSG& message = *reinterpret_cast<MSG*>(lParam);
        const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        if (keyDown && message.hwnd != nullptr && (message.lParam & 0xFF) != 0 && onKeyDown(message)) {
            message.message = WM_NULL;
            return 0;
        }
    }
    return passOn(HookKind::Message, code, wParam, lParam);
}

}  // namespace qlm::kbd
