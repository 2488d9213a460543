#include "key_conversion.h"

#include <cstring>

#include "direct_input.h"
#include "quilmar/exports.h"

namespace qlm::kbd {
namespace {
constexpr size_t kOutputUnits = 256;  // what the engine writes for one key, terminator included
constexpr char kBackspace = 8;

bool isSeparator(const TranslitContext& context, unsigned char ch) {
    return qlmIsSeparatorChar(ch) && !qlmIsNonSeparator(context.kmapId, ch);
}

// The engine tells of a keymap it cannot find with a message box, which here
// would stop the application at every key.
// A hooked process reads the catalogue at its first key, as the engine would.
bool keymapKnown(int keymapId) {
    if (keymapId < 0) return false;
    if (qlmGetKMapCount() == 0 && qlmLoadKMaps(nullptr) == 0) return false;
    char stringId[32];
    return qlmGetKMapStringID(keymapId, stringId, sizeof stringId);
}

int pendingInputLength(const TranslitContext& context) {
    const int length = context.inputLength;
    if (length <= 0) return 0;
    return length < static_cast<int>(kInputCapacity) ? length : static_cast<int>(kInputCapacity);
}

// Asks the engine; when it converted, erases what it replaces and types its
// text followed by the input it left pending (shown as typed, in Latin).
bool convertAndDeliver(WindowContext& window, QlmDword modifiers) {
    TranslitContext& context = window.context;
    int erase = 0;
    QlmWChar output[kOutputUnits] = {};
    if (!qlmTranslit(&context, &erase, output, modifiers)) return false;
    wchar_t text[kOutputUnits + kInputCapacity];
    size_t length = 0;
    while (length < kOutputUnits - 1 && output[length] != 0) {
        text[length] = output[length];
        ++length;
    }
    const int pending = pendingInputLength(context);
    for (int i = 0; i < pending; ++i) text[length++] = static_cast<unsigned char>(context.input[i]);
    sendBackspaces(window, erase);
    sendText(window, text, length);
    return true;
}

// A full input: whatever the engine makes of it first, then room for the new key.
void makeRoom(WindowContext& window, QlmDword modifiers) {
    TranslitContext& context = window.context;
    if (pendingInputLength(context) < static_cast<int>(kInputCapacity)) return;
    convertAndDeliver(window, modifiers);
    if (pendingInputLength(context) >= static_cast<int>(kInputCapacity)) qlmResetContext(&context);
}
}  // namespace

bool processTypedChar(WindowContext& window, unsigned char ch, QlmDword modifiers) {
    TranslitContext& context = window.context;
    // Other timings are not converted by this build: their keys pass as typed.
    if (qlmGetOutputOption() != 0) return false;
    if (!keymapKnown(context.kmapId)) return false;
    if (ch == kBackspace) {
        // The application deletes what it shows; the engine forgets it too.
        if (context.inputLength > 0) {
            context.inputLength = pendingInputLength(context) - 1;
            context.input[context.inputLength] = '\0';
        } else {
            qlmDropLastHistoryEntry(&context);
        }
        return false;
    }
    if (ch >= 0x80) {
        qlmResetContext(&context);
        return false;
    }
    makeRoom(window, modifiers);
    const int length = pendingInputLength(context);
    context.input[length] = static_cast<char>(ch);
    context.input[length + 1] = '\0';
    context.inputLength = length + 1;

    const bool separator = isSeparator(context, ch);
    const bool converted = convertAndDeliver(window, modifiers);
    if (separator) qlmResetContext(&context);
    if (converted) return true;
    if (ch < 0x20 && !separator) {
        // Control keys leave the input and do their own work in the application.
        context.inputLength = pendingInputLength(context) - 1;
        context.input[context.inputLength] = '\0';
        return false;
    }
    if (ch >= 0x20 && !separator) {
        // Declined, it stays pending and is shown as typed, in order with the
        // keys injected before it.
        const wchar_t typed = ch;
        sendText(window, &typed, 1);
        return true;
    }
    return false;
}

}  // namespace qlm::kbd
