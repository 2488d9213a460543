// The compiled keymap file: the byte layout, loading and its failures.
#include <gtest/gtest.h>

#include <cstring>

#include "fresh_process_test.h"
#include "hex_fixture.h"
#include "keymap_builder.h"
#include "format/kmap.h"
#include "catalogue/loaded_keymaps.h"
#include "common/messages.h"

namespace qlm {
namespace {

using test::FreshProcessTest;

class KMapFileTest : public FreshProcessTest {
protected:
    // Loads bytes written to a file; null when the load fails.
    KMap* loadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "k.qkm") {
        const std::string file = path(name);
        test::writeBytes(file, bytes);
        // With false, the loaded keymap is entered in the registry under its id, as the
        // registration test shows.
        return KMap::LoadKMap(file.c_str(), false);
    }
};

// Every field here is compared with tiny_keymap.hex byte for byte, so changing any value breaks
// the layout test unless the fixture changes with it.
KMapImg tinyKeymap() {
    KMapImg k;
    k.name = "Tiny";
    k.id = "tiny";
    k.language = "Hindi";
    k.scheme = "itrans";
    k.fontName = "Mangal";
    k.fontSize = 12;
    k.icon1 = "3301";
    k.icon2 = "3302";
    k.nonSeparators = ".";
    k.virama = u"\u094D";
    k.viramaMode = 1;
    k.encoding = 0;
    k.altUsed = 1;
    k.noFormatApps = {"notepad.exe"};
    k.keyTable["k"] = test::makeEntry(1, Section::Consonants, u"\u0915", "w");
    // Three bytes are copied: "h", its terminator, and one more zero, so the continuation list
    // holds "h" followed by an empty string.
    std::memcpy(k.keyTable["k"].continuations, "h\0", 3);
    k.digitTable[1] = test::makeEntry(2, Section::Digits, u"\u0967");
    // The form is keyed by ordinal 1, selector 'x' and class 6, which findForm looks up in the
    // reader test.
    k.formTable[formKey(1, 'x', 6)] = test::makeForm(u"\u0915\u094D");
    k.platform = "xp";
    return k;
}

TEST_F(KMapFileTest, WriterProducesTheHandWrittenLayoutByteForByte) {
    KMapImg keymap = tinyKeymap();
    EXPECT_EQ(test::keymapBytes(keymap), test::hexFixture("tiny_keymap.hex"));
}

TEST_F(KMapFileTest, ReaderTakesEveryFieldOfTheHandWrittenLayout) {
    KMap* k = loadBytes(test::hexFixture("tiny_keymap.hex"));
    ASSERT_NE(k, nullptr) << ::testing::PrintToString(messageTexts());
    EXPECT_EQ(k->name, "Tiny");
    EXPECT_EQ(k->id, "tiny");
    EXPECT_EQ(k->language, "Hindi");
    EXPECT_EQ(k->scheme, "itrans");
    EXPECT_EQ(k->fontName, "Mangal");
    EXPECT_EQ(k->fontSize, 12u);
    EXPECT_EQ(k->icon1, "3301");
    EXPECT_EQ(k->icon2, "3302");
    EXPECT_EQ(k->nonSeparators, ".");
    EXPECT_EQ(k->virama, u"\u094D");
    EXPECT_EQ(k->viramaMode, 1u);
    EXPECT_EQ(k->encoding, 0u);
    EXPECT_EQ(k->altUsed, 1);
    EXPECT_EQ(k->othersHaveForms, 0);
    EXPECT_EQ(k->noFormatApps, std::vector<std::string>{"notepad.exe"});
    EXPECT_TRUE(k->htmlFormatApps.empty());
    ASSERT_EQ(k->keyTable.count("k"), 1u);
    const MappingEntry& e = k->keyTable.at("k");
    EXPECT_EQ(e.ordinal, 1u);
    // Section::Consonants is stored and read back as 2.
    EXPECT_EQ(e.section, 2u);
    EXPECT_EQ(std::u16string(e.output), u"\u0915");
    EXPECT_STREQ(e.continuations, "h");
    // The byte after the terminator of "h" is the empty string that follows it.
    EXPECT_STREQ(e.continuations + 2, "");
    EXPECT_STREQ(e.tag, "w");
    ASSERT_EQ(k->digitTable.count(1), 1u);
    EXPECT_EQ(std::u16string(k->digitTable.at(1).output), u"\u0967");
    const AlternateForm* form = k->findForm(1, "x", 6);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->length, 2);
    EXPECT_EQ(std::u16string(form->output), u"\u0915\u094D");
    EXPECT_EQ(k->platform, "xp");
    EXPECT_TRUE(messages.empty());
}

