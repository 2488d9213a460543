// Calling convention and plain types of the exported interface.
//
// Exports are plain C functions so that any Windows program (C, C++, Delphi, VB)
// can call them through GetProcAddress: __stdcall with undecorated names from
// QlmKMap.def. In the native build the macro expands to nothing.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define QLM_API __stdcall
#else
#define QLM_API
#endif

#define QLM_EXPORT extern "C"

// Win32-sized types, spelled portably. BOOL is a 32-bit int, WORD 16 bits,
// DWORD 32 bits; UTF-16 text is char16_t here and WCHAR for Windows callers
// (both 16 bits).
using QlmBool = int32_t;
using QlmWord = uint16_t;
using QlmDword = uint32_t;
using QlmByte = uint8_t;
