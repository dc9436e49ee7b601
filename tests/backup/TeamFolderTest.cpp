// A program folder and a backup folder that a team of operators shares: what the program creates takes the
// folder's permissions as the umask gives them, and each operator's work lands beside the other's.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "BackupFixture.h"
#include "backup/RestoreErrorLog.h"
#include "core/CsvFile.h"
#include "core/OperationLog.h"
#include "core/SettingsFile.h"
#include "db/DbPaths.h"
#include "db/UnfinishedRegistration.h"
#include "link/CommLog.h"
#include "link/LinkFrame.h"
#include "link/LinkState.h"
#include "platform/os/Clock.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"
#include "support/ForkedChild.h"
#include "support/OtherUser.h"
#include "support/SwapLoop.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000500";

// Every file under `root` with its bytes, inode and mode, as another program would find it.
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            files[e.path().string()] = std::to_string(bytes.size()) + " bytes, hash " +
                                       std::to_string(std::hash<std::string>{}(bytes)) + ", inode " +
                                       std::to_string(st.st_ino) + ", mode " + std::to_string(st.st_mode);
        }
    }
    return files;
}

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

// ---- What another member puts in the team's folders ----

constexpr const char* kNewTerm = "70000600";
constexpr const char* kRefusedTelno =
    "MDB_NAME[M_KIHON] TERM_ID[70000500] FILD_NAME[TELNO] ROW[1] : 設定内容不正";

// The places of one case: the team's folders, operator A's private folder with the file and the backup set
// no other member may read, and the backup folder operator B makes for himself.
struct Places {
    std::string program;     // the team's program folder, with the '/' AppFolder ends in
    std::string home;        // A's private folder (0700)
    std::string secret;      // a file of A's in it (0600)
    std::string privateSet;  // a backup set of A's in it, of kTerm under the name "Aの金庫" (0600 files)
    std::string bsFolder;    // B's own backup folder in the team's backup folder
};

// Puts at `path` operator B's link to `target`, in place of what stood there.
int LinkInPlaceOf(const std::string& path, const std::string& target) {
    ::unlink(path.c_str());
    return ::symlink(target.c_str(), path.c_str()) == 0 ? 0 : 1;
}

// The same at a log, whose lock of the team's writers B takes away too: A's entry then makes a lock of the
// writers of what the name leads to, and gets as far as the log's open.
int LinkInPlaceOfLog(const std::string& path, const std::string& target) {
    const fs::path log(path);
    ::unlink((log.parent_path() / ("." + log.filename().string() + ".lock")).c_str());
    return LinkInPlaceOf(path, target);
}

void LogEntry(const std::string& who) {
    OpeLogEntry entry;
    entry.Kind = OpeTerminalRegistration;
    entry.Detail = who;
    entry.Operator = who;
    WriteOperationLog(&entry);
}

void LogFrame() {
    Settings.Log = 1;
    CommLink.commMode = 1;
    CommLink.txLen = linkframe::BuildFrame(CommLink.txBuf, "END_", false, {}, {});
    WriteCommLog(0);
}

// The registration of the terminal kNewTerm: 0 when it fails before the terminal's database is made, as
// where its mark cannot be written.
int RegistrationRefused() {
    TERMINFO_REC rec;
    rec.TERM_ID = kNewTerm;
    rec.TENANTO_ID = "0003";
    rec.TERM_NAME = "新設倉庫";
    rec.TUHO_MODE = 2;
    return CTermInfoTable().CreateTerminalDatabase(rec) == 0 && !fs::exists(*DbPaths::TermDbPath(kNewTerm))
               ? 0
               : 1;
}

