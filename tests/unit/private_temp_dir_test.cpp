// The summary file's directory is the user's own, so no other user can plant a
// catalogue for our processes or replace it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "catalogue/catalogue.h"
#include "fresh_process_test.h"
#include "platform/files.h"

namespace qlm {
namespace {

using PrivateTempDirTest = test::FreshProcessTest;

TEST_F(PrivateTempDirTest, SummaryLivesInAPrivateDirectoryOfTheUser) {
    const std::string summary = catalogue::summaryPath();
    const std::string base = (root / "tmp").string() + "/";
    EXPECT_EQ(summary, base + "quilmar-" + std::to_string(getuid()) + "/keymap.qms");
    struct stat info {};
    ASSERT_EQ(stat((base + "quilmar-" + std::to_string(getuid())).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PrivateTempDirTest, AnUnsafeDirectoryIsNotUsed) {
    const std::filesystem::path mine = root / "tmp" / ("quilmar-" + std::to_string(getuid()));
    std::filesystem::create_directories(mine);
    chmod(mine.c_str(), 0777);  // planted open for everyone
    EXPECT_EQ(platform::temporaryDirectory(), "");
    EXPECT_EQ(catalogue::summaryPath(), "");

    std::filesystem::remove(mine);
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directory_symlink(root / "elsewhere", mine);  // a link to somewhere else
    EXPECT_EQ(platform::temporaryDirectory(), "");
}

}  // namespace
}  // namespace qlm
