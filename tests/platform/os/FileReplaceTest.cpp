#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "OsTestSupport.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What identifies a file beyond its bytes: a replacement is a new inode, and its owner is whoever wrote it.
struct Identity {
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {};
    }
    return {st.st_ino, st.st_uid, st.st_mode & 07777};
}

constexpr const char* kOld = "一覧 2029/11/03 old bytes\r\n";
constexpr const char* kNew = "new bytes of another length\r\n";

// What stands at the path that a writer puts its new file at.
enum class Standing { Nothing, Writable, NoWriteBit, Folder, LinkToNoWriteBit, LinkToNothing };

struct ReplaceCase {
    const char* name;
    Standing standing;
    bool replaced;  // the new file takes the name; otherwise what stood there is as it was
};

class ReplaceRuleTest : public ostest::RuntimeTest, public testing::WithParamInterface<ReplaceCase> {
  protected:
    std::string Path() const { return dir_ + "/KR_LIST.CSV"; }
    void Put() const {
        const std::string path = Path();
        switch (GetParam().standing) {
            case Standing::Nothing:
                break;
            case Standing::Writable:
                std::ofstream(path, std::ios::binary) << kOld;
                ::chmod(path.c_str(), 0640);
                break;
            case Standing::NoWriteBit:
                std::ofstream(path, std::ios::binary) << kOld;
                ::chmod(path.c_str(), 0444);
                break;
            case Standing::Folder:
                ::mkdir(path.c_str(), 0755);
                break;
            case Standing::LinkToNoWriteBit:
                std::ofstream(dir_ + "/kept", std::ios::binary) << kOld;
                ::chmod((dir_ + "/kept").c_str(), 0444);
                ::symlink("kept", path.c_str());
                break;
            case Standing::LinkToNothing:
                ::symlink("gone", path.c_str());
                break;
        }
    }
};

// Every way a new file is put in place of another: through a temporary file renamed over it, by a rename of a
// file already written, and the removal of the old one. A file without any write bit is read-only also for
// root, as on the system the program stands in for.
TEST_P(ReplaceRuleTest, AFileThisUserMayNotWriteStaysAsItWas) {
    Put();
    const Identity before = IdentityOf(Path());
    const std::optional<std::string> bytesBefore = ReadFile(Path());
    const bool replaced = GetParam().replaced;

    EXPECT_EQ(os::MayReplace(Path()), replaced);
    const bool written = os::WriteAndRename(Path(), kNew, std::nullopt);
    EXPECT_EQ(written, replaced);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/work.tmp"));
    if (replaced) {
        EXPECT_EQ(ReadFile(Path()), kNew);
        return;
    }
    EXPECT_EQ(IdentityOf(Path()), before);
    EXPECT_EQ(ReadFile(Path()), bytesBefore);

    std::ofstream(dir_ + "/other", std::ios::binary) << kNew;
    errno = 0;
    EXPECT_FALSE(os::ReplaceFile(dir_ + "/other", Path()));
    EXPECT_NE(errno, 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/other")) << "the file to be renamed stays for its writer";
    EXPECT_FALSE(os::RemoveFile(Path()));
    EXPECT_EQ(IdentityOf(Path()), before);
    EXPECT_EQ(ReadFile(Path()), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Standing, ReplaceRuleTest,
    testing::Values(ReplaceCase{"Nothing", Standing::Nothing, true},
                    ReplaceCase{"AFileThisUserMayWrite", Standing::Writable, true},
                    ReplaceCase{"AFileWithoutAnyWriteBit", Standing::NoWriteBit, false},
                    ReplaceCase{"AFolder", Standing::Folder, false},
                    ReplaceCase{"ALinkToAReadOnlyFile", Standing::LinkToNoWriteBit, false},
                    ReplaceCase{"ALinkToNothing", Standing::LinkToNothing, true}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

class OtherUsersFileTest : public ostest::RuntimeTest {};

// An ordinary user in a folder the user may write, with a file an administrator owns: 0644 is read-only for
// the user, 0666 is not. The append, the rewrite and the replacement each leave a read-only file untouched.
TEST_F(OtherUsersFileTest, AnAdministratorsFileIsNeverReplacedByAnOrdinaryUser) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    ::chmod(dir_.c_str(), 0777);
    const std::string kept = dir_ + "/OPE.LOG";
    const std::string open = dir_ + "/FTP.LOG";
    std::ofstream(kept, std::ios::binary) << kOld;
    std::ofstream(open, std::ios::binary) << kOld;
    ::chmod(kept.c_str(), 0644);
    ::chmod(open.c_str(), 0666);
    const Identity keptBefore = IdentityOf(kept);
    ForkedChild user([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, dir_)) {
            return 9;
        }
        const auto drop = [](const std::string&) { return std::optional<std::string>(kNew); };
        int refused = 0;
        refused += os::MayReplace(kept) ? 0 : 1;
        refused += os::AppendWhole(kept, kNew) ? 0 : 2;
        refused += os::RewriteWhole(kept, drop) ? 0 : 4;
        refused += os::WriteAndRename(kept, kNew, std::nullopt) ? 0 : 8;
        refused += os::RemoveFile(kept) ? 0 : 16;
        const bool openTaken = os::RewriteWhole(open, drop);
        return refused == 31 && openTaken ? 0 : 1;
    });
    EXPECT_EQ(user.Wait(60000), 0);
    EXPECT_EQ(IdentityOf(kept), keptBefore);
    EXPECT_EQ(ReadFile(kept), kOld);
    EXPECT_EQ(ReadFile(open), kNew);
}

struct UmaskCase {
    mode_t umask;
    mode_t file;
    mode_t folder;
};

class NewFileModeTest : public ostest::RuntimeTest, public testing::WithParamInterface<UmaskCase> {};

// A new file or folder takes what the umask leaves of 0666 / 0777: a team's umask 002 makes them writable for
// the group, 022 for nobody but their owner.
TEST_P(NewFileModeTest, NewFilesTakeTheUmasksModes) {
    const mode_t before = ::umask(GetParam().umask);
    const mode_t computed = os::NewFileMode();
    const bool appended = os::AppendWhole(dir_ + "/OPE.LOG", kNew);
    const bool written = os::WriteAndRename(dir_ + "/ERR.CSV", kNew, std::nullopt);
    const bool made = os::MakeFolder(dir_ + "/RIREKI");
    ::umask(before);
    EXPECT_EQ(computed, GetParam().file);
    ASSERT_TRUE(appended && written && made);
    EXPECT_EQ(IdentityOf(dir_ + "/OPE.LOG").mode, GetParam().file);
    EXPECT_EQ(IdentityOf(dir_ + "/ERR.CSV").mode, GetParam().file);
    EXPECT_EQ(IdentityOf(dir_ + "/RIREKI").mode, GetParam().folder);
    EXPECT_TRUE(os::MakeFolder(dir_ + "/RIREKI")) << "a folder that is there already is taken";
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewFileModeTest,
                         testing::Values(UmaskCase{002, 0664, 0775}, UmaskCase{022, 0644, 0755},
                                         UmaskCase{077, 0600, 0700}),
                         [](const testing::TestParamInfo<UmaskCase>& info) {
                             return "Umask0" + std::to_string(info.param.umask / 8 % 8) +
                                    std::to_string(info.param.umask % 8);
                         });

}  // namespace