// A's listing of B's backup folder and the restore of the terminal from it, where the set that B's links lead
// to is A's private one: 0 when the listing tells the set's Kihon.csv as a file that cannot be read, and the
// restore (which would put A's set into the team's terminal database) is refused at the set's first file.
int RestoreOfAPrivateSetRefused(const Places& p) {
    std::vector<std::string> told;
    backup::BackupProcedures procs(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    procs.SetFolder(p.bsFolder);
    const bool listed = !procs.ListRestoreSets().empty();
    const std::string kihon = p.bsFolder + "/" + kTerm + "_Kihon.csv";
    const bool toldUnreadable =
        told == std::vector<std::string>{"'M_KIHON'のリストアファイル " + kihon + " を読み込めません。（" +
                                         std::strerror(EACCES) + "）"};
    const int restored = procs.RestoreTerminal(kTerm, "Aの金庫", "0009", 2);
    const std::string unopened = "リストアファイル " + p.bsFolder + "/" + kTerm + "_" +
                                 backup::kSetMarkerFile + " がオープンできませんでした";
    return !listed && toldUnreadable && restored == -1 && procs.ErrorLog().FirstLine() == unopened ? 0 : 1;
}

struct PlantCase {
    const char* name;
    // Operator B's first use of the team's folders and what he puts there then; 0 when all of it is there.
    int (*plant)(const Places&);
    // Operator A's work next; 0 when it was refused and told as on a file that cannot be opened.
    int (*work)(const Places&);
};

const PlantCase kPlants[] = {
    // B writes the first entry, so that OPE/ is his, and puts his link at the log; the entry is dropped, as
    // on a log that cannot be opened.
    {"OperationLogOfAFolderBMade",
     [](const Places& p) {
         LogEntry("opB");
         return LinkInPlaceOfLog(OperationLogPath(), p.secret);
     },
     [](const Places&) {
         LogEntry("opA");
         return 0;
     }},
    {"FrameLogOfAFolderBMade",
     [](const Places& p) {
         LogFrame();
         return LinkInPlaceOfLog(p.program + "COMM/COMM.LOG", p.secret);
     },
     [](const Places&) {
         LogFrame();
         return 0;
     }},
    // B renames OPE/ and puts his link to A's private folder in its place.
    {"OperationLogFolderLinkedToAsFolder",
     [](const Places& p) {
         LogEntry("opB");
         const std::string ope = p.program + "OPE";
         return ::rename(ope.c_str(), (ope + ".B").c_str()) == 0 &&
                        ::symlink(p.home.c_str(), ope.c_str()) == 0
                    ? 0
                    : 1;
     },
     [](const Places&) {
         LogEntry("opA");
         return 0;
     }},
    // B backs up into a folder of his own a terminal holding a value its restore refuses, and puts his link
    // at the restore's error file there. The restore's lines do not reach it, and its box names the first.
    {"RestoreErrorFileOfABackupFolderBMade",
     [](const Places& p) {
         if (::mkdir(p.bsFolder.c_str(), 0777) != 0) {
             return 1;
         }
         if (CDbAccess::ConnectTermDb(kTerm) != 1) {
             return 3;
         }
         TermConn->Execute("UPDATE M_KIHON SET TELNO = '12-AB'");
         CDbAccess::DisconnectTermDb();
         backup::BackupProcedures procs;
         procs.SetFolder(p.bsFolder);
         if (procs.BackupTerminal(kTerm) != -10) {
             return 2;
         }
         return LinkInPlaceOf(p.bsFolder + "/" + backup::RestoreErrorLog::kFileName, p.secret);
     },
     [](const Places& p) {
         backup::BackupProcedures procs;
         procs.SetFolder(p.bsFolder);
         const int rc = procs.RestoreTerminal(kTerm, "東倉庫", "0007", 1);
         const backup::RestoreErrorLog& errors = procs.ErrorLog();
         return rc == -10 && errors.LinesLost() && errors.FirstLine() == kRefusedTelno ? 0 : 1;
     }},
    // B swaps MDB/ for a folder of his own holding hard links of the databases, with his link at the mark of
    // the terminal A registers next: the registration fails before its database is made, as where the mark
    // cannot be written.
    {"RegistrationMarkOfASwappedDatabaseFolder",
     [](const Places& p) {
         const std::string mdb = p.program + "MDB";
         if (::rename(mdb.c_str(), (mdb + ".B").c_str()) != 0 || ::mkdir(mdb.c_str(), 0777) != 0) {
             return 1;
         }
         for (const auto& e : fs::directory_iterator(mdb + ".B")) {
             const std::string name = e.path().filename().string();
             if (e.is_regular_file() && (name.ends_with(".mdb") || name.ends_with(".MDB")) &&
                 ::link(e.path().c_str(), (mdb + "/" + name).c_str()) != 0) {
                 return 2;
             }
         }
         return LinkInPlaceOf(UnfinishedRegistration::MarkPath(kNewTerm), p.secret);
     },
     [](const Places&) { return RegistrationRefused(); }},
    // B makes a backup folder whose set files are his links to A's private set (he knows their names).
    {"SetFilesLinkedToAsPrivateSet",
     [](const Places& p) {
         if (::mkdir(p.bsFolder.c_str(), 0777) != 0) {
             return 1;
         }
         for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
             const std::string name = std::string(kTerm) + "_" + d.fileName;
             if (::symlink((p.privateSet + "/" + name).c_str(), (p.bsFolder + "/" + name).c_str()) != 0) {
                 return 2;
             }
         }
         return 0;
     },
     &RestoreOfAPrivateSetRefused},
    // B's backup folder is his link to A's private backup folder: the restore's error file is not made there
    // either.
    {"BackupFolderLinkedToAsPrivateFolder",
     [](const Places& p) { return ::symlink(p.privateSet.c_str(), p.bsFolder.c_str()) == 0 ? 0 : 1; },
     &RestoreOfAPrivateSetRefused},
};

