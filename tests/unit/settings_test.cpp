// Settings and hot keys through the exported functions, on the real store of
// each build (the registry under Wine, the settings file natively).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fresh_process_test.h"
#include "quilmar/exports.h"
#include "settings/settings.h"

namespace qlm {
namespace {

using SettingsTest = test::FreshProcessTest;

// A relative name goes under Software\Quilmar, and its last backslash splits the key path from the
// value name, so a trailing backslash gives an empty value name. An absolute name is split the
// same way, and with no backslash its key path is empty.
TEST(SettingsAddressTest, BackslashSplitsSubkeyAndValueName) {
    struct Case {
        const char* name;
        bool absolute;
        const char* keyPath;
        const char* valueName;
    };
    const Case cases[] = {
        {"wKey", false, "Software\\Quilmar", "wKey"},
        {"Fonts\\Hindi", false, "Software\\Quilmar\\Fonts", "Hindi"},
        {"A\\B\\C", false, "Software\\Quilmar\\A\\B", "C"},
        {"Fonts\\", false, "Software\\Quilmar\\Fonts", ""},
        {"Software\\Other\\v", true, "Software\\Other", "v"},
        {"plain", true, "", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.absolute ? " (absolute)" : ""));
        const auto a = settings::addressOf(c.name, c.absolute);
        EXPECT_EQ(a.keyPath, c.keyPath);
        EXPECT_EQ(a.valueName, c.valueName);
    }
}

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults) {
    struct HotKeyCase {
        const char* name;
        // Each getter writes the key and modifiers through its pointers and also returns the
        // modifiers.
        QlmWord(QLM_API* get)(QlmWord*, QlmWord*);
        QlmWord key, modifiers;
    };
    const HotKeyCase hotKeys[] = {
        {"qlmGetHotKey", qlmGetHotKey, 0x54, 3},
        {"qlmGetPastelitHotKey", qlmGetPastelitHotKey, 0x49, 3},
        {"qlmGetNextHotKey", qlmGetNextHotKey, 0x4E, 3},
        {"qlmGetMultiMapHotKey", qlmGetMultiMapHotKey, 0, 0},
        {"qlmGetPasteBmpHotKey", qlmGetPasteBmpHotKey, 0, 0},
        {"qlmGetPastelitBmpHotKey", qlmGetPastelitBmpHotKey, 0, 0},
        {"qlmGetPasteUnicodeHotKey", qlmGetPasteUnicodeHotKey, 0, 0},
        {"qlmGetPasteUtf8HotKey", qlmGetPasteUtf8HotKey, 0, 0},
    };
    for (const HotKeyCase& c : hotKeys) {
        SCOPED_TRACE(c.name);
        // 0xEEEE shows that both outputs are written even when the default is 0.
        QlmWord key = 0xEEEE, modifiers = 0xEEEE;
        EXPECT_EQ(c.get(&key, &modifiers), c.modifiers);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(modifiers, c.modifiers);
    }
    EXPECT_EQ(qlmIsSkipKeymapsOn(), 1);
    EXPECT_EQ(qlmIsUniscribeWarningEnabled(), 1);
    EXPECT_EQ(qlmIsMultiMapEnabled(), 0);
    EXPECT_EQ(qlmIsDictionaryEnabled(), 0);
    EXPECT_EQ(qlmGetFormatting(), 0u);
    EXPECT_EQ(qlmGetOutputOption(), 0u);
    // With no width stored, the getter returns 0 and leaves width as it was.
    QlmDword width = 1234;
    EXPECT_EQ(qlmGetPasteBmpWidth(&width), 0);
    EXPECT_EQ(width, 1234u);
}

TEST_F(SettingsTest, HotKeysRoundTripThroughTheirOwnValues) {
    struct Case {
        QlmWord(QLM_API* get)(QlmWord*, QlmWord*);
        void(QLM_API* set)(QlmWord, QlmWord);
        const char* keyValue;
        const char* modifierValue;
    };
    const Case cases[] = {
        {qlmGetHotKey, qlmSetHotKey, "wKey", "wMod"},
        {qlmGetPastelitHotKey, qlmSetPastelitHotKey, "wPasteKey", "wPasteMod"},
        {qlmGetNextHotKey, qlmSetNextHotKey, "wNextKey", "wNextMod"},
        {qlmGetMultiMapHotKey, qlmSetMultiMapHotKey, "wMultiMapKey", "wMultiMapMod"},
        {qlmGetPasteBmpHotKey, qlmSetPasteBmpHotKey, "wPasteBmpKey", "wPasteBmpMod"},
        {qlmGetPastelitBmpHotKey, qlmSetPastelitBmpHotKey, "wPastelitBmpKey", "wPastelitBmpMod"},
        {qlmGetPasteUnicodeHotKey, qlmSetPasteUnicodeHotKey, "wPastelUnicodeKey", "wPastelUnicodeMod"},
        {qlmGetPasteUtf8HotKey, qlmSetPasteUtf8HotKey, "wPastelUtf8Key", "wPastelUtf8Mod"},
    };
    // n counts up from 0x30 so each pair gets its own values, and the modifiers are its low four
    // bits: 0x30 gives 0, 0x31 gives 1.
    QlmWord n = 0x30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyValue);
        c.set(n, static_cast<QlmWord>(n & 0xF));
        QlmWord key = 0, modifiers = 0;
        c.get(&key, &modifiers);
        EXPECT_EQ(key, n);
        EXPECT_EQ(modifiers, n & 0xF);
        QlmDword stored = 0;
        // The store value names are given exactly as stored, and they differ from the getters'
        // names for the Unicode and UTF-8 keys.
        EXPECT_TRUE(qlmGetRegistryInt(c.keyValue, &stored));
        EXPECT_EQ(stored, n);
        EXPECT_TRUE(qlmGetRegistryInt(c.modifierValue, &stored));
        EXPECT_EQ(stored, n & 0xFu);
        ++n;
    }
}

