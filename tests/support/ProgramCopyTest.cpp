// The copy of what the build made for another user's program: from a build folder inside a folder of mode
// 0700 (a checkout in a home folder), the other user runs the copy, while the copies and their folder stay
// this user's, closed to every other writer, and go with the object.
#include "ProgramCopy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ForkedChild.h"
#include "OtherUser.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A build folder inside a private folder (0700, as mkdtemp makes it): a program and a library of the build.
class ProgramCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(private_.Path().c_str(), 0700), 0);
        fs::create_directories(build_);
        std::ofstream(build_ / "peer", std::ios::binary) << kProgram;
        std::ofstream(build_ / "libPeer.so", std::ios::binary) << kLibrary;
        fs::permissions(build_ / "peer", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
        fs::permissions(build_ / "libPeer.so", fs::perms::owner_read | fs::perms::owner_write);
    }

    static constexpr const char* kProgram = "#!/bin/sh\nexit 42\n";
    static constexpr const char* kLibrary = "\177ELF library bytes\n";
    TempDir private_;
    const fs::path build_ = private_.Path() / "checkout" / "build";
};

TEST_F(ProgramCopyTest, AnotherUserRunsTheCopyOfABuildHeCannotReach) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    TempDir runtimes;
    ASSERT_EQ(::chmod(runtimes.Path().c_str(), 0755), 0);
    fs::path folder;
    {
        const ProgramCopy copy({build_ / "peer", build_ / "libPeer.so"});
        ASSERT_EQ(copy.Error(), "");
        folder = copy.Folder();
        EXPECT_EQ(Bytes(copy.Path("peer")), kProgram);
        EXPECT_EQ(Bytes(copy.Path("libPeer.so")), kLibrary);

        // The folder and the copies are this user's: every user may read and run them, no one else write.
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        for (const char* name : {"peer", "libPeer.so"}) {
            ASSERT_EQ(::lstat(copy.Path(name).c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            EXPECT_EQ(st.st_uid, ::geteuid()) << name;
            EXPECT_EQ(st.st_mode & 07777, 0555u) << name;
        }

        const std::string original = (build_ / "peer").string();
        const std::string program = copy.Path("peer").string();
        const std::string library = copy.Path("libPeer.so").string();
        const std::string planted = copy.Path("planted").string();
        ForkedChild member([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, runtimes.Path().string())) {
                return 99;
            }
            if (::access(original.c_str(), X_OK) == 0) {
                return 97;  // the build is within his reach: the case shows nothing
            }
            const int fd = ::open(library.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::open(library.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ||
                ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777) >= 0 ||
                ::rename(library.c_str(), planted.c_str()) == 0 || ::unlink(program.c_str()) == 0) {
                return 96;
            }
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            return 95;
        });
        EXPECT_EQ(member.Wait(30000), 42)
            << "97: the build was reachable, 96: he read nothing or changed the folder, 95: not started";
    }
    EXPECT_FALSE(fs::exists(folder)) << "the copies outlive the object";
}

// What cannot be copied is told, naming the file: one that is missing, a folder, and a second file of a name
// already copied (never written over the first).
TEST_F(ProgramCopyTest, WhatCannotBeCopiedIsToldByName) {
    fs::create_directories(private_.Path() / "other");
    std::ofstream(private_.Path() / "other" / "peer") << "another peer";
    const struct {
        std::vector<fs::path> files;
        std::string named;  // empty: the copy of the first
    } cases[] = {
        {{build_ / "peer", build_ / "missing"}, (build_ / "missing").string()},
        {{build_.parent_path()}, build_.parent_path().string()},
        {{build_ / "peer", private_.Path() / "other" / "peer"}, ""},
    };
    for (const auto& c : cases) {
        const ProgramCopy copy(c.files);
        const std::string named = c.named.empty() ? copy.Path("peer").string() : c.named;
        EXPECT_NE(copy.Error().find(named), std::string::npos) << named << ": " << copy.Error();
        if (fs::exists(copy.Path("peer"))) {
            EXPECT_EQ(Bytes(copy.Path("peer")), kProgram);
        }
    }
}

}  // namespace
