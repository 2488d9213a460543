// A mutated compiled keymap, loaded as the engine loads keymaps and then used:
// text converted through it whole (as much pending input as fits, call after
// call) and key by key (as the hook types), both with the keymap's own keys
// and with fixed text. Whatever loads must convert without faults, every call
// must take input or decline, and no key may erase more than is on screen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/separators.h"
#include "engine/translit_context.h"
#include "engine/transliterator.h"
#include "format/kmap.h"
#include "platform/files.h"
#include "platform/user_messages.h"

namespace {
std::string& keymapPath() {
    static std::string path;
    return path;
}

// Text that exercises the keymap: its own keys (sorted, so that the run does
// not depend on the hash order), each alone and run together, then fixed text.
std::string textFor(const KMap& keymap) {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : keymap.keyTable) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    if (keys.size() > 48) keys.resize(48);
    std::string text;
    for (const std::string& key : keys) text += key + " ";
    for (const std::string& key : keys) text += key;
    text += " namaste duniyaa. kShatriya 123 aa.N ^#$ ~ \\ a\tb\r\nz";
    return text;
}

// Whole text: the engine's answers are joined, nothing is on screen to erase.
// A declined character is passed over as the whole-text converter does, so any
// text takes a bounded number of calls.
void convertWhole(KMap& keymap, const std::string& text) {
    qlm::TranslitContext context{};
    size_t position = 0;
    for (size_t calls = 0; position < text.size() || qlm::pendingLength(context) > 0; ++calls) {
        if (calls > 8 * text.size() + 64) std::abort();  // a call that neither takes input nor declines
        position += qlm::appendInput(context, std::string_view(text).substr(position));
        int erase = 0;
        std::u16string output;
        const bool converted = qlm::transliterate(keymap, context, erase, output, 0);
        if (output.size() > qlm::kMaxCallOutput) std::abort();
        if (!converted) {
            qlm::dropLeadingChars(context, 1);
            qlm::resetWord(context);
        }
    }
    qlm::destroyHistory(context);
}

// Key by key as the hook types: a declined key is let through, a converted
// one erases from what is on screen (never more) and writes its output, and a
// separator ends the word.
void typeKeys(KMap& keymap, const std::string& text, uint32_t modifiers) {
    qlm::TranslitContext context{};
    size_t shown = 0;
    for (char key : text) {
        if (qlm::pendingLength(context) >= qlm::kInputCapacity) qlm::resetContext(context);
        qlm::appendInput(context, std::string_view(&key, 1));
        const bool separator = qlm::isSeparatorChar(static_cast<unsigned char>(key)) &&
                               keymap.nonSeparators.find(key) == std::string::npos;
        int erase = 0;
        std::u16string output;
        if (qlm::transliterate(keymap, context, erase, output, modifiers)) {
            if (erase < 0 || static_cast<size_t>(erase) > shown || output.size() > qlm::kMaxCallOutput) std::abort();
            shown = shown - static_cast<size_t>(erase) + output.size() + qlm::pendingLength(context);
        } else {
            ++shown;
        }
        if (separator) qlm::resetContext(context);
    }
    qlm::destroyHistory(context);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Load messages (damaged files, notices, shaping-library questions) have no one to read them.
    qlm::platform::setMessageHandler([](const qlm::platform::UserMessage& m) {
        return m.kind == qlm::platform::MessageKind::YesNoQuestion ? qlm::platform::MessageAnswer::Yes
                                                                  : qlm::platform::MessageAnswer::Ok;
    });
    const std::string directory = qlm::platform::temporaryDirectory();
    if (directory.empty()) std::abort();
    const std::string own = directory + "fuzz_keymap_engine-" + std::to_string(getpid());
    // An empty settings store of its own: no dictionary, default options.
    setenv("QUILMAR_REGISTRY", (own + ".settings").c_str(), 1);
    keymapPath() = own + ".qkm";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(keymapPath().c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    std::unique_ptr<KMap> keymap(KMap::LoadKMap(keymapPath().c_str(), 1));
    if (!keymap) return 0;
    const std::string text = textFor(*keymap);
    convertWhole(*keymap, text);
    typeKeys(*keymap, text, 0);
    typeKeys(*keymap, text, qlm::kAltHeld | qlm::kShiftHeld);
    return 0;
}
