// A program folder and a backup folder that a team of operators shares: what the program creates takes the
// folder's permissions as the umask gives them, and each operator's work lands beside the other's.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "BackupFixture.h"
#include "backup/RestoreErrorLog.h"
#include "core/CsvFile.h"
#include "core/OperationLog.h"
#include "core/SettingsFile.h"
#include "platform/os/Clock.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"
#include "support/ForkedChild.h"
#include "support/OtherUser.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000500";

std::set<std::string> Tree(const std::vector<fs::path>& roots) {
    std::set<std::string> paths;
    for (const fs::path& root : roots) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            paths.insert(e.path().string());
        }
    }
    return paths;
}

struct UmaskCase {
    mode_t umask;
    bool groupWrites;
};

class NewFilesOfTheProgram : public BackupFixture, public testing::WithParamInterface<UmaskCase> {};

// Every file and folder the program makes (a terminal database, the operation log and its folder, a saved
// history and its folder, a backup set, the restore's error file) is writable for the group under a team's
// umask 002, and for nobody but its owner under 022. The locks follow those who may write what they guard.
TEST_P(NewFilesOfTheProgram, TakeWhatTheUmaskLeaves) {
    const std::vector<fs::path> roots{program_->Root(), backupDir_->Root()};
    const std::set<std::string> before = Tree(roots);
    const mode_t saved = ::umask(GetParam().umask);
    AddTerminal(kTerm, 1);
    AddKihon(kTerm, "東倉庫", 1);
    OpeLogEntry entry;
    entry.Kind = 4;
    entry.Detail = "登録";
    WriteOperationLog(&entry);
    const bool saved1 = WriteCsvFile(ProgramSubfolder("RIREKI") + "70000500_RIREKI.CSV", {{"1", "発報"}});
    const int backedUp = procs_.BackupTerminal(kTerm);
    backup::RestoreErrorLog errors;
    errors.SetFolder(backupDir_->Root().string());
    errors.Write(-21, "M_KIHON", kTerm, "TELNO", 1);
    ::umask(saved);
    ASSERT_TRUE(saved1);
    ASSERT_EQ(backedUp, 0);

    std::vector<std::string> made;
    for (const std::string& path : Tree(roots)) {
        if (before.contains(path) || path.ends_with(".lock")) {
            continue;
        }
        made.push_back(path);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        if (GetParam().groupWrites) {
            EXPECT_NE(st.st_mode & S_IWGRP, 0u) << path << " " << std::oct << st.st_mode;
        } else {
            EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << path << " " << std::oct << st.st_mode;
        }
    }
    for (const std::string name :
         {"MDB/T70000500.mdb", "OPE", "OPE/OPE.LOG", "RIREKI", "RestoreError.txt", "70000500_Kihon.csv"}) {
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const std::string& p) {
            return p.ends_with(name);
        })) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewFilesOfTheProgram,
                         testing::Values(UmaskCase{002, true}, UmaskCase{022, false}),
                         [](const testing::TestParamInfo<UmaskCase>& info) {
                             return std::string(info.param.groupWrites ? "Team002" : "Private022");
                         });

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using TwoOperators = BackupFixture;

// Two operators under accounts of their own on a program folder set up for the team: one registers a
// terminal and logs it, the other saves a page of that terminal and logs that. Both land.
TEST_F(TwoOperators, EachOnesWorkLandsBesideTheOthers) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    ASSERT_TRUE(testuser::ShareTreeWithTeam(program_->Root().string()));
    const std::string runtimes = backupDir_->Path("runtimes");
    ASSERT_TRUE(fs::create_directory(runtimes));
    const auto as = [&](uid_t uid, const std::string& detail, const std::function<void()>& work) {
        return [&, uid, detail, work]() -> int {
            CloseConnections();
            if (!testuser::Become(uid, runtimes) || CDbAccess::ConnectSystemDb() != 1) {
                return 9;
            }
            work();
            if (testing::Test::HasFailure()) {
                return 1;
            }
            OpeLogEntry entry;
            entry.Kind = 4;
            entry.Detail = detail;
            entry.Operator = detail;
            WriteOperationLog(&entry);
            return 0;
        };
    };
    ForkedChild registers(as(testuser::kOperatorA, "opA", [&] { AddTerminal(kTerm, 1); }));
    ASSERT_EQ(registers.Wait(60000), 0);
    ForkedChild saves(as(testuser::kOperatorB, "opB", [&] { AddKihon(kTerm, "西倉庫", 1); }));
    ASSERT_EQ(saves.Wait(60000), 0);

    sql::Connection db = Open(kTerm);
    sql::Recordset rs(db, "SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?", {kTerm});
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Field(0), "西倉庫");
    const std::string log = ReadBytes(program_->Path("OPE/OPE.LOG"));
    EXPECT_NE(log.find("opA"), std::string::npos);
    EXPECT_NE(log.find("opB"), std::string::npos);
}

