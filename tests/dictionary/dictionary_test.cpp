// The dictionary on a real database: the data source "qlmdict" that the test
// run points at a scratch database (SQLite by default, PostgreSQL when the
// test script starts one), the word list import, the loading hook of KMap and
// alternate keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <fstream>
#include <memory>

#include "catalogue/catalogue.h"
#include "common/error_text.h"
#include "dictionary/dictionary_service.h"
#include "fresh_process_test.h"
#include "quilmar/exports.h"
#include "keymap_builder.h"
#include "format/kmap.h"
#include "catalogue/loaded_keymaps.h"
#include "dictionary/metaphone.h"
#include "dictionary/spelling_check.h"
#include "common/utf8.h"
#include "engine/typing_history.h"
#include "platform/module_path.h"
#include "settings/settings.h"
#include "dictionary/word_list.h"

namespace qlm {
namespace {

// ---- the word list format, no database needed

struct ParseCase {
    // Each case pairs raw file content with the language, kept words and skip counts that
    // parseWordList must report.
    const char* name;
    std::string content;
    int32_t language;
    std::vector<std::string> words;
    int invalidUtf8;
    int tooLong;
};

TEST(WordListTest, LinesAreReadAsTheFormatSays) {
    // A word of exactly kMaxWordBytes bytes is kept, and the same word with one more byte is
    // counted in tooLong.
    const std::string longest(kMaxWordBytes, 'x');
    const ParseCase cases[] = {
        {"comments, blanks and trimming", "// header\n\n  1  // Hindi\n  \xE0\xA4\x95 \n// c\n\t\xE0\xA4\x96\n", 1,
         {"\xE0\xA4\x95", "\xE0\xA4\x96"}, 0, 0},
        {"byte order mark and CR LF", "\xEF\xBB\xBF" "2\r\nab\r\ncd\r\n", 2, {"ab", "cd"}, 0, 0},
        {"zero lines before the language", "0\nabc\n3\nw\n", 3, {"w"}, 0, 0},
        {"no language line", "// nothing\n0\n", 0, {}, 0, 0},
        {"quotes and SQL kept as they are", "1\nit's\na'; DROP TABLE dict; --\n\"q\"\n", 1,
         {"it's", "a'; DROP TABLE dict; --", "\"q\""}, 0, 0},
        {"invalid UTF-8 skipped", "1\n\xC0\xAF\n\x80x\n\xED\xA0\x80\n\xE0\xA4\nok\n\xF4\x90\x80\x80\n", 1, {"ok"}, 5, 0},
        {"254 bytes kept, 255 skipped", "1\n" + longest + "\n" + longest + "y\n", 1, {longest}, 0, 1},
        {"no final line end", "7\nlast", 7, {"last"}, 0, 0},
    };
    // Every field of the parsed list is checked, so a case fails if a bad line is kept or is
    // counted under the wrong kind.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WordList list = parseWordList(c.content);
        EXPECT_EQ(list.language, c.language);
        EXPECT_EQ(list.words, c.words);
        EXPECT_EQ(list.invalidUtf8, c.invalidUtf8);
        EXPECT_EQ(list.tooLong, c.tooLong);
    }
}

// Class-23 states count as duplicates whatever the native code, HY000 counts only with native code
// 19, and neither native code counts on its own.
TEST(OdbcTest, DuplicatesAreRecognisedAcrossDrivers) {
    const struct {
        const char* state;
        int32_t native;
        bool duplicate;
    } cases[] = {
        {"23000", 0, true},  {"23505", 7, true},  {"HY000", 19, true},
        {"HY000", 1, false}, {"42P01", 7, false}, {"", 19, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odbc::isDuplicate({c.state, c.native, "text"}), c.duplicate) << c.state << " " << c.native;
}

// ---- on the database

bool scratchDataSource() {
    // Without ODBCINI, or with an unreadable file, the first line stays empty, so the marker test
    // fails and the suite is skipped.
    const char* ini = std::getenv("ODBCINI");
    if (ini == nullptr) return false;
    std::ifstream in(ini);
    std::string first;
    std::getline(in, first);
    return first == "; quilmar scratch data source";
}

// Each case starts with the schema created and an empty dict table, and with the shared connection
// closed again.
class DictionaryTest : public test::FreshProcessTest {
protected:
    void SetUp() override {
        FreshProcessTest::SetUp();
        // Only a data source made for the tests (by ctest or the PostgreSQL
        // script) may be emptied: never a user's own dictionary.
        if (!scratchDataSource()) GTEST_SKIP() << "ODBCINI names no scratch data source (run through ctest)";
        // Imports need the metaphone keymap to compute keys, and the compiled keymap directory is
        // where it is found.
        settings::writeText(settings::kKeymapDirectory, QLM_COMPILED_KEYMAP_DIR);
        std::string error;
        Dictionary* dict = dictionary::open(error);
        ASSERT_NE(dict, nullptr) << error;
        // Creating the schema runs before every case, so it has to succeed on a database that
        // already has the table.
        ASSERT_TRUE(createDictionarySchema(dict->connection())) << dict->connection().lastError().text;
        ASSERT_TRUE(dict->connection().execute("DELETE FROM dict")) << dict->connection().lastError().text;
        // Closing here means each case opens the connection the way the code under test does.
        dictionary::close();
    }
    // Writes the bytes unchanged, so CR LF, byte order marks and invalid UTF-8 reach the parser as
    // given, and returns the full path.
    std::string list(const std::string& name, const std::string& bytes) {
        const std::string file = path(name);
        test::writeBytes(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return file;
    }

    // Goes through dictionary::open on every call, so it also reopens the shared connection after
    // qlmCloseDB has closed it.
    Dictionary& dict() {
        std::string error;
        Dictionary* d = dictionary::open(error);
        EXPECT_NE(d, nullptr) << error;
        return *d;
    }

    // A failed query records a test failure and returns false, so a lookup error never passes as
    // "not known".
    bool known(const std::string& word, int32_t language) {
        bool found = false;
        EXPECT_TRUE(dict().contains(word, language, found)) << dict().errorText();
        return found;
    }

    // Gives -1 when prepare, execute or fetch fails or the count is null, and no case expects that
    // value.
    long long rows() {
        odbc::Statement count(dict().connection());
        if (!count.prepare("SELECT COUNT(*) FROM dict") || !count.execute() || !count.fetch()) return -1;
        return count.integer(1).value_or(-1);
    }

    // Reads the process error text through the exported call, the same way callers of the library
    // see it.
    std::string errorText() {
        char buffer[600];
        return qlmGetErrorString(buffer, sizeof buffer);
    }
};

// kKamal and kKaamal differ only by a vowel sign and share one metaphone key, which the
// sound-alike tests rely on.
const std::string kKamal = "\xE0\xA4\x95\xE0\xA4\xAE\xE0\xA4\xB2";                  // कमल
const std::string kKaamal = "\xE0\xA4\x95\xE0\xA4\xBE\xE0\xA4\xAE\xE0\xA4\xB2";      // कामल
const std::string kNagar = "\xE0\xA4\xA8\xE0\xA4\x97\xE0\xA4\xB0";                   // नगर

// The second import finds all three words stored already, so added is 0, duplicates is 3 and no
// row is added.
TEST_F(DictionaryTest, ImportingTwiceCountsEveryWordOfTheSecondRunAsDuplicate) {
    const std::string file = list("words.qkd", "// Hindi\n1\n" + kKamal + "\n" + kKaamal + "\n" + kNagar + "\n");
    int added = -1, duplicates = -1;
    ASSERT_TRUE(qlmAddToDictionary(file.c_str(), &added, &duplicates)) << errorText();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(duplicates, 0);
    ASSERT_TRUE(qlmAddToDictionary(file.c_str(), &added, &duplicates)) << errorText();
    EXPECT_EQ(added, 0);
    EXPECT_EQ(duplicates, 3);
    EXPECT_EQ(rows(), 3);
    EXPECT_TRUE(known(kNagar, 1));
    EXPECT_FALSE(known(kNagar, 2)) << "words belong to the list's language only";
}

// The third word holds the LIKE wildcards % and _ and a backslash, so "50%__" is found only if the
// lookup treats them as patterns.
TEST_F(DictionaryTest, QuotesAndSqlInWordsAreStoredAndFoundLiterally) {
    const std::vector<std::string> words = {"it's", "a'; DROP TABLE dict; --", "50%_\\"};
    std::string content = "1\n";
    for (const std::string& w : words) content += w + "\n";
    int added = 0, duplicates = 0;
    ASSERT_TRUE(qlmAddToDictionary(list("sql.qkd", content).c_str(), &added, &duplicates)) << errorText();
    EXPECT_EQ(added, 3);
    for (const std::string& w : words) EXPECT_TRUE(known(w, 1)) << w;
    EXPECT_FALSE(known("its", 1));
    EXPECT_FALSE(known("50%__", 1)) << "no pattern matching";
    EXPECT_EQ(rows(), 3);
}

// importWordList reports its own counts: the 0xFF 0xFE line and the 255-byte line make rejected 2,
// while the byte order mark and CRs are stripped.
TEST_F(DictionaryTest, UntrustedBytesAreSkippedAndCountedWithoutStoppingTheImport) {
    const std::string content = "\xEF\xBB\xBF" "1\r\n" + kKamal + "\r\n\xFF\xFE\r\n" + std::string(255, 'z') + "\r\n" +
                                kNagar + "\r\n";
    ImportCounts counts;
    ASSERT_TRUE(importWordList(list("mixed.qkd", content), counts)) << errorText();
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.duplicates, 0);
    EXPECT_EQ(counts.rejected, 2);
    EXPECT_TRUE(known(kKamal, 1)) << "stored without the CR";
    EXPECT_TRUE(known(kNagar, 1));
}

// Even a clean list reports its skip count, "skipped 0 lines", so the text after a success always
// comes from the last import.
TEST_F(DictionaryTest, ASuccessfulImportTellsTheSkippedLinesThroughTheErrorText) {
    const struct {
        const char* name;
        std::string content;
        const char* told;
    } cases[] = {
        {"mixed.qkd", "1\n" + kKamal + "\n\xFF\xFE\n" + std::string(255, 'z') + "\n\xC0\xAF\n",
         "skipped 3 lines: not UTF-8 or too long"},
        {"clean.qkd", "1\n" + kNagar + "\n", "skipped 0 lines: not UTF-8 or too long"},
    };
    // mixed.qkd skips three lines (two not UTF-8 and one too long) yet still adds kKamal, so added
    // is 1 in both cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int added = -1, duplicates = -1;
        ASSERT_TRUE(qlmAddToDictionary(list(c.name, c.content).c_str(), &added, &duplicates)) << errorText();
        EXPECT_EQ(added, 1);
        EXPECT_EQ(errorText(), c.told);
    }
}

// A language line of 99 or -3 is rejected by number, and a list whose only number is 0 has no
// language at all; neither stores a row.
TEST_F(DictionaryTest, ListsWithoutAKnownLanguageStoreNothing) {
    const struct {
        const char* name;
        std::string content;
        const char* error;
    } cases[] = {
        {"unknown.qkd", "99\n" + kKamal + "\n", "unknown language 99"},
        {"negative.qkd", "-3\n" + kKamal + "\n", "unknown language -3"},
        {"none.qkd", "// no language\n0\n", "no language number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int added = -1, duplicates = -1;
        // On failure both counts are still written as 0, so the -1 they start with must be
        // overwritten.
        EXPECT_FALSE(qlmAddToDictionary(list(c.name, c.content).c_str(), &added, &duplicates));
        EXPECT_NE(errorText().find(c.error), std::string::npos) << errorText();
        EXPECT_EQ(added, 0);
        EXPECT_EQ(duplicates, 0);
    }
    EXPECT_EQ(rows(), 0);
}

// A failing insert in the middle of a list rolls the whole import back, and the connection is then
// usable for the next import.
TEST_F(DictionaryTest, ADatabaseErrorEndsTheImportWithNothingHalfStored) {
    // The trigger uses SQLite syntax, so other backends skip this case.
    if (dict().connection().backend() != odbc::Backend::SQLite) GTEST_SKIP() << "the trigger is written for SQLite";
    // The argument is the smallest 64-bit integer, whose absolute value does not fit, so SQLite
    // stops the insert of 'boom' with an integer overflow error.
    ASSERT_TRUE(dict().connection().execute(
        "CREATE TEMP TRIGGER refuse_boom BEFORE INSERT ON dict WHEN NEW.word = 'boom' "
        // Not RAISE(): INSERT OR IGNORE would ignore that one too.
        "BEGIN SELECT abs(-9223372036854775807 - 1); END"));
    int added = -1, duplicates = -1;
    EXPECT_FALSE(qlmAddToDictionary(list("boom.qkd", "1\nw1\nboom\nw3\n").c_str(), &added, &duplicates));
    EXPECT_NE(errorText().find("integer overflow"), std::string::npos) << errorText();
    EXPECT_EQ(added, 0) << "the words before it were not kept";
    EXPECT_EQ(rows(), 0);

    // The connection is usable again and commits on its own.
    ASSERT_TRUE(qlmAddToDictionary(list("ok.qkd", "1\nok\n").c_str(), &added, &duplicates)) << errorText();
    EXPECT_EQ(added, 1);
    // Counting rows after the connection is closed shows that the second import was committed and
    // not left in an open transaction.
    qlmCloseDB();
    EXPECT_EQ(rows(), 1);
}

// The error text is the path, ": " and the system's text for ENOENT, and added is still reset to
// 0.
TEST_F(DictionaryTest, MissingFileGivesTheSystemsDescription) {
    const std::string missing = path("nowhere.qkd");
    int added = -1, duplicates = -1;
    EXPECT_FALSE(qlmAddToDictionary(missing.c_str(), &added, &duplicates));
    EXPECT_EQ(errorText(), missing + ": " + std::strerror(ENOENT));
    EXPECT_EQ(added, 0);
}

// An empty keymap directory has no metaphone keymap, so no key can be computed: the import fails
// with kMetaphoneMissing and the enabled setting is cleared.
TEST_F(DictionaryTest, MissingMetaphoneKeymapStopsTheImportAndTurnsTheDictionaryOff) {
    settings::writeText(settings::kKeymapDirectory, dir("empty"));
    settings::writeNumber(settings::kDictionaryEnabled, 1);
    int added = -1, duplicates = -1;
    EXPECT_FALSE(qlmAddToDictionary(list("w.qkd", "1\n" + kKamal + "\n").c_str(), &added, &duplicates));
    EXPECT_EQ(errorText(), dictionary::kMetaphoneMissing);
    EXPECT_FALSE(settings::readFlag(settings::kDictionaryEnabled, true));
}

// kKamal itself was never imported, but its key finds kKaamal and leaves out kNagar, while
// language 2 gets an empty list for the same key.
TEST_F(DictionaryTest, WordsThatSoundAlikeShareTheirKey) {
    int added = 0, duplicates = 0;
    ASSERT_TRUE(qlmAddToDictionary(list("w.qkd", "1\n" + kKaamal + "\n" + kNagar + "\n").c_str(), &added, &duplicates))
        << errorText();
    const auto key = dictionary::metaphoneKey(kKamal);
    ASSERT_TRUE(key.has_value());
    std::vector<std::string> words;
    ASSERT_TRUE(dict().wordsWithKey(*key, 1, words)) << dict().errorText();
    EXPECT_EQ(words, std::vector<std::string>{kKaamal});
    ASSERT_TRUE(dict().wordsWithKey(*key, 2, words));
    EXPECT_TRUE(words.empty());
}

// The duplicate check covers the word together with its language, so the same word under language
// 4 is stored as a second row.
TEST_F(DictionaryTest, AddingOneWordTellsADuplicateApart) {
    EXPECT_EQ(dict().add(kKamal, 3, "KML"), Dictionary::Added::Stored);
    EXPECT_EQ(dict().add(kKamal, 3, "KML"), Dictionary::Added::Duplicate);
    EXPECT_EQ(dict().add(kKamal, 4, "KML"), Dictionary::Added::Stored);
    EXPECT_EQ(rows(), 2);
}

// After qlmCloseDB the next lookup opens the connection again; it still returns false because
// SetUp emptied the table.
TEST_F(DictionaryTest, CloseDbClosesTheSharedConnectionAndItReopensOnNeed) {
    dict();
    EXPECT_TRUE(dictionary::isOpen());
    qlmCloseDB();
    EXPECT_FALSE(dictionary::isOpen());
    EXPECT_FALSE(known(kKamal, 1));
    EXPECT_TRUE(dictionary::isOpen());
    EXPECT_TRUE(qlmIsDictAvailable());
}

// ---- the loading hook of KMap

class DictionaryHookTest : public DictionaryTest {
protected:
    // The caller owns the loaded keymap, so a reset destroys it, which the hook tests use to watch
    // the connection close.
    std::unique_ptr<KMap> load(const std::string& id, const std::string& language) {
        KMapImg image = test::sampleKeymap(id, language);
        const std::string file = dir("keymaps") + id + ".qkm";
        test::writeKeymap(file, image);
        return std::unique_ptr<KMap>(KMap::LoadKMap(file.c_str(), 1));
    }
};

TEST_F(DictionaryHookTest, FirstKeymapGetsItsLanguageIdWithoutRegardToCase) {
    // The language hook acts only on the first live keymap, so no keymap may remain from an
    // earlier case.
    ASSERT_EQ(KMap::liveCount(), 0);
    settings::writeNumber(settings::kDictionaryEnabled, 1);
    const struct {
        const char* language;
        int32_t id;
    } cases[] = {{"hindi", 1}, {"MALAYALAM", 11}, {"Klingon", 0}};
    // The language name is matched without regard to case, and an unknown name gives 0 but still
    // opens the connection.
    for (const auto& c : cases) {
        auto keymap = load("k", c.language);
        ASSERT_NE(keymap, nullptr);
        EXPECT_EQ(keymap->dictionaryLanguage, c.id) << c.language;
        EXPECT_TRUE(dictionary::isOpen());
        keymap.reset();
        EXPECT_FALSE(dictionary::isOpen()) << "the last keymap closes the connection";
    }
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messageTexts());
}

// With the setting off no language is set and nothing opens; with it on only the first live keymap
// gets Tamil's id 8.
TEST_F(DictionaryHookTest, OnlyTheFirstLiveKeymapAndOnlyWithTheSettingOn) {
    auto off = load("a", "Tamil");
    EXPECT_EQ(off->dictionaryLanguage, 0);
    EXPECT_FALSE(dictionary::isOpen());
    off.reset();
    settings::writeNumber(settings::kDictionaryEnabled, 1);
    auto first = load("b", "Tamil");
    auto second = load("c", "Tamil");
    EXPECT_EQ(first->dictionaryLanguage, 8);
    EXPECT_EQ(second->dictionaryLanguage, 0);
    second.reset();
    EXPECT_TRUE(dictionary::isOpen()) << "another keymap still lives";
}

// A data source that cannot be reached still lets the keymap load, but sets its language to 0 and
// turns the setting off.
TEST_F(DictionaryHookTest, MissingDataSourceTurnsTheDictionaryOffWithAMessage) {
    dictionary::overrideConnectStringForTests("DSN=qlmdict_missing_for_tests;PWD=vocb");
    settings::writeNumber(settings::kDictionaryEnabled, 1);
    auto keymap = load("h", "Hindi");
    ASSERT_NE(keymap, nullptr) << "the keymap itself still loads";
    EXPECT_EQ(keymap->dictionaryLanguage, 0);
    EXPECT_FALSE(settings::readFlag(settings::kDictionaryEnabled, true));
    // Starting at 7 shows that readNumber really wrote the stored 0 and did not just fail.
    uint32_t stored = 7;
    EXPECT_TRUE(settings::readNumber(settings::kDictionaryEnabled, stored));
    EXPECT_EQ(stored, 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Database Error");
    EXPECT_EQ(messages[0].kind, platform::MessageKind::Information);
    EXPECT_FALSE(messages[0].text.empty());
}

// ---- the word just typed (qlmShowDictionary), up to where the Spelling dialog comes

class ShowDictionaryTest : public DictionaryTest {
protected:
    // Returns at once when the base fixture skipped or failed, so nothing is registered or
    // imported without a scratch database.
    void SetUp() override {
        DictionaryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        settings::writeNumber(settings::kDictionaryEnabled, 1);
        // Each offer is recorded with the keymap id it came for, and the onOffer hook then runs
        // while the offer is still being made.
        dictionary::watchOffersForTests([this](const dictionary::SpellingOffer& offer, int keymapId) {
            offers.push_back(offer);
            offeredFor.push_back(keymapId);
            if (onOffer) onOffer();
        });
        int added = 0, duplicates = 0;
        // kKaamal, kNagar and "it's" are known in language 1; kKamal is left out so that typing it
        // yields an offer.
        ASSERT_TRUE(qlmAddToDictionary(list("known.qkd", "1\n" + kKaamal + "\n" + kNagar + "\nit's\n").c_str(), &added,
                                       &duplicates))
            << errorText();
    }
    void TearDown() override {
        // The watcher's lambda holds this fixture's pointer, so it is unregistered before the
        // fixture goes away.
        dictionary::watchOffersForTests({});
        for (TranslitContext& c : contexts) destroyHistory(c);
        DictionaryTest::TearDown();
    }

    // A context of a Hindi keymap (language 1) whose typing history produced
    // word, one history entry per piece.
    TranslitContext& typed(const std::vector<std::u16string>& pieces, int32_t language = 1) {
        // A deque keeps references to earlier contexts valid when more are added, which nested
        // calls to typed rely on.
        TranslitContext& context = contexts.emplace_back();
        context = TranslitContext{};
        context.kmapId = 4;
        context.dictionaryLanguage = language;
        for (const std::u16string& piece : pieces) {
            // The value-initialised entry ends the copied piece with a zero, and each piece is one
            // history entry with ordinal 1.
            HistoryEntry entry{};
            entry.ordinal = 1;
            std::copy(piece.begin(), piece.end(), entry.output);
            ensureHistory(context).append(entry);
        }
        return context;
    }

    // Calls the export with an erase count and output of its own; checks that
    // a call without a replacement leaves both as they were.
    bool show(TranslitContext* context) {
        // Preset values that a call without a replacement must leave as they are.
        int erase = 3;
        QlmWChar output[32] = {u'x', 0};
        const bool replaced = qlmShowDictionary(context, &erase, output) != 0;
        if (!replaced) {
            EXPECT_EQ(erase, 3);
            EXPECT_EQ(output[0], u'x');
            EXPECT_EQ(output[1], 0);
        }
        return replaced;
    }

    std::deque<TranslitContext> contexts;
    std::vector<dictionary::SpellingOffer> offers;
    std::vector<int> offeredFor;
    // When set, it runs inside the offer watcher, so a test can call qlmShowDictionary again while
    // a request is still running.
    std::function<void()> onOffer;
};

// The UTF-16 forms of kKamal and kNagar, as they appear in a typing history.
const std::u16string kKamal16 = u"\u0915\u092E\u0932";
const std::u16string kNagar16 = u"\u0928\u0917\u0930";

// The three history entries are joined into one word; it is unknown, so it is offered with kKaamal
// and the id 4 that typed() sets.
TEST_F(ShowDictionaryTest, AnUnknownWordIsOfferedWithTheWordsThatSoundAlike) {
    EXPECT_FALSE(show(&typed({u"\u0915", u"\u092E", u"\u0932"}))) << "no dialog yet: the word stays";
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].word, kKamal16);
    EXPECT_EQ(offers[0].suggestions, std::vector<std::string>{kKaamal});
    EXPECT_EQ(offeredFor, std::vector<int>{4});
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messageTexts());
}

