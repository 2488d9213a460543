#include <windows.h>

#include <gtest/gtest.h>

#include "platform/system_info.h"

namespace {

using namespace qlm::platform;

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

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

// Wine's usp10.dll carries no version resource; Windows' always does.
TEST(SystemInfo, ShapingLibraryVersionIsReadWhenThereIsOne) {
    const auto version = shapingLibraryVersion();
    if (runningUnderWine()) {
        EXPECT_FALSE(version.has_value());
    } else {
        ASSERT_TRUE(version.has_value());
        EXPECT_GE(version->major, 1u);
    }
}

}  // namespace