using PlantedLinks = BackupFixture;

// Operator B, a member of the team, puts links to a private file of operator A's (mode 0600, in A's own
// folder) at every name A's program writes next: the work names of the settings save, of a history save and
// of a backup's files (the first two each writer tries, as B can guess them from A's process ID), and the
// operation log's and the restore error file's own names. A's settings save, history save and backup are done
// under names of their own; the log entry and the error lines are dropped, as on a file that cannot be
// opened; A's private file keeps its bytes and mode, and B's links stay as they were.
TEST_F(PlantedLinks, OperatorAsWorkNeverWritesThroughOperatorBsLinks) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    AddTerminal(kTerm, 1);
    AddKihon(kTerm, "東倉庫", 1);
    program_->Write("KR7720RMT.INI", "[COMM]\r\nPortNo=2\r\n");
    ASSERT_TRUE(fs::create_directories(program_->Path("OPE")));
    ASSERT_TRUE(fs::create_directories(program_->Path("RIREKI")));
    ASSERT_TRUE(testuser::ShareTreeWithTeam(program_->Root().string()));
    ASSERT_TRUE(testuser::ShareTreeWithTeam(backupDir_->Root().string()));
    const std::string runtimes = backupDir_->Path(".runtimes");
    const std::string home = backupDir_->Path(".homeA");
    ASSERT_TRUE(fs::create_directory(runtimes));
    ASSERT_TRUE(fs::create_directory(home));
    ASSERT_EQ(::chown(home.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    const std::string secret = home + "/private.txt";
    std::ofstream(secret, std::ios::binary) << "A's own notes";
    ASSERT_EQ(::chown(secret.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::stat(secret.c_str(), &before), 0);

    const std::string go = runtimes + "/go";
    ForkedChild a([&]() -> int {
        CloseConnections();
        if (!testuser::Become(testuser::kOperatorA, runtimes) ||
            !os::PollUntil(30000, 2, [&] { return fs::exists(go); }) || CDbAccess::ConnectSystemDb() != 1 ||
            LoadSettings() != 1) {
            return 99;
        }
        int failed = 0;
        Settings.PortNo = 6;
        failed |= SaveSettings() == 1 ? 0 : 1;
        failed |= WriteCsvFile(ProgramSubfolder("RIREKI") + "70000500_RIREKI.CSV", {{"1", "発報"}}) ? 0 : 2;
        OpeLogEntry entry;
        entry.Kind = 4;
        entry.Detail = "opA";
        WriteOperationLog(&entry);
        failed |= procs_.BackupTerminal(kTerm) == 0 ? 0 : 4;
        backup::RestoreErrorLog errors;
        errors.SetFolder(backupDir_->Root().string());
        errors.Write(-21, "M_KIHON", kTerm, "TELNO", 1);
        failed |= errors.LinesLost() ? 0 : 8;
        return failed;
    });
    ASSERT_TRUE(a.Started());
    const std::string tag =
        os::WriterTag().substr(0, os::WriterTag().rfind('.') + 1) + std::to_string(a.Pid());
    std::vector<std::string> links{program_->Path("OPE/OPE.LOG"), backupDir_->Path("RestoreError.txt")};
    for (const std::string& work :
         {program_->Path("KR7720RMT.INI"), program_->Path("RIREKI/70000500_RIREKI.CSV"),
          backupDir_->Path(std::string(".") + kTerm + "_Kihon.csv")}) {
        links.push_back(work + "." + tag + ".tmp");
        links.push_back(work + "." + tag + "-1.tmp");
    }
    for (const std::string& link : links) {
        ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0) << link;
        ASSERT_EQ(::lchown(link.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    }
    std::ofstream(go) << "go";
    EXPECT_EQ(a.Wait(60000), 0) << "1: settings, 2: history, 4: backup not done; 8: error lines not dropped";

    struct stat after {};
    ASSERT_EQ(::stat(secret.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(secret), "A's own notes");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    for (const std::string& link : links) {
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(link, ec), secret) << link;
    }
    EXPECT_NE(text::FromCp932(program_->Read("KR7720RMT.INI")).find("PortNo=6"), std::string::npos);
    EXPECT_EQ(text::FromCp932(program_->Read("RIREKI/70000500_RIREKI.CSV")), "1,発報\r\n");
    EXPECT_NE(text::FromCp932(ReadSetFile(kTerm, "Kihon.csv")).find("東倉庫"), std::string::npos);
}

}  // namespace
