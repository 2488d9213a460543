// Queries other programs make through the exported interface.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/catalogue.h"
#include "engine/typing_history.h"
#include "process/process_state.h"
#include "fresh_process_test.h"
#include "quilmar/exports.h"
#include "keymap_builder.h"
#include "settings/settings.h"

namespace qlm {
namespace {

// The ids these tests query follow install order: the first install becomes id 0 and the second id
// 1, which the virama test relies on.
class ExportsTest : public test::FreshProcessTest {
protected:
    // The base SetUp runs first so the fresh process state exists before the keymap directory is
    // written into the settings that the catalogue reads.
    void SetUp() override {
        FreshProcessTest::SetUp();
        keymapDir = dir("keymaps");
        settings::writeText(settings::kKeymapDirectory, keymapDir);
    }

    // Writes keymap as the next file of the directory and makes it the catalogue's last entry.
    void install(KMapImg keymap) {
        // The counter gives each install a new file name (k0.qkm, k1.qkm, ...), so earlier keymaps
        // stay in the directory instead of being overwritten.
        test::writeKeymap(keymapDir + "k" + std::to_string(installed++) + ".qkm", keymap);
        // Process state is reset before the summary is rebuilt, so each install sees the
        // directory's files as a fresh process would.
        resetProcessStateForTests();
        // Because this is a void helper, a failing ASSERT here returns only from install and not
        // from the calling test.
        ASSERT_TRUE(qlmWriteKMapSummary(keymapDir.c_str()));
    }

