// The exported functions of QlmKBD (plain C, __stdcall, undecorated names from
// the .def generated from this header). Windows only.
#pragma once

#include <windows.h>

#include "quilmar/qlm_api.h"

// Sent (not posted) to the tray window after every change of the enabled flag,
// the keymap or the focus: the tray icon's own callback message.
inline constexpr UINT kTrayNotifyMessage = 1124;      // WM_TRAY_NOTIFY
inline constexpr LPARAM kTrayStateChanged = 1126;     // TRAY_STATE_CHANGED

// Hook: 0 installed (also a null window, which installs nothing), 1 another
// running process holds the hooks, 2 a hook could not be installed.
QLM_EXPORT QlmDword QLM_API Hook(HWND trayWindow);
QLM_EXPORT void QLM_API Unhook();
// Hooks one thread of this process (attach non-zero) or removes them: 0, or 2.
QLM_EXPORT int QLM_API QlmAttachProcess(QlmDword threadId, int attach, HWND window);

QLM_EXPORT void QLM_API QlmSetEnabled(int enabled);
QLM_EXPORT int QLM_API QlmIsEnabled();
QLM_EXPORT void QLM_API QlmSetKMapID(int keymapId);
QLM_EXPORT int QLM_API QlmGetKMapID();
// A name no installed keymap has selects keymap 0.
QLM_EXPORT void QLM_API QlmSetKMap(const char* stringId);
// Writes the string ID of the current keymap; returns its length.
QLM_EXPORT int QLM_API QlmGetKMap(char* buffer, int size);
QLM_EXPORT void QLM_API QlmSetKMapCount(int count);
QLM_EXPORT int QLM_API QlmGetKMapCount();

QLM_EXPORT void QLM_API SendTrayNotification();
// The focus moved to window (a window of the calling process).
QLM_EXPORT void QLM_API UpdateState(QlmDword processId, HWND window);
