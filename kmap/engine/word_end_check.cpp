/*
 * Keeps one process-wide check in an atomic function pointer, and calls it only when it is set.
 */
#include "engine/word_end_check.h"

#include <atomic>

namespace qlm {

namespace {
std::atomic<WordEndCheck> installed{nullptr};
}

void installWordEndCheck(WordEndCheck check) { installed.store(check); }

bool checkWordAtWordEnd(TranslitContext& context, int& eraseCount, std::u16string& output) {
    const WordEndCheck check = installed.load();
    // With no check installed the answer is false, and eraseCount and output stay as they were.
    return check != nullptr && check(context, eraseCount, output);
}

}  // namespace qlm