// In every case show() returns false with nothing offered, and the sentinel checks in show()
// confirm that erase and output were left untouched.
TEST_F(ShowDictionaryTest, NothingIsOfferedWhenThereIsNothingToCheck) {
    const struct {
        const char* name;
        std::vector<std::u16string> pieces;
        int32_t language;
        uint8_t literalMode;
        uint32_t enabled;
    } cases[] = {
        {"a known word", {kNagar16}, 1, 0, 1},
        {"a word with a quote that is known", {u"it's"}, 1, 0, 1},
        {"a known word of another language", {kNagar16.substr(0, 2), kNagar16.substr(2)}, 1, 0, 1},
        {"the dictionary setting off", {kKamal16}, 1, 0, 0},
        {"the setting neither 0 nor 1", {kKamal16}, 1, 0, 2},
        {"a keymap whose language is not in langid", {kKamal16}, 0, 0, 1},
        {"literal mode", {kKamal16}, 1, 1, 1},
        {"no history", {}, 1, 0, 1},
        {"32 units", {std::u16string(16, u'\u0915'), std::u16string(16, u'\u0915')}, 1, 0, 1},
    };
    // Each case writes its own setting value, so the value 0 or 2 from one case never carries into
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::writeNumber(settings::kDictionaryEnabled, c.enabled);
        TranslitContext& context = typed(c.pieces, c.language);
        context.literalMode = c.literalMode;
        EXPECT_FALSE(show(&context));
        EXPECT_TRUE(offers.empty());
        offers.clear();
    }
    // All-null arguments give false without a crash.
    EXPECT_FALSE(qlmShowDictionary(nullptr, nullptr, nullptr));
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messageTexts());
}

