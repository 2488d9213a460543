// The dictionary's look at a word the user has just finished typing: a word
// the dictionary does not know of the keymap's language gets the words that
// sound alike (same metaphone key) offered in the Spelling dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/translit_context.h"

namespace qlm::dictionary {

// The typed word: the outputs of the context's typing history in order;
// empty when they need more than 31 UTF-16 units.
std::u16string typedWord(const TranslitContext& context);

// What the Spelling dialog would be shown: the typed word and its suggestions.
struct SpellingOffer {
    std::u16string word;
    std::vector<std::string> suggestions;  // UTF-8, in the database's order
};

// Checks the context's typed word. True when the user chose a replacement:
// output then holds it and eraseCount covers the whole word on screen. False
// otherwise (dictionary off, word known, no key, no dialog, database error),
// with both unchanged. A database error turns the dictionary off and is
// shown to the user. A second call while one runs returns false at once.
bool offerCorrection(TranslitContext& context, int& eraseCount, std::u16string& output);

// Told of every offer at the point where the Spelling dialog will show it
// (the dialog is not part of this build yet); empty: nobody is told.
void watchOffersForTests(std::function<void(const SpellingOffer& offer, int keymapId)> watcher);

}  // namespace qlm::dictionary
