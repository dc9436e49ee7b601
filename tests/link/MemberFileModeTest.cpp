// A member of the team puts a file of his own, with a set-id or execute bit or open to everyone, at a name
// another member's program rewrites (the operation log trimmed at exit, the settings file saved, a
// communication log trimmed): the file the program puts in its place is the other member's and carries only
// the read and write bits a new file of hers has, so that it never becomes a program he can run as her nor
// one open to everyone, and so does the lock her program makes beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "core/ProfileFile.h"
#include "link/LogFile.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempProgramFolder.h"

namespace {

struct RewrittenName {
    const char* name;
    const char* file;                                 // under the data folder
    std::function<std::string()> contents;            // what the member puts there
    std::function<bool(const std::string&)> rewrite;  // the operator's program's rewrite of that file
};

// More entries than the log keeps, so that the exit trims it.
std::string FullLog() {
    std::string log;
    for (int i = 0; i < 1005; ++i) {
        OpeLogEntry e;
        e.Detail = std::to_string(i);
        std::tm when{};
        when.tm_year = 131;
        when.tm_mday = 6;
        log += OpeLogLine::Build(e, when);
    }
    return log;
}

const RewrittenName kNames[] = {
    {"OperationLogTrim", "OPE/OPE.LOG", FullLog,
     [](const std::string&) {
         RotateOperationLog();
         return true;
     }},
    {"SettingsSave", "KR7720RMT.INI", [] { return std::string("[COMM]\r\nPortNo=7\r\n"); },
     [](const std::string& path) {
         return ProfileFile::Update(path, [](ProfileFile& f) { f.Set("COMM", "PortNo", "3"); }) ==
                ProfileFile::Change::Written;
     }},
    {"CommLogTrim", "COMM/COMM.LOG", [] { return std::string("line 1\r\nline 2\r\nline 3\r\n"); },
     [](const std::string&) {
         LogFile(AppFolder, "COMM", "COMM.LOG").DropFirstLinesAtSize(10, 1);
         return true;
     }},
    {"FtpLogTrim", "FTP/FTP.LOG", [] { return std::string("ftp 1\r\nftp 2\r\nftp 3\r\nftp 4\r\n"); },
     [](const std::string&) {
         LogFile(AppFolder, "FTP", "FTP.LOG").DropFirstLinesAtSize(12, 2);
         return true;
     }},
};

// The umask the README gives every operator of a team.
constexpr mode_t kTeamUmask = 007;

// The lock the program takes beside the file at `path`: ".<name>.lock".
std::string LockOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

struct Planted {
    RewrittenName name;
    mode_t mode;
};

void PrintTo(const Planted& c, std::ostream* out) {
    *out << c.name.name << " " << std::oct << c.mode;
}

class MemberFileMode : public testing::TestWithParam<Planted> {
  protected:
    void SetUp() override {
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        // The data folder given to the team as the README sets one up; the member's file in it.
        ASSERT_TRUE(testuser::ShareWithTeam(folder_.Root().string()));
        for (const char* sub : {"OPE", "COMM", "FTP"}) {
            ASSERT_EQ(::mkdir(folder_.Path(sub).c_str(), 02770), 0);
            ASSERT_EQ(::chown(folder_.Path(sub).c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        }
        path_ = folder_.Path(GetParam().name.file);
        folder_.Write(GetParam().name.file, GetParam().name.contents());
        ASSERT_EQ(::chown(path_.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(path_.c_str(), GetParam().mode), 0);
    }

    TempProgramFolder folder_;
    std::string path_;
};

TEST_P(MemberFileMode, TheRewrittenFileAndItsLockAreTheOperatorsWithinHerUmask) {
    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, folder_.Root().string())) {
            return 9;
        }
        ::umask(kTeamUmask);
        return GetParam().name.rewrite(path_) ? 0 : 1;
    });
    ASSERT_EQ(a.Wait(60000), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testuser::kOperatorA) << "not rewritten";
    EXPECT_EQ(st.st_mode & 07777, GetParam().mode & 0666 & ~kTeamUmask);
    struct stat lock {};
    ASSERT_EQ(::stat(LockOf(path_).c_str(), &lock), 0);
    EXPECT_EQ(lock.st_uid, testuser::kOperatorA);
    EXPECT_EQ(lock.st_mode & 07777, 0660u);
}

// Each rewritten name with each of the member's modes.
std::vector<Planted> EveryPlanted() {
    std::vector<Planted> planted;
    for (const RewrittenName& name : kNames) {
        for (const mode_t mode : {06770, 02770, 0770, 0777, 0666}) {
            planted.push_back({name, mode});
        }
    }
    return planted;
}

INSTANTIATE_TEST_SUITE_P(Names, MemberFileMode, testing::ValuesIn(EveryPlanted()),
                         [](const testing::TestParamInfo<Planted>& info) {
                             const mode_t mode = info.param.mode;
                             return std::string(info.param.name.name) + (mode & 04000   ? "SetUserId"
                                                                         : mode & 02000 ? "SetGroupId"
                                                                         : (mode & 0777) == 0777 ? "OpenToAll"
                                                                         : mode & 0006 ? "WritableByAll"
                                                                                       : "Executable");
                         });

}  // namespace
