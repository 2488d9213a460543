// The conversion of one call: match the longest key at the front of the
// pending input, produce its output (rewriting earlier output through the
// typing history where the keymap's forms say so), then go on with the rest of
// the input the same way while the call's output has room. Each key runs on
// trial: one that converts nothing, or would not fit, leaves the context as it
// found it. The rest is converted in a loop, not by recursion, so that no input
// can deepen the stack.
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

constexpr uint32_t kVowelSection = static_cast<uint32_t>(Section::Vowels);
constexpr uint32_t kConsonantSection = static_cast<uint32_t>(Section::Consonants);
constexpr uint32_t kOthersSection = static_cast<uint32_t>(Section::Others);

// Tag letters the engine reads.
constexpr char kWordBoundaryTag = 'w';  // the key after this entry starts a word
constexpr char kFinalChainTag = 's';    // word-final forms carry back over such letters
constexpr char kSeeThroughTag = 'h';    // repetition compares with the entry before this one

// Keys that take their Shift form: control characters and every byte from 0x80 up.
bool takesShiftForm(char key) { return static_cast<signed char>(key) < 0x20; }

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
    // The word ended (or literal mode began): the history is cleared once the
    // key is kept, so that a key undone finds it as it was.
    bool endsWord = false;
};

// Where a rewrite going back over the entries of one section before position
// starts: it never rewrites more than one call returns (units counts what the
// key writes, the rewritten entries included) nor reaches further back than
// the history keeps within reach. Entries from stopAt on are this key's own
// and are written in any case.
size_t rewriteStart(const TypingHistory& h, uint32_t section, size_t position, size_t stopAt, size_t& units) {
    while (position > 0 && h.at(static_cast<ptrdiff_t>(position) - 1).section == section) {
        const size_t length = outputOf(h.at(static_cast<ptrdiff_t>(position) - 1)).size();
        if (position <= stopAt) {
            if (h.size() - position >= TypingHistory::kMaxRewriteEntries || units + length > kMaxCallOutput) break;
            units += length;
        }
        --position;
    }
    return position;
}

// One key at the front of the input.
class KeyStep {
public:
    // history is the context's own, looked up once per call.
    KeyStep(KMap& keymap, TranslitContext& context, TypingHistory& history, int& erase, std::u16string& output,
            uint32_t modifiers)
        : keymap_(keymap), context_(context), erase_(erase), output_(output), modifiers_(modifiers), history_(&history) {}

    StepResult run();

private:
    // The steps of one key, in the order run() takes them.
    void readPrevious();
    std::optional<StepResult> specialOutput();
    bool modifierForms();
    bool viramaByRepetition();
    bool vowelSign();
    void consonantForms();
    void otherForms();
    bool ownOutput();
    void finishKey();

    StepResult literalStep();
    StepResult wordEnd(const AlternateForm& finalForm);
    std::string_view pendingInput() const { return std::string_view(context_.input, pendingLength(context_)); }
    bool waitsForLongerKey(const MappingEntry& e, std::string_view rest) const;
    const AlternateForm* formFor(uint32_t ordinal, std::string_view selectors, FormClass formClass) const {
        return keymap_.formFor(ordinal, selectors, classCode(formClass));
    }
    // The form selected by the previous key's tag.
    const AlternateForm* formOf(uint32_t ordinal, FormClass formClass) const {
        return formFor(ordinal, previousTag_, formClass);
    }
    const AlternateForm* finalFormOfPrevious(std::string_view selectors) const;
    // The plain output of the previous key, as the keymap defines it.
    std::u16string previousKeyOutput() const {
        const MappingEntry* previous = keymap_.entryByOrdinal(previousOrdinal_);
        return previous != nullptr ? outputOf(*previous) : std::u16string();
    }
    size_t togglePrefixAtFront() const;

    KMap& keymap_;
    TranslitContext& context_;
    int& erase_;
    std::u16string& output_;
    uint32_t modifiers_;

    // What the keys before this one left: selectors and word position.
    // Set by readPrevious() before any step reads them; not cleared before,
    // which for every key cost more than the copy.
    HistoryEntry previous_;        // the last history entry
    HistoryEntry beforePrevious_;  // the entry before it
    uint32_t previousOrdinal_ = 0;
    int previousLength_ = 0;
    std::string_view previousTag_;  // within previous_
    bool atWordStart_ = true;
    bool previousAtWordStart_ = true;
    bool previousIsConsonant_ = false;

