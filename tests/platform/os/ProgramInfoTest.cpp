/*
 * Checks that ProgramPath is the absolute path of the running test binary, that ProgramFolder is
 * its folder ending in '/', so folder plus name gives the path back, and that VersionText matches
 * the version the build defines.
 */
#include "platform/os/ProgramInfo.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

TEST(ProgramInfo, PathAndFolderOfTheRunningProgram) {
    const std::string path = os::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform_os");
    const std::string folder = os::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + "test_platform_os", path);
}

TEST(ProgramInfo, VersionComesFromTheBuild) {
    EXPECT_EQ(os::VersionText(), QUILMAR_EXPECTED_VERSION);
}

}  // namespace
