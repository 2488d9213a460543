// Whole texts go through the keymap engine's exported functions and the
// shared context helpers only: this code lives in a library of its own.
#include "whole_text.h"
#include "word_memo.h"

#include <algorithm>

#include "quilmar/exports.h"
#include "quilmar/ascii_case.h"
#include "quilmar/separators.h"
#include "quilmar/translit_context.h"
#include "quilmar/utf8.h"

namespace qlm::utils {

namespace {
// The buffer a caller passes to qlmTranslit: 255 units and the terminator.
constexpr int kCallBuffer = 256;
// qlmGetEncoding's code for Unicode output.
constexpr int kUnicodeEncoding = 0;

// True when the engine can have the keymap (loading it if need be).
bool keymapAvailable(int keymapId) {
    char scheme[kCallBuffer] = {};
    return qlmGetKMapScheme(keymapId, scheme, sizeof scheme) != nullptr;
}

// One call of the engine on the context: the text to write after erasing
// erase characters, or false when nothing converted.
bool translitOnce(TranslitContext& context, int& erase, std::u16string& text) {
    QlmWChar buffer[kCallBuffer];  // terminated by every call that converts
    buffer[0] = 0;
    erase = 0;
    if (!qlmTranslit(&context, &erase, buffer, 0)) return false;
    text.clear();
    for (int i = 0; i < kCallBuffer && buffer[i] != 0; ++i) text.push_back(static_cast<char16_t>(buffer[i]));
    return true;
}

// Whole texts convert through their own context, destroyed with it.
class OwnContext {
public:
    explicit OwnContext(int keymapId) : context_{} { context_.kmapId = keymapId; }
    ~OwnContext() { destroyHistory(context_); }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;
    TranslitContext& get() { return context_; }

private:
    TranslitContext context_;
};

bool schemeIsUnicode(int keymapId) {
    char scheme[9] = {};
    if (qlmGetKMapScheme(keymapId, scheme, sizeof scheme) == nullptr) return false;
    return equalsIgnoringAsciiCase(scheme, "unicode");
}
}  // namespace

namespace {
// A declined character at the front of the pending input, as text: a whole
// UTF-8 sequence in UTF-8 input, else the byte as the unit it was narrowed from.
size_t takeDeclined(const TranslitContext& context, InputForm form, std::u16string& output) {
    const size_t pending = pendingLength(context);
    const unsigned char lead = static_cast<unsigned char>(context.input[0]);
    if (form == InputForm::Utf8 && lead >= 0x80) {
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length <= pending) {
            const std::u16string decoded = utf8ToUtf16(std::string_view(context.input, length));
            if (decoded.find(u'\uFFFD') == std::u16string::npos) {
                output += decoded;
                return length;
            }
        }
    }
    output.push_back(static_cast<char16_t>(lead));
    return 1;
}
}  // namespace

namespace {
// Words of the text that end at a break of the memo, converted once and then
// taken from it. A word starts where the context is fresh: at the text's start
// or right after a break, with literal mode off and no key declined.
class WordReuse {
public:
    WordReuse(std::string_view input, InputForm form, WordMemo* memo)
        : input_(input), memo_(memo != nullptr && memo->form() == form ? memo : nullptr) {}

