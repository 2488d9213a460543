// Temporary files and whole-file replacement on POSIX: a link planted under a
// temporary name is never written through, and a replaced file stays the file
// it was (where it lies, its mode, its owner).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fresh_process_test.h"
#include "format/archive.h"
#include "platform/files.h"

namespace qlm {
namespace {

using FileReplacementTest = test::FreshProcessTest;

std::string readText(const std::string& path) {
    const auto bytes = test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text) {
    test::writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Symbolic links to victim under the next temporary names beside path, as
// another user could plant them in a shared directory.
void plantLinksAtTheNextTemporaryNames(const std::string& path, const std::string& victim) {
    const std::string sample = platform::uniqueSiblingName(path);  // "<path>.<pid>.<n>.tmp"
    // The search starts at size-5, the last digit of n. For "out.42.3.tmp" it finds the dot at
    // index 6, giving the stem "out.42.".
    const std::string stem = sample.substr(0, sample.rfind('.', sample.size() - 5) + 1);
    // stoul reads "3.tmp" up to the dot, giving 3, so the links start at 4. This relies on the
    // writer's counter rising by one for each name.
    const unsigned next = static_cast<unsigned>(std::stoul(sample.substr(stem.size()))) + 1;
    // Eight links cover several next names in case the writer tries more than one.
    for (unsigned n = next; n < next + 8; ++n)
        ASSERT_EQ(symlink(victim.c_str(), (stem + std::to_string(n) + ".tmp").c_str()), 0);
}

// Both writers go through a temporary file beside the target; each one gets its own directory and
// victim.
TEST_F(FileReplacementTest, WritersNeverFollowALinkPlantedAtTheTemporaryName) {
    struct Writer {
        const char* name;
        bool (*write)(const std::string& path);
    };
    const Writer writers[] = {
        {"replaceFileContents",
         [](const std::string& path) {
             return platform::replaceFileContents(path, "new", platform::NewFileAccess::Everyone);
         }},
        {"Archive::storeFile",
         [](const std::string& path) {
             // The archive is opened on the target path and only finish() completes the write.
             Archive ar = Archive::storeFile(path);
             std::string text = "new";
             ar.text(text);
             return ar.finish();
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string target = dir(writer.name) + "out";
        const std::string victim = path(std::string(writer.name) + "-victim");
        writeText(victim, "precious");
        plantLinksAtTheNextTemporaryNames(target, victim);
        EXPECT_TRUE(writer.write(target));
        // An unchanged victim shows that no write went through a planted link.
        EXPECT_EQ(readText(victim), "precious");
        struct stat info {};
        // lstat rather than stat, so a link left at the target would be reported as a link and
        // fail the check.
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the result is a file of its own, not a planted link";
        // Only the presence of the text is checked, since the archive's bytes around it are not
        // compared.
        EXPECT_NE(readText(target).find("new"), std::string::npos);
    }
}

TEST_F(FileReplacementTest, AReplacedFileKeepsItsModeAndOwnerAndANewOneItsAccess) {
    const std::string kept = path("kept");
    writeText(kept, "old");
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    // Handing a file to another owner needs an effective uid of 0; otherwise the owner half of the
    // test is skipped.
    const bool canChown = geteuid() == 0;
    if (canChown) {
        // The file goes to ids other than the test's, so keeping them can be told apart from
        // recreating the file.
        ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(platform::replaceFileContents(kept, "new", platform::NewFileAccess::Everyone));
    struct stat info {};
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    // The mode stays 0640 even though Everyone was requested, so the access argument affects only
    // files that did not exist before.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (canChown) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(readText(kept), "new");

    const std::string fresh = path("fresh");
    ASSERT_TRUE(platform::replaceFileContents(fresh, "secret", platform::NewFileAccess::OwnerOnly));
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    // OwnerOnly gives a new file mode 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(FileReplacementTest, ALinkedFileIsReplacedWhereItLies) {
    dir("real");
    writeText(path("real/file"), "old");
    ASSERT_EQ(chmod(path("real/file").c_str(), 0604), 0);
    // A relative link target is resolved against the link's own directory, not the working
    // directory.
    ASSERT_EQ(symlink("real/file", path("relative").c_str()), 0);
    // "absolute" reaches the file through two links: absolute, then relative, then real/file.
    ASSERT_EQ(symlink(path("relative").c_str(), path("absolute").c_str()), 0);
    ASSERT_EQ(symlink("real/missing", path("dangling").c_str()), 0);

    ASSERT_TRUE(platform::replaceFileContents(path("absolute"), "new", platform::NewFileAccess::Everyone));
    // The dangling link's target does not exist yet, so the contents are created where it points.
    ASSERT_TRUE(platform::replaceFileContents(path("dangling"), "made", platform::NewFileAccess::Everyone));

    for (const char* link : {"relative", "absolute", "dangling"}) {
        SCOPED_TRACE(link);
        struct stat info {};
        ASSERT_EQ(lstat(path(link).c_str(), &info), 0);
        // Every link is still a link afterwards, so each replacement happened at the end of the
        // chain.
        EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    EXPECT_EQ(readText(path("real/file")), "new");
    EXPECT_EQ(readText(path("real/missing")), "made");
    struct stat info {};
    ASSERT_EQ(stat(path("real/file").c_str(), &info), 0);
    // The mode set on the real file survives the replacement through two links.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST_F(FileReplacementTest, AFailedReplacementLeavesNoTemporaryFileBehind) {
    dir("gone");
    const std::string inMissingDirectory = path("missing/file");
    // errno is cleared so that the ENOENT checked below can only come from this call.
    errno = 0;
    EXPECT_FALSE(platform::replaceFileContents(inMissingDirectory, "x", platform::NewFileAccess::Everyone));
    EXPECT_EQ(errno, ENOENT);

    // A directory in the way of the rename: the write itself succeeds first.
    const std::string blocked = dir("gone") + "blocked";
    // A non-empty directory sits at the target, so the rename over it fails after the temporary
    // file has been written.
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_FALSE(platform::replaceFileContents(blocked, "x", platform::NewFileAccess::Everyone));
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path("gone"))) ++entries;
    // Only the blocking directory remains in "gone", so the written temporary was removed when the
    // rename failed.
    EXPECT_EQ(entries, 1u) << "only the directory that was in the way";
}

}  // namespace
}  // namespace qlm
