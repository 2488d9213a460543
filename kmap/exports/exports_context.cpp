// Exported operations on a context that a caller owns.
#include "engine/separators.h"
#include "engine/translit_context.h"
#include "engine/typing_history.h"
#include "quilmar/exports.h"

using namespace qlm;

QLM_EXPORT void QLM_API qlmResetContext(TranslitContext* context) {
    if (context != nullptr) resetContext(*context);
}

QLM_EXPORT void QLM_API qlmDropLastHistoryEntry(TranslitContext* context) {
    if (context == nullptr) return;
    // A context may have no history yet, in which case nothing is dropped.
    TypingHistory* history = historyOf(*context);
    if (history == nullptr || history->empty()) return;
    history->dropLast();
}

QLM_EXPORT void QLM_API qlmReleaseContext(TranslitContext* context) {
    // Destroys the context's history. The context itself remains the caller's.
    if (context != nullptr) destroyHistory(*context);
}

QLM_EXPORT QlmBool QLM_API qlmIsSeparatorChar(int character) {
    // Values outside 0 to 255 are never separators: 0x100 gives 0.
    return character >= 0 && character <= 0xFF && isSeparatorChar(static_cast<unsigned char>(character)) ? 1 : 0;
}
