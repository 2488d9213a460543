// The conversion of one call: match the longest key at the front of the
// pending input, produce its output (rewriting earlier output through the
// typing history where the keymap's forms say so), then go on with the rest of
// the input the same way. The rest is converted in a loop, not by recursion, so
// that no input can deepen the stack.
#include "engine/transliterator.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/word_end_check.h"
#include "format/kmap.h"
#include "platform/ansi_codepage.h"
#include "engine/separators.h"
#include "engine/typing_history.h"

namespace qlm {

namespace {

constexpr char16_t kLiteralToggle = 0xFFFE;
constexpr char16_t kRepeat = 0xFFFA;
constexpr char16_t kSwallow = 0xFFFD;
constexpr char16_t kNotStandalone = 0xFFFF;

// Room one more key may need in the output: its own output and a rewritten
// neighbour. Pending input beyond this waits for the next call.
constexpr size_t kRoomForOneKey = 3 * kOutputUnits;

// Tags hold at most 7 letters; the eighth byte is the terminator whatever it holds.
size_t tagLength(const char* tag) {
    size_t n = 0;
    while (n < 7 && tag[n] != '\0') ++n;
    return n;
}
bool tagHas(const char* tag, char c) { return c != '\0' && std::memchr(tag, c, tagLength(tag)) != nullptr; }
bool tagStartsWith(const char* tag, char c) { return tagLength(tag) > 0 && tag[0] == c; }
std::string_view tagText(const char* tag) { return std::string_view(tag, tagLength(tag)); }

HistoryEntry makeEntry(uint32_t ordinal, uint32_t section, std::u16string_view output, const char* tag) {
    HistoryEntry entry{};
    entry.ordinal = ordinal;
    entry.section = section;
    const size_t units = std::min(output.size(), kOutputUnits);
    std::memcpy(entry.output, output.data(), units * sizeof(char16_t));
    std::memcpy(entry.tag, tag, tagLength(tag));
    return entry;
}

// An entry for key e whose output and tag come from source (the key's own
// record or one of its forms): the records share the layout of those fields.
template <typename Source>
HistoryEntry entryWith(const MappingEntry& e, const Source& source) {
    HistoryEntry entry;
    entry.ordinal = e.ordinal;
    entry.section = e.section;
    std::memcpy(entry.output, source.output, sizeof entry.output);
    std::memcpy(entry.tag, source.tag, sizeof entry.tag);
    entry.tag[7] = '\0';
    return entry;
}
HistoryEntry entryFor(const MappingEntry& e) { return entryWith(e, e); }
HistoryEntry entryFor(const MappingEntry& e, const AlternateForm& form) { return entryWith(e, form); }

struct StepResult {
    bool converted = false;
    bool goOnWithRemainder = false;
};

// One key at the front of the input.
class KeyStep {
public:
    KeyStep(KMap& keymap, TranslitContext& context, int& erase, std::u16string& out, uint32_t modifiers)
        : km_(keymap), ctx_(context), n_(erase), o_(out), modifiers_(modifiers) {}

    StepResult run();

private:
    StepResult literalStep();
    StepResult wordEnd(const AlternateForm& finalForm);
    bool waitsForLongerKey(const MappingEntry& e, std::string_view rest) const;
    const AlternateForm* formOf(uint32_t ordinal, uint8_t formClass) const {
        return km_.formFor(ordinal, prevTag_, formClass);
    }
    const AlternateForm* finalFormOfPrevious(std::string_view selectors) const;
    // The plain output of the previous key, as the keymap defines it.
    std::u16string previousKeyOutput() const {
        const MappingEntry* previous = km_.entryByOrdinal(prevOrdinal_);
        return previous != nullptr ? outputOf(*previous) : std::u16string();
    }
    size_t togglePrefixAtFront() const;

    KMap& km_;
    TranslitContext& ctx_;
    int& n_;
    std::u16string& o_;
    uint32_t modifiers_;