TEST_F(KMapFileTest, LargeTablesAndLongTextsRoundTrip) {
    KMapImg keymap = test::sampleKeymap("big", "Tamil");
    keymap.notice = std::string(300, 'n');  // a 16-bit length
    // An empty name and a 255-byte name both keep their place in the list.
    keymap.htmlFormatApps = {"winword.exe", "", std::string(255, 'w')};
    keymap.rtfFormatApps = {"wordpad.exe"};
    keymap.uniscribe = "1.420.2600";
    keymap.virama.clear();
    for (uint32_t i = 0; i < 70000; ++i)  // past the 16-bit count
        keymap.keyTable["k" + std::to_string(i)] = test::makeEntry(i + 10, Section::Others, u"x");
    test::writeKeymap(path("big.qkm"), keymap);

    KMap* k = KMap::LoadKMap(path("big.qkm").c_str(), true);
    ASSERT_NE(k, nullptr);
    // The 70000 added keys plus the sample keymap's own two.
    EXPECT_EQ(k->keyTable.size(), 70002u);
    // Ordinals are i + 10, so k69999 has 70009, which does not fit in 16 bits.
    EXPECT_EQ(k->keyTable.at("k69999").ordinal, 70009u);
    EXPECT_EQ(k->notice, keymap.notice);
    EXPECT_EQ(k->htmlFormatApps, keymap.htmlFormatApps);
    EXPECT_EQ(k->rtfFormatApps, keymap.rtfFormatApps);
    EXPECT_EQ(k->uniscribe, "1.420.2600");
    EXPECT_TRUE(k->virama.empty());
    EXPECT_EQ(loaded::find("big"), nullptr) << "an unregistered keymap is not in the registry";
    delete k;
}

TEST_F(KMapFileTest, VersionTextDecidesWhetherAndHowTheFileLoads) {
    struct Case {
        const char* version;
        bool loads;
    };
    // Version texts compare byte for byte against "1.5": "1.5.1" and "2.0" sort after it, while
    // "1.4.9" sorts before it.
    const Case cases[] = {{"1.5", true}, {"1.6", true}, {"2.0", true},   {"1.5.1", true}, {"1.4", false},
                          {"1.4.9", false}, {"0.9", false}, {"abc", false}, {"", false}};
    const std::vector<uint8_t> fixture = test::hexFixture("tiny_keymap.hex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // One length byte followed by the version text replaces the fixture's header.
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(std::strlen(c.version))};
        bytes.insert(bytes.end(), c.version, c.version + std::strlen(c.version));
        // The fixture starts with the length byte 3 and "1.5", so the first four bytes are
        // skipped.
        bytes.insert(bytes.end(), fixture.begin() + 4, fixture.end());  // after "1.5"
        messages.clear();
        KMap* k = loadBytes(bytes);
        EXPECT_EQ(k != nullptr, c.loads);
        if (!c.loads) {
            ASSERT_EQ(messages.size(), 1u);
            // A refused version gives the not-loaded message, not the open message.
            EXPECT_EQ(messages[0].text, messages::format(messages::kKeymapNotLoaded, path("k.qkm")));
        }
    }
}

