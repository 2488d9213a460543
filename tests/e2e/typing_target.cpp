// The window typed into: an edit control (id 1) and a password edit (id 2).
//   typing_target.exe [password]
// Focuses the password edit when asked, else the plain one, and prints
// "focus ID hooked=0|1" whenever one of them gets the focus (1 when the hook
// library is loaded in this process by then).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr int kPlainEdit = 1;
constexpr int kPasswordEdit = 2;
int g_focusEdit = kPlainEdit;

LRESULT CALLBACK targetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(window, g_focusEdit));
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_SETFOCUS) {
            std::printf("focus %d hooked=%d\n", LOWORD(wParam), GetModuleHandleA("QlmKBD.dll") != nullptr ? 1 : 0);
            std::fflush(stdout);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "password") == 0) g_focusEdit = kPasswordEdit;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = targetProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"QlmTypingTarget";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"QlmTypingTarget", L"QlmTypingTarget", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                500, 200, nullptr, nullptr, instance, nullptr);
    CreateWindowW(L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 460, 30, window,
                  reinterpret_cast<HMENU>(kPlainEdit), instance, nullptr);
    CreateWindowW(L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 10, 60, 460, 30,
                  window, reinterpret_cast<HMENU>(kPasswordEdit), instance, nullptr);
    SetForegroundWindow(window);
    SetFocus(GetDlgItem(window, g_focusEdit));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