    // The key being converted.
    const MappingEntry* entry_ = nullptr;
    size_t keyLength_ = 0;
    std::u16string entryOutput_;
    TypingHistory* history_;
    // Entries up to here are on screen; this key may append more before a
    // later step rewrites the previous key, which stays at previousIndex_.
    size_t shownEntries_ = 0;
    size_t previousIndex_ = 0;
    bool emitted_ = false;
    bool holdBack_ = false;       // the key's output went into the entry that joined it
    bool skipOwnOutput_ = false;  // a swapped form wrote the key already
};

const AlternateForm* KeyStep::finalFormOfPrevious(std::string_view selectors) const {
    if (previousAtWordStart_)
        if (const AlternateForm* f = formFor(previousOrdinal_, selectors, FormClass::ShortWordEnd)) return f;
    return formFor(previousOrdinal_, selectors, FormClass::WordEnd);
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
    if (context_.literalMode) return literalStep();
    const std::string_view input = pendingInput();
    if (input.empty()) return {};
    readPrevious();

    // The longest key at the front. A separator that no key uses ends the word
    // when the previous key has a word-final form.
    const unsigned char first = static_cast<unsigned char>(input[0]);
    const bool endsWord = isSeparatorChar(first) && keymap_.nonSeparators.find(input[0]) == std::string::npos;
    entry_ = keymap_.longestKeyAt(input, keyLength_);
    // Unless the whole input is a key, a word-final form of the previous key
    // comes before any shorter key.
    if (endsWord && !(entry_ != nullptr && keyLength_ == input.size())) {
        if (const AlternateForm* f = finalFormOfPrevious(tagText(beforePrevious_.tag))) return wordEnd(*f);
    }
    if (entry_ == nullptr) return {};
    if (waitsForLongerKey(*entry_, input.substr(keyLength_))) return {};

    output_.clear();
    shownEntries_ = history_->size();
    previousIndex_ = shownEntries_ > 0 ? shownEntries_ - 1 : 0;
    context_.dictionaryLanguage = keymap_.dictionaryLanguage;
    entryOutput_ = outputOf(*entry_);

    if (const std::optional<StepResult> done = specialOutput()) return *done;
    if (!modifierForms()) return {};
    const bool viramaByRepeat = viramaByRepetition();
    if (!viramaByRepeat && !emitted_ && previousIsConsonant_ && !atWordStart_ && entry_->section == kVowelSection)
        if (!vowelSign()) return {};
    if (entry_->section == kConsonantSection) consonantForms();
    if (entry_->section == kOthersSection) otherForms();
    if (!ownOutput()) return {};
    finishKey();
    return {true, true};
}

// What the previous keys left: the selectors and word position for this key.
void KeyStep::readPrevious() {
    const TypingHistory& history = *history_;
    const size_t size = history.size();
    previous_ = history.last();
    beforePrevious_ = history.at(static_cast<ptrdiff_t>(size) - 2);
    previousOrdinal_ = previous_.ordinal;
    previousLength_ = static_cast<int>(outputOf(previous_).size());
    previousTag_ = tagText(previous_.tag);
    atWordStart_ = size == 0 || tagHas(previous_.tag, kWordBoundaryTag);
    previousAtWordStart_ = size <= 1 || (beforePrevious_.ordinal != 0 && tagHas(beforePrevious_.tag, kWordBoundaryTag));
    previousIsConsonant_ = previous_.section == kConsonantSection;
}

// Outputs that stand for an action. A result when the key is done with.
std::optional<StepResult> KeyStep::specialOutput() {
    const char16_t special = entryOutput_.empty() ? u'\0' : entryOutput_[0];
    if (special == kLiteralToggleOutput) {
        context_.literalMode = 1;
        dropLeadingChars(context_, keyLength_);
        return StepResult{true, false, true};
    }
    if (special == kRepeatOutput) {
        output_ += outputOf(previous_);
        history_->append(makeEntry(entry_->ordinal, entry_->section, outputOf(previous_), entry_->tag));
        emitted_ = true;
    }
    if (special == kSwallowOutput) {
        dropLeadingChars(context_, keyLength_);
        return StepResult{true, false};
    }
    return std::nullopt;
}

