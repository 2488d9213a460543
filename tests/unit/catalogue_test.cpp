// The catalogue: building it from a keymap directory, the summary file that
// carries it between processes, and resolving keymap IDs.
#include <gtest/gtest.h>

#include <cstring>

#include "format/archive.h"
#include "catalogue/catalogue.h"
#include "process/process_state.h"
#include "fresh_process_test.h"
#include "hex_fixture.h"
#include "quilmar/exports.h"
#include "keymap_builder.h"
#include "format/kmap.h"
#include "catalogue/loaded_keymaps.h"
#include "common/messages.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace qlm {
namespace {

// Each test starts from a fresh process state. The helpers write sample keymaps through the
// engine's writer and read the catalogue back through the exported calls.
class CatalogueTest : public test::FreshProcessTest {
protected:
    // A keymap directory with keymaps (file name, id, language), set as the keymap directory.
    std::string keymapDirectory(const std::vector<std::array<std::string, 3>>& keymaps) {
        // dir returns a path ending in a separator, so file names are appended directly; the
        // directory is then stored as the keymap directory setting.
        const std::string keymapDir = dir("keymaps");
        for (const auto& [file, id, language] : keymaps) {
            KMapImg keymap = test::sampleKeymap(id, language);
            test::writeKeymap(keymapDir + file, keymap);
        }
        settings::writeText(settings::kKeymapDirectory, keymapDir);
        return keymapDir;
    }

