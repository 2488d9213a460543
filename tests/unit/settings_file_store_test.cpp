// The file-backed settings store of the portable build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    // The texts include the empty string, quotes and backslashes, control bytes, non-ASCII bytes,
    // and text shaped like a section header or a value line, so the store has to escape each of
    // them to get the same bytes back.
    const std::string texts[] = {"", "plain", "quote \" and \\ back", std::string("tab\tnew\nline\r\x01\x7F", 15),
                                 "\xE0\xA4\x95 bytes", "[looks like a key]", "=sz:\"x\""};
    // i gives each text its own value name, v0 to v6, so each read can only find the text written
    // just before it.
    int i = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string name = "v" + std::to_string(i++);
        ASSERT_TRUE(storeWriteText("Software\\Quilmar", name, text));
        std::string back;
        ASSERT_TRUE(storeReadText("Software\\Quilmar", name, back));
        EXPECT_EQ(back, text);
    }
}

// The second write spells both the key path and the value name in other cases, yet it lands on the
// same entry: 1 becomes 2.
TEST_F(SettingsFileStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(storeWriteNumber("Software\\Quilmar", "HotKey", 1));
    ASSERT_TRUE(storeWriteNumber("SOFTWARE\\quilmar", "HOTKEY", 2));
    uint32_t n = 0;
    ASSERT_TRUE(storeReadNumber("software\\Quilmar", "hotkey", n));
    EXPECT_EQ(n, 2u);
    // The raw file shows the name as first written, "HotKey", with the new number as eight hex
    // digits.
    std::ifstream in(file());
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\"HotKey\"=dword:00000002"), std::string::npos) << content;
}

// A rewrite replaces the value's type as well as its content, so reading it as text now fails.
TEST_F(SettingsFileStoreTest, AValueChangesTypeWhenRewritten) {
    ASSERT_TRUE(storeWriteText("K", "v", "text"));
    ASSERT_TRUE(storeWriteNumber("K", "v", 9));
    std::string text;
    EXPECT_FALSE(storeReadText("K", "v", text));
    uint32_t n = 0;
    EXPECT_TRUE(storeReadNumber("K", "v", n));
    EXPECT_EQ(n, 9u);
}

// What the store makes of a settings file as someone may have left it: what a
// read finds there, and whether the next write has to keep the file aside as
// damaged. Every file must take new settings.
struct FileText {
    const char* name;
    std::string text;
    uint32_t wKey;  // 0: no value to read
    // Set when the first write after loading has to copy the file aside and report that copy once
    // on stderr.
    bool damaged;
};

// Line ends may be LF or CRLF, the last may be missing, and blank lines are skipped. When a
// section or value repeats under another case, the first occurrence is read (0x41, not 0x42). A
// missing header or a garbage line still lets 0x41 be read but marks the file damaged. Appending 4
// << 20 = 4194304 newlines makes the file too big, so nothing at all is read from it.
const FileText kFileTexts[] = {
    {"Clean", "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\n", 0x41, false},
    {"CrlfLineEnds", "QUILMAR-SETTINGS 1\r\n[Software\\Quilmar]\r\n\"wKey\"=dword:00000041\r\n", 0x41, false},
    {"NoFinalLineEnd", "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041", 0x41, false},
    {"BlankLines", "QUILMAR-SETTINGS 1\n\n[Software\\Quilmar]\n \t\n\"wKey\"=dword:00000041\n\n", 0x41, false},
    {"SectionsDifferingInCase",
     "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\n"
     "[software\\quilmar]\n\"wKey\"=dword:00000042\n\"wMod\"=dword:00000001\n",
     0x41, false},
    {"ValueNamedTwice", "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\n\"WKEY\"=dword:00000042\n",
     0x41, false},
    {"Empty", "", 0, false},
    {"OnlyLineEnds", "\n\r\n", 0, false},
    {"NoHeader", "[Software\\Quilmar]\n\"wKey\"=dword:00000041\n", 0x41, true},
    {"GarbageLine", "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\ngarbage line\n", 0x41, true},
    {"ValueBeforeAnySection", "QUILMAR-SETTINGS 1\n\"wKey\"=dword:00000041\n", 0, true},
    {"CutOffInAValue", "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:0000", 0, true},
    {"BinaryJunk", std::string("\0\xFF\x01junk\n[", 9), 0, true},
    {"TooBigToBeASettingsFile",
     "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\n" + std::string(size_t{4} << 20, '\n'), 0, true},
};

// gtest prints the case name instead of the raw bytes of the case's text.
void PrintTo(const FileText& c, std::ostream* out) { *out << c.name; }

class SettingsFileTexts : public SettingsFileStoreTest, public ::testing::WithParamInterface<FileText> {
protected:
    // The files the store has kept aside as damaged.
    std::vector<std::string> keptAside() const {
        std::vector<std::string> names;
        // rfind(prefix, 0) == 0 is a prefix test; copies kept aside are looked for directly in
        // root.
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.path().filename().string().rfind("settings.reg.damaged-", 0) == 0)
                names.push_back(entry.path().string());
        return names;
    }
};