// Alt and Shift forms, and the form a key takes at the start of a word.
// False when the key has no form for the modifiers held.
bool KeyStep::modifierForms() {
    const MappingEntry& e = *entry_;
    if ((modifiers_ & kAltByte) != 0) {
        const AlternateForm* f = formOf(e.ordinal, FormClass::WithAlt);
        if (f == nullptr) return false;
        output_ += outputOf(*f);
        history_->append(entryFor(e, *f));
        emitted_ = true;
    }
    if (takesShiftForm(context_.input[0]) && (modifiers_ & kShiftByte) != 0) {
        if (formOf(e.ordinal, FormClass::WithShift) == nullptr) return false;
        output_ += entryOutput_;
        history_->append(entryFor(e));
        emitted_ = true;
    }
    if (atWordStart_) {
        if (const AlternateForm* f = formOf(e.ordinal, FormClass::WordStart)) {
            output_ += outputOf(*f);
            history_->append(entryFor(e, *f));
            emitted_ = true;
        }
    }
    return true;
}

// Virama modes "repeated key" and "repeated output": the key gives the virama.
bool KeyStep::viramaByRepetition() {
    const bool byKey = keymap_.viramaMode == static_cast<uint32_t>(ViramaMode::RepeatedKey);
    const bool byOutput = keymap_.viramaMode == static_cast<uint32_t>(ViramaMode::RepeatedOutput);
    if (!byKey && !byOutput) return false;
    const HistoryEntry& repeated = tagStartsWith(previous_.tag, kSeeThroughTag) ? beforePrevious_ : previous_;
    const bool repeats = byOutput ? entryOutput_ == outputOf(repeated) : entry_->ordinal == previousOrdinal_;
    if (repeats) {
        output_ = keymap_.virama;
        history_->append(makeEntry(entry_->ordinal, entry_->section, keymap_.virama, entry_->tag));
        emitted_ = true;
    }
    return repeats;
}

// A vowel after a consonant becomes its sign. False when it has none.
bool KeyStep::vowelSign() {
    const MappingEntry& e = *entry_;
    TypingHistory& h = *history_;
    FormClass signClass = FormClass::VowelSign;
    const AlternateForm* sign = formOf(e.ordinal, FormClass::VowelSign);
    if (sign == nullptr) sign = formOf(e.ordinal, signClass = FormClass::Joined);
    if (sign == nullptr) sign = formOf(e.ordinal, signClass = FormClass::InCluster);
    if (sign == nullptr) return false;
    const AlternateForm signForm = *sign;
    const std::u16string signOutput = outputOf(signForm);
    if (signClass == FormClass::VowelSign && !signOutput.empty()) {
        if (const AlternateForm* f = formFor(previousOrdinal_, tagText(signForm.tag), FormClass::BeforeSign)) {
            erase_ += previousLength_;
            output_ += outputOf(*f);
            h.replaceOutput(h.size() - 1, outputOf(*f));
        }
        output_ += signOutput;
    }
    if (signClass == FormClass::Joined) output_ += signOutput;
    if (signClass == FormClass::Joined || signClass == FormClass::InCluster) {
        // Room for the run's first consonant in its form before the sign, the
        // sign inside the cluster and a deferred form after the key.
        size_t units = output_.size() + 3 * kOutputUnits;
        const size_t runEnd = h.size();
        const size_t runStart = rewriteStart(h, kConsonantSection, runEnd, runEnd, units);
        for (size_t i = runStart; i < runEnd; ++i) erase_ += static_cast<int>(outputOf(h.at(i)).size());
        if (runStart < runEnd) {
            const HistoryEntry runFirst = h.at(static_cast<ptrdiff_t>(runStart));
            if (const AlternateForm* f = formFor(runFirst.ordinal, tagText(signForm.tag), FormClass::BeforeSign)) {
                output_ += outputOf(*f);
                // The run's own first entry takes the form: an earlier
                // entry of the same key elsewhere in the word is not on
                // screen at this place.
                h.replaceOutput(runStart, outputOf(*f));
            } else {
                output_ += outputOf(runFirst);
            }
        }
        if (signClass == FormClass::InCluster) {
            if (const AlternateForm* f = formOf(e.ordinal, FormClass::InCluster)) {
                output_ += outputOf(*f);
                h.append(makeEntry(e.ordinal, kVowelSignSection, outputOf(*f), f->tag));
            }
        }
        for (size_t i = runStart + 1; i < runEnd; ++i) output_ += outputOf(h.at(static_cast<ptrdiff_t>(i)));
    }
    if (signClass == FormClass::VowelSign || signClass == FormClass::Joined)
        h.append(makeEntry(e.ordinal, kVowelSignSection, signOutput, signForm.tag));
    emitted_ = true;
    return true;
}

