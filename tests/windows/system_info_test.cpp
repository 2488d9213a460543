#include <windows.h>

#include <gtest/gtest.h>

#include "platform/system_info.h"

namespace {

using namespace qlm::platform;

TEST(SystemInfo, ReportsTheVersionTheSystemClaims) {
    OSVERSIONINFOA expected{};
    expected.dwOSVersionInfoSize = sizeof expected;
    ASSERT_TRUE(GetVersionExA(&expected));
    const auto version = osVersion();
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(2u, version->platformId);
    EXPECT_EQ(expected.dwMajorVersion, version->major);
    EXPECT_EQ(expected.dwMinorVersion, version->minor);
}

// The engine library's own version resource (QlmKMap.rc) holds the project's
// version: reading it runs the whole decoding of the fixed file information.
TEST(SystemInfo, FileVersionDecodesTheLibrarysOwnVersionResource) {
    const auto version = fileVersion(QLM_KMAP_DLL);
    ASSERT_TRUE(version.has_value()) << QLM_KMAP_DLL;
    EXPECT_EQ(QLM_VERSION_MAJOR, version->major);
    EXPECT_EQ(QLM_VERSION_MINOR, version->minor);
    EXPECT_EQ(QLM_VERSION_PATCH, version->build);
}

// Wine's usp10.dll is such a file: the shaping library's version is then unknown.
TEST(SystemInfo, FilesWithoutAVersionResourceHaveNoVersion) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    ASSERT_TRUE(length > 0 && length < sizeof self);
    EXPECT_FALSE(fileVersion(self).has_value()) << "the test program has no version resource";
    EXPECT_FALSE(fileVersion(std::string(QLM_KMAP_DLL) + ".missing").has_value());
    EXPECT_FALSE(fileVersion("").has_value());
}

}  // namespace