// The typed word carries quote and SQL text after script text; it is offered as unknown and the
// row count stays at 3.
TEST_F(ShowDictionaryTest, TheTypedWordReachesTheDatabaseOnlyAsAValue) {
    // Put into the SQL text, either would match every word of the language.
    // They begin with script text, which the metaphone keymap gives a key.
    const std::u16string injections[] = {kKamal16 + u"' OR '1'='1", kKamal16 + u"' OR 1=1 --"};
    for (const std::u16string& word : injections) {
        SCOPED_TRACE(utf16ToUtf8(word));
        offers.clear();
        EXPECT_FALSE(show(&typed({word})));
        ASSERT_EQ(offers.size(), 1u) << "not known, so offered";
        EXPECT_EQ(offers[0].word, word);
    }
    EXPECT_EQ(rows(), 3) << "nothing changed in the table";
}

// The inner request made from the offer watcher returns false with no offer, and a later request
// offers again, so the busy flag is cleared.
TEST_F(ShowDictionaryTest, ASecondRequestWhileOneRunsReturnsAtOnce) {
    bool nested = true;
    onOffer = [&] { nested = show(&typed({kKamal16})); };
    EXPECT_FALSE(show(&typed({kKamal16})));
    EXPECT_FALSE(nested);
    EXPECT_EQ(offers.size(), 1u) << "the request made while the first ran offered nothing";
    onOffer = nullptr;
    EXPECT_FALSE(show(&typed({kKamal16})));
    EXPECT_EQ(offers.size(), 2u) << "the flag is clear again afterwards";
}