    std::vector<std::string> stringIds() {
        std::vector<std::string> ids;
        for (int i = 0; i < qlmGetKMapCount(); ++i) {
            // 32 bytes matches the string ID field of a summary entry, so every listed ID fits.
            char buffer[32];
            EXPECT_TRUE(qlmGetKMapStringID(i, buffer, sizeof buffer)) << i;
            ids.push_back(buffer);
        }
        return ids;
    }
};

TEST_F(CatalogueTest, KeymapsWithoutLanguageAreLeftOutAndIdsFollowDirectoryOrder) {
    // The middle file has an empty language, so only two of the three are catalogued, and the IDs
    // follow the file names a, b, c.
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", ""}, {"c.qkm", "gamma", "Tamil"}});
    EXPECT_EQ(qlmLoadKMaps(nullptr), 2);
    EXPECT_EQ(stringIds(), (std::vector<std::string>{"alpha", "gamma"}));
    EXPECT_EQ(loaded::find("beta"), nullptr) << "a skipped keymap is dropped from the registry";
    EXPECT_NE(loaded::find("gamma"), nullptr) << "catalogued keymaps stay loaded";
}

TEST_F(CatalogueTest, EntriesCarryTitlePathAndLanguage) {
    const std::string keymapDir = keymapDirectory({{"hi.qkm", "hindi", "Hindi"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 1);
    char buffer[300];
    // The title is composed as name, then the scheme and "Unicode" in parentheses; sampleKeymap
    // gives "Hindi test" and "itrans".
    EXPECT_STREQ(qlmGetKMapName(0, buffer, sizeof buffer), "Hindi test (itrans -> Unicode)");
    EXPECT_STREQ(qlmGetKMapFileName(0, buffer, sizeof buffer), (keymapDir + "hi.qkm").c_str());
    EXPECT_STREQ(qlmGetKMapLanguage(0, buffer, sizeof buffer), "Hindi");
}

TEST_F(CatalogueTest, LanguageFilterComparesWithoutCaseAndActsOnlyWhenRebuilding) {
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", "Tamil"}, {"c.qkm", "gamma", "HINDI"}});
    // With no summary yet, the catalogue is built with the filter, and "hindi" matches both
    // "Hindi" and "HINDI".
    EXPECT_EQ(qlmLoadKMaps("hindi"), 2);
    EXPECT_EQ(stringIds(), (std::vector<std::string>{"alpha", "gamma"}));

    // The summary now exists: a new filter is remembered but the file is read as it is.
    resetProcessStateForTests();
    EXPECT_EQ(qlmLoadKMaps("tamil"), 2);
    EXPECT_EQ(catalogue::languageFilter(), std::optional<std::string>("tamil"));
    // Rebuilding explicitly applies the remembered filter, leaving only the Tamil keymap.
    ASSERT_TRUE(qlmWriteKMapSummary(path("keymaps").c_str()));
    EXPECT_EQ(stringIds(), (std::vector<std::string>{"beta"}));
}

TEST_F(CatalogueTest, SummaryIsRebuiltWhenMissingAndReadWhenPresent) {
    const std::string keymapDir = keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    const std::string summary = catalogue::summaryPath();
    // Before any summary exists the last-modified value is 0; building the catalogue writes the
    // file and makes the value non-zero.
    EXPECT_EQ(qlmKMapLastModified(), 0u);
    EXPECT_EQ(qlmLoadKMaps(nullptr), 1);
    EXPECT_TRUE(platform::fileSize(summary).has_value());
    EXPECT_NE(qlmKMapLastModified(), 0u);

    // With the file present the directory is not scanned: a new keymap is not seen.
    KMapImg extra = test::sampleKeymap("extra", "Tamil");
    test::writeKeymap(keymapDir + "b.qkm", extra);
    resetProcessStateForTests();
    EXPECT_EQ(qlmLoadKMaps(nullptr), 1);

    ASSERT_TRUE(platform::removeFile(summary));
    resetProcessStateForTests();
    EXPECT_EQ(qlmLoadKMaps(nullptr), 2);
}

TEST_F(CatalogueTest, SummaryThatCannotServeTheKeymapDirectoryIsRebuilt) {
    const std::string elsewhere = dir("elsewhere");
    KMapImg other = test::sampleKeymap("other", "Bengali");
    test::writeKeymap(elsewhere + "o.qkm", other);
    ASSERT_TRUE(qlmWriteKMapSummary(elsewhere.c_str()));
    const std::vector<uint8_t> ofAnotherDirectory = test::readBytes(catalogue::summaryPath());
    std::vector<uint8_t> otherVersion = ofAnotherDirectory;
    // Changes one byte inside the leading 4-byte version, so the file is otherwise intact but of
    // another version.
    otherVersion[3] = '4';

    keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", "Tamil"}});
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> summaries = {
        {"written for another directory", ofAnotherDirectory},
        {"damaged", std::vector<uint8_t>(ofAnotherDirectory.begin(), ofAnotherDirectory.begin() + 9)},
        {"of another version", otherVersion},
        {"not a summary at all", std::vector<uint8_t>(40, 0xFF)},
    };
    // For every bad summary, loading rebuilds from the keymap directory, finds both keymaps, and
    // writes a summary that a later process can read.
    for (const auto& [name, bytes] : summaries) {
        SCOPED_TRACE(name);
        test::writeBytes(catalogue::summaryPath(), bytes);
        resetProcessStateForTests();
        EXPECT_EQ(qlmLoadKMaps(nullptr), 2);
        EXPECT_EQ(stringIds(), (std::vector<std::string>{"alpha", "beta"}));
        resetProcessStateForTests();
        EXPECT_TRUE(qlmLoadKMapSummary(nullptr)) << "the rebuilt summary serves the next process";
        EXPECT_EQ(qlmGetKMapCount(), 2);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(CatalogueTest, WithoutTheSettingTheKeymapsShippedWithTheProgramAreUsed) {
    struct ShippedFolder {
        // Restores an empty shipped folder on destruction, so later tests do not see this one's
        // directory.
        explicit ShippedFolder(std::string folder) { settings::setShippedKeymapDirectory(std::move(folder)); }
        ~ShippedFolder() { settings::setShippedKeymapDirectory(""); }
    };
    std::string shipped = dir("shipped");
    KMapImg keymap = test::sampleKeymap("shipped", "Hindi");
    test::writeKeymap(shipped + "s.qkm", keymap);
    // The folder is passed without its trailing separator to show that keymapDirectory adds one
    // back.
    ShippedFolder program(shipped.substr(0, shipped.size() - 1));
    EXPECT_EQ(settings::keymapDirectory(), shipped) << "with its final separator";
    EXPECT_EQ(qlmLoadKMaps(nullptr), 1);
    EXPECT_EQ(stringIds(), std::vector<std::string>{"shipped"});
    std::string stored;
    EXPECT_FALSE(settings::readText(settings::kKeymapDirectory, stored)) << "never stored as the setting";

    keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", "Tamil"}});
    resetProcessStateForTests();
    EXPECT_EQ(qlmLoadKMaps(nullptr), 2) << "the setting wins";
}

TEST_F(CatalogueTest, NoDirectorySettingOrNoKeymapGivesZeroWithoutMessages) {
    // The first call has neither a setting nor a shipped folder; the second points at an empty
    // directory; neither call may show a message.
    EXPECT_EQ(qlmLoadKMaps(nullptr), 0);
    settings::writeText(settings::kKeymapDirectory, dir("empty"));
    EXPECT_EQ(qlmLoadKMaps(nullptr), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CatalogueTest, RebuildingFromADirectoryWithoutKeymapsKeepsTheCatalogue) {
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 1);
    // A rebuild that finds no keymap reports failure and keeps the catalogue already in memory.
    EXPECT_FALSE(qlmWriteKMapSummary(dir("empty").c_str()));
    EXPECT_EQ(qlmGetKMapCount(), 1);
}

TEST_F(CatalogueTest, DirectoryWithoutTrailingSeparatorIsSearchedAsWell) {
    std::string keymapDir = keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    keymapDir.pop_back();
    EXPECT_TRUE(qlmWriteKMapSummary(keymapDir.c_str()));
    char buffer[300];
    // The stored file name joins the directory and the file with the platform separator, since the
    // given directory lacked one.
    EXPECT_STREQ(qlmGetKMapFileName(0, buffer, sizeof buffer), (keymapDir + platform::pathSeparator() + "a.qkm").c_str());
}

TEST_F(CatalogueTest, UnwritableSummaryShowsTheOpenMessage) {
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    // A directory where the summary file should be makes it impossible to write.
    std::filesystem::create_directories(catalogue::summaryPath());
    EXPECT_EQ(qlmLoadKMaps(nullptr), 0);
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{messages::format(messages::kCannotOpenKeymap, catalogue::summaryPath())});
}

// Where an entry's path field starts in tiny_summary.hex: after the version,
// the count, the earlier entries (table key and record) and this entry's key,
// keymap ID, string ID, language and title.
size_t summaryPathOffset(size_t entry) { return 4 + 2 + entry * (4 + 456) + 4 + 4 + 32 + 32 + 128; }

TEST_F(CatalogueTest, ReaderTakesTheHandWrittenSummary) {
    settings::writeText(settings::kKeymapDirectory, dir("keymaps"));
    // The fixture is read as it is, without rescanning the directory, so its entries list bare
    // file names such as "b.qkm".
    test::writeBytes(catalogue::summaryPath(), test::hexFixture("tiny_summary.hex"));
    ASSERT_TRUE(qlmLoadKMapSummary(nullptr));
    EXPECT_EQ(stringIds(), (std::vector<std::string>{"alpha", "beta"}));
    char buffer[300];
    EXPECT_STREQ(qlmGetKMapName(1, buffer, sizeof buffer), "Tamil test (itrans -> Unicode)");
    EXPECT_STREQ(qlmGetKMapLanguage(1, buffer, sizeof buffer), "Tamil");
    EXPECT_STREQ(qlmGetKMapFileName(1, buffer, sizeof buffer), "b.qkm");
    EXPECT_EQ(qlmGetKMapID("beta"), 1);
}

TEST_F(CatalogueTest, WriterProducesTheHandWrittenSummaryByteForByte) {
    const std::string keymapDir = keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", "Tamil"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 2);
    std::vector<uint8_t> expected = test::hexFixture("tiny_summary.hex");
    size_t entry = 0;
    // The fixture holds relative paths, so each entry's 260-byte path field is zero-filled and
    // given the real path before the byte comparison. Keeping the path below 260 leaves room for
    // the terminator.
    for (const char* file : {"a.qkm", "b.qkm"}) {
        const std::string path = keymapDir + file;
        ASSERT_LT(path.size(), 260u);
        uint8_t* field = expected.data() + summaryPathOffset(entry++);
        std::fill_n(field, 260, 0);
        std::copy(path.begin(), path.end(), field);
    }
    EXPECT_EQ(test::readBytes(catalogue::summaryPath()), expected);
}

TEST_F(CatalogueTest, BrokenSummaryFilesReadAsAnEmptyCatalogue) {
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", "Tamil"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 2);
    const std::vector<uint8_t> good = test::readBytes(catalogue::summaryPath());
    ASSERT_EQ(good.size(), test::hexFixture("tiny_summary.hex").size()) << "two entries, as in the fixture";

    std::vector<std::pair<std::string, std::vector<uint8_t>>> broken;
    // Cuts at 0, 3, 5 and one byte short of the end break the version, the count and the last
    // entry respectively.
    for (size_t cut : {size_t(0), size_t(3), size_t(5), good.size() - 1})
        broken.emplace_back("cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut));
    std::vector<uint8_t> otherVersion = good;
    otherVersion[3] = '6';
    broken.emplace_back("version 1.6", otherVersion);
    std::vector<uint8_t> inflated = good;
    // Bytes 4 and 5 become the 0xFFFF escape, and the inserted little-endian 0x0FFFFFFF claims far
    // more entries than the file holds.
    inflated[4] = inflated[5] = 0xFF;  // escape to a 32-bit count...
    inflated.insert(inflated.begin() + 6, {0xFF, 0xFF, 0xFF, 0x0F});
    broken.emplace_back("count beyond the file", inflated);

    // Each broken file must make loading fail, leave an empty catalogue and show no message.
    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        test::writeBytes(catalogue::summaryPath(), bytes);
        EXPECT_FALSE(qlmLoadKMapSummary(nullptr));
        EXPECT_EQ(qlmGetKMapCount(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(CatalogueTest, UnterminatedSummaryFieldsAreCutAtTheirSize) {
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 1);
    std::vector<uint8_t> bytes = test::readBytes(catalogue::summaryPath());
    // Offset 14 skips the version (4), the count (2), the table key (4) and the keymap ID (4), so
    // every text field of the single entry is filled with 'x' and loses its terminator.
    std::fill(bytes.begin() + 4 + 2 + 4 + 4, bytes.end(), 'x');  // every text byte of the entry
    test::writeBytes(catalogue::summaryPath(), bytes);
    ASSERT_TRUE(qlmLoadKMapSummary(nullptr));
    char buffer[600];
    // Each length is the field size less one: 128 for the title, 260 for the path and 32 each for
    // the language and the string ID.
    EXPECT_EQ(std::strlen(qlmGetKMapName(0, buffer, sizeof buffer)), 127u);
    EXPECT_EQ(std::strlen(qlmGetKMapFileName(0, buffer, sizeof buffer)), 259u);
    EXPECT_EQ(std::strlen(qlmGetKMapLanguage(0, buffer, sizeof buffer)), 31u);
    ASSERT_TRUE(qlmGetKMapStringID(0, buffer, sizeof buffer));
    EXPECT_EQ(std::strlen(buffer), 31u);
}

TEST_F(CatalogueTest, LongTextsAreCutToTheirEntryFields) {
    const std::string keymapDir = dir("keymaps");
    // The 40-character ID and language and the 200-character name are longer than their fields;
    // the name ends at 127 characters and the language at 31.
    KMapImg keymap = test::sampleKeymap(std::string(40, 'i'), std::string(40, 'L'));
    keymap.name = std::string(200, 'N');
    test::writeKeymap(keymapDir + "long.qkm", keymap);
    ASSERT_TRUE(qlmWriteKMapSummary(keymapDir.c_str()));
    ASSERT_TRUE(qlmLoadKMapSummary(nullptr));
    char buffer[300];
    EXPECT_EQ(std::string(qlmGetKMapName(0, buffer, sizeof buffer)), std::string(127, 'N'));
    EXPECT_EQ(std::string(qlmGetKMapLanguage(0, buffer, sizeof buffer)), std::string(31, 'L'));
}

TEST_F(CatalogueTest, AKeymapWithAnIdTooLongForItsEntryIsFoundByTheListedId) {
    // The ID is 46 characters long, so the catalogue lists a shortened form. Resolution must still
    // register the keymap under that listed form, so that the ID read back finds it.
    const std::string longId = "hindi-" + std::string(40, 'x');
    keymapDirectory({{"long.qkm", longId, "Hindi"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 1);
    resetProcessStateForTests();  // as in a process that only reads the summary
    ASSERT_TRUE(qlmLoadKMapSummary(nullptr));
    char listed[64];
    ASSERT_TRUE(qlmGetKMapStringID(0, listed, sizeof listed));
    EXPECT_EQ(qlmGetKMapID(listed), 0);
    const KMap* keymap = catalogue::resolve(0);
    ASSERT_NE(keymap, nullptr) << "registered under the id it is listed by";
    EXPECT_EQ(keymap->id, listed);
}

TEST_F(CatalogueTest, ResolutionLoadsOnFirstUseAndFindsOnlyTheCataloguedId) {
    const std::string keymapDir = keymapDirectory({{"a.qkm", "alpha", "Hindi"}, {"b.qkm", "beta", "Tamil"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 2);
    resetProcessStateForTests();  // as in a process that has loaded no keymap yet

    // After the reset no keymap is loaded; the first resolution loads the file and the second
    // returns the same object.
    KMap* alpha = catalogue::resolve(0);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->id, "alpha");
    EXPECT_EQ(catalogue::resolve(0), alpha) << "the second resolution reuses the loaded keymap";
    // Index 2 is past the two entries and -1 is negative, so both give null without a message.
    EXPECT_EQ(catalogue::resolve(2), nullptr);
    EXPECT_EQ(catalogue::resolve(-1), nullptr);
    EXPECT_TRUE(messages.empty());

    // A file replaced by one with another id is not found under the catalogued one.
    KMapImg renamed = test::sampleKeymap("renamed", "Tamil");
    test::writeKeymap(keymapDir + "b.qkm", renamed);
    EXPECT_EQ(catalogue::resolve(1), nullptr);
}

TEST_F(CatalogueTest, ResolutionMakesTheCatalogueAvailableFirst) {
    keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    EXPECT_EQ(qlmGetKMapCount(), 0);
    // Asking for an encoding loads the catalogue as a side effect, so the count moves from 0 to 1;
    // the sample keymap's encoding is 0.
    EXPECT_EQ(qlmGetEncoding(0), 0);
    EXPECT_EQ(qlmGetKMapCount(), 1);
    EXPECT_NE(catalogue::resolve(0), nullptr);
}

TEST_F(CatalogueTest, MissingKeymapFileShowsItsLoadMessageWhenResolved) {
    const std::string keymapDir = keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    ASSERT_EQ(qlmLoadKMaps(nullptr), 1);
    resetProcessStateForTests();
    ASSERT_TRUE(platform::removeFile(keymapDir + "a.qkm"));
    // The catalogue still lists the removed file, so resolving it gives null and shows the load
    // message with the full path.
    EXPECT_EQ(catalogue::resolve(0), nullptr);
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{messages::format(messages::kCannotOpenKeymap, keymapDir + "a.qkm")});
}

TEST_F(CatalogueTest, LoadKMapRegistersAndReturnsTheStringId) {
    const std::string keymapDir = keymapDirectory({{"a.qkm", "alpha", "Hindi"}});
    // Loading registers the keymap under its string ID and returns that ID; a missing file or a
    // null path gives null.
    EXPECT_STREQ(qlmLoadKMap((keymapDir + "a.qkm").c_str()), "alpha");
    EXPECT_NE(loaded::find("alpha"), nullptr);
    EXPECT_EQ(qlmLoadKMap((keymapDir + "none.qkm").c_str()), nullptr);
    EXPECT_EQ(qlmLoadKMap(nullptr), nullptr);
}

}  // namespace
}  // namespace qlm
