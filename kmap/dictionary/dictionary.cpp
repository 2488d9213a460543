/*
 * Builds the dictionary schema and answers word queries on one ODBC connection.
 * createDictionarySchema makes the dict and langid tables and fills langid once from
 * dictionaryLanguageNames, numbering the names from 1. A Dictionary prepares each of its three
 * per-call statements on first use and keeps it for later calls, binding fresh parameters each
 * time. A prepare that fails drops its statement, so the next call prepares again. Every failure's
 * database text is kept through fail for errorText.
 */
#include "dictionary/dictionary.h"

namespace qlm {

const std::vector<std::string>& dictionaryLanguageNames() {
    // The order fixes the ids: createDictionarySchema gives Hindi 1, Marathi 2 and so on, up to
    // Malayalam 11.
    static const std::vector<std::string> names = {"Hindi",  "Marathi", "Sanskrit", "Bengali", "Gurumukhi", "Gujarati",
                                                   "Oriya",  "Tamil",   "Telugu",   "Kannada", "Malayalam"};
    return names;
}

bool createDictionarySchema(odbc::Connection& connection) {
    // VARCHAR(255) and INTEGER mean the same to SQLite and PostgreSQL.
    static const char* const statements[] = {
        ("CREATE TABLE IF NOT EXISTS dict (word VARCHAR(255) NOT NULL, language INTEGER NOT NULL, "
         "metaphone VARCHAR(255) NOT NULL, UNIQUE (word, language))"),
        "CREATE INDEX IF NOT EXISTS dict_language_metaphone ON dict (language, metaphone)",
        "CREATE TABLE IF NOT EXISTS langid (id INTEGER NOT NULL PRIMARY KEY, lang VARCHAR(255) NOT NULL)",
    };
    // Stops at the first statement that fails; the connection's lastError then holds that
    // statement's diagnostic.
    for (const char* sql : statements)
        if (!connection.execute(sql)) return false;
    // langid is filled only when it is empty, so running this again on a filled database inserts
    // nothing and cannot collide with its primary key.
    odbc::Statement present(connection);
    if (!present.prepare("SELECT COUNT(*) FROM langid") || !present.execute() || !present.fetch()) return false;
    const auto count = present.integer(1);
    // Releases the count's result before the insert statement runs on the same connection.
    present.closeCursor();
    // A NULL or unreadable count is treated like an empty table and falls through to filling
    // langid.
    if (count && *count > 0) return true;
    odbc::Statement insert(connection);
    if (!insert.prepare("INSERT INTO langid (id, lang) VALUES (?, ?)")) return false;
    // Pre-incremented in the loop, so the first name gets id 1.
    int32_t id = 0;
    for (const std::string& name : dictionaryLanguageNames()) {
        insert.bindInteger(1, ++id);
        insert.bindText(2, name);
        if (!insert.execute()) return false;
    }
    return true;
}

// Returns false so that callers can write return fail(...) directly.
bool Dictionary::fail(const odbc::Diagnostic& diagnostic) {
    error_ = diagnostic.text;
    return false;
}

bool Dictionary::languages(std::map<int32_t, std::string>& out) {
    out.clear();
    odbc::Statement select(connection_);
    if (!select.prepare("SELECT id, lang FROM langid") || !select.execute()) return fail(select.lastError());
    // fetch answers false both at the end of the rows and on an error; the state check after the
    // loop tells the two apart.
    while (select.fetch()) {
        const auto id = select.integer(1);
        const auto name = select.text(2);
        // A NULL id or name ends the read as a failure, with out still holding the rows read
        // before it.
        if (!id || !name) return fail(select.lastError());
        out[*id] = *name;
    }
    if (!select.lastError().state.empty()) return fail(select.lastError());
    return true;
}

bool Dictionary::contains(const std::string& word, int32_t language, bool& known) {
    known = false;
    if (!contains_) {
        contains_ = std::make_unique<odbc::Statement>(connection_);
        if (!contains_->prepare("SELECT 1 FROM dict WHERE word = ? AND language = ?")) {
            // The diagnostic is copied out because reset destroys the statement that holds it.
            const odbc::Diagnostic d = contains_->lastError();
            contains_.reset();
            return fail(d);
        }
    }
    contains_->bindText(1, word);
    contains_->bindInteger(2, language);
    if (!contains_->execute()) return fail(contains_->lastError());
    // The query selects a constant, so one fetched row is enough: known is true when any row
    // matches.
    known = contains_->fetch();
    const odbc::Diagnostic d = contains_->lastError();
    contains_->closeCursor();
    return d.state.empty() ? true : fail(d);
}

bool Dictionary::wordsWithKey(const std::string& key, int32_t language, std::vector<std::string>& words) {
    words.clear();
    if (!withKey_) {
        withKey_ = std::make_unique<odbc::Statement>(connection_);
        if (!withKey_->prepare("SELECT word FROM dict WHERE language = ? AND metaphone = ?")) {
            const odbc::Diagnostic d = withKey_->lastError();
            withKey_.reset();
            return fail(d);
        }
    }
    withKey_->bindInteger(1, language);
    withKey_->bindText(2, key);
    if (!withKey_->execute()) return fail(withKey_->lastError());
    while (withKey_->fetch()) {
        auto word = withKey_->text(1);
        // Both a NULL word and an unreadable column end the list. Only the unreadable column
        // leaves a state for the check below; a NULL one still returns true with the words found
        // so far.
        if (!word) break;
        words.push_back(std::move(*word));
    }
    const odbc::Diagnostic d = withKey_->lastError();
    withKey_->closeCursor();
    return d.state.empty() ? true : fail(d);
}

Dictionary::Added Dictionary::add(const std::string& word, int32_t language, const std::string& key) {
    // The backend decides both which SQL text is prepared below and whether rowCount can reveal a
    // skipped duplicate.
    const odbc::Backend backend = connection_.backend();
    if (!add_) {
        // Where the database can skip an equal row itself, a duplicate is no
        // error, so it cannot spoil an open transaction (PostgreSQL aborts one
        // at the first failed statement).
        const char* sql = backend == odbc::Backend::SQLite
                              ? "INSERT OR IGNORE INTO dict (word, language, metaphone) VALUES (?, ?, ?)"
                          : backend == odbc::Backend::PostgreSQL
                              ? "INSERT INTO dict (word, language, metaphone) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"
                              : "INSERT INTO dict (word, language, metaphone) VALUES (?, ?, ?)";
        add_ = std::make_unique<odbc::Statement>(connection_);
        if (!add_->prepare(sql)) {
            fail(add_->lastError());
            add_.reset();
            return Added::Failed;
        }
    }
    add_->bindText(1, word);
    add_->bindInteger(2, language);
    add_->bindText(3, key);
    if (!add_->execute()) {
        // On the Other backend a duplicate arrives here as an error and is recognised by
        // isDuplicate's SQLSTATE check.
        if (odbc::isDuplicate(add_->lastError())) return Added::Duplicate;
        fail(add_->lastError());
        return Added::Failed;
    }
    // With SQLite's OR IGNORE or PostgreSQL's ON CONFLICT DO NOTHING, a skipped row succeeds with
    // 0 rows changed. For example, adding an existing (word, language) gives rowCount 0 and so
    // Duplicate. A count of -1, meaning the driver cannot tell, counts as Stored.
    if (backend != odbc::Backend::Other && add_->rowCount() == 0) return Added::Duplicate;
    return Added::Stored;
}

}  // namespace qlm