// The same unreachable data source, reached from qlmShowDictionary, stores 0 in the setting and
// shows one information message.
TEST_F(ShowDictionaryTest, ADatabaseErrorTurnsTheDictionaryOffAndIsShown) {
    dictionary::overrideConnectStringForTests("DSN=qlmdict_missing_for_tests;PWD=vocb");
    EXPECT_FALSE(show(&typed({kKamal16})));
    EXPECT_TRUE(offers.empty());
    uint32_t enabled = 7;
    EXPECT_TRUE(settings::readNumber(settings::kDictionaryEnabled, enabled));
    EXPECT_EQ(enabled, 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Database Error");
    EXPECT_EQ(messages[0].kind, platform::MessageKind::Information);
    EXPECT_FALSE(messages[0].text.empty());
}

// ---- the metaphone keymap, no database needed

using MetaphoneKeymapTest = test::FreshProcessTest;

// The keymap is loaded once, kept as the same pointer, left out of the installed keymaps, and keys
// words as metaphoneKeyOf does.
TEST_F(MetaphoneKeymapTest, IsLoadedOnceUnregisteredAndKept) {
    std::string directory = QLM_COMPILED_KEYMAP_DIR;
    // Dropping the final separator checks that the lookup adds it before joining the file name.
    directory.pop_back();  // the setting may lack its final separator
    settings::writeText(settings::kKeymapDirectory, directory);
    KMap* keymap = dictionary::metaphoneKeymap();
    ASSERT_NE(keymap, nullptr) << errorText();
    EXPECT_EQ(dictionary::metaphoneKeymap(), keymap);
    EXPECT_EQ(loaded::find(keymap->id), nullptr) << "not among the installed keymaps";
    EXPECT_EQ(dictionary::metaphoneKey(kKamal), metaphoneKeyOf(*keymap, kKamal));
}

// With no directory setting, the lookup fails with kMetaphoneMissing and turns the dictionary off;
// on Windows it also stores the library's directory with a final backslash.
TEST_F(MetaphoneKeymapTest, WithoutTheDirectorySettingOnlyWindowsLooksBesideTheLibrary) {
    settings::writeNumber(settings::kDictionaryEnabled, 1);
    EXPECT_EQ(dictionary::metaphoneKeymap(), nullptr) << "no metafone.qkm beside the test program";
    EXPECT_EQ(errorText(), dictionary::kMetaphoneMissing);
    EXPECT_FALSE(settings::readFlag(settings::kDictionaryEnabled, true));
    std::string directory;
    const bool stored = settings::readText(settings::kKeymapDirectory, directory);
#if defined(_WIN32)
    ASSERT_TRUE(stored);
    EXPECT_EQ(directory, platform::libraryDirectory().value_or("?"));
    EXPECT_EQ(directory.back(), '\\');
#else
    EXPECT_FALSE(stored) << "natively the setting is left as it is";
#endif
    EXPECT_TRUE(messages.empty()) << "a missing file is told through the error text only";
}

// ---- alternate keys, no database needed

class AlternatesTest : public test::FreshProcessTest {};

// "aa" and "A" share one output, so each returns the other followed by a space; "##", "%%", "e",
// "E", "a", "zz" and an unknown keymap id return 0 with an empty buffer.
TEST_F(AlternatesTest, AreTheOtherKeysWithTheSameOutput) {
    KMapImg image = test::sampleKeymap("alt", "Hindi");
    image.keyTable["aa"] = test::makeEntry(10, Section::Vowels, u"\u0906");
    image.keyTable["A"] = test::makeEntry(11, Section::Vowels, u"\u0906");
    image.keyTable["##"] = test::makeEntry(12, Section::Others, u"\uFFFE");
    image.keyTable["%%"] = test::makeEntry(13, Section::Others, u"\uFFFE");
    image.keyTable["e"] = test::makeEntry(14, Section::Others, u"");
    image.keyTable["E"] = test::makeEntry(15, Section::Others, u"");
    const std::string keymaps = dir("alt");
    test::writeKeymap(keymaps + "alt.qkm", image);
    ASSERT_TRUE(catalogue::useDirectory(keymaps));
    const int id = qlmGetKMapID("alt");
    ASSERT_GE(id, 0);
    // The last case allows only 2 bytes, so "A" and its terminator fit but the space does not.
    const struct {
        int keymap;
        const char* key;
        int size;
        int count;
        const char* buffer;
    } cases[] = {
        {id, "aa", 16, 1, "A "}, {id, "A", 16, 1, "aa "}, {id, "a", 16, 0, ""},     {id, "##", 16, 0, ""},
        {id, "e", 16, 0, ""},    {id, "zz", 16, 0, ""},   {id + 7, "aa", 16, 0, ""}, {id, "aa", 2, 1, "A"},
    };
    for (const auto& c : cases) {
        char buffer[16];
        // Filling the buffer with 'x' shows that every call writes a terminator, even when it
        // returns 0.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(qlmGetAlternates(c.keymap, c.key, buffer, c.size), c.count) << c.key << " size " << c.size;
        EXPECT_STREQ(buffer, c.buffer) << c.key << " size " << c.size;
    }
}

}  // namespace
}  // namespace qlm
