// The exported functions of QlmKMap (plain C, __stdcall on Windows).
//
// Text is ANSI code page text, script text UTF-16. Every function that fills a
// caller's buffer of size n writes at most n-1 characters and a terminating 0.
#pragma once

#include "quilmar/qlm_api.h"
#include "quilmar/translit_context.h"

#if defined(_WIN32)
using QlmWChar = wchar_t;
#else
using QlmWChar = char16_t;
#endif

// Catalogue
QLM_EXPORT QlmBool QLM_API qlmWriteKMapSummary(const char* directory);
QLM_EXPORT QlmBool QLM_API qlmLoadKMapSummary(const char* ignored);
QLM_EXPORT int QLM_API qlmLoadKMaps(const char* languageFilter);
QLM_EXPORT QlmDword QLM_API qlmKMapLastModified();
QLM_EXPORT const char* QLM_API qlmLoadKMap(const char* path);
QLM_EXPORT int QLM_API qlmGetKMapCount();

// Catalogue-only queries
QLM_EXPORT char* QLM_API qlmGetKMapName(int keymapId, char* buffer, int size);
QLM_EXPORT char* QLM_API qlmGetKMapFileName(int keymapId, char* buffer, int size);
QLM_EXPORT char* QLM_API qlmGetKMapLanguage(int keymapId, char* buffer, int size);
QLM_EXPORT QlmBool QLM_API qlmGetKMapStringID(int keymapId, char* buffer, int size);
QLM_EXPORT int QLM_API qlmGetKMapID(const char* stringId);
QLM_EXPORT int QLM_API qlmGetKMapIDByTitle(const char* title);

// Queries on the loaded keymap
QLM_EXPORT char* QLM_API qlmGetKMapScheme(int keymapId, char* buffer, int size);
QLM_EXPORT int QLM_API qlmGetKMapFontSize(int keymapId);
QLM_EXPORT int QLM_API qlmGetEncoding(int keymapId);
QLM_EXPORT int QLM_API qlmGetIcon(int keymapId, QlmBool which);
QLM_EXPORT QlmBool QLM_API qlmGetFormat(int keymapId, const char* application, QlmByte* richText, QlmByte* html,
                                        QlmByte* directInput);
QLM_EXPORT const QlmWChar* QLM_API qlmNormalVirama(int keymapId);
QLM_EXPORT QlmBool QLM_API qlmIsNonSeparator(int keymapId, QlmWChar character);
// The bytes that end a word whatever follows them: separators that no key,
// toggle or continuation of the keymap uses. The engine converts the text
// before such a byte alike whatever comes after it, and after it starts
// afresh (literal mode off). Written to buffer NUL-terminated; returns their
// number: 0 while the dictionary may correct words at word ends, -1 when the
// keymap cannot be had or the buffer is unusable.
QLM_EXPORT int QLM_API qlmGetWordBreaks(int keymapId, char* buffer, int size);
QLM_EXPORT QlmBool QLM_API qlmIsAltUsed(int keymapId);
QLM_EXPORT int QLM_API qlmTranslateNumber();

// Settings and hot keys
QLM_EXPORT QlmWord QLM_API qlmGetHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetPastelitHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetPastelitHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetNextHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetNextHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetMultiMapHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetMultiMapHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetPasteBmpHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetPasteBmpHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetPastelitBmpHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetPastelitBmpHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetPasteUnicodeHotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetPasteUnicodeHotKey(QlmWord key, QlmWord modifiers);
QLM_EXPORT QlmWord QLM_API qlmGetPasteUtf8HotKey(QlmWord* key, QlmWord* modifiers);
QLM_EXPORT void QLM_API qlmSetPasteUtf8HotKey(QlmWord key, QlmWord modifiers);