TEST_P(SettingsFileTexts, ReadWhatTheyHoldAndTakeNewSettings) {
    const FileText& c = GetParam();
    {
        // Binary mode keeps CRLF and zero bytes exactly as given, and closing the stream at the
        // end of the block flushes them before the store reads.
        std::ofstream out(file(), std::ios::binary);
        out << c.text;
    }
    uint32_t n = 0;
    EXPECT_EQ(storeReadNumber("Software\\Quilmar", "wKey", n), c.wKey != 0);
    if (c.wKey != 0) {
        EXPECT_EQ(n, c.wKey);
    }

    ::testing::internal::CaptureStderr();
    const bool written = storeWriteNumber("Software\\Quilmar", "wMod", 3);
    // A second write, to the same section spelled in another case, must not keep aside a second
    // copy; the later checks expect one copy and one line on stderr.
    const bool writtenAgain = storeWriteNumber("software\\QUILMAR", "wNextKey", 0x4E);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written);
    ASSERT_TRUE(writtenAgain);

    n = 0;
    EXPECT_TRUE(storeReadNumber("Software\\Quilmar", "wMod", n));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(storeReadNumber("Software\\Quilmar", "wNextKey", n));
    EXPECT_EQ(n, 0x4Eu);
    n = 0;
    // Values that could be read before the damaged file was replaced must survive into the new
    // file.
    EXPECT_EQ(storeReadNumber("Software\\Quilmar", "wKey", n), c.wKey != 0) << "what could be read stays";
    if (c.wKey != 0) {
        EXPECT_EQ(n, c.wKey);
    }
    ASSERT_TRUE(storeWriteNumber("SOFTWARE\\Quilmar", "wKey", 0x50));
    EXPECT_TRUE(storeReadNumber("Software\\Quilmar", "wKey", n));
    EXPECT_EQ(n, 0x50u) << "reads and writes take the same value";

    const auto aside = keptAside();
    if (c.damaged) {
        ASSERT_EQ(aside.size(), 1u);
        // The copy holds exactly the original bytes, and the single stderr line names its path.
        EXPECT_EQ(test::readBytes(aside[0]), std::vector<uint8_t>(c.text.begin(), c.text.end()));
        EXPECT_NE(said.find(aside[0]), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
    } else {
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(said, "");
    }
}

// Each instance is named after FileText::name, so the names must be unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(, SettingsFileTexts, ::testing::ValuesIn(kFileTexts),
                         [](const ::testing::TestParamInfo<FileText>& info) { return std::string(info.param.name); });

TEST_F(SettingsFileStoreTest, ALinkedSettingsFileIsWrittenWhereItLiesWithItsMode) {
    std::filesystem::create_directories(root / "real");
    {
        std::ofstream out(root / "real" / "settings.reg", std::ios::binary);
        out << "QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n\"wKey\"=dword:00000041\n";
    }
    ASSERT_EQ(chmod((root / "real" / "settings.reg").c_str(), 0640), 0);
    // The relative link target resolves against the link's own directory, so it reaches root/real
    // only when file() lies in root.
    ASSERT_EQ(symlink("real/settings.reg", file().c_str()), 0);

    ASSERT_TRUE(storeWriteNumber("Software\\Quilmar", "wMod", 3));
    struct stat info {};
    ASSERT_EQ(lstat(file().c_str(), &info), 0);
    // The write goes through the link into its target: the link stays a link, and the target keeps
    // mode 0640 while gaining wMod and keeping wKey.
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
    ASSERT_EQ(stat((root / "real" / "settings.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const auto bytes = test::readBytes((root / "real" / "settings.reg").string());
    const std::string content(bytes.begin(), bytes.end());
    EXPECT_NE(content.find("\"wMod\"=dword:00000003"), std::string::npos) << content;
    EXPECT_NE(content.find("\"wKey\"=dword:00000041"), std::string::npos) << content;
}

TEST_F(SettingsFileStoreTest, MalformedValueLinesReadAsMissing) {
    {
        std::ofstream out(file(), std::ios::binary);
        // Each value line is malformed: a dword with three hex digits, text with no closing quote,
        // and a non-hex digit.
        out << "QUILMAR-SETTINGS 1\n[K]\n\"a\"=dword:123\n\"b\"=sz:\"unterminated\n\"c\"=dword:0000000g\n";
    }
    uint32_t n = 5;
    std::string text = "keep";
    EXPECT_FALSE(storeReadNumber("K", "a", n));
    EXPECT_FALSE(storeReadText("K", "b", text));
    EXPECT_FALSE(storeReadNumber("K", "c", n));
    // A failed read leaves the caller's output untouched.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(text, "keep");
}

// A ']' would end a section header early and a newline would split the line, so either one makes
// the write fail.
TEST_F(SettingsFileStoreTest, KeyNamesThatWouldBreakTheFileAreRefused) {
    EXPECT_FALSE(storeWriteText("Soft]ware", "v", "x"));
    EXPECT_FALSE(storeWriteText(std::string("a\nb"), "v", "x"));
    EXPECT_TRUE(storeWriteText("Software", "v", "x"));
}

}  // namespace
}  // namespace qlm
