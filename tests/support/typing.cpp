/*
 * Drives the engine one key at a time and keeps a simulated screen of what the user would see.
 * type appends each key to the shared TranslitContext and decides with endsWord, before
 * converting, whether the key ends the word. It then asks convert for the answer, either from a
 * loaded KMap through transliterate or through the exported qlmTranslit with a fixed buffer.
 * Finally it applies the erase count and output to screen_, re-shows the still-pending input bytes
 * and resets the context when the word ended. The destructor releases the context's history, and
 * keymapFromSource compiles source text, writes it to a file and loads that file back.
 */
#include "typing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "format/archive.h"
#include "compiler/compiler.h"
#include "engine/separators.h"
#include "engine/transliterator.h"
#include "common/utf8.h"
#include "quilmar/exports.h"

namespace qlm::test {

std::unique_ptr<KMap> keymapFromSource(const std::string& source, const std::string& directory) {
    KeymapCompiler compiler;
    std::istringstream in(source);
    EXPECT_TRUE(compiler.compile(in)) << compiler.errorText();
    // The file name is fixed, so each call replaces the keymap written by the previous call in the
    // same directory.
    const std::string path = directory + "engine-test.qkm";
    Archive ar = Archive::storeFile(path);
    // Serialize is called on a non-const keymap, so the compiler's const result is cast to pass it
    // to the storing archive.
    const_cast<KMapImg&>(compiler.keymap()).Serialize(ar);
    EXPECT_TRUE(ar.finish());
    return std::unique_ptr<KMap>(KMap::LoadKMap(path.c_str(), true));
}

TypingSimulator::TypingSimulator(KMap& keymap) : keymap_(&keymap) {}

TypingSimulator::TypingSimulator(int keymapId) { context_.kmapId = keymapId; }

TypingSimulator::~TypingSimulator() { destroyHistory(context_); }

KeyResult TypingSimulator::type(char key, uint32_t modifiers) {
    appendInput(context_, std::string_view(&key, 1));
    const bool separator = endsWord(key);
    KeyResult result{};
    result.converted = convert(modifiers, result);
    if (!result.converted) {
        // The byte goes through unsigned char, so keys above 0x7F appear as U+0080 to U+00FF
        // rather than as sign-extended values.
        screen_.push_back(static_cast<unsigned char>(key));  // let through as typed
        if (separator) resetContext(context_);
        return result;
    }
    // A negative erase, or one larger than the screen, sets the flag and empties the screen; for
    // example, with 2 units shown and an erase of 3, the screen becomes empty.
    if (result.erase < 0 || static_cast<size_t>(result.erase) > screen_.size()) {
        erasedTooMuch_ = true;
        screen_.clear();
    } else {
        screen_.resize(screen_.size() - static_cast<size_t>(result.erase));
    }
    if (result.output.size() > kMaxCallOutput) outputCut_ = true;
    // At most kMaxCallOutput units are shown, as with the hook's buffer; anything longer was
    // already flagged above.
    screen_.append(result.output, 0, kMaxCallOutput);
    for (size_t i = 0; i < pendingLength(context_); ++i) screen_.push_back(static_cast<unsigned char>(context_.input[i]));
    if (separator) resetContext(context_);
    return result;
}

bool TypingSimulator::convert(uint32_t modifiers, KeyResult& result) {
    if (keymap_ != nullptr) return transliterate(*keymap_, context_, result.erase, result.output, modifiers);
    // The buffer has one unit more than kMaxCallOutput, and the loop reads up to the first zero or
    // to its end. An answer filling every unit therefore yields more than kMaxCallOutput units,
    // and type flags it as cut.
    QlmWChar buffer[kMaxCallOutput + 1] = {};
    const bool converted = qlmTranslit(&context_, &result.erase, buffer, modifiers) != 0;
    for (size_t i = 0; i <= kMaxCallOutput && buffer[i] != 0; ++i) result.output.push_back(static_cast<char16_t>(buffer[i]));
    return converted;
}

// As the hook does: a separator ends the word whatever the engine made of it.
bool TypingSimulator::endsWord(char key) const {
    const unsigned char c = static_cast<unsigned char>(key);
    if (!isSeparatorChar(c)) return false;
    // With a loaded keymap, its own nonSeparators string decides; otherwise the exported call
    // looks the key up by the keymap ID.
    if (keymap_ != nullptr) return keymap_->nonSeparators.find(key) == std::string::npos;
    return !qlmIsNonSeparator(context_.kmapId, c);
}

void TypingSimulator::typeAll(const std::string& keys) {
    for (char key : keys) type(key);
}

std::string utf8(const std::u16string& text) { return utf16ToUtf8(text); }

}  // namespace qlm::test
