// Typing through the engine as the hook does: each key joins the pending
// input; a converted call erases and writes on a simulated screen, and the
// input still pending is shown as typed; a separator ends the word. What a
// call writes goes through a buffer of the size the hook passes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "format/kmap.h"
#include "engine/translit_context.h"

namespace qlm::test {

// Letters for outputs, so that reordering is readable: one form of each kind
// that rewrites earlier output.
inline constexpr const char* kRewritingForms =
    "#id = forms\n#language = Test\n#virama = '+', normal\n"
    "#vowels\na 'A' ''\ni 'I' [b]'i'\ne 'E' [a]'e'\n"
    "#consonants\nk 'K'\nr 'R' [r]'^'\nj 'J' [c]'%'\nt 'T' [w]'t'\nd 'D' [A]'d'\nn 'N' [W]'n'\n";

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
    // Through the exported call with the hook's 256-unit buffer, the keymap
    // found by its ID in the catalogue.
    explicit TypingSimulator(int keymapId);
    ~TypingSimulator();
    TypingSimulator(const TypingSimulator&) = delete;
    TypingSimulator& operator=(const TypingSimulator&) = delete;

    // Types one key; returns what the engine answered.
    KeyResult type(char key, uint32_t modifiers = 0);
    // Types every key of keys.
    void typeAll(const std::string& keys);

    // The screen: converted text, then the pending input as typed.
    const std::u16string& screen() const { return screen_; }
    TranslitContext& context() { return context_; }
    // Set when a result erased more than the screen held.
    bool erasedTooMuch() const { return erasedTooMuch_; }
    // Set when a result did not fit the caller's buffer (and so was cut);
    // through the exported call only the screen can tell.
    bool outputCut() const { return outputCut_; }

private:
    bool convert(uint32_t modifiers, KeyResult& result);
    bool endsWord(char key) const;

    KMap* keymap_ = nullptr;  // null: through the exported call
    TranslitContext context_{};
    std::u16string screen_;
    bool erasedTooMuch_ = false;
    bool outputCut_ = false;
};

std::string utf8(const std::u16string& text);

}  // namespace qlm::test