    // At consumed (all input before it converted, literal mode off, no key
    // declined): a word watched to its end is remembered; at the start of a
    // word, its output from the memo, whose length goes to taken; otherwise
    // null, and a word starting there is watched as it converts.
    const std::u16string* next(size_t consumed, const std::u16string& output, size_t& taken) {
        if (watching_ && consumed >= wordEnd_) {
            // Ended where it should, with nothing of earlier output rewritten.
            if (consumed == wordEnd_ && lowestOutput_ >= outputStart_)
                memo_->remember(input_.substr(wordStart_, wordEnd_ - wordStart_),
                                std::u16string_view(output).substr(outputStart_));
            watching_ = false;
        }
        if (memo_ == nullptr || watching_) return nullptr;
        if (consumed > 0 && !memo_->isBreak(input_[consumed - 1])) return nullptr;
        size_t end = consumed;
        const size_t limit = std::min(input_.size(), consumed + WordMemo::kMaxWordBytes);
        while (end < limit && !memo_->isBreak(input_[end])) ++end;
        // The last byte of the text is no break: a final line feed is no part of the text.
        if (end >= limit || end + 1 >= input_.size()) return nullptr;
        const std::string_view word = input_.substr(consumed, end + 1 - consumed);
        if (const std::u16string* known = memo_->find(word)) {
            taken = word.size();
            return known;
        }
        watching_ = true;
        wordStart_ = consumed;
        wordEnd_ = end + 1;
        outputStart_ = lowestOutput_ = output.size();
        return nullptr;
    }
    // The output was cut back to size by a rewrite.
    void outputCut(size_t size) { lowestOutput_ = std::min(lowestOutput_, size); }
    // Literal mode or a declined key: the context may not be fresh at the break.
    void stopWatching() { watching_ = false; }

private:
    std::string_view input_;
    WordMemo* memo_;
    bool watching_ = false;
    size_t wordStart_ = 0, wordEnd_ = 0, outputStart_ = 0, lowestOutput_ = 0;
};
}  // namespace

void convertWholeText(int keymapId, std::string_view input, InputForm form, std::u16string& output, WordMemo* memo) {
    output.clear();
    OwnContext own(keymapId);
    TranslitContext& context = own.get();
    if (!keymapAvailable(keymapId)) {
        // The engine tells the user once (as qlmTranslit does to every caller
        // of a keymap it cannot have); the text comes back as it was, without
        // the appended line feed.
        int erase = 0;
        std::u16string none;
        translitOnce(context, erase, none);
        const std::string_view text = !input.empty() && input.back() == '\n' ? input.substr(0, input.size() - 1) : input;
        if (form == InputForm::Utf8) {
            output = utf8ToUtf16(text);
        } else {
            for (char c : text) output.push_back(static_cast<unsigned char>(c));
        }
        return;
    }
    size_t position = 0;
    bool retry = false;
    std::u16string step;
    WordReuse reuse(input, form, memo != nullptr && memo->keymapId() == keymapId ? memo : nullptr);
    for (;;) {
        if (context.literalMode != 0 || retry) {
            reuse.stopWatching();
        } else {
            const size_t consumed = position - pendingLength(context);
            size_t taken = 0;
            const std::u16string* known = reuse.next(consumed, output, taken);
            if (known != nullptr) {
                // The word is in the pending input or beyond it.
                const size_t pendingPart = std::min(taken, pendingLength(context));
                dropLeadingChars(context, pendingPart);
                position += taken - pendingPart;
                output += *known;
                continue;
            }
        }
        const bool inputLeft = position < input.size();
        if (!inputLeft && pendingLength(context) == 0) return;
        if (inputLeft) {
            position += appendInput(context, input.substr(position));
        } else if (pendingLength(context) == 1 && context.input[0] == '\n') {
            resetContext(context);  // the line feed appended to the text
            continue;
        }
        const int shown = static_cast<int>(pendingLength(context)) - 1;
        int erase = 0;
        if (translitOnce(context, erase, step)) {
            // The erase count covers the pending characters before the newest
            // (a screen shows them as typed, a whole text never does) and what
            // the call rewrites of the output already produced.
            const size_t rewrite = static_cast<size_t>(std::max(0, erase - shown));
            output.resize(output.size() - std::min(rewrite, output.size()));
            reuse.outputCut(output.size());
            output += step;
            retry = false;
            // A word ending at the very end of the text ends at the line feed
            // appended to it, which the engine then writes after the word's
            // final form: that line feed is no part of the text.
            const bool finalLineFeedTaken = position >= input.size() && pendingLength(context) == 0 &&
                                            !input.empty() && input.back() == '\n';
            if (finalLineFeedTaken && !output.empty() && output.back() == u'\n') output.pop_back();
            continue;
        }
        if (pendingLength(context) == 1 && context.input[0] == '\n') {
            resetContext(context);
            retry = true;
            continue;
        }
        const char first = context.input[0];
        const bool separator = isSeparatorChar(static_cast<unsigned char>(first)) &&
                               (first == '\0' || !qlmIsNonSeparator(keymapId, static_cast<unsigned char>(first)));
        if (separator || retry) {
            dropLeadingChars(context, takeDeclined(context, form, output));
            resetWord(context);
            retry = false;
        } else {
            retry = true;
        }
    }
}

