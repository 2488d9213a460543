// The file-backed settings store of the portable build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fresh_process_test.h"
#include "platform/settings_store.h"

namespace qlm {
namespace {

using platform::storeReadNumber;
using platform::storeReadText;
using platform::storeWriteNumber;
using platform::storeWriteText;

class SettingsFileStoreTest : public test::FreshProcessTest {
protected:
    std::string file() const { return std::getenv("QUILMAR_REGISTRY"); }
};

TEST_F(SettingsFileStoreTest, TextsWithAnyByteRoundTrip) {
    const std::string texts[] = {"", "plain", "quote \" and \\ back", std::string("tab\tnew\nline\r\x01\x7F", 15),
                                 "\xE0\xA4\x95 bytes", "[looks like a key]", "=sz:\"x\""};
    int i = 0;
    for (const std::string& text : texts) {
        const std::string name = "v" + std::to_string(i++);
        ASSERT_TRUE(storeWriteText("Software\\Quilmar", name, text));
        std::string back;
        ASSERT_TRUE(storeReadText("Software\\Quilmar", name, back));
        EXPECT_EQ(back, text);
    }
}

TEST_F(SettingsFileStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(storeWriteNumber("Software\\Quilmar", "HotKey", 1));
    ASSERT_TRUE(storeWriteNumber("SOFTWARE\\quilmar", "HOTKEY", 2));
    uint32_t n = 0;
    ASSERT_TRUE(storeReadNumber("software\\Quilmar", "hotkey", n));
    EXPECT_EQ(n, 2u);
    std::ifstream in(file());
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\"HotKey\"=dword:00000002"), std::string::npos) << content;
}

TEST_F(SettingsFileStoreTest, AValueChangesTypeWhenRewritten) {
    ASSERT_TRUE(storeWriteText("K", "v", "text"));
    ASSERT_TRUE(storeWriteNumber("K", "v", 9));
    std::string text;
    EXPECT_FALSE(storeReadText("K", "v", text));
    uint32_t n = 0;
    EXPECT_TRUE(storeReadNumber("K", "v", n));
    EXPECT_EQ(n, 9u);
}

TEST_F(SettingsFileStoreTest, AFileThatCannotBeParsedIsNeverOverwritten) {
    const std::string broken = "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\ngarbage line\n";
    {
        std::ofstream out(file(), std::ios::binary);
        out << broken;
    }
    uint32_t n = 0;
    EXPECT_TRUE(storeReadNumber("Software\\Quilmar", "wKey", n)) << "what can be read is read";
    EXPECT_EQ(n, 0x41u);
    EXPECT_FALSE(storeWriteNumber("Software\\Quilmar", "wMod", 3));
    std::ifstream in(file(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, broken);
}

TEST_F(SettingsFileStoreTest, MalformedValueLinesReadAsMissing) {
    {
        std::ofstream out(file(), std::ios::binary);
        out << "QUILMAR-SETTINGS 1\n[K]\n\"a\"=dword:123\n\"b\"=sz:\"unterminated\n\"c\"=dword:0000000g\n";
    }
    uint32_t n = 5;
    std::string text = "keep";
    EXPECT_FALSE(storeReadNumber("K", "a", n));
    EXPECT_FALSE(storeReadText("K", "b", text));
    EXPECT_FALSE(storeReadNumber("K", "c", n));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(text, "keep");
}

TEST_F(SettingsFileStoreTest, KeyNamesThatWouldBreakTheFileAreRefused) {
    EXPECT_FALSE(storeWriteText("Soft]ware", "v", "x"));
    EXPECT_FALSE(storeWriteText(std::string("a\nb"), "v", "x"));
    EXPECT_TRUE(storeWriteText("Software", "v", "x"));
}

}  // namespace
}  // namespace qlm
