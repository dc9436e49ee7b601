// A team folder that every member may write, and operator A's private folder beside it: the two-user setting
// of the tests of what one member puts in another's way. The test process is root and plants what operator B
// would; operator A's steps run in a forked child of A's.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"

namespace ostest {

inline constexpr const char* kPrivate = "operator A's own notes, 2031/05/06\n";

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file as another program would find it: its bytes, inode, owner and mode.
struct Snapshot {
    std::optional<std::string> bytes;
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
    bool operator==(const Snapshot&) const = default;
};

inline void PrintTo(const Snapshot& s, std::ostream* out) {
    *out << (s.bytes ? testing::PrintToString(*s.bytes) : std::string("(unreadable)")) << ", inode "
         << s.inode << ", owner " << s.owner << ", mode " << std::oct << s.mode << std::dec;
}

inline Snapshot SnapshotOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {};
    }
    return {ReadFile(path), st.st_ino, st.st_uid, st.st_mode & 07777};
}

// The names in `folder`, sorted.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A team folder (root:team 2770, as an administrator sets one up) and operator A's private folder with a
// file only A may read or write.
class TeamFolder : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        ::chmod(dir_.c_str(), 0755);
        team_ = dir_ + "/team";
        home_ = dir_ + "/homeA";
        ASSERT_EQ(::mkdir(team_.c_str(), 0), 0);
        ASSERT_EQ(::chown(team_.c_str(), 0, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(team_.c_str(), 02770), 0);
        ASSERT_EQ(::mkdir(home_.c_str(), 0700), 0);
        ASSERT_EQ(::chown(home_.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        secret_ = home_ + "/notes.txt";
        MakeFile(secret_, kPrivate, testuser::kOperatorA, 0600);
    }

    static void MakeFile(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_EQ(::chown(path.c_str(), owner, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // A folder of the team at `path`, as a member makes one: `owner`'s, the team's group, 2770.
    static void MakeFolder(const std::string& path, uid_t owner) {
        ASSERT_EQ(::mkdir(path.c_str(), 0), 0) << path;
        ASSERT_EQ(::chown(path.c_str(), owner, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(path.c_str(), 02770), 0);
    }
    // A link at `path` to `target`, owned by `owner` (as if that user had made it).
    static void PlantLink(const std::string& target, const std::string& path, uid_t owner) {
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
        ASSERT_EQ(::lchown(path.c_str(), owner, testuser::kTeam), 0);
    }
    // Runs `body` as operator A; the child's exit code (0: `body` held).
    int AsOperatorA(const std::function<bool()>& body) {
        ForkedChild child([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, dir_)) {
                return 9;
            }
            return body() ? 0 : 1;
        });
        return child.Wait(60000);
    }

    std::string team_;
    std::string home_;
    std::string secret_;
};

}  // namespace ostest