// A consonant in front of a cluster, or joined to the consonant before it.
void KeyStep::consonantForms() {
    const MappingEntry& e = *entry_;
    TypingHistory& h = *history_;
    if (const AlternateForm* f = formOf(e.ordinal, FormClass::BeforeCluster)) {
        // Goes in front of the consonant cluster (and its signs) at the end of the word.
        size_t units = outputOf(*f).size();
        for (size_t i = shownEntries_; i < h.size(); ++i) units += outputOf(h.at(static_cast<ptrdiff_t>(i))).size();
        size_t position = rewriteStart(h, kVowelSignSection, h.size(), shownEntries_, units);
        position = rewriteStart(h, kConsonantSection, position, shownEntries_, units);
        // Only what is on screen is erased; entries this key added are
        // in the output already and are written again from the history.
        for (size_t i = position; i < shownEntries_; ++i) erase_ += static_cast<int>(outputOf(h.at(i)).size());
        h.insert(position, entryFor(e, *f));
        output_.clear();
        for (size_t i = position; i < h.size(); ++i) output_ += outputOf(h.at(static_cast<ptrdiff_t>(i)));
        emitted_ = true;
        return;
    }
    if (emitted_ || !previousIsConsonant_) return;
    const AlternateForm* joined = formOf(previousOrdinal_, FormClass::Joined);
    if (joined == nullptr) joined = formOf(e.ordinal, FormClass::AfterConsonant);
    if (joined != nullptr) {
        erase_ += previousLength_;
        output_ = outputOf(*joined);
        h.replaceOutput(h.size() - 1, output_);
    } else if (const AlternateForm* deferred = formOf(previousOrdinal_, FormClass::Deferred)) {
        // The previous consonant leaves the screen, and so its entry's
        // output: later rewrites must not count it as still shown.
        erase_ += previousLength_;
        h.replaceOutput(h.size() - 1, u"");
        context_.deferredForm = entryFor(e, *deferred);
    } else if (const AlternateForm* inCluster = formOf(e.ordinal, FormClass::InCluster)) {
        output_ += outputOf(*inCluster);
        h.append(entryFor(e, *inCluster));
        emitted_ = true;
    } else if (const AlternateForm* swapped = formOf(e.ordinal, FormClass::Swapped)) {
        erase_ += previousLength_;
        output_ = outputOf(*swapped);
        const std::u16string previousOutput = previousKeyOutput();
        output_ += previousOutput;
        h.append(entryFor(e, *swapped));
        h.moveToEnd(previousIndex_);                    // the previous key now follows this one
        h.replaceOutput(h.size() - 1, previousOutput);  // as the screen shows it
        emitted_ = true;
    } else {
        // Consonant after consonant: the virama joins them, in one entry.
        output_ = keymap_.virama;
        h.append(makeEntry(e.ordinal, e.section, keymap_.virama, e.tag));
        h.appendToLast(entryOutput_);
        holdBack_ = true;
    }
}

// Others: after a word-final form, joined to a tagged key, or swapped.
void KeyStep::otherForms() {
    const MappingEntry& e = *entry_;
    TypingHistory& h = *history_;
    const AlternateForm* finalForm = tagStartsWith(e.tag, kFinalChainTag) ? finalFormOfPrevious(previousTag_) : nullptr;
    if (finalForm != nullptr && shownEntries_ > 0) {
        erase_ += previousLength_;
        output_ += outputOf(*finalForm);
        output_ += entryOutput_;
        h.replaceOutput(previousIndex_, outputOf(*finalForm));
        h.moveToEnd(previousIndex_);  // written again after what this key added so far
        h.append(entryFor(e));
        emitted_ = true;
        // The previous key is rewritten already: a swapped form would erase
        // it a second time, and with it a character it never wrote.
        return;
    }
    if (!emitted_ && !previousTag_.empty()) {
        if (const AlternateForm* f = formOf(e.ordinal, FormClass::Joined)) {
            output_ += outputOf(*f);
            h.append(entryFor(e, *f));
            emitted_ = true;
        }
    }
    if (const AlternateForm* swapped = formOf(e.ordinal, FormClass::Swapped)) {
        erase_ += previousLength_;
        output_ += outputOf(*swapped);
        const std::u16string previousOutput = previousKeyOutput();
        output_ += previousOutput;
        h.append(entryFor(e, *swapped));
        if (shownEntries_ > 0) {
            h.moveToEnd(previousIndex_);
            h.replaceOutput(h.size() - 1, previousOutput);
        }
        skipOwnOutput_ = true;
    }
}

