// The two hook procedures and how they pass events on.
#pragma once

#include <windows.h>

namespace qlm::kbd {

LRESULT CALLBACK messageHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK cbtHookProc(int code, WPARAM wParam, LPARAM lParam);

enum class HookKind { Message, Cbt };
// CallNextHookEx with this process's thread hook when it has them, else the system-wide one.
LRESULT passOn(HookKind kind, int code, WPARAM wParam, LPARAM lParam);

// The library's module, recorded when it is loaded into a process.
HMODULE libraryModule();

}  // namespace qlm::kbd
