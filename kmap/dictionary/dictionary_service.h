// The dictionary of this process: the shared connection to the data source
// "qlmdict", its language list and the metaphone keymap (kept in
// common/process_state.h). Any thread may call these; the connection
// serves one caller at a time.
#pragma once

#include <cstdint>
#include <functional>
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
// the database's text in error when it cannot be opened. For callers that are
// the only user of the dictionary in their process (word list import, tools).
Dictionary* open(std::string& error);
// Runs use on the shared connection's queries (opened when needed) while no
// other thread may use them; false when the connection cannot be opened (with
// its text in error) or use answers false.
bool useDictionary(const std::function<bool(Dictionary&)>& use, std::string& error);
bool isOpen();
// Closes the shared connection when it is open.
void close();

// Reads langid into the language list (id -> name); false with the database's text.
bool readLanguageList(std::string& error);
std::map<int32_t, std::string> languageList();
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

// Loads the compiled keymap at path (null when it is not valid; the user has
// been told why) and sets it up for the dictionary: the first keymap of the
// process starts it, the last one to go closes the connection, and the engine
// hands typed words to the spelling check. The keymap belongs to the caller.
KMap* loadKeymap(const std::string& path);
// Connects with another connect string (a data source that does not exist);
// empty: kConnectString again.
void overrideConnectStringForTests(std::optional<std::string> connectString);

}  // namespace qlm::dictionary