    std::string keymapDir;
    int installed = 0;
};

TEST_F(ExportsTest, LoadedKeymapQueries) {
    KMapImg keymap = test::sampleKeymap("marathi", "Marathi");
    keymap.scheme = "unicode";
    keymap.encoding = static_cast<uint32_t>(Encoding::Utf8);
    keymap.fontSize = 14;
    keymap.icon1 = "3";
    keymap.icon2 = "5";
    install(keymap);
    char buffer[64];
    EXPECT_STREQ(qlmGetKMapScheme(0, buffer, sizeof buffer), "unicode");
    EXPECT_EQ(qlmGetKMapFontSize(0), 14);
    // The encoding is reported as the stored number, so Encoding::Utf8 written as a uint32 reads
    // back as 5.
    EXPECT_EQ(qlmGetEncoding(0), 5);
    // Index 1 gives icon1 ("3") and index 0 gives icon2 ("5"), each turned from text into a
    // number.
    EXPECT_EQ(qlmGetIcon(0, 1), 3);
    EXPECT_EQ(qlmGetIcon(0, 0), 5);
    EXPECT_EQ(qlmGetKMapID("marathi"), 0);
    // The title lookup matches the whole composed text: the name, then scheme and encoding in
    // parentheses.
    EXPECT_EQ(qlmGetKMapIDByTitle("Marathi test (unicode -> UTF-8)"), 0);
}

TEST_F(ExportsTest, UnknownIdsGiveTheUnknownResults) {
    install(test::sampleKeymap("hindi", "Hindi"));
    // The buffer is preset so the final check can show that no failing query wrote into it.
    char buffer[64] = "untouched";
    // The three ids are negative, one past the only entry, and far out of range.
    for (int id : {-1, 1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(qlmGetKMapName(id, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(qlmGetKMapFileName(id, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(qlmGetKMapLanguage(id, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(qlmGetKMapStringID(id, buffer, sizeof buffer), 0);
        EXPECT_EQ(qlmGetKMapScheme(id, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(qlmGetKMapFontSize(id), 0);
        EXPECT_EQ(qlmGetEncoding(id), 0);
        EXPECT_EQ(qlmGetIcon(id, 1), 0);
        // The same variable serves as all three outputs, so any write by a failing lookup would
        // change the 7.
        QlmByte flag = 7;
        EXPECT_EQ(qlmGetFormat(id, "notepad.exe", &flag, &flag, &flag), 0);
        EXPECT_EQ(flag, 7);
        EXPECT_EQ(qlmNormalVirama(id), nullptr);
        EXPECT_EQ(qlmIsNonSeparator(id, '.'), 0);
        EXPECT_EQ(qlmIsAltUsed(id), 0);
    }
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(qlmGetKMapID("Hindi"), -1) << "string IDs compare with case";
    EXPECT_EQ(qlmGetKMapID("nothing"), -1);
    // Written with a lower-case first letter, the title finds nothing.
    EXPECT_EQ(qlmGetKMapIDByTitle("hindi test (itrans -> Unicode)"), -1);
    // None of these failing lookups shows a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExportsTest, IdLookupsMakeTheCatalogueAvailable) {
    KMapImg keymap = test::sampleKeymap("tamil", "Tamil");
    // The file is written directly, with no summary rebuild, so the catalogue does not exist yet.
    test::writeKeymap(keymapDir + "t.qkm", keymap);
    EXPECT_EQ(qlmGetKMapCount(), 0);
    char buffer[32];
    EXPECT_EQ(qlmGetKMapLanguage(0, buffer, sizeof buffer), nullptr) << "catalogue-only queries do not load it";
    // An id lookup builds the catalogue from the directory in the settings, and afterwards the
    // count is 1.
    EXPECT_EQ(qlmGetKMapID("tamil"), 0);
    EXPECT_EQ(qlmGetKMapCount(), 1);
}

TEST_F(ExportsTest, QueriesTruncateAndTerminateInTheCallersBuffer) {
    install(test::sampleKeymap("hindi", "Hindi"));
    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    // A size of 6 holds the five letters plus a terminator, and on success the caller's own
    // pointer comes back.
    EXPECT_EQ(qlmGetKMapName(0, buffer, 6), buffer);
    EXPECT_STREQ(buffer, "Hindi");
    // Only buffer[0..5] are written; the byte at index 6 keeps its fill.
    EXPECT_EQ(buffer[6], 'Z');
    // A size of 3 leaves room for two characters and the terminator.
    EXPECT_STREQ(qlmGetKMapScheme(0, buffer, 3), "it");
    // A zero size or a null buffer gives null rather than a truncated text.
    EXPECT_EQ(qlmGetKMapName(0, buffer, 0), nullptr);
    EXPECT_EQ(qlmGetKMapName(0, nullptr, 10), nullptr);
}

TEST_F(ExportsTest, FormatFlagsFollowTheKeymapsApplicationLists) {
    KMapImg keymap = test::sampleKeymap("hindi", "Hindi");
    keymap.noFormatApps = {"notepad.exe", "both.exe"};
    keymap.htmlFormatApps = {"browser.exe", "both.exe", "mixed.exe"};
    keymap.rtfFormatApps = {"wordpad.exe", "mixed.exe"};
    install(keymap);
    struct Case {
        const char* application;
        QlmByte rich, html, direct;  // after the call, starting from 9, 9, 9
    };
    // A noFormatApps entry clears all three flags and wins over the HTML list (both.exe). The HTML
    // list sets html to 1, the RTF list sets rich to 1, and mixed.exe sets both. No list ever
    // writes direct except to 0, and an unlisted name leaves every flag at 9.
    const Case cases[] = {
        {"notepad.exe", 0, 0, 0}, {"both.exe", 0, 0, 0},  {"browser.exe", 9, 1, 9},
        {"wordpad.exe", 1, 9, 9}, {"mixed.exe", 1, 1, 9}, {"other.exe", 9, 9, 9},
        {"NOTEPAD.EXE", 9, 9, 9},  // names compare byte for byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        QlmByte rich = 9, html = 9, direct = 9;
        // A known id returns 1 even when the application is in no list.
        EXPECT_EQ(qlmGetFormat(0, c.application, &rich, &html, &direct), 1);
        EXPECT_EQ(rich, c.rich);
        EXPECT_EQ(html, c.html);
        EXPECT_EQ(direct, c.direct);
    }
}

TEST_F(ExportsTest, ViramaNonSeparatorsAndAlt) {
    KMapImg normal = test::sampleKeymap("normal", "Hindi");
    normal.nonSeparators = ".~";
    normal.altUsed = 1;
    install(normal);
    KMapImg other = test::sampleKeymap("other", "Hindi");
    // The second keymap (id 1) differs from the first by its virama mode.
    other.viramaMode = 3;
    install(other);

    const QlmWChar* virama = qlmNormalVirama(0);
    ASSERT_NE(virama, nullptr);
    EXPECT_EQ(virama[0], 0x094D);
    EXPECT_EQ(virama[1], 0);
    ASSERT_NE(qlmNormalVirama(1), nullptr);
    EXPECT_EQ(qlmNormalVirama(1)[0], 0) << "modes other than 1 give an empty text";

    EXPECT_EQ(qlmIsNonSeparator(0, '.'), 1);
    // 0x027E has the low byte 0x7E, '~', which the first keymap lists.
    EXPECT_EQ(qlmIsNonSeparator(0, 0x027E), 1) << "only the low byte counts";
    EXPECT_EQ(qlmIsNonSeparator(0, ','), 0);
    // The string's own terminator is not counted as a listed character.
    EXPECT_EQ(qlmIsNonSeparator(0, 0), 0);
    EXPECT_EQ(qlmIsNonSeparator(1, '.'), 0);
    EXPECT_EQ(qlmIsAltUsed(0), 1);
    EXPECT_EQ(qlmIsAltUsed(1), 0);
}

// What a context's owner does between keys and at the end of its window.
TEST_F(ExportsTest, ContextOwnerOperations) {
    install(test::sampleKeymap("normal", "Hindi"));
    // A zero-initialised context with kmapId 0 selects the only installed keymap.
    TranslitContext context{};
    context.kmapId = 0;
    int erase = 0;
    QlmWChar output[256] = {};
    // Each key is appended to the pending input and then transliterated, which adds entries to the
    // context's history.
    for (const char* key : {"k", "k"}) {
        appendInput(context, key);
        ASSERT_TRUE(qlmTranslit(&context, &erase, output, 0)) << key;
    }
    ASSERT_NE(historyOf(context), nullptr);
    const size_t converted = historyOf(context)->size();
    ASSERT_GE(converted, 1u);

    // Dropping removes exactly one entry, as the size check shows.
    qlmDropLastHistoryEntry(&context);
    EXPECT_EQ(historyOf(context)->size(), converted - 1);

    appendInput(context, "ka");
    // Reset clears the pending input and the history contents but keeps the history object.
    qlmResetContext(&context);
    const int32_t length = context.inputLength;  // packed: no reference to it
    EXPECT_EQ(length, 0);
    EXPECT_EQ(context.input[0], 0);
    ASSERT_NE(historyOf(context), nullptr) << "the history object stays";
    EXPECT_TRUE(historyOf(context)->empty());
    // Dropping from an empty history leaves it empty.
    qlmDropLastHistoryEntry(&context);  // nothing left to drop
    EXPECT_TRUE(historyOf(context)->empty());

    // Release frees the history and clears the context's pointer to it, which is why the second
    // release below passes.
    qlmReleaseContext(&context);
    EXPECT_EQ(historyOf(context), nullptr);
    qlmReleaseContext(&context);  // twice, as when a slot is freed again
    // All three owner operations accept a null context.
    qlmResetContext(nullptr);
    qlmDropLastHistoryEntry(nullptr);
    qlmReleaseContext(nullptr);
}

TEST_F(ExportsTest, SeparatorCharacters) {
    for (int c : std::initializer_list<int>{' ', '\t', '\r', '\n', '.', ',', '!', '~'}) EXPECT_EQ(qlmIsSeparatorChar(c), 1) << c;
    // Unlike qlmIsNonSeparator, the whole value counts here: 0x120 and 0x12E are refused even
    // though their low bytes are a space and '.'.
    for (int c : std::initializer_list<int>{'a', 'Z', '0', '\\', 0, 0x7F, 0xA0, 0x120, -1, 0x12E}) EXPECT_EQ(qlmIsSeparatorChar(c), 0) << c;
}

}  // namespace
}  // namespace qlm