TEST_F(KMapFileTest, FilesBefore14HaveNoRequirementBlock) {
    // A "1.10" compares below "1.4" byte for byte: its layout ends after the
    // form table even though the number is higher.
    std::vector<uint8_t> bytes = test::hexFixture("tiny_keymap.hex");
    bytes.resize(bytes.size() - 9);  // drop the reserved texts, notice, platform, uniscribe
    // The length byte becomes 4, and the three bytes of "1.5" are replaced by "1.10".
    bytes[0] = 4;
    bytes.erase(bytes.begin() + 1, bytes.begin() + 4);
    const char* version = "1.10";
    bytes.insert(bytes.begin() + 1, version, version + 4);
    KMap* k = loadBytes(bytes);
    ASSERT_NE(k, nullptr) << ::testing::PrintToString(messageTexts());
    // Without the requirement block, the platform stays empty.
    EXPECT_EQ(k->platform, "");
}

TEST_F(KMapFileTest, EveryCutOfAValidFileFailsWithTheOpenMessage) {
    const std::vector<uint8_t> fixture = test::hexFixture("tiny_keymap.hex");
    // Cut 0 is an empty file, and every shorter prefix up to one byte short of the whole file must
    // fail.
    for (size_t cut = 0; cut < fixture.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        messages.clear();
        KMap* k = loadBytes(std::vector<uint8_t>(fixture.begin(), fixture.begin() + cut));
        ASSERT_EQ(k, nullptr);
        ASSERT_EQ(messages.size(), 1u);
        // Truncation gives the open message, unlike a refused version or encoding.
        EXPECT_EQ(messages[0].text, messages::format(messages::kCannotOpenKeymap, path("k.qkm")));
    }
    // No failed load leaves the id in the registry.
    EXPECT_EQ(loaded::find("tiny"), nullptr);
}

// The noFormatApps count sits after the fixed fields of tiny_keymap.hex; the
// key table count follows "notepad.exe" and the two empty lists.
constexpr size_t kAppListCountOffset = 4 + 5 + 5 + 6 + 7 + 7 + 4 + 5 + 5 + 2 + 4 + 4 + 4 + 4 + 4;
// After the noFormatApps count come 4 bytes for that count, 12 for "notepad.exe" with its length
// byte, and 8 for the two empty lists' counts.
constexpr size_t kKeyTableCountOffset = kAppListCountOffset + 4 + 12 + 8;

