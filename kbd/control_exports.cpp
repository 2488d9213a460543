// The control interface the tray program and the utilities use.
#include <windows.h>

#include "context_table.h"
#include "quilmar/exports.h"
#include "quilmar/kbd_exports.h"
#include "shared_state.h"
#include "tray_notification.h"

using namespace qlm::kbd;

// The setters write the shared state only when it is mapped, but they notify the tray either way.
QLM_EXPORT void QLM_API QlmSetEnabled(int enabled) {
    if (SharedHookState* state = sharedState()) state->enabled = enabled;
    notifyTray();
}

QLM_EXPORT int QLM_API QlmIsEnabled() {
    SharedHookState* state = sharedState();
    return state != nullptr ? state->enabled.load() : 0;
}

QLM_EXPORT void QLM_API QlmSetKMapID(int keymapId) {
    if (SharedHookState* state = sharedState()) state->kmapId = keymapId;
    notifyTray();
}

QLM_EXPORT int QLM_API QlmGetKMapID() {
    SharedHookState* state = sharedState();
    return state != nullptr ? state->kmapId.load() : 0;
}

QLM_EXPORT void QLM_API QlmSetKMap(const char* stringId) {
    // A result of -1, and a null ID, both fall back to keymap 0.
    const int keymapId = stringId != nullptr ? qlmGetKMapID(stringId) : -1;
    QlmSetKMapID(keymapId == -1 ? 0 : keymapId);
}

QLM_EXPORT int QLM_API QlmGetKMap(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Cleared first, so a failed lookup still leaves an empty, terminated string.
    buffer[0] = '\0';
    if (!qlmGetKMapStringID(QlmGetKMapID(), buffer, size)) buffer[0] = '\0';
    // strnlen stops at size, so the count never runs past the buffer, even without a terminator.
    return static_cast<int>(strnlen(buffer, static_cast<size_t>(size)));
}

QLM_EXPORT void QLM_API QlmSetKMapCount(int count) {
    if (SharedHookState* state = sharedState()) state->kmapCount = count;
}

QLM_EXPORT int QLM_API QlmGetKMapCount() {
    SharedHookState* state = sharedState();
    return state != nullptr ? state->kmapCount.load() : 0;
}

QLM_EXPORT void QLM_API SendTrayNotification() { notifyTray(); }

// The process ID argument is not used. The focus is recorded in the shared state, then the
// window's context is found or made in this process's table and becomes current; it is null for an
// excluded class or a full table.
QLM_EXPORT void QLM_API UpdateState(QlmDword, HWND window) {
    if (SharedHookState* state = sharedState()) state->focusWindow = handleSlot(window);
    WindowContext* context = contextTable().lookup(window);
    // Keys still travelling to the window that had the focus are no longer this window's concern.
    if (context != nullptr) context->injectedInFlight = 0;
    setCurrentContext(context);
    notifyTray();
}
