// Installing and removing the hooks, and the library's entry point.
#include <windows.h>

#include "hook_procedures.h"
#include "quilmar/kbd_exports.h"
#include "shared_state.h"

namespace qlm::kbd {
namespace {
// These are per process: the module is recorded in DllMain, and the two thread hooks belong only
// to this process.
HMODULE g_module = nullptr;
HHOOK g_threadMessageHook = nullptr;
HHOOK g_threadCbtHook = nullptr;

// Turns the OS version into the class code kept in the shared state. Win32s gives 1 and the
// Windows 9x family 2. On NT, a major version other than 5 gives 3; 5.0 gives 4, 5.1 gives 5 and
// any other 5.x gives 6. A failed query gives 0.
int32_t versionClass() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return 0;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return 1;
    case VER_PLATFORM_WIN32_WINDOWS: return 2;
    case VER_PLATFORM_WIN32_NT:
        if (info.dwMajorVersion != 5) return 3;
        return info.dwMinorVersion == 0 ? 4 : info.dwMinorVersion == 1 ? 5 : 6;
    default: return 0;
    }
}

// A process that cannot be opened for lack of rights still runs; one that
// does not exist (invalid parameter) or has ended does not.
bool processRuns(DWORD processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    // Any other error from OpenProcess, such as access denied, counts as running.
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    // With a zero timeout, the wait returns WAIT_TIMEOUT only while the process has not ended.
    const DWORD wait = WaitForSingleObject(process, 0);
    CloseHandle(process);
    return wait == WAIT_TIMEOUT;
}

void removeSystemHooks(SharedHookState& state) {
    // exchange(0) takes each handle once, so concurrent callers never unhook the same hook twice.
    if (HHOOK hook = handleFrom<HHOOK>(state.messageHook.exchange(0))) UnhookWindowsHookEx(hook);
    if (HHOOK hook = handleFrom<HHOOK>(state.cbtHook.exchange(0))) UnhookWindowsHookEx(hook);
}
}  // namespace

HMODULE libraryModule() { return g_module; }

LRESULT passOn(HookKind kind, int code, WPARAM wParam, LPARAM lParam) {
    HHOOK hook = nullptr;
    SharedHookState* state = sharedState();
    // While the shared flag threadHooksActive is set, this process's thread hooks are passed on;
    // otherwise the system-wide handles are. With no shared state, a null hook is passed.
    if (state != nullptr && state->threadHooksActive.load() != 0)
        hook = kind == HookKind::Message ? g_threadMessageHook : g_threadCbtHook;
    else if (state != nullptr)
        hook = handleFrom<HHOOK>(kind == HookKind::Message ? state->messageHook.load() : state->cbtHook.load());
    return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace qlm::kbd

using namespace qlm::kbd;

QLM_EXPORT QlmDword QLM_API Hook(HWND trayWindow) {
    if (trayWindow == nullptr) return 0;
    SharedHookState* state = sharedState();
    if (state == nullptr) return 2;
    const auto self = static_cast<int32_t>(GetCurrentProcessId());
    int32_t owner = state->hookOwnerProcessId.load();
    // -1 marks hooks that no process owns.
    if (owner != -1) {
        // An owner that ended without Unhook must not lock the user out.
        if (owner == self || processRuns(static_cast<DWORD>(owner))) return 1;
        removeSystemHooks(*state);
    }
    // Two processes taking over at once: one wins, the other is told the hooks are held.
    if (!state->hookOwnerProcessId.compare_exchange_strong(owner, self)) return 1;
    state->trayWindow = handleSlot(trayWindow);
    state->osClass = versionClass();
    // Both hooks are attempted and their handles stored even when one fails; the caller then still
    // owns the hooks and gets 2.
    HHOOK messageHook = SetWindowsHookExW(WH_GETMESSAGE, messageHookProc, g_module, 0);
    state->messageHook = handleSlot(messageHook);
    HHOOK cbtHook = SetWindowsHookExW(WH_CBT, cbtHookProc, g_module, 0);
    state->cbtHook = handleSlot(cbtHook);
    return messageHook != nullptr && cbtHook != nullptr ? 0 : 2;
}

// Any process may call this: it removes the system-wide hooks and marks the hooks as unowned.
QLM_EXPORT void QLM_API Unhook() {
    SharedHookState* state = sharedState();
    if (state == nullptr) return;
    removeSystemHooks(*state);
    state->hookOwnerProcessId = -1;
    state->trayWindow = 0;
}

QLM_EXPORT int QLM_API QlmAttachProcess(QlmDword threadId, int attach, HWND window) {
    SharedHookState* state = sharedState();
    // Detaching removes this process's thread hooks whatever threadId is given.
    if (attach == 0) {
        if (g_threadMessageHook != nullptr) UnhookWindowsHookEx(g_threadMessageHook);
        if (g_threadCbtHook != nullptr) UnhookWindowsHookEx(g_threadCbtHook);
        g_threadMessageHook = g_threadCbtHook = nullptr;
        if (state != nullptr) state->attachWindow = 0;
        return 0;
    }
    if (state == nullptr) return 2;
    state->attachWindow = handleSlot(window);
    state->osClass = versionClass();
    g_threadMessageHook = SetWindowsHookExW(WH_GETMESSAGE, messageHookProc, g_module, threadId);
    g_threadCbtHook = SetWindowsHookExW(WH_CBT, cbtHookProc, g_module, threadId);
    if (g_threadMessageHook == nullptr || g_threadCbtHook == nullptr) return 2;
    // Set only once both thread hooks exist; this makes passOn choose them.
    state->threadHooksActive = 1;
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // The library needs no per-thread attach or detach notifications.
        DisableThreadLibraryCalls(instance);
        openSharedState();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        closeSharedState();
    }
    return TRUE;
}