TEST_F(KMapFileTest, AListCountOf4GEntriesFailsWithoutAllocating) {
    std::vector<uint8_t> bytes = test::hexFixture("tiny_keymap.hex");
    // This confirms the offset lands on the count of 1 before it is overwritten.
    ASSERT_EQ(bytes[kAppListCountOffset], 0x01);
    // A count of 0xFFFFFFFF must make the load fail as the data runs out, not by first reserving
    // that many entries.
    std::fill_n(bytes.begin() + kAppListCountOffset, 4, 0xFF);
    EXPECT_EQ(loadBytes(bytes), nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(KMapFileTest, AKeyTableCountOf2GEntriesInTheWideFormFailsWithoutAllocating) {
    std::vector<uint8_t> bytes = test::hexFixture("tiny_keymap.hex");
    ASSERT_EQ(bytes[kKeyTableCountOffset], 0x01);
    // Here the key table count is a two-byte 1.
    ASSERT_EQ(bytes[kKeyTableCountOffset + 1], 0x00);
    const uint8_t wide[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};  // 0x7FFFFFFF entries
    bytes.erase(bytes.begin() + kKeyTableCountOffset, bytes.begin() + kKeyTableCountOffset + 2);
    // Six bytes in the wide form replace the two-byte count.
    bytes.insert(bytes.begin() + kKeyTableCountOffset, wide, wide + 6);
    EXPECT_EQ(loadBytes(bytes), nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(KMapFileTest, RecordFieldsAreTerminatedWhateverTheFileHolds) {
    KMapImg keymap = test::sampleKeymap("full", "Hindi");
    std::vector<uint8_t> bytes = test::keymapBytes(keymap);
    // Fill every record byte of the "k" entry with 0x41: no terminators at all.
    const std::string marker = std::string("\x01k", 2);
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // The record after the key is filled past its first eight bytes, leaving no zero in the text
    // fields.
    std::fill(at + 2 + 8, at + 2 + 146, 0x41);
    KMap* k = loadBytes(bytes);
    ASSERT_NE(k, nullptr);
    const MappingEntry& e = k->keyTable.at("k");
    // The lengths show that the reader ends each field with a terminator of its own, whatever the
    // file holds.
    EXPECT_EQ(std::char_traits<char16_t>::length(e.output), kOutputUnits);
    EXPECT_EQ(std::strlen(e.continuations), 62u);
    EXPECT_EQ(std::strlen(e.tag), 7u);
}

TEST_F(KMapFileTest, AnEncodingOutsideTheListIsRefused) {
    KMapImg keymap = test::sampleKeymap("odd", "Hindi");
    // 6 is outside the encodings the reader accepts, so the load fails with the not-loaded
    // message.
    keymap.encoding = 6;
    test::writeKeymap(path("odd.qkm"), keymap);
    EXPECT_EQ(KMap::LoadKMap(path("odd.qkm").c_str(), false), nullptr);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{messages::format(messages::kKeymapNotLoaded, path("odd.qkm"))});
}

TEST_F(KMapFileTest, MissingFileShowsTheOpenMessage) {
    EXPECT_EQ(KMap::LoadKMap(path("absent.qkm").c_str(), false), nullptr);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{messages::format(messages::kCannotOpenKeymap, path("absent.qkm"))});
}

TEST_F(KMapFileTest, RegisteringAnIdAgainReplacesTheEntryButKeepsTheOldKeymapAlive) {
    KMapImg keymap = test::sampleKeymap("same", "Hindi");
    test::writeKeymap(path("a.qkm"), keymap);
    keymap.name = "Second";
    test::writeKeymap(path("b.qkm"), keymap);
    KMap* first = KMap::LoadKMap(path("a.qkm").c_str(), false);
    // Both files carry the id "same"; the second load replaces the registry entry.
    KMap* second = KMap::LoadKMap(path("b.qkm").c_str(), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(loaded::find("same"), second);
    EXPECT_EQ(first->name, "Hindi test");  // still alive and readable
    // Both keymaps stay alive, because replacing the registry entry deletes neither.
    EXPECT_EQ(KMap::liveCount(), 2);
}

TEST(FormLookupTest, SelectedFormsWinInSelectorOrderThenTheUnselectedOne) {
    KMapImg k;
    k.formTable[formKey(5, 0, 2)] = test::makeForm(u"plain");
    k.formTable[formKey(5, 'x', 2)] = test::makeForm(u"x");
    k.formTable[formKey(5, 'y', 2)] = test::makeForm(u"y");
    k.formTable[formKey(6, 'x', 3)] = test::makeForm(u"other");
    struct Case {
        uint32_t ordinal;
        const char* selectors;
        uint8_t formClass;
        const char16_t* expected;  // null: none
    };
    // Selectors are tried in order and the first one with a form wins ("yx" gives y, "zx" gives
    // x). With no match the unselected form for the same ordinal and class is used. The class must
    // match, and ordinal 6 has no unselected form.
    const Case cases[] = {
        {5, "x", 2, u"x"},   {5, "yx", 2, u"y"},      {5, "zx", 2, u"x"},  {5, "", 2, u"plain"},
        {5, "z", 2, u"plain"}, {5, "x", 3, nullptr}, {6, "", 3, nullptr}, {6, "x", 3, u"other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selectors) + " class " + std::to_string(c.formClass));
        const AlternateForm* form = k.findForm(c.ordinal, c.selectors, c.formClass);
        if (c.expected == nullptr) {
            EXPECT_EQ(form, nullptr);
        } else {
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(std::u16string(form->output), c.expected);
        }
    }
}

TEST(KMapImgTest, RuntimeClassNamesKMapImgSchema1AndMakesEmptyInstances) {
    KMapImg k;
    const KMapRuntimeClass* rc = k.GetRuntimeClass();
    EXPECT_STREQ(rc->className, "KMapImg");
    EXPECT_EQ(rc->schema, 1u);
    std::unique_ptr<KMapImg> made(rc->createObject());
    EXPECT_TRUE(made->keyTable.empty());
    // A freshly made instance is valid and has empty tables.
    EXPECT_EQ(made->valid, 1);
}

}  // namespace
}  // namespace qlm
