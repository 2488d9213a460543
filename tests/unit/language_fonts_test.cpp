// The font chosen per language, and the font a keymap is shown in.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/catalogue.h"
#include "fresh_process_test.h"
#include "quilmar/exports.h"
#include "keymap_builder.h"
#include "settings/settings.h"

namespace qlm {
namespace {

using LanguageFontsTest = test::FreshProcessTest;

// Each language's font is stored as "face:size" under "Fonts\<language>".
TEST_F(LanguageFontsTest, SettingsReadBackAsFaceAndSize) {
    qlmSetFontDetails("Hindi", "Lohit Devanagari", 12);
    // This stores "A:B:10". Reading stops at the first colon, giving the face "A", and "B" is no
    // number, so the size stays as it was.
    qlmSetFontDetails("Odd", "A:B", 10);
    // Raw texts without a size test the reader's fallbacks.
    qlmSetRegistryString("Fonts\\Bengali", "Vrinda");
    qlmSetRegistryString("Fonts\\Gujarati", "Shruti:large");
    struct Case {
        const char* language;
        bool found;
        const char* face;
        int size;  // 77: left as it was
    };
    const Case cases[] = {
        {"Hindi", true, "Lohit Devanagari", 12},
        {"hindi", true, "Lohit Devanagari", 12},  // names compare without case
        {"Tamil", false, "untouched", 77},
        {"Odd", true, "A", 77},                    // a face with a colon is read up to it
        {"Bengali", true, "Vrinda", 77},           // no size stored
        {"Gujarati", true, "Shruti", 77},          // no number after the colon
        {"", false, "untouched", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        char face[64] = "untouched";
        int size = 77;
        // The result is 1 when found and 0 otherwise; a miss leaves both face and size untouched.
        EXPECT_EQ(qlmGetFontDetails(c.language, face, sizeof face, &size), c.found ? 1 : 0);
        EXPECT_STREQ(face, c.face);
        EXPECT_EQ(size, c.size);
    }
    char face[8] = "x";
    int size = 0;
    EXPECT_EQ(qlmGetFontDetails(nullptr, face, sizeof face, &size), 0);
    // A size of 6 holds "Lohit" and its terminator.
    EXPECT_EQ(qlmGetFontDetails("Hindi", face, 6, &size), 1);
    EXPECT_STREQ(face, "Lohit") << "cut to the buffer and terminated";
    std::string stored;
    EXPECT_TRUE(settings::readText("Fonts\\Hindi", stored));
    EXPECT_EQ(stored, "Lohit Devanagari:12");
}

TEST_F(LanguageFontsTest, NamesWithABackslashAddressNoOtherKey) {
    // A language containing a backslash is not stored: neither the joined key nor the key it would
    // reach is written.
    qlmSetFontDetails("Fonts\\..\\wKey", "X", 1);
    std::string stored;
    EXPECT_FALSE(settings::readText("Fonts\\Fonts\\..\\wKey", stored));
    uint32_t key = 0;
    EXPECT_FALSE(settings::readNumber("wKey", key));
    char face[16];
    int size = 0;
    // A backslash in a lookup name also finds nothing.
    EXPECT_EQ(qlmGetFontDetails("a\\b", face, sizeof face, &size), 0);
}

TEST_F(LanguageFontsTest, KeymapFontWithAndWithoutTheLanguagePreference) {
    const std::string keymaps = dir("keymaps");
    KMapImg hindi = test::sampleKeymap("hi", "Hindi");  // Mangal 12
    test::writeKeymap(keymaps + "a.qkm", hindi);
    KMapImg plain = test::sampleKeymap("plain", "Tamil");
    plain.fontName.clear();
    test::writeKeymap(keymaps + "b.qkm", plain);
    ASSERT_TRUE(qlmWriteKMapSummary(keymaps.c_str()));
    qlmSetFontDetails("Hindi", "Lohit Devanagari", 14);

    char face[64] = "";
    int size = 0;
    // With the last argument 0 the keymap's own face and size are used, even though a language
    // font is set.
    EXPECT_STREQ(qlmGetKMapFontName(0, face, sizeof face, &size, 0), "Mangal");
    EXPECT_EQ(size, 12) << "without the preference the keymap's own font, even with a language font set";
    EXPECT_STREQ(qlmGetKMapFontName(0, face, sizeof face, &size, 1), "Lohit Devanagari");
    EXPECT_EQ(size, 14);
    // The plain keymap has no face of its own and Tamil has no language font yet, so both calls
    // give null.
    EXPECT_EQ(qlmGetKMapFontName(1, face, sizeof face, &size, 1), nullptr) << "no font name and no language font";
    EXPECT_EQ(qlmGetKMapFontName(1, face, sizeof face, &size, 0), nullptr);
    qlmSetFontDetails("Tamil", "Latha", 11);
    // Once a Tamil font is set, the preference supplies it although the keymap has none.
    EXPECT_STREQ(qlmGetKMapFontName(1, face, sizeof face, &size, 1), "Latha");
    EXPECT_EQ(qlmGetKMapFontName(7, face, sizeof face, &size, 1), nullptr);
}

}  // namespace
}  // namespace qlm