// The team's program and backup folders as the README sets them up, with operator A's private folder beside
// them: her notes and her own backup of the terminal under another name.
class TeamPlaces : public BackupFixture {
  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        AddTerminal(kTerm, 1);
        AddKihon(kTerm, "東倉庫", 1);
        places_.program = AppFolder;
        places_.home = backupDir_->Path(".homeA");
        places_.secret = places_.home + "/private.txt";
        places_.privateSet = places_.home + "/set";
        places_.bsFolder = backupDir_->Path("byB");
        ASSERT_TRUE(fs::create_directories(places_.privateSet));
        // A's own backup of the terminal under another name, kept to herself.
        Open(kTerm).Execute("UPDATE M_KIHON SET BUKKEN_NAME = 'Aの金庫'");
        procs_.SetFolder(places_.privateSet);
        ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
        Open(kTerm).Execute("UPDATE M_KIHON SET BUKKEN_NAME = '東倉庫'");
        std::ofstream(places_.secret, std::ios::binary) << "A's own notes";
        ASSERT_TRUE(testuser::ShareTreeWithTeam(program_->Root().string()));
        ASSERT_TRUE(testuser::ShareTreeWithTeam(backupDir_->Root().string()));
        for (const auto& e : fs::recursive_directory_iterator(places_.home)) {
            ASSERT_EQ(::chmod(e.path().c_str(), e.is_directory() ? 0700 : 0600), 0);
        }
        ASSERT_EQ(::chmod(places_.home.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(places_.secret.c_str(), 0600), 0);
        runtimes_ = backupDir_->Path(".runtimes");
        ASSERT_TRUE(fs::create_directory(runtimes_));
        ASSERT_EQ(::stat(places_.secret.c_str(), &before_), 0);
        home_ = Tree({places_.home});
        homeFiles_ = Files(places_.home);
    }

    // Runs `work` as the operator `uid` in a child of its own, on the team's management database: its code,
    // 99 where it could not start as that operator, -1 where it did not end within a minute.
    int As(uid_t uid, const std::function<int(const Places&)>& work) {
        ForkedChild child([&]() -> int {
            CloseConnections();
            if (!testuser::Become(uid, runtimes_) || CDbAccess::ConnectSystemDb() != 1) {
                return 99;
            }
            return work(places_);
        });
        return child.Wait(60000);
    }

    // A's private folder is as it was: the same names, and the notes with their bytes, inode and mode.
    void ExpectPrivateFolderKept() const {
        struct stat after {};
        ASSERT_EQ(::stat(places_.secret.c_str(), &after), 0);
        EXPECT_EQ(ReadBytes(places_.secret), "A's own notes");
        EXPECT_EQ(after.st_ino, before_.st_ino);
        EXPECT_EQ(after.st_mode, before_.st_mode);
        EXPECT_EQ(Tree({places_.home}), home_);
        EXPECT_EQ(Files(places_.home), homeFiles_);
    }

    Places places_;
    std::string runtimes_;
    struct stat before_ {};
    std::set<std::string> home_;
    std::map<std::string, std::string> homeFiles_;
};

class MembersPlant : public TeamPlaces, public testing::WithParamInterface<PlantCase> {};

