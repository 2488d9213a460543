// The settings store against the real registry. Values that the store did not
// write itself are put there with the raw API, as a user with an editor could.

// RegDeleteTreeA is declared from Vista on; Wine has it.
#undef _WIN32_WINNT
// Set before windows.h is included, since that header reads this value to choose which
// declarations it exposes; the undef first avoids a clash with a value already given by the build.
#define _WIN32_WINNT 0x0600
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace {

using namespace qlm::platform;

// The store resolves its paths under HKEY_LOCAL_MACHINE, as the raw reads below confirm, so every
// value a test writes lands below this key.
const std::string kRoot = "Software\\QuilmarSeamTest";

class RegistryStore : public ::testing::Test {
protected:
    // Deleting before each test as well as after clears anything left by a run that stopped before
    // TearDown. When the tree is absent the call just fails, and that result is ignored.
    void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRoot.c_str()); }
    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRoot.c_str()); }

    // Stores exactly these bytes. The system adds a terminator to a string
    // whose next byte in memory is a NUL, so that byte is made something else.
    static void writeRaw(const std::string& name, DWORD type, const std::string& bytes) {
        // The pad sits just past the length handed to RegSetValueExA, so it is never stored: "abc"
        // is stored as 3 bytes, with no terminator added.
        const std::string data = bytes + '\x7F';
        HKEY key = nullptr;
        // An ASSERT in a helper returns from the helper only, so the calling test carries on after
        // a failure here.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRoot.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        const LONG status = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                           static_cast<DWORD>(bytes.size()));
        // The key is closed before the status is checked, so a failing assertion does not leave
        // the handle open.
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, status);
    }

    struct Raw {
        // Starts as a value other than ERROR_SUCCESS, so a Raw returned before any query reads as
        // a failure.
        LONG status = -1;
        DWORD type = REG_NONE;
        std::string bytes;
    };
    static Raw readRaw(const std::string& keyPath, const std::string& name) {
        Raw raw;
        HKEY key = nullptr;
        raw.status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key);
        if (raw.status != ERROR_SUCCESS) return raw;
        // 1024 bytes hold every value these tests write, the longest being 301 bytes. A larger
        // value would fail the query, and its status would be kept in raw.status.
        BYTE buffer[1024];
        DWORD size = sizeof buffer;
        raw.status = RegQueryValueExA(key, name.c_str(), nullptr, &raw.type, buffer, &size);
        RegCloseKey(key);
        // size now holds the stored length, terminator included, so a store-written "abc" comes
        // back as 4 bytes.
        if (raw.status == ERROR_SUCCESS) raw.bytes.assign(reinterpret_cast<const char*>(buffer), size);
        return raw;
    }

    // The key is opened read-only, so checking for a key never creates it.
    static bool keyExists(const std::string& keyPath) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(RegistryStore, TextRoundTrips) {
    // 255 characters and the terminator fill the read buffer exactly.
    const std::vector<std::string> texts = {"", "C:\\Program Files\\Quilmar\\Keymaps\\", "caf\xE9",
                                            std::string(kStoreTextBuffer - 1, 'x')};
    // The empty text shows that an empty value is stored and not skipped. The 0xE9 byte shows that
    // bytes above 0x7F pass unchanged.
    for (const std::string& text : texts) {
        SCOPED_TRACE("length " + std::to_string(text.size()));
        ASSERT_TRUE(storeWriteText(kRoot, "Value", text));
        // Starts non-empty, so an empty text that failed to overwrite it would show.
        std::string read = "stale";
        ASSERT_TRUE(storeReadText(kRoot, "Value", read));
        EXPECT_EQ(text, read);
    }
}

