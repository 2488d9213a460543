// The word dictionary in its database: tables dict(word, language, metaphone),
// one row per (word, language), and langid(id, lang).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/odbc_connection.h"

namespace qlm {

// Longest word stored, in bytes of UTF-8 (the column holds 255).
inline constexpr size_t kMaxWordBytes = 254;

// The languages langid is filled with, ids 1 onward.
const std::vector<std::string>& dictionaryLanguageNames();

// Creates the tables and the index when missing and fills langid; safe to run
// again on an existing database.
bool createDictionarySchema(odbc::Connection& connection);

// Queries and changes on an open connection. Statements are prepared on first use.
class Dictionary {
public:
    explicit Dictionary(odbc::Connection& connection) : connection_(connection) {}

    enum class Added { Stored, Duplicate, Failed };

    // id -> name of every language in langid.
    bool languages(std::map<int32_t, std::string>& out);
    // Whether word is in the dictionary of language (byte-exact comparison).
    bool contains(const std::string& word, int32_t language, bool& known);
    // The words of language whose metaphone key is key, in the database's order.
    bool wordsWithKey(const std::string& key, int32_t language, std::vector<std::string>& words);
    // An equal (word, language) row already there gives Duplicate and changes nothing.
    Added add(const std::string& word, int32_t language, const std::string& key);

    odbc::Connection& connection() { return connection_; }

    // The last failure's text from the database.
    const std::string& errorText() const { return error_; }

private:
    bool fail(const odbc::Diagnostic& diagnostic);
    odbc::Connection& connection_;
    std::unique_ptr<odbc::Statement> contains_, withKey_, add_;
    std::string error_;
};

}  // namespace qlm