std::vector<std::string> splitChain(std::string_view chain) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos <= chain.size()) {
        const size_t end = chain.find_first_of(";,", pos);
        const std::string_view name = chain.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!name.empty()) names.emplace_back(name);
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return names;
}

std::string lowByteNarrowing(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text) narrow.push_back(static_cast<char>(unit & 0xFF));
    return narrow;
}

InputForm inputFormOf(int keymapId) { return schemeIsUnicode(keymapId) ? InputForm::Utf8 : InputForm::LowBytes; }

std::string engineInput(std::u16string_view text, InputForm form) {
    std::string input = form == InputForm::Utf8 ? utf16ToUtf8(text) : lowByteNarrowing(text);
    input.push_back('\n');
    return input;
}

namespace {
// The chain's keymaps one after another; firstInput(form) gives the text in
// the form the first keymap reads.
template <typename FirstInput>
bool convertChain(std::string_view chain, FirstInput firstInput, std::u16string& output, WordMemos* memos) {
    const std::vector<std::string> names = splitChain(chain);
    std::string input;
    InputForm form = InputForm::LowBytes;
    for (size_t i = 0; i < names.size(); ++i) {
        const int keymapId = qlmGetKMapID(names[i].c_str());
        if (keymapId < 0) return false;
        if (i == 0) {
            form = inputFormOf(keymapId);
            input = firstInput(form);
        }
        convertWholeText(keymapId, input, form, output, memos != nullptr ? &memos->of(keymapId, form) : nullptr);
        if (i + 1 == names.size()) break;
        // The next keymap reads this one's output: UTF-8 of Unicode output,
        // else the bytes it carries. Its own scheme plays no part.
        form = qlmGetEncoding(keymapId) != kUnicodeEncoding ? InputForm::LowBytes : InputForm::Utf8;
        input = engineInput(output, form);
    }
    return true;
}

// Valid UTF-8 of characters up to U+00FF as one byte each, with the line feed
// whole-text conversion drops again; false on anything else.
bool latin1WithLineFeed(std::string_view utf8, std::string& narrow) {
    narrow.clear();
    narrow.reserve(utf8.size() + 1);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            narrow.push_back(static_cast<char>(lead));
            continue;
        }
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= utf8.size()) return false;
        const unsigned char next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) return false;
        narrow.push_back(static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F)));
    }
    narrow.push_back('\n');
    return true;
}
}  // namespace

bool convertThroughChain(std::string_view chain, std::u16string_view text, std::u16string& output, WordMemos* memos) {
    return convertChain(chain, [&](InputForm form) { return engineInput(text, form); }, output, memos);
}

bool convertUtf8ThroughChain(std::string_view chain, std::string_view utf8, std::u16string& output, WordMemos* memos) {
    const auto firstInput = [&](InputForm form) {
        std::string input;
        if (form == InputForm::Utf8 && decodesWithoutReplacement(utf8)) {
            // Valid UTF-8 comes back from UTF-16 as it was.
            input.reserve(utf8.size() + 1);
            input.append(utf8).push_back('\n');
        } else if (form == InputForm::Utf8 || !latin1WithLineFeed(utf8, input)) {
            input = engineInput(utf8ToUtf16(utf8), form);
        }
        return input;
    };
    return convertChain(chain, firstInput, output, memos);
}

}  // namespace qlm::utils
