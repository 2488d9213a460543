// The primitive encodings of the engine's files: how lengths and counts are
// written, that the reader accepts what the writer writes (and UTF-16 text),
// and that no input, however cut or inflated, makes the reader run past it.
#include <gtest/gtest.h>

#include "format/archive.h"

namespace qlm {
namespace {

// text takes a non-const string because the same call reads or writes depending on the archive, so
// a copy is passed.
std::vector<uint8_t> storedText(const std::string& text) {
    Archive ar = Archive::storeMemory();
    std::string copy = text;
    ar.text(copy);
    EXPECT_TRUE(ar.ok());
    return ar.bytes();
}

std::vector<uint8_t> storedCount(uint32_t n) {
    Archive ar = Archive::storeMemory();
    ar.count(n);
    return ar.bytes();
}

// Clamps n to the size, so a shorter output compares unequal instead of reading past its end.
std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
}

// Lengths below 255 take one byte. Lengths up to 65533 take 0xFF and a little-endian 16-bit value.
// From 65534 the prefix is 0xFF 0xFFFF and a 32-bit value, because 0xFFFE marks UTF-16 and 0xFFFF
// is the escape. For example, 70000 is 0x11170, so it is written as 70 11 01 00.
TEST(ArchiveTest, TextLengthPrefixFollowsItsThreeSizes) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'q');
        const auto bytes = storedText(text);
        SCOPED_TRACE(c.length);
        EXPECT_EQ(head(bytes, c.prefix.size()), c.prefix);
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);

        Archive in = Archive::loadMemory(bytes.data(), bytes.size());
        std::string back;
        in.text(back);
        EXPECT_TRUE(in.ok());
        EXPECT_EQ(back, text);
        EXPECT_EQ(in.remaining(), 0u);
    }
}

// Counts have no one-byte form: below 0xFFFF they take 16 bits, and from 0xFFFF on they take
// 0xFFFF followed by 32 bits.
TEST(ArchiveTest, CountUsesThe32BitEscapeFrom0xFFFF) {
    EXPECT_EQ(storedCount(0xFFFE), (std::vector<uint8_t>{0xFE, 0xFF}));
    EXPECT_EQ(storedCount(0xFFFF), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(storedCount(70000), (std::vector<uint8_t>{0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    for (uint32_t n : {0u, 1u, 0xFFFEu, 0xFFFFu, 70000u}) {
        SCOPED_TRACE(n);
        const auto bytes = storedCount(n);
        Archive in = Archive::loadMemory(bytes.data(), bytes.size());
        uint32_t back = 0;
        in.count(back);
        EXPECT_EQ(back, n);
    }
}

TEST(ArchiveTest, ReaderTakesUtf16TextInEveryLengthForm) {
    // 0xFF 0xFFFE marks UTF-16; the length that follows counts units. "Aé" in
    // Windows-1252 is 0x41 0xE9.
    struct Form {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Form forms[] = {
        {"8-bit length", {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0xE9, 0x00}},
        {"16-bit length", {0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x41, 0x00, 0xE9, 0x00}},
        {"32-bit length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0xE9, 0x00}},
    };
    // Each form announces two units, and the units 0x0041 and 0x00E9 are read back as the two
    // bytes 'A' and 0xE9.
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        Archive in = Archive::loadMemory(bytes.data(), bytes.size());
        std::string back;
        in.text(back);
        EXPECT_TRUE(in.ok());
        EXPECT_EQ(back, "A\xE9");
    }
}

// Each prefix shorter than the stored text must fail as truncated and leave the target empty, even
// though it held "old" before.
TEST(ArchiveTest, EveryCutOfAStoredTextFailsAsTruncated) {
    const auto bytes = storedText(std::string(300, 'x'));
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Archive in = Archive::loadMemory(bytes.data(), cut);
        std::string back = "old";
        in.text(back);
        EXPECT_EQ(in.error(), ArchiveError::Truncated);
        EXPECT_TRUE(back.empty());
    }
}

TEST(ArchiveTest, LengthsBeyondTheInputAreRefusedBeforeAllocating) {
    struct Claim {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Claim claims[] = {
        {"4 GiB of text", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"4 G units of UTF-16", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"5 bytes where 2 follow", {0x05, 'a', 'b'}},
    };
    // The first two claims give a 32-bit length of 0xFFFFFFFF followed by one byte or nothing,
    // while the third claims 5 bytes where only 2 follow.
    for (const auto& [name, bytes] : claims) {
        SCOPED_TRACE(name);
        Archive in = Archive::loadMemory(bytes.data(), bytes.size());
        std::string back;
        in.text(back);
        EXPECT_FALSE(in.ok());
        EXPECT_TRUE(back.empty());
    }
}

// An error sticks: u32 needs four bytes, finds two and zeroes its target, and every later read
// also gives 0.
TEST(ArchiveTest, AfterAFailureLaterReadsYieldNothing) {
    const std::vector<uint8_t> bytes = {0x01, 0x02};
    Archive in = Archive::loadMemory(bytes.data(), bytes.size());
    uint32_t value = 7;
    in.u32(value);
    EXPECT_EQ(in.error(), ArchiveError::Truncated);
    EXPECT_EQ(value, 0u);
    uint32_t n = 7;
    in.count(n);  // two bytes are there, but the archive has failed
    EXPECT_EQ(n, 0u);
}

}  // namespace
}  // namespace qlm
