// Stands in for the tray program: publishes the keymaps, installs the hooks
// with a hidden window of its own, records the notifications it receives and
// removes the hooks when closed.
//   typing_host.exe KEYMAP_DIR STRING_ID
// Prints "ready", then "notify N kmap=ID" per notification, "unhooked" at the end.
#include <windows.h>

#include <cstdio>

#include "quilmar/exports.h"
#include "quilmar/kbd_exports.h"

namespace {
int g_notifications = 0;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayNotifyMessage && lParam == kTrayStateChanged) {
        char id[32] = {};
        QlmGetKMap(id, sizeof id);
        std::printf("notify %d kmap=%s\n", ++g_notifications, id);
        std::fflush(stdout);
        return 0;
    }
    if (message == WM_CLOSE) {
        QlmSetEnabled(0);
        Unhook();
        std::printf("unhooked\n");
        std::fflush(stdout);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: typing_host KEYMAP_DIR STRING_ID\n");
        return 2;
    }
    qlmSetRegistryString("KMap Data", argv[1]);
    qlmSetOutputOption(0);
    qlmSetDictionaryEnabled(0);
    const int count = qlmLoadKMaps(nullptr);
    if (count <= 0) {
        std::fprintf(stderr, "no keymaps in %s\n", argv[1]);
        return 1;
    }
    QlmSetKMapCount(count);
    QlmSetKMap(argv[2]);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QlmTypingHost";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"QlmTypingHost", L"QlmTypingHost", 0, 0, 0, 0, 0, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    const QlmDword hooked = Hook(window);
    if (window == nullptr || hooked != 0) {
        std::fprintf(stderr, "Hook gave %u\n", static_cast<unsigned>(hooked));
        return 1;
    }
    QlmSetEnabled(1);
    std::printf("ready %d keymaps\n", count);
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
