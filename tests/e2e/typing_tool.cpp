// What the typing test asks of Windows from outside:
//   typing_tool.exe read ID      the text of the target's edit ID, UTF-8
//   typing_tool.exe close TITLE  asks the window TITLE to close
//   typing_tool.exe kmap ID      makes keymap ID (string ID) the current one
//   typing_tool.exe clip TEXT    puts TEXT (ASCII) on the clipboard
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quilmar/kbd_exports.h"

namespace {
int readText(int editId) {
    HWND target = FindWindowA("QlmTypingTarget", nullptr);
    HWND edit = target != nullptr ? GetDlgItem(target, editId) : nullptr;
    if (edit == nullptr) {
        std::fprintf(stderr, "no edit %d\n", editId);
        return 1;
    }
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length))
        return 1;
    char utf8[4096] = {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8, sizeof utf8, nullptr, nullptr);
    std::fwrite(utf8, 1, static_cast<size_t>(n > 0 ? n : 0), stdout);
    return 0;
}
bool putOnClipboard(const char* text) {
    const size_t length = std::strlen(text);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
    if (memory == nullptr) return false;
    auto* units = static_cast<wchar_t*>(GlobalLock(memory));
    for (size_t i = 0; i <= length; ++i) units[i] = static_cast<unsigned char>(text[i]);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool stored = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!stored) GlobalFree(memory);
    CloseClipboard();
    return stored;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) return readText(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        HWND window = FindWindowA(nullptr, argv[2]);
        return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "kmap") == 0) {
        QlmSetKMap(argv[2]);
        char id[32] = {};
        QlmGetKMap(id, sizeof id);
        return std::strcmp(id, argv[2]) == 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "clip") == 0) return putOnClipboard(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: typing_tool read ID | close TITLE | kmap ID | clip TEXT\n");
    return 2;
}
