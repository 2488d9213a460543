/*
 * Tests the Windows file helpers: the temporary directory, finding files by extension, temporary
 * sibling names, replacing files, size and modification time, and removal. The Files fixture gives
 * each test its own directory, deletes it before and after, and its write and read helpers take
 * names relative to that directory. Results are checked with Win32 calls and standard streams.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

using namespace qlm::platform;

// A fresh directory below the temporary directory for each test.
class Files : public ::testing::Test {
protected:
    // The process ID and test name keep runs and tests apart, and removeTree runs first because
    // CreateDirectoryA fails if a directory left by an aborted run still exists.
    void SetUp() override {
        const std::string temp = temporaryDirectory();
        ASSERT_FALSE(temp.empty());
        dir_ = temp + "qlm-files-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        removeTree(dir_);
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    }
    void TearDown() override { removeTree(dir_); }

    // Binary mode writes the bytes unchanged, so a file's size equals the length of its string.
    void write(const std::string& name, const std::string& content) {
        std::ofstream file(dir_ + name, std::ios::binary);
        file << content;
        ASSERT_TRUE(file.good()) << name;
    }
    // If the file cannot be opened, the stream reads nothing and this returns an empty string.
    std::string read(const std::string& name) {
        std::ifstream file(dir_ + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // dir must end with a backslash, because the search pattern and the child paths are built by
    // appending to it. Files and subdirectories go first, since RemoveDirectoryA removes only
    // empty directories; failures are ignored, so a missing directory is fine.
    static void removeTree(const std::string& dir) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(dir + name + "\\");
                else
                    DeleteFileA((dir + name).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(dir.c_str());
    }

    std::string dir_;
};

TEST_F(Files, TemporaryDirectoryExistsAndEndsWithSeparator) {
    const std::string temp = temporaryDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ('\\', temp.back());
    const DWORD attributes = GetFileAttributesA(temp.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Files, FindsOnlyRegularFilesWithTheExtension) {
    write("b.qkm", "b");
    write("A.QKM", "a");
    write("notes.txt", "t");
    write("longer.qkmx", "x");  // its 8.3 name ends with .QKM
    write("qkm", "q");
    ASSERT_TRUE(CreateDirectoryA((dir_ + "x.qkm").c_str(), nullptr));

    // The same two names must come back whether or not the directory path ends with a separator.
    const std::string withoutSeparator = dir_.substr(0, dir_.size() - 1);
    for (const std::string& directory : {dir_, withoutSeparator}) {
        SCOPED_TRACE(directory);
        std::vector<std::string> names = findFilesWithExtension(directory, ".qkm");
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"A.QKM", "b.qkm"}), names);
    }
    // A directory that does not exist gives an empty list.
    EXPECT_TRUE(findFilesWithExtension(dir_ + "missing", ".qkm").empty());
}

TEST_F(Files, ReplaceFileSwapsInTheNewContent) {
    write("settings.dat", "old content");
    // The name must start with the target's path plus a dot, and a second call must give a
    // different name.
    const std::string temp = uniqueSiblingName(dir_ + "settings.dat");
    ASSERT_EQ(0u, temp.rfind(dir_ + "settings.dat.", 0)) << temp;
    EXPECT_NE(temp, uniqueSiblingName(dir_ + "settings.dat"));
    const std::string tempName = temp.substr(dir_.size());
    write(tempName, "new");

    ASSERT_TRUE(replaceFile(temp, dir_ + "settings.dat"));
    EXPECT_EQ("new", read("settings.dat"));
    EXPECT_EQ(3u, fileSize(dir_ + "settings.dat"));
    EXPECT_FALSE(fileSize(temp).has_value()) << "the source is gone";

    // The source was moved by the first replace, so this one has no source and must fail.
    EXPECT_FALSE(replaceFile(temp, dir_ + "settings.dat"));
    EXPECT_EQ("new", read("settings.dat")) << "a failed replace leaves the target alone";
}

TEST_F(Files, ModificationTimeIsUnixTime) {
    write("fresh.qkm", "x");
    const auto modified = fileModificationTime(dir_ + "fresh.qkm");
    ASSERT_TRUE(modified.has_value());
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(std::abs(*modified - now), 120) << "modified " << *modified << ", now " << now;

    EXPECT_FALSE(fileModificationTime(dir_ + "absent.qkm").has_value());
    EXPECT_FALSE(fileSize(dir_).has_value()) << "a directory has no file size";
    EXPECT_TRUE(removeFile(dir_ + "fresh.qkm"));
    EXPECT_FALSE(removeFile(dir_ + "fresh.qkm"));
}

// Files that someone put under the next temporary names are never opened: each
// is made new (CREATE_NEW), and the next free name is taken instead.
TEST_F(Files, TemporaryFilesAreMadeNewAndNeverOpenAnExistingOne) {
    const std::string target = dir_ + "out.txt";
    const std::string sample = uniqueSiblingName(target);  // "<target>.<pid>.<n>.tmp"
    // For a sample ending ".7.tmp", the search starts at the 7 and finds the dot just before it.
    // So stem ends at that dot and next is 8: names 8 to 11 are planted, and the test expects 12,
    // the first free number.
    const std::string stem = sample.substr(0, sample.rfind('.', sample.size() - 5) + 1);
    const unsigned long next = std::stoul(sample.substr(stem.size())) + 1;
    for (unsigned long n = next; n < next + 4; ++n)
        write(stem.substr(dir_.size()) + std::to_string(n) + ".tmp", "planted");

    std::string temporary;
    std::FILE* file = createTemporaryFile(target, NewFileAccess::OwnerOnly, temporary);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(stem + std::to_string(next + 4) + ".tmp", temporary);
    std::fclose(file);
    // Unchanged contents show that no planted file was opened for writing.
    for (unsigned long n = next; n < next + 4; ++n)
        EXPECT_EQ("planted", read(stem.substr(dir_.size()) + std::to_string(n) + ".tmp")) << n;
}

TEST_F(Files, ReplacingAFileLeavesTheOldOneUntilTheNewOneIsWhole) {
    write("out.txt", "old");
    ASSERT_TRUE(replaceFileContents(dir_ + "out.txt", "new", NewFileAccess::Everyone));
    EXPECT_EQ("new", read("out.txt"));
    ASSERT_TRUE(CreateDirectoryA((dir_ + "blocked").c_str(), nullptr));
    // A directory cannot be replaced by a file, and a target in a missing directory cannot be
    // created. Both must fail with an error code set.
    EXPECT_FALSE(replaceFileContents(dir_ + "blocked", "x", NewFileAccess::Everyone));
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    EXPECT_FALSE(replaceFileContents(dir_ + "missing\\out.txt", "x", NewFileAccess::Everyone));
    // No temporary file may stay behind after the failed replacements.
    std::vector<std::string> names = findFilesWithExtension(dir_, ".tmp");
    EXPECT_TRUE(names.empty()) << (names.empty() ? std::string() : names.front());
}

}  // namespace
