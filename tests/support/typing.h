// Typing through the engine as the hook does: each key joins the pending
// input; a converted call erases and writes on a simulated screen, and the
// input still pending is shown as typed; a separator ends the word.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "format/kmap.h"
#include "engine/translit_context.h"

namespace qlm::test {

// Compiles a keymap source into a loaded keymap (the test fails on errors).
std::unique_ptr<KMap> keymapFromSource(const std::string& source, const std::string& directory);

struct KeyResult {
    bool converted;
    int erase;
    std::u16string output;
};

class TypingSimulator {
public:
    explicit TypingSimulator(KMap& keymap);
    ~TypingSimulator();

    // Types one key; returns what the engine answered.
    KeyResult type(char key, uint32_t modifiers = 0);
    // Types every key of keys.
    void typeAll(const std::string& keys);

    // The screen: converted text, then the pending input as typed.
    const std::u16string& screen() const { return screen_; }
    TranslitContext& context() { return context_; }
    // Set when a result erased more than the screen held.
    bool erasedTooMuch() const { return erasedTooMuch_; }

private:
    KMap& keymap_;
    TranslitContext context_{};
    std::u16string screen_;
    bool erasedTooMuch_ = false;
};

std::string utf8(const std::u16string& text);

}  // namespace qlm::test