TEST_F(RegistryStore, NumberRoundTrips) {
    // 0x80000000 and 0xFFFFFFFF check that the top bit survives the round trip as an unsigned
    // 32-bit value.
    for (uint32_t number : {0u, 1u, 0x54u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(storeWriteNumber(kRoot, "Value", number));
        uint32_t read = 12345;
        ASSERT_TRUE(storeReadNumber(kRoot, "Value", read));
        EXPECT_EQ(number, read);
    }
}

TEST_F(RegistryStore, WritesWhatOtherProgramsExpect) {
    ASSERT_TRUE(storeWriteText(kRoot, "Text", "abc"));
    ASSERT_TRUE(storeWriteNumber(kRoot, "Number", 0x01020304));

    const Raw text = readRaw(kRoot, "Text");
    ASSERT_EQ(ERROR_SUCCESS, text.status);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), text.type);
    // The terminator is stored as part of the value: three characters give four bytes.
    EXPECT_EQ(std::string("abc\0", 4), text.bytes);

    const Raw number = readRaw(kRoot, "Number");
    ASSERT_EQ(ERROR_SUCCESS, number.status);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), number.type);
    // REG_DWORD is little-endian: 0x01020304 is stored low byte first.
    EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), number.bytes);
}

TEST_F(RegistryStore, SubkeysAreCreatedAndNested) {
    const std::string fonts = kRoot + "\\Fonts\\Devanagari";
    // The store creates every missing key along the path, so Fonts exists although only
    // Fonts\Devanagari was named.
    ASSERT_TRUE(storeWriteText(fonts, "Face", "Lohit Devanagari"));
    EXPECT_TRUE(keyExists(kRoot + "\\Fonts"));
    EXPECT_EQ(ERROR_SUCCESS, readRaw(fonts, "Face").status);

    std::string face;
    ASSERT_TRUE(storeReadText(fonts, "Face", face));
    EXPECT_EQ("Lohit Devanagari", face);
    EXPECT_FALSE(storeReadText(kRoot + "\\Fonts", "Face", face)) << "the value belongs to the subkey only";
}

TEST_F(RegistryStore, KeyAndValueNamesIgnoreCase) {
    ASSERT_TRUE(storeWriteText(kRoot, "InputMode", "itrans"));
    ASSERT_TRUE(storeWriteNumber(kRoot, "HotKey", 0x0351));

    std::string mode;
    // Registry key and value names compare without regard to case, so both the path and the name
    // here differ in case from the write.
    ASSERT_TRUE(storeReadText("SOFTWARE\\quilmarseamtest", "inputmode", mode));
    EXPECT_EQ("itrans", mode);
    uint32_t hotKey = 0;
    ASSERT_TRUE(storeReadNumber(kRoot, "HOTKEY", hotKey));
    EXPECT_EQ(0x0351u, hotKey);

    ASSERT_TRUE(storeWriteText(kRoot, "INPUTMODE", "inscript"));
    ASSERT_TRUE(storeReadText(kRoot, "InputMode", mode));
    EXPECT_EQ("inscript", mode) << "a write under another case replaces the value";
}

TEST_F(RegistryStore, ValuesOfTheWrongShapeAreInvalidData) {
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
        bool readAsText;
    };
    // Each case fails on type or on size. The 4-byte string and the 4-byte binary have a number's
    // size but the wrong type. The 2-byte and 8-byte REG_DWORD values have the right type but the
    // wrong size.
    const std::vector<Case> cases = {
        {"number read as text", REG_DWORD, std::string("\x2A\0\0\0", 4), true},
        {"expandable string read as text", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), true},
        {"binary read as text", REG_BINARY, std::string("abc\0", 4), true},
        {"string read as number", REG_SZ, std::string("hello\0", 6), false},
        {"4-byte string read as number", REG_SZ, std::string("abc\0", 4), false},
        {"4-byte binary read as number", REG_BINARY, std::string("\x2A\0\0\0", 4), false},
        {"2-byte number", REG_DWORD, std::string("\x2A\0", 2), false},
        {"8-byte number", REG_DWORD, std::string("\x2A\0\0\0\0\0\0\0", 8), false},
        {"big-endian number", REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x2A", 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw("Value", c.type, c.bytes);
        // The last error is cleared first, so the expected code can only come from the read that
        // fails.
        SetLastError(ERROR_SUCCESS);
        if (c.readAsText) {
            std::string out = "untouched";
            EXPECT_FALSE(storeReadText(kRoot, "Value", out));
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), GetLastError());
            // A read that fails leaves the caller's variable as it was.
            EXPECT_EQ("untouched", out);
        } else {
            uint32_t out = 0xDEADBEEF;
            EXPECT_FALSE(storeReadNumber(kRoot, "Value", out));
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), GetLastError());
            EXPECT_EQ(0xDEADBEEFu, out);
        }
    }
}