    HistoryEntry p_{};  // the last history entry
    uint32_t prevOrdinal_ = 0;
    int prevLength_ = 0;
    std::string_view prevTag_;  // within p_
    bool atWordStart_ = true;
    bool prevAtWordStart_ = true;
    bool prevIsConsonant_ = false;
};

const AlternateForm* KeyStep::finalFormOfPrevious(std::string_view selectors) const {
    if (prevAtWordStart_)
        if (const AlternateForm* f = km_.formFor(prevOrdinal_, selectors, 13)) return f;
    return km_.formFor(prevOrdinal_, selectors, 9);
}

bool KeyStep::waitsForLongerKey(const MappingEntry& e, std::string_view rest) const {
    const char* list = e.continuations;
    const char* end = e.continuations + sizeof e.continuations;
    while (list < end && *list != '\0') {
        size_t length = 0;
        while (list + length < end && list[length] != '\0') ++length;
        if (rest.size() <= length && std::string_view(list, rest.size()) == rest) return true;
        list += length + 1;
    }
    return false;
}

StepResult KeyStep::run() {
    const size_t length = pendingLength(ctx_);
    const std::string_view input(ctx_.input, length);
    if (ctx_.literalMode) return literalStep();
    if (length == 0) return {};

    // What the previous keys left: the selectors and word position for this key.
    TypingHistory* history = historyOf(ctx_);
    const size_t size = history ? history->size() : 0;
    if (history) p_ = history->last();
    prevOrdinal_ = p_.ordinal;
    prevLength_ = static_cast<int>(outputOf(p_).size());
    prevTag_ = tagText(p_.tag);
    atWordStart_ = size == 0 || tagHas(p_.tag, 'w');
    const HistoryEntry beforeP = history ? history->at(static_cast<ptrdiff_t>(size) - 2) : HistoryEntry{};
    prevAtWordStart_ = size <= 1 || (beforeP.ordinal != 0 && tagHas(beforeP.tag, 'w'));
    prevIsConsonant_ = history != nullptr && p_.section == static_cast<uint32_t>(Section::Consonants);

    // The longest key at the front. A separator that no key uses ends the word
    // when the previous key has a word-final form.
    const unsigned char first = static_cast<unsigned char>(input[0]);
    const bool endsWord = isSeparatorChar(first) && km_.nonSeparators.find(input[0]) == std::string::npos;
    size_t keyLength = 0;
    const MappingEntry* e = km_.longestKeyAt(input, keyLength);
    // Unless the whole input is a key, a word-final form of the previous key
    // comes before any shorter key.
    if (endsWord && !(e != nullptr && keyLength == length)) {
        if (const AlternateForm* f = finalFormOfPrevious(tagText(beforeP.tag))) return wordEnd(*f);
    }
    if (e == nullptr) return {};
    if (waitsForLongerKey(*e, input.substr(keyLength))) return {};

    o_.clear();
    bool emitted = false;
    bool holdBack = false;
    TypingHistory& h = ensureHistory(ctx_);
    // Entries up to here are on screen; this key may append more before a
    // later step rewrites the previous key, which stays at pIndex.
    const size_t shownEntries = h.size();
    const size_t pIndex = shownEntries > 0 ? shownEntries - 1 : 0;
    ctx_.dictionaryLanguage = km_.dictionaryLanguage;
    const std::u16string eOutput = outputOf(*e);
    const char16_t special = eOutput.empty() ? u'\0' : eOutput[0];
    const bool shifted = (modifiers_ & 0xFF) != 0;
    const bool alt = (modifiers_ & 0xFF00) != 0;
    const std::u16string& virama = km_.virama;

    if (special == kLiteralToggle) {
        ctx_.literalMode = 1;
        dropLeadingChars(ctx_, keyLength);
        resetWord(ctx_);
        return {true, false};
    }
    if (special == kRepeat) {
        o_ += outputOf(p_);
        h.append(makeEntry(e->ordinal, e->section, outputOf(p_), e->tag));
        emitted = true;
    }
    if (special == kSwallow) {
        dropLeadingChars(ctx_, keyLength);
        return {true, false};
    }

    // Alt and Shift forms, and the form a key takes at the start of a word.
    if (alt) {
        const AlternateForm* f = formOf(e->ordinal, 6);
        if (f == nullptr) return {};
        o_ += outputOf(*f);
        h.append(entryFor(*e, *f));
        emitted = true;
    }
    if (static_cast<signed char>(input[0]) < 0x20 && shifted) {
        if (formOf(e->ordinal, 7) == nullptr) return {};
        o_ += eOutput;
        h.append(entryFor(*e));
        emitted = true;
    }
    if (atWordStart_) {
        if (const AlternateForm* f = formOf(e->ordinal, 10)) {
            o_ += outputOf(*f);
            h.append(entryFor(*e, *f));
            emitted = true;
        }
    }

    // Virama modes 3 and 4: a repeated key (mode 3) or a repeated output
    // (mode 4) gives the virama.
    bool viramaByRepeat = false;
    if (km_.viramaMode == 3 || km_.viramaMode == 4) {
        const HistoryEntry r =
            tagStartsWith(p_.tag, 'h') && history ? history->at(static_cast<ptrdiff_t>(size) - 2) : p_;
        viramaByRepeat = km_.viramaMode == 4 ? eOutput == outputOf(r) : e->ordinal == prevOrdinal_;
        if (viramaByRepeat) {
            o_ = virama;
            h.append(makeEntry(e->ordinal, e->section, virama, e->tag));
            emitted = true;
        }
    }

    // A vowel after a consonant becomes its sign.
    if (!viramaByRepeat && !emitted && prevIsConsonant_ && !atWordStart_ &&
        e->section == static_cast<uint32_t>(Section::Vowels)) {
        uint8_t signClass = 1;
        const AlternateForm* sign = formOf(e->ordinal, 1);
        if (sign == nullptr) sign = formOf(e->ordinal, signClass = 2);
        if (sign == nullptr) sign = formOf(e->ordinal, signClass = 3);
        if (sign == nullptr) return {};
        const AlternateForm signForm = *sign;
        const std::u16string signOutput = outputOf(signForm);
        if (signClass == 1 && !signOutput.empty()) {
            if (const AlternateForm* f = km_.formFor(prevOrdinal_, tagText(signForm.tag), 5)) {
                n_ += prevLength_;
                o_ += outputOf(*f);
                h.replaceOutput(h.size() - 1, outputOf(*f));
            }
            o_ += signOutput;
        }
        if (signClass == 2) o_ += signOutput;
        if (signClass == 2 || signClass == 3) {
            size_t runStart = h.size();
            while (runStart > 0 && h.at(static_cast<ptrdiff_t>(runStart) - 1).section == 2) --runStart;
            const size_t runEnd = h.size();
            for (size_t i = runStart; i < runEnd; ++i) n_ += static_cast<int>(outputOf(h.at(i)).size());
            if (runStart < runEnd) {
                const HistoryEntry runFirst = h.at(static_cast<ptrdiff_t>(runStart));
                if (const AlternateForm* f = km_.formFor(runFirst.ordinal, tagText(signForm.tag), 5)) {
                    o_ += outputOf(*f);
                    // The run's own first entry takes the form: an earlier
                    // entry of the same key elsewhere in the word is not on
                    // screen at this place.
                    h.replaceOutput(runStart, outputOf(*f));
                } else {
                    o_ += outputOf(runFirst);
                }
            }
            if (signClass == 3) {
                if (const AlternateForm* f = formOf(e->ordinal, 3)) {
                    o_ += outputOf(*f);
                    h.append(makeEntry(e->ordinal, kVowelSignSection, outputOf(*f), f->tag));
                }
            }
            for (size_t i = runStart + 1; i < runEnd; ++i) o_ += outputOf(h.at(static_cast<ptrdiff_t>(i)));
        }
        if (signClass == 1 || signClass == 2)
            h.append(makeEntry(e->ordinal, kVowelSignSection, signOutput, signForm.tag));
        emitted = true;
    }

    bool skipOwnOutput = false;
    if (e->section == static_cast<uint32_t>(Section::Consonants)) {
        if (const AlternateForm* f = formOf(e->ordinal, 11)) {
            // Goes in front of the consonant cluster (and its signs) at the end of the word.
            size_t position = h.size();
            while (position > 0 && h.at(static_cast<ptrdiff_t>(position) - 1).section == kVowelSignSection) --position;
            while (position > 0 && h.at(static_cast<ptrdiff_t>(position) - 1).section == 2) --position;
            // Only what is on screen is erased; entries this key added are
            // in the output already and are written again from the history.
            for (size_t i = position; i < shownEntries; ++i) n_ += static_cast<int>(outputOf(h.at(i)).size());
            h.insert(position, entryFor(*e, *f));
            o_.clear();
            for (size_t i = position; i < h.size(); ++i) o_ += outputOf(h.at(static_cast<ptrdiff_t>(i)));
            emitted = true;
        } else if (!emitted && prevIsConsonant_) {
            const AlternateForm* joined = formOf(prevOrdinal_, 2);
            if (joined == nullptr) joined = formOf(e->ordinal, 12);
            if (joined != nullptr) {
                n_ += prevLength_;
                o_ = outputOf(*joined);
                h.replaceOutput(h.size() - 1, o_);
            } else if (const AlternateForm* deferred = formOf(prevOrdinal_, 4)) {
                // The previous consonant leaves the screen, and so its entry's
                // output: later rewrites must not count it as still shown.
                n_ += prevLength_;
                h.replaceOutput(h.size() - 1, u"");
                ctx_.deferredForm = entryFor(*e, *deferred);
            } else if (const AlternateForm* f3 = formOf(e->ordinal, 3)) {
                o_ += outputOf(*f3);
                h.append(entryFor(*e, *f3));
                emitted = true;
            } else if (const AlternateForm* f8 = formOf(e->ordinal, 8)) {
                n_ += prevLength_;
                o_ = outputOf(*f8);
                const std::u16string previousOutput = previousKeyOutput();
                o_ += previousOutput;
                h.append(entryFor(*e, *f8));
                h.moveToEnd(pIndex);  // the previous key now follows this one
                h.replaceOutput(h.size() - 1, previousOutput);  // as the screen shows it
                emitted = true;
            } else {
                // Consonant after consonant: the virama joins them, in one entry.
                o_ = virama;
                h.append(makeEntry(e->ordinal, e->section, virama, e->tag));
                h.appendToLast(eOutput);
                holdBack = true;
            }
        }
    }

    if (e->section == static_cast<uint32_t>(Section::Others)) {
        const AlternateForm* finalForm = tagStartsWith(e->tag, 's') ? finalFormOfPrevious(prevTag_) : nullptr;
        if (finalForm != nullptr && shownEntries > 0) {
            n_ += prevLength_;
            o_ += outputOf(*finalForm);
            o_ += eOutput;
            h.replaceOutput(pIndex, outputOf(*finalForm));
            h.moveToEnd(pIndex);  // written again after what this key added so far
            h.append(entryFor(*e));
            emitted = true;
        } else if (!emitted && !prevTag_.empty()) {
            if (const AlternateForm* f = formOf(e->ordinal, 2)) {
                o_ += outputOf(*f);
                h.append(entryFor(*e, *f));
                emitted = true;
            }
        }
        if (const AlternateForm* f8 = formOf(e->ordinal, 8)) {
            n_ += prevLength_;
            o_ += outputOf(*f8);
            const std::u16string previousOutput = previousKeyOutput();
            o_ += previousOutput;
            h.append(entryFor(*e, *f8));
            if (shownEntries > 0) {
                h.moveToEnd(pIndex);
                h.replaceOutput(h.size() - 1, previousOutput);
            }
            skipOwnOutput = true;
        }
    }

    if (!emitted && !skipOwnOutput) {
        if (special == kNotStandalone) return {};
        o_ += eOutput;
        if (!holdBack) h.append(entryFor(*e));
    }

    dropLeadingChars(ctx_, keyLength);
    if (e->section != 2 && !km_.othersHaveForms && ctx_.deferredForm.ordinal != 0) {
        o_ += outputOf(ctx_.deferredForm);
        ctx_.deferredForm = HistoryEntry{};
    }
    return {true, true};
}

StepResult KeyStep::wordEnd(const AlternateForm& finalForm) {
    o_.clear();
    TypingHistory& h = ensureHistory(ctx_);
    const AlternateForm f = finalForm;
    if (tagHas(f.tag, 's')) {
        // Earlier letters of the word that have final forms tagged "s" take
        // the form found last; each walked letter is erased and written again.
        std::optional<AlternateForm> working;
        std::vector<size_t> walked;
        for (ptrdiff_t i = static_cast<ptrdiff_t>(h.size()) - 2; i >= 0 && h.at(i).ordinal != 0; --i) {
            const HistoryEntry entry = h.at(i);
            if (!tagStartsWith(entry.tag, 's')) {
                const HistoryEntry before = h.at(i - 1);
                const bool beforeAtWordStart = i == 0 || tagHas(before.tag, 'w');
                const AlternateForm* form = beforeAtWordStart ? km_.formFor(entry.ordinal, "", 13) : nullptr;
                if (form == nullptr) form = km_.formFor(entry.ordinal, "", 9);
                if (form == nullptr || !tagHas(form->tag, 's')) break;
                working = *form;
            }
            n_ += static_cast<int>(outputOf(entry).size());
            // An entry met before any form was found keeps its own output.
            if (working) h.replaceOutput(static_cast<size_t>(i), outputOf(*working));
            walked.push_back(static_cast<size_t>(i));
        }
        for (auto it = walked.rbegin(); it != walked.rend(); ++it)
            o_ += outputOf(h.at(static_cast<ptrdiff_t>(*it)));
    }
    o_ += outputOf(f);
    if (!h.empty()) h.replaceOutput(h.size() - 1, outputOf(f));
    n_ += prevLength_;

    const char separator = ctx_.input[0];
    dropLeadingChars(ctx_, 1);
    checkWordAtWordEnd(ctx_, n_, o_);
    o_ += platform::ansiToUtf16(std::string_view(&separator, 1));
    resetWord(ctx_);
    return {true, false};
}

// Length of a toggle key at the front of the input; 0 when there is none.
size_t KeyStep::togglePrefixAtFront() const {
    const std::string_view input(ctx_.input, pendingLength(ctx_));
    for (const std::string& toggleKey : km_.literalToggleKeys())  // longest first
        if (input.substr(0, toggleKey.size()) == toggleKey) return toggleKey.size();
    return 0;
}

// While literal mode is on, text goes out as typed until the toggle comes again.
StepResult KeyStep::literalStep() {
    o_.clear();
    if (const size_t toggle = togglePrefixAtFront()) {
        ctx_.literalMode = 0;
        dropLeadingChars(ctx_, toggle);
        return {true, false};
    }
    // Text up to where the toggle may be arriving: the rest of the input is the
    // beginning of the toggle key (or the toggle itself, left for the next call).
    const std::string_view input(ctx_.input, pendingLength(ctx_));
    size_t cut = input.size();
    for (size_t j = 0; j < input.size() && cut == input.size(); ++j) {
        const std::string_view rest = input.substr(j);
        for (const std::string& toggleKey : km_.literalToggleKeys()) {
            const bool arriving = rest.size() < toggleKey.size() && toggleKey.compare(0, rest.size(), rest) == 0;
            if (arriving || rest.substr(0, toggleKey.size()) == toggleKey) {
                cut = j;
                break;
            }
        }
    }
    if (cut == 0) return {};
    o_ = platform::ansiToUtf16(input.substr(0, cut));
    dropLeadingChars(ctx_, cut);
    return {true, false};
}

}  // namespace

bool transliterate(KMap& keymap, TranslitContext& context, int& eraseCount, std::u16string& output,
                   uint32_t modifiers) {
    if ((modifiers & kAltHeld) != 0 && !keymap.altUsed) return false;
    const size_t length = pendingLength(context);
    eraseCount = length > 0 ? static_cast<int>(length) - 1 : 0;
    output.clear();
    const StepResult first = KeyStep(keymap, context, eraseCount, output, modifiers).run();
    if (!first.converted) return false;
    bool goOn = first.goOnWithRemainder;
    // The rest of the input, key by key. Each later key counts the pending
    // characters before it as shown; what it erases beyond them is output of
    // this call, cut from its end (and beyond that, from the screen).
    while (goOn && pendingLength(context) > 0 && output.size() + kRoomForOneKey <= kMaxCallOutput) {
        const int rest = static_cast<int>(pendingLength(context));
        int restErase = rest - 1;
        std::u16string restOutput;
        const StepResult next = KeyStep(keymap, context, restErase, restOutput, 0).run();
        if (!next.converted) break;
        const int rewrite = restErase - rest + 1;
        if (rewrite > 0) {
            if (output.size() > static_cast<size_t>(rewrite)) {
                output.resize(output.size() - static_cast<size_t>(rewrite));
            } else {
                eraseCount += rewrite - static_cast<int>(output.size());
                output.clear();
            }
        }
        output += restOutput;
        goOn = next.goOnWithRemainder;
    }
    return true;
}

}  // namespace qlm