// The key's own output when no form wrote it. False for a key that has
// output only through its forms.
bool KeyStep::ownOutput() {
    if (emitted_ || skipOwnOutput_) return true;
    if (!entryOutput_.empty() && entryOutput_[0] == kNotStandaloneOutput) return false;
    output_ += entryOutput_;
    if (!holdBack_) history_->append(entryFor(*entry_));
    return true;
}

// The key leaves the input; a deferred form follows the first key that is no consonant.
void KeyStep::finishKey() {
    dropLeadingChars(context_, keyLength_);
    if (entry_->section != kConsonantSection && !keymap_.othersHaveForms && context_.deferredForm.ordinal != 0) {
        output_ += outputOf(context_.deferredForm);
        context_.deferredForm = HistoryEntry{};
    }
}

StepResult KeyStep::wordEnd(const AlternateForm& finalForm) {
    output_.clear();
    TypingHistory& h = *history_;
    const AlternateForm f = finalForm;
    if (tagHas(f.tag, kFinalChainTag)) {
        // Earlier letters of the word that have final forms tagged "s" take
        // the form found last; each walked letter is erased and written again.
        // The walk writes no more than one call returns, and reaches no further
        // back than a rewrite may.
        size_t units = outputOf(f).size() + 1;  // with the separator
        std::optional<AlternateForm> working;
        std::vector<size_t> walked;
        for (ptrdiff_t i = static_cast<ptrdiff_t>(h.size()) - 2; i >= 0 && h.at(i).ordinal != 0; --i) {
            if (walked.size() >= TypingHistory::kMaxRewriteEntries) break;
            const HistoryEntry entry = h.at(i);
            std::optional<AlternateForm> found = working;
            if (!tagStartsWith(entry.tag, kFinalChainTag)) {
                const HistoryEntry before = h.at(i - 1);
                const bool beforeAtWordStart = i == 0 || tagHas(before.tag, kWordBoundaryTag);
                const AlternateForm* form = beforeAtWordStart ? formFor(entry.ordinal, "", FormClass::ShortWordEnd) : nullptr;
                if (form == nullptr) form = formFor(entry.ordinal, "", FormClass::WordEnd);
                if (form == nullptr || !tagHas(form->tag, kFinalChainTag)) break;
                found = *form;
            }
            const size_t written = found ? outputOf(*found).size() : outputOf(entry).size();
            if (units + written > kMaxCallOutput) break;
            units += written;
            working = found;
            erase_ += static_cast<int>(outputOf(entry).size());
            // An entry met before any form was found keeps its own output.
            if (working) h.replaceOutput(static_cast<size_t>(i), outputOf(*working));
            walked.push_back(static_cast<size_t>(i));
        }
        for (auto it = walked.rbegin(); it != walked.rend(); ++it)
            output_ += outputOf(h.at(static_cast<ptrdiff_t>(*it)));
    }
    output_ += outputOf(f);
    if (!h.empty()) h.replaceOutput(h.size() - 1, outputOf(f));
    erase_ += previousLength_;

    const char separator = context_.input[0];
    dropLeadingChars(context_, 1);
    checkWordAtWordEnd(context_, erase_, output_);
    output_ += platform::ansiToUtf16(std::string_view(&separator, 1));
    return {true, false, true};
}

// Length of a toggle key at the front of the input; 0 when there is none.
size_t KeyStep::togglePrefixAtFront() const {
    const std::string_view input(context_.input, pendingLength(context_));
    for (const std::string& toggleKey : keymap_.literalToggleKeys())  // longest first
        if (input.substr(0, toggleKey.size()) == toggleKey) return toggleKey.size();
    return 0;
}

// While literal mode is on, text goes out as typed until the toggle comes again.
StepResult KeyStep::literalStep() {
    output_.clear();
    if (const size_t toggle = togglePrefixAtFront()) {
        context_.literalMode = 0;
        dropLeadingChars(context_, toggle);
        return {true, false};
    }
    // Text up to where the toggle may be arriving: the rest of the input is the
    // beginning of the toggle key (or the toggle itself, left for the next call).
    const std::string_view input(context_.input, pendingLength(context_));
    size_t cut = input.size();
    for (size_t j = 0; j < input.size() && cut == input.size(); ++j) {
        const std::string_view rest = input.substr(j);
        for (const std::string& toggleKey : keymap_.literalToggleKeys()) {
            const bool arriving = rest.size() < toggleKey.size() && toggleKey.compare(0, rest.size(), rest) == 0;
            if (arriving || rest.substr(0, toggleKey.size()) == toggleKey) {
                cut = j;
                break;
            }
        }
    }
    if (cut == 0) return {};
    output_ = platform::ansiToUtf16(input.substr(0, cut));
    dropLeadingChars(context_, cut);
    return {true, false};
}