TEST_F(RegistryStore, TextLongerThanTheBufferFails) {
    writeRaw("Long", REG_SZ, std::string(300, 'y') + '\0');
    // One character over: 256 characters and the terminator.
    writeRaw("JustOver", REG_SZ, std::string(kStoreTextBuffer, 'y') + '\0');
    // Fits the buffer but leaves no room for the terminator.
    writeRaw("Unterminated", REG_SZ, std::string(kStoreTextBuffer, 'y'));
    // Each value either needs more than kStoreTextBuffer bytes once its terminator is counted or
    // has no terminator within the buffer. Each is refused with ERROR_MORE_DATA and not cut short.
    for (const char* name : {"Long", "JustOver", "Unterminated"}) {
        SCOPED_TRACE(name);
        std::string out = "untouched";
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(storeReadText(kRoot, name, out));
        EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetLastError());
        EXPECT_EQ("untouched", out);
    }
}

TEST_F(RegistryStore, StoredTextIsCutAtItsEndOrFirstNul) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // With no terminator stored, the text ends at the value's size; with NULs inside, it ends at
    // the first one. The last case stores 255 bytes with no terminator and still reads back whole.
    const std::vector<Case> cases = {
        {"abc", "abc"},                                  // no terminator
        {std::string("ab\0cd\0", 6), "ab"},              // embedded NUL
        {std::string("\0abc\0", 5), ""},                 // NUL first
        {std::string(kStoreTextBuffer - 1, 'z'), std::string(kStoreTextBuffer - 1, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored.size()) + " bytes");
        writeRaw("Raw", REG_SZ, c.stored);
        std::string out;
        ASSERT_TRUE(storeReadText(kRoot, "Raw", out));
        EXPECT_EQ(c.expected, out);
    }
}

TEST_F(RegistryStore, MissingValuesAndKeysFailWithoutCreatingAnything) {
    ASSERT_TRUE(storeWriteText(kRoot, "Present", "x"));
    std::string text = "untouched";
    uint32_t number = 7;

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(storeReadText(kRoot, "Absent", text));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(storeReadNumber(kRoot + "\\Nowhere", "Absent", number));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // Checked after the read, so a read that created keys as it opened them would leave this one
    // behind.
    EXPECT_FALSE(keyExists(kRoot + "\\Nowhere")) << "a read must not create the key";

    EXPECT_EQ("untouched", text);
    EXPECT_EQ(7u, number);
}

// Tests point the store at a root of their own, so that they never change the
// settings of an installation on the machine that runs them.
TEST_F(RegistryStore, TheRootForTestsTakesThePlaceOfTheMachineRoot) {
    // The root comes from the process environment, so every store call until it is cleared
    // resolves its paths below testRoot. An empty key path names testRoot itself.
    const std::string testRoot = kRoot + "\\Root";
    ASSERT_TRUE(SetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", testRoot.c_str()));
    const bool written = storeWriteNumber("Software\\Quilmar", "SeamTestValue", 5);
    const bool textWritten = storeWriteText("", "SeamTestText", "at the root");
    uint32_t number = 0;
    std::string text;
    const bool read = storeReadNumber("Software\\Quilmar", "SeamTestValue", number);
    const bool textRead = storeReadText("", "SeamTestText", text);
    // Cleared before any check, so the reads below, and any later test, go to the machine root
    // again.
    SetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", nullptr);

    EXPECT_TRUE(written && textWritten && read && textRead);
    EXPECT_EQ(5u, number);
    EXPECT_EQ("at the root", text);
    const Raw stored = readRaw(testRoot + "\\Software\\Quilmar", "SeamTestValue");
    EXPECT_EQ(ERROR_SUCCESS, stored.status);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), stored.type);
    EXPECT_EQ(ERROR_SUCCESS, readRaw(testRoot, "SeamTestText").status);
    // Read directly under HKEY_LOCAL_MACHINE, without the store's root.
    EXPECT_NE(ERROR_SUCCESS, readRaw("Software\\Quilmar", "SeamTestValue").status)
        << "nothing lands in the machine's own product key";
    EXPECT_FALSE(storeReadNumber("Software\\Quilmar", "SeamTestValue", number)) << "without the root: the machine's";
}

}  // namespace