TEST_F(SettingsTest, FlagsAreOnOnlyWhenTheStoredNumberIsOne) {
    struct Flag {
        QlmBool(QLM_API* get)();
        void(QLM_API* set)(int);
        const char* value;
    };
    const Flag flags[] = {
        {qlmIsSkipKeymapsOn, qlmSetSkipKeymaps, "wSkipKeymaps"},
        {qlmIsUniscribeWarningEnabled, qlmSetUniscribeWarningEnabled, "wUniscribeWarning"},
        {qlmIsMultiMapEnabled, qlmSetMultiMapEnabled, "wMultiMapEnabled"},
        {qlmIsDictionaryEnabled, qlmSetDictionaryEnabled, "wDictionaryEnabled"},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.value);
        f.set(1);
        EXPECT_EQ(f.get(), 1);
        f.set(0);
        EXPECT_EQ(f.get(), 0);
        f.set(2);  // stored as 2: not on
        EXPECT_EQ(f.get(), 0);
        f.set(257);  // the low byte is 1
        EXPECT_EQ(f.get(), 1);
        f.set(256);  // the low byte is 0
        // Reading back the number stored for 256 shows that the setter keeps only the low byte:
        // 256 is stored as 0.
        QlmDword stored = 99;
        EXPECT_TRUE(qlmGetRegistryInt(f.value, &stored));
        EXPECT_EQ(stored, 0u);
    }
}

TEST_F(SettingsTest, NumbersRoundTrip) {
    qlmSetFormatting(2);
    qlmSetOutputOption(1);
    qlmSetPasteBmpWidth(640);
    EXPECT_EQ(qlmGetFormatting(), 2u);
    EXPECT_EQ(qlmGetOutputOption(), 1u);
    QlmDword width = 0;
    // Once a width is stored, the getter returns 1.
    EXPECT_EQ(qlmGetPasteBmpWidth(&width), 1);
    EXPECT_EQ(width, 640u);
}

TEST_F(SettingsTest, AValueOfTheWrongTypeReadsAsTheDefault) {
    // Text stored where a number is expected reads as the default. The wSkipKeymaps and
    // wFormatting cases prove the text is ignored, because their text differs from their defaults.
    qlmSetRegistryString("wKey", "84");
    qlmSetRegistryString("wSkipKeymaps", "0");
    qlmSetRegistryString("wFormatting", "2");
    QlmWord key = 0, modifiers = 0;
    qlmGetHotKey(&key, &modifiers);
    EXPECT_EQ(key, 0x54);
    EXPECT_EQ(qlmIsSkipKeymapsOn(), 1);
    EXPECT_EQ(qlmGetFormatting(), 0u);
    QlmDword number = 5;
    // The generic number read fails on text and leaves number at 5.
    EXPECT_EQ(qlmGetRegistryInt("wKey", &number), 0);
    EXPECT_EQ(number, 5u);

    // The reverse mismatch: a number read as a string fails and leaves the buffer as it was.
    settings::writeNumber("KMap Data", 7);
    char buffer[16] = "unchanged";
    EXPECT_EQ(qlmGetRegistryString("KMap Data", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "unchanged");
}

TEST_F(SettingsTest, SubkeyValuesAreSeparateFromTheProductKey) {
    // The name goes to the value Hindi under Software\Quilmar\Fonts, so the bare name "Hindi" in
    // the product key is not found.
    qlmSetRegistryString("Fonts\\Hindi", "Mangal:12");
    char buffer[64] = {};
    EXPECT_EQ(qlmGetRegistryString("Fonts\\Hindi", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Mangal:12");
    EXPECT_EQ(qlmGetRegistryString("FONTS\\hindi", buffer, sizeof buffer), 1) << "names compare without case";
    EXPECT_EQ(qlmGetRegistryString("Hindi", buffer, sizeof buffer), 0);
    std::string direct;
    EXPECT_TRUE(settings::readText("Software\\Quilmar\\Fonts\\Hindi", direct, true));
    EXPECT_EQ(direct, "Mangal:12");
}

TEST_F(SettingsTest, RegistryStringAlwaysTerminatesTheCallersBuffer) {
    qlmSetRegistryString("DefLanguage", "hindi-itrans");
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    // A size of 6 gives five characters plus the terminator, "hindi" out of "hindi-itrans".
    EXPECT_EQ(qlmGetRegistryString("DefLanguage", buffer, 6), 1);
    EXPECT_STREQ(buffer, "hindi");
    EXPECT_EQ(buffer[6], 'Z') << "nothing written past the given size";
    // A zero size or a null buffer gives 0.
    EXPECT_EQ(qlmGetRegistryString("DefLanguage", buffer, 0), 0);
    EXPECT_EQ(qlmGetRegistryString("DefLanguage", nullptr, 8), 0);
}

TEST_F(SettingsTest, TextsLongerThanTheReadBufferDoNotRead) {
    qlmSetRegistryString("Long", std::string(255, 'a').c_str());
    // The limit comes from the read itself, not from the caller's size: 256 characters would fit
    // in 300 bytes, yet the read fails.
    qlmSetRegistryString("TooLong", std::string(256, 'a').c_str());
    char buffer[300];
    EXPECT_EQ(qlmGetRegistryString("Long", buffer, sizeof buffer), 1);
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(qlmGetRegistryString("TooLong", buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace qlm
