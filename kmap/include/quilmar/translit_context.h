// The per-caller conversion record and its typing-history entry, as they cross
// the library boundary: the hook and other callers own a TranslitContext and
// pass it to qlmTranslit. The layout is fixed (packed, checked below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qlm {

inline constexpr size_t kOutputUnits = 32;  // UTF-16 units of an output, without its terminator

#pragma pack(push, 1)
// One converted key in the typing history. All zero: the empty entry.
struct HistoryEntry {
    uint32_t ordinal;   // of the MappingEntry that produced it
    uint32_t section;   // 1 vowel, 2 consonant, 3 digit, 4 other, 5 vowel sign on a consonant
    char16_t output[kOutputUnits + 1];
    char tag[8];
};
#pragma pack(pop)
static_assert(sizeof(HistoryEntry) == 82);
static_assert(offsetof(HistoryEntry, output) == 8);
static_assert(offsetof(HistoryEntry, tag) == 74);

inline constexpr uint32_t kVowelSignSection = 5;

class TypingHistory;

// How the context refers to its history: the object itself in the 32-bit
// product (callers delete it through its virtual destructor), a handle into a
// table of this process where pointers do not fit the record's 4 bytes.
#if UINTPTR_MAX == 0xFFFFFFFF
using HistoryRef = TypingHistory*;
#else
using HistoryRef = uint32_t;
#endif
static_assert(sizeof(HistoryRef) == 4);

inline constexpr size_t kInputCapacity = 255;  // pending characters, without the terminator

#pragma pack(push, 1)
// Callers create it zero-filled and set kmapId.
struct TranslitContext {
    uint32_t window;             // the caller's
    uint32_t outputKind;         // the caller's
    uint8_t literalMode;         // 1 while the keymap's literal-mode toggle is active
    int32_t kmapId;
    int32_t pendingBackspaces;   // the caller's
    int32_t pendingRetyped;      // the caller's
    int32_t inputLength;
    int32_t dictionaryLanguage;  // copied from the keymap on every conversion
    char input[kInputCapacity + 1];  // pending Latin input, NUL-terminated, ANSI code page
    HistoryEntry deferredForm;   // held back for later output; empty when its ordinal is 0
    HistoryRef history;          // created by the engine on the first conversion
};
#pragma pack(pop)
static_assert(sizeof(TranslitContext) == 371);
static_assert(offsetof(TranslitContext, literalMode) == 8);
static_assert(offsetof(TranslitContext, kmapId) == 9);
static_assert(offsetof(TranslitContext, pendingBackspaces) == 13);
static_assert(offsetof(TranslitContext, pendingRetyped) == 17);
static_assert(offsetof(TranslitContext, inputLength) == 21);
static_assert(offsetof(TranslitContext, dictionaryLanguage) == 25);
static_assert(offsetof(TranslitContext, input) == 29);
static_assert(offsetof(TranslitContext, deferredForm) == 285);
static_assert(offsetof(TranslitContext, history) == 367);

// The context's history; null before the first conversion.
TypingHistory* historyOf(const TranslitContext& context);
// Creates the history when the context has none; returns it.
TypingHistory& ensureHistory(TranslitContext& context);
// Destroys the history (the owner does this with the context).
void destroyHistory(TranslitContext& context);

// The pending input as the engine sees it: inputLength, bounded by the buffer
// and by the terminator, so a caller's bad length cannot make it read past.
size_t pendingLength(const TranslitContext& context);

// Input emptied, deferred form emptied, history cleared.
void resetContext(TranslitContext& context);
// Deferred form emptied and history cleared; the pending input stays. What the
// engine does at a word end or a literal-mode toggle, so that input still
// waiting behind it (as in whole-text conversion) is not thrown away.
void resetWord(TranslitContext& context);
// Removes the first n pending characters.
void dropLeadingChars(TranslitContext& context, size_t n);
// Appends as much of text as fits (up to 255 pending characters); returns how
// many characters were taken.
size_t appendInput(TranslitContext& context, std::string_view text);

}  // namespace qlm