QLM_EXPORT QlmBool QLM_API qlmIsSkipKeymapsOn();
QLM_EXPORT void QLM_API qlmSetSkipKeymaps(int flag);
QLM_EXPORT QlmBool QLM_API qlmIsUniscribeWarningEnabled();
QLM_EXPORT void QLM_API qlmSetUniscribeWarningEnabled(int flag);
QLM_EXPORT QlmBool QLM_API qlmIsMultiMapEnabled();
QLM_EXPORT void QLM_API qlmSetMultiMapEnabled(int flag);
QLM_EXPORT QlmBool QLM_API qlmIsDictionaryEnabled();
QLM_EXPORT void QLM_API qlmSetDictionaryEnabled(int flag);
QLM_EXPORT QlmBool QLM_API qlmGetPasteBmpWidth(QlmDword* width);
QLM_EXPORT void QLM_API qlmSetPasteBmpWidth(QlmDword width);
QLM_EXPORT QlmDword QLM_API qlmGetFormatting();
QLM_EXPORT void QLM_API qlmSetFormatting(QlmDword value);
QLM_EXPORT QlmDword QLM_API qlmGetOutputOption();
QLM_EXPORT void QLM_API qlmSetOutputOption(QlmDword value);

QLM_EXPORT QlmBool QLM_API qlmGetRegistryString(const char* name, char* buffer, int size);
QLM_EXPORT void QLM_API qlmSetRegistryString(const char* name, const char* text);
QLM_EXPORT QlmBool QLM_API qlmGetRegistryInt(const char* name, QlmDword* value);

// Keymap compilation
QLM_EXPORT int QLM_API qlmTxt2Bin(const char* sourcePath, const char* outputPath);
QLM_EXPORT int QLM_API qlmProcessFile(const char* sourcePath);
QLM_EXPORT char* QLM_API qlmGetErrorString(char* buffer, int size);

// Conversion of typed input: output receives at most 255 units and a terminator.
QLM_EXPORT QlmBool QLM_API qlmTranslit(qlm::TranslitContext* context, int* eraseCount, QlmWChar* output,
                                       QlmDword modifiers);

// The caller's side of a context it owns (the keyboard hook): qlmResetContext
// empties the pending input and the word's history; qlmDropLastHistoryEntry
// forgets the last converted key (a Backspace with no pending input);
// qlmReleaseContext destroys the history the engine hung on the context, before
// the caller frees or reuses the record. Null contexts are ignored.
QLM_EXPORT void QLM_API qlmResetContext(qlm::TranslitContext* context);
QLM_EXPORT void QLM_API qlmDropLastHistoryEntry(qlm::TranslitContext* context);
QLM_EXPORT void QLM_API qlmReleaseContext(qlm::TranslitContext* context);
// Whether a character ends a word (before a keymap's own non-separators count).
QLM_EXPORT QlmBool QLM_API qlmIsSeparatorChar(int character);

// Dictionary. qlmAddToDictionary imports a word list (.qkd): false with the
// reason in qlmGetErrorString; after success qlmGetErrorString tells how many
// lines were skipped ("skipped N lines: not UTF-8 or too long").
// qlmGetAlternates writes the other keys of the keymap with the key's output,
// each followed by a space, and returns their number. qlmShowDictionary checks
// the word just typed in context and may offer a correction: true when the user
// chose one (output, at least 32 units, holds it and the erase count covers the
// whole word), false otherwise with both unchanged.
QLM_EXPORT QlmBool QLM_API qlmAddToDictionary(const char* path, int* added, int* duplicates);
QLM_EXPORT QlmBool QLM_API qlmShowDictionary(qlm::TranslitContext* context, int* eraseCount, QlmWChar* output);
QLM_EXPORT int QLM_API qlmGetAlternates(int keymapId, const char* key, char* buffer, int size);
QLM_EXPORT QlmBool QLM_API qlmIsDictAvailable();
QLM_EXPORT void QLM_API qlmCloseDB();

// Language fonts: "face:size" per language in the settings' Fonts subkey.
QLM_EXPORT QlmBool QLM_API qlmGetFontDetails(const char* language, char* face, int size, int* pointSize);
QLM_EXPORT void QLM_API qlmSetFontDetails(const char* language, const char* face, int pointSize);
QLM_EXPORT char* QLM_API qlmGetKMapFontName(int keymapId, char* face, int size, int* pointSize,
                                            QlmBool preferLanguageFont);