// In a team's folders set up as the README says, operator B puts his links where operator A's next work
// opens a file: in folders B made (first use), in a folder B swapped for his own, and as a folder link. A's
// work never writes or reads A's private file through them: its bytes, inode and mode stay, nothing comes
// into A's private folder, and the work is refused as on a file that cannot be opened.
TEST_P(MembersPlant, NeverTurnsOperatorAsWorkOntoHerPrivateFiles) {
    ASSERT_EQ(As(testuser::kOperatorB, GetParam().plant), 0);
    EXPECT_EQ(As(testuser::kOperatorA, GetParam().work), 0);
    ExpectPrivateFolderKept();
    sql::Connection db = Open(kTerm);
    EXPECT_EQ(Rows(db, "M_KIHON", kTerm).at(0).at("BUKKEN_NAME"), "東倉庫");
}

INSTANTIATE_TEST_SUITE_P(Cases, MembersPlant, testing::ValuesIn(kPlants),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A folder of the team swapped for another member's link while an operation runs ----

// What one round of an operation came to.
constexpr int kNotDone = 0;
constexpr int kDone = 1;
constexpr int kPrivateDataTaken = 2;  // what A keeps to herself came into the team's data

struct SwapCase {
    const char* name;
    // The team's folder that operator B keeps exchanging with his link, and the folder of A's the link leads
    // to.
    std::string (*folder)(const Places&);
    std::string (*target)(const Places&);
    // One round of operator A's operation.
    int (*round)(const Places&);
    bool terminalStays;  // the terminal's database is there after the rounds, with the team's name
    // How long each of B's exchanges stands at most: a backup or a restore of many steps gets through only
    // where the folder stays a while.
    int holdMs;
};

// The team's backup folder holds a set of the terminal, and B's link leads to A's private set of it.
std::string TeamBackupFolder(const Places& p) {
    return p.bsFolder;
}
std::string PrivateSetFolder(const Places& p) {
    return p.privateSet;
}

const SwapCase kSwaps[] = {
    {"Backup", &TeamBackupFolder, &PrivateSetFolder,
     [](const Places& p) {
         backup::BackupProcedures procs;
         procs.SetFolder(p.bsFolder);
         return procs.BackupTerminal(kTerm) == 0 ? kDone : kNotDone;
     },
     true, 300},
    {"Restore", &TeamBackupFolder, &PrivateSetFolder,
     [](const Places& p) {
         backup::BackupProcedures procs;
         procs.SetFolder(p.bsFolder);
         procs.ListRestoreSets();
         if (procs.RestoreTerminal(kTerm, "東倉庫", "0007", 1) != 0) {
             return kNotDone;
         }
         // The team's set names the terminal 東倉庫; A's private one, Aの金庫.
         sql::Connection db;
         db.Open(p.program + "MDB/T" + kTerm + ".mdb");
         const sql::Recordset rs(db, "SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?", {kTerm});
         return rs.RecordCount() == 1 && rs.Field(0) == "東倉庫" ? kDone : kPrivateDataTaken;
     },
     true, 300},
    // MDB/ of the team, and a private folder of A's holding her own copy of the terminal's database. Each
    // round puts the terminal back through the program first, so that every round has one to delete.
    {"TerminalDeletion", [](const Places& p) { return p.program + "MDB"; },
     [](const Places& p) { return p.home + "/mdb"; },
     [](const Places&) {
         const std::optional<std::string> file = DbPaths::TermDbPath(kTerm);
         if (file && !fs::exists(*file)) {
             TERMINFO_REC rec;
             rec.TERM_ID = kTerm;
             rec.TENANTO_ID = "0001";
             rec.TERM_NAME = "東倉庫";
             rec.TUHO_MODE = 1;
             if (TermDbCreator::CreateTermDb(kTerm) != TermDbCreator::kDone ||
                 CTermInfoTable().WriteRecord(rec) != 1) {
                 return kNotDone;
             }
         }
         return CTermInfoTable().DeleteRecord(kTerm) == 1 ? kDone : kNotDone;
     },
     false, 0},
};

void PrintTo(const SwapCase& c, std::ostream* out) {
    *out << c.name;
}

class MemberSwaps : public TeamPlaces, public testing::WithParamInterface<SwapCase> {
  protected:
    void SetUp() override {
        TeamPlaces::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The team's set of the terminal, and A's own copy of its database in a private folder.
        ASSERT_TRUE(fs::create_directory(places_.bsFolder));
        procs_.SetFolder(places_.bsFolder);
        ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
        const std::string mdb = places_.home + "/mdb";
        ASSERT_TRUE(fs::create_directory(mdb));
        fs::copy_file(*DbPaths::TermDbPath(kTerm), mdb + "/T" + kTerm + ".mdb");
        ASSERT_TRUE(testuser::ShareTreeWithTeam(backupDir_->Root().string()));
        ASSERT_EQ(::chown(places_.home.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        for (const auto& e : fs::recursive_directory_iterator(places_.home)) {
            ASSERT_EQ(::chown(e.path().c_str(), testuser::kOperatorA, testuser::kTeam), 0);
            ASSERT_EQ(::chmod(e.path().c_str(), e.is_directory() ? 0700 : 0600), 0);
        }
        ASSERT_EQ(::chmod(places_.home.c_str(), 0700), 0);
        ASSERT_EQ(::stat(places_.secret.c_str(), &before_), 0);
        home_ = Tree({places_.home});
        homeFiles_ = Files(places_.home);
        const std::string link = GetParam().folder(places_) + ".b";
        ASSERT_EQ(::symlink(GetParam().target(places_).c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    }
};

// Operator B keeps exchanging a folder of the team with his link to a private folder of operator A's while
// A's program backs up, restores or deletes a terminal there, round after round: however the two meet,
// nothing of A's private folder is written, removed or read into the team's data, and B's swaps end with
// the names as they were.
TEST_P(MemberSwaps, AFolderSwappedDuringTheOperationNeverTurnsItOntoAsPrivateFiles) {
    const std::string folder = GetParam().folder(places_);
    // A connects to the team's management database before B begins, then repeats the operation while B
    // swaps; the child's code is the number of rounds done (at most 90), which may be none: what counts is
    // what the rounds leave.
    int ready[2] = {-1, -1};
    int go[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    ForkedChild a([&]() -> int {
        CloseConnections();
        if (!testuser::Become(testuser::kOperatorA, runtimes_) || CDbAccess::ConnectSystemDb() != 1) {
            return 99;
        }
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) {
            return 98;
        }
        int rounds = 0;
        const std::uint32_t start = os::TickCount();
        for (int i = 0; i < 200 && os::TicksElapsed(start, os::TickCount()) < 4000; ++i) {
            const int round = GetParam().round(places_);
            if (round == kPrivateDataTaken) {
                return 97;
            }
            rounds += round;
        }
        return std::min(rounds, 90);
    });
    ::close(ready[1]);
    ::close(go[0]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) {
        ::close(go[1]);
        FAIL() << "A could not start: " << a.Wait(10000);
    }
    int done = -1;
    {
        SwapLoop member(folder, folder + ".b", testuser::kOperatorB, runtimes_, 20000, GetParam().holdMs);
        EXPECT_EQ(::write(go[1], &byte, 1), 1);
        ::close(go[1]);
        done = a.Wait(60000);
        EXPECT_TRUE(member.Stop()) << "the member never swapped the folders";
    }
    EXPECT_TRUE(done >= 0 && done <= 90) << done
                                         << ": -1 A's rounds did not end within a minute; 97 A's "
                                            "private set was restored into the team's database";
    ExpectPrivateFolderKept();
    if (GetParam().terminalStays) {
        sql::Connection db = Open(kTerm);
        EXPECT_EQ(Rows(db, "M_KIHON", kTerm).at(0).at("BUKKEN_NAME"), "東倉庫") << "A's private set restored";
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, MemberSwaps, testing::ValuesIn(kSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A named pipe at a name the program opens ----

class FifoAtAName;

struct FifoCase {
    const char* name;
    // Readies the work: the name the pipe goes to.
    std::string (*ready)(FifoAtAName&);
    // The work; 0 when it ended told as on a file that cannot be opened.
    int (*work)(FifoAtAName&);
};

// A member puts a named pipe, which no one ever opens for its other end, where the program opens a file next
// (here the test's own user puts it: what stands at the name matters, not whose it is).
class FifoAtAName : public BackupFixture, public testing::WithParamInterface<FifoCase> {
  public:
    static std::string MarkOfANewTerminal(FifoAtAName&) { return UnfinishedRegistration::MarkPath(kNewTerm); }
    static int RegisterANewTerminal(FifoAtAName&) { return RegistrationRefused(); }

    // A set of a terminal the program folder does not know: its restore registers it under a mark.
    static std::string MarkOfARestoredTerminal(FifoAtAName& f) {
        EXPECT_EQ(f.procs_.BackupTerminal(kTerm), 0);
        f.OpenProgramFolder();
        return UnfinishedRegistration::MarkPath(kTerm);
    }
    static int RestoreAnUnknownTerminal(FifoAtAName& f) {
        return f.procs_.RestoreTerminal(kTerm, "東倉庫", "0007", 1) ==
                           backup::BackupProcedures::kRegisterFailed &&
                       f.messages_.size() == 1 &&
                       f.messages_[0].text == "リストア処理でエラーが発生しました。" &&
                       !fs::exists(*DbPaths::TermDbPath(kTerm))
                   ? 0
                   : 1;
    }

    // A set holding a value its restore refuses: the restore writes the reason into the error file.
    static std::string ErrorFileOfARefusedSet(FifoAtAName& f) {
        Open(kTerm).Execute("UPDATE M_KIHON SET TELNO = '12-AB'");
        EXPECT_EQ(f.procs_.BackupTerminal(kTerm), -10);
        return f.procs_.ErrorLog().Path();
    }
    // The reason does not reach the file, and the restore's box names it.
    static int RestoreARefusedSet(FifoAtAName& f) {
        const int rc = f.procs_.RestoreTerminal(kTerm, "東倉庫", "0007", 1);
        const backup::RestoreErrorLog& errors = f.procs_.ErrorLog();
        return rc == -10 && errors.LinesLost() && errors.FirstLine() == kRefusedTelno ? 0 : 1;
    }

    static std::string KihonOfASet(FifoAtAName& f) {
        EXPECT_EQ(f.procs_.BackupTerminal(kTerm), 0);
        return f.SetFile(kTerm, "Kihon.csv");
    }
    // Listed before the pipe came: the restore's reader tells the file it cannot open in the error file.
    static std::string KihonOfAListedSet(FifoAtAName& f) {
        const std::string kihon = KihonOfASet(f);
        EXPECT_EQ(f.procs_.ListRestoreSets().size(), 1u);
        return kihon;
    }
    static int RestoreTheSet(FifoAtAName& f) {
        const int rc = f.procs_.RestoreTerminal(kTerm, "東倉庫", "0007", 1);
        const std::string line =
            "リストアファイル " + f.SetFile(kTerm, "Kihon.csv") + " がオープンできませんでした";
        return rc == -10 && f.procs_.ErrorLog().FirstLine() == line &&
                       text::FromCp932(f.ErrorFile()) == line + "\r\n"
                   ? 0
                   : 1;
    }
    // The set is not complete without its Kihon.csv: it is left out without a word, as where the file is
    // missing.
    static int ListTheSets(FifoAtAName& f) {
        return f.procs_.ListRestoreSets().empty() && f.messages_.empty() ? 0 : 1;
    }

  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        AddTerminal(kTerm, 1);
        AddKihon(kTerm, "東倉庫", 1);
    }
};

const FifoCase kFifos[] = {
    {"MarkOfATerminalRegistered", &FifoAtAName::MarkOfANewTerminal, &FifoAtAName::RegisterANewTerminal},
    {"MarkOfATerminalRestored", &FifoAtAName::MarkOfARestoredTerminal,
     &FifoAtAName::RestoreAnUnknownTerminal},
    {"RestoreErrorFile", &FifoAtAName::ErrorFileOfARefusedSet, &FifoAtAName::RestoreARefusedSet},
    {"KihonOfARestoredSet", &FifoAtAName::KihonOfAListedSet, &FifoAtAName::RestoreTheSet},
    {"KihonOfAListing", &FifoAtAName::KihonOfASet, &FifoAtAName::ListTheSets},
};

// Each path returns within seconds, told as on a file that cannot be opened, and the pipe stays as it was.
TEST_P(FifoAtAName, IsNeverWaitedOn) {
    const std::string fifo = GetParam().ready(*this);
    ASSERT_FALSE(HasFailure());
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0) << fifo;
    ForkedChild work([&]() -> int {
        CloseConnections();
        return CDbAccess::ConnectSystemDb() == 1 ? GetParam().work(*this) : 99;
    });
    EXPECT_EQ(work.Wait(10000), 0) << "-1: still waiting on the pipe after 10 s";
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Paths, FifoAtAName, testing::ValuesIn(kFifos),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
