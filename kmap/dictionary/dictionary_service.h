// The dictionary of this process: the shared connection to the data source
// "qlmdict", its language list and the metaphone keymap. Per process, without
// locks, like the rest of the engine's state.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/dictionary.h"

class KMap;

namespace qlm::dictionary {

inline constexpr const char* kConnectString = "DSN=qlmdict;PWD=vocb";
inline constexpr const char* kMetaphoneFile = "metafone.qkm";
inline constexpr const char* kMetaphoneMissing = "Metaphone file not found!";
inline constexpr const char* kDatabaseErrorCaption = "Database Error";

// The shared connection's queries, opening it when it is not open; null with
// the database's text in error when it cannot be opened.
Dictionary* open(std::string& error);
bool isOpen();
// Closes the shared connection when it is open.
void close();

// Reads langid into the language list (id -> name); false with the database's text.
bool readLanguageList(std::string& error);
const std::map<int32_t, std::string>& languageList();
// The id whose name equals language without regard to case (the highest such
// id); 0 when none.
int32_t languageIdOf(const std::string& language);

// Takes the metaphone keymap from directory instead of the keymap directory
// setting (tools that work on another directory); empty: the setting again.
void useKeymapDirectory(std::optional<std::string> directory);

// The metaphone keymap, loaded unregistered on first need and kept. On failure:
// null, the dictionary setting turned off and "Metaphone file not found!" as
// the process error text; the next call tries again.
KMap* metaphoneKeymap();
// The word's metaphone key; empty when the keymap converts nothing of it.
std::optional<std::string> metaphoneKey(std::string_view utf8Word);

// Called for the first KMap that comes alive while no other lives: with the
// dictionary setting on, opens the connection, reads the language list and
// sets the keymap's dictionaryLanguage; a database error turns the setting off
// and is shown to the user.
void setUpForFirstKeymap(KMap& keymap);

// Forgets everything (tests start each case from an empty process state).
void resetForTests();
// Connects with another connect string (a data source that does not exist);
// empty: kConnectString again.
void overrideConnectStringForTests(std::optional<std::string> connectString);

}  // namespace qlm::dictionary