// What a key may change in the context, taken before it so that it can be
// undone: the modes, the deferred form and the pending input, which a key only
// shortens from the front. Only the pending part of the input is copied: while
// typing it is a character or two, not the whole record.
class ContextBeforeKey {
public:
    explicit ContextBeforeKey(const TranslitContext& context)
        : literalMode_(context.literalMode),
          inputLength_(context.inputLength),
          dictionaryLanguage_(context.dictionaryLanguage),
          deferredForm_(context.deferredForm),
          copied_(pendingLength(context) + 1) {  // with the byte after it, the terminator
        std::memcpy(input_, context.input, copied_);
    }
    void restore(TranslitContext& context) const {
        context.literalMode = literalMode_;
        context.inputLength = inputLength_;
        context.dictionaryLanguage = dictionaryLanguage_;
        context.deferredForm = deferredForm_;
        std::memcpy(context.input, input_, copied_);
    }

private:
    uint8_t literalMode_;
    int32_t inputLength_;
    int32_t dictionaryLanguage_;
    HistoryEntry deferredForm_;
    size_t copied_;
    char input_[kInputCapacity + 1];
};

// One key converted on trial: kept when it converts and fits(erase, output)
// accepts what it wrote; otherwise the context is left as it was before it.
template <typename Fits>
bool convertKey(KMap& keymap, TranslitContext& context, TypingHistory& history, uint32_t modifiers, int& erase,
                std::u16string& output, bool& goOn, Fits fits) {
    const ContextBeforeKey before(context);
    history.beginTrial();
    const StepResult result = KeyStep(keymap, context, history, erase, output, modifiers).run();
    if (!result.converted || !fits(erase, output)) {
        before.restore(context);
        history.rollBack();
        return false;
    }
    history.keep();
    if (result.endsWord) {
        // As resetWord(), without looking the history up again.
        context.deferredForm = HistoryEntry{};
        history.clear();
    }
    goOn = result.goOnWithRemainder;
    return true;
}

}  // namespace

bool transliterate(KMap& keymap, TranslitContext& context, int& eraseCount, std::u16string& output,
                   uint32_t modifiers) {
    if ((modifiers & kAltByte) != 0 && !keymap.altUsed) return false;
    const size_t length = pendingLength(context);
    const int shownBefore = length > 0 ? static_cast<int>(length) - 1 : 0;
    eraseCount = shownBefore;
    output.clear();
    // Between calls no step holds positions into the history.
    TypingHistory& history = ensureHistory(context);
    history.trimOldest();

    int erase = shownBefore;
    bool goOn = false;
    const auto fitsAlone = [](int, const std::u16string& written) { return written.size() <= kMaxCallOutput; };
    if (!convertKey(keymap, context, history, modifiers, erase, output, goOn, fitsAlone)) {
        output.clear();
        return false;
    }
    eraseCount = erase;
    // The rest of the input, key by key. Each later key counts the pending
    // characters before it as shown; what it erases beyond them is output of
    // this call, cut from its end (and beyond that, from the screen). A key
    // whose output would not fit is left pending for the next call.
    while (goOn && pendingLength(context) > 0) {
        const int shown = static_cast<int>(pendingLength(context)) - 1;
        int restErase = shown;
        std::u16string restOutput;
        size_t kept = 0;
        int erasedOnScreen = 0;
        const auto fits = [&](int restEraseAfter, const std::u16string& written) {
            const size_t rewrite = static_cast<size_t>(std::max(0, restEraseAfter - shown));
            kept = output.size() - std::min(rewrite, output.size());
            erasedOnScreen = static_cast<int>(rewrite - (output.size() - kept));
            return kept + written.size() <= kMaxCallOutput;
        };
        if (!convertKey(keymap, context, history, 0, restErase, restOutput, goOn, fits)) break;
        output.resize(kept);
        eraseCount += erasedOnScreen;
        output += restOutput;
    }
    return true;
}

}  // namespace qlm
