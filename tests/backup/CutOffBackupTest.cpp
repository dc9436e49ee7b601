// A backup into a folder that already holds the terminal's set, cut off among the renames that put its files
// in place (a killed program, a rename that fails), and a restore whose set another backup replaces while it
// reads: the listing never offers, and the restore never gives back, a set mixed of two backups.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "platform/os/Clock.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"
#include "support/ForkedChild.h"
#include "support/OtherUser.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000400";
constexpr int kMode = 1;

using Tables = std::map<std::string, std::vector<Row>>;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits up to `timeoutMs` for `path` to exist.
bool WaitForFile(const std::string& path, int timeoutMs) {
    return os::PollUntil(timeoutMs, 2, [&] { return fs::exists(path); });
}

class CutOffBackup : public BackupFixture {
  protected:
    // The terminal as first backed up: basic data, one guard destination, a camera and mail settings.
    void SetUp() override {
        BackupFixture::SetUp();
        AddTerminal(kTerm, kMode);
        AddKihon(kTerm, "北倉庫", kMode);
        sql::Connection db = Open(kTerm);
        db.Execute("UPDATE M_KIHON SET TELNO = '0311112222'");
        Row guard = RequiredColumnsEmpty("M_KEIBISAKI");
        guard["TERM_ID"] = kTerm;
        guard["KEIBISAKI_NO"] = "03";
        guard["TENANTO_ID"] = "0007";
        guard["KEIBISAKI_NAME"] = "第一倉庫";
        Insert(db, "M_KEIBISAKI", guard);
        Row camera = RequiredColumnsEmpty("M_CAMERA_DEVINFO");
        camera["TERM_ID"] = kTerm;
        camera["CAMNO01"] = "3";
        Insert(db, "M_CAMERA_DEVINFO", camera);
        Row mail = RequiredColumnsEmpty("M_MAIL");
        mail["TERM_ID"] = kTerm;
        mail["MAIL_UMU"] = "1";
        mail["RCVSRV_PORTNO"] = "995";
        mail["SNDSRV_PORTNO"] = "587";
        Insert(db, "M_MAIL", mail);
    }

    // The same terminal after an operator changed its phone number, a guard destination's name, a camera
    // and its mail settings.
    static void ChangeTerminal() { SetValues("0399998888", "第二倉庫", "6", "1995"); }
    // Those four as first backed up.
    static void ChangeTerminalBack() { SetValues("0311112222", "第一倉庫", "3", "995"); }

    static void SetValues(const std::string& phone, const std::string& guard, const std::string& camera,
                          const std::string& port) {
        sql::Connection db = Open(kTerm);
        db.Execute("UPDATE M_KIHON SET TELNO = ?", {phone});
        db.Execute("UPDATE M_KEIBISAKI SET KEIBISAKI_NAME = ?", {guard});
        db.Execute("UPDATE M_CAMERA_DEVINFO SET CAMNO01 = ?", {camera});
        db.Execute("UPDATE M_MAIL SET RCVSRV_PORTNO = ?", {port});
    }

    bool Listed() {
        for (const backup::RestoreSet& set : procs_.ListRestoreSets()) {
            if (set.termId == kTerm) {
                return true;
            }
        }
        return false;
    }

    // Each file of the terminal's set: which file stands at its name, and its bytes.
    std::vector<std::pair<backup::FileIdentity, std::string>> SetNow() const {
        std::vector<std::pair<backup::FileIdentity, std::string>> set;
        for (const backup::CsvFileDesc& desc : backup::BackupSetFiles()) {
            const std::string path = SetFile(kTerm, desc.fileName);
            set.emplace_back(backup::FileIdentity::Of(path), fs::exists(path) ? ReadBytes(path) : "");
        }
        return set;
    }

    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(backupDir_->Root())) {
            if (e.path().filename().string().ends_with(".tmp")) {
                names.push_back(e.path().filename().string());
            }
        }
        return names;
    }

    // The set, once whole again, gives back the changed terminal.
    void ExpectTheNextBackupRestoresTheChangedTerminal() {
        const Tables changed = SetTables(kTerm);
        ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
        EXPECT_TRUE(Listed());
        ChangeTerminalBack();
        ASSERT_EQ(procs_.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
        EXPECT_EQ(SetTables(kTerm), AsRestored(changed, kMode));
    }
};

class KilledBackup : public CutOffBackup, public testing::WithParamInterface<std::size_t> {};

// Killed after 0, 1, 14, 21 and 22 of the 23 renames: the set is not listed, a restore of it changes nothing,
// and the next backup makes it whole (and takes away the killed program's temporary files).
TEST_P(KilledBackup, LeavesTheSetUnlistedUntilTheNextBackupMakesItWhole) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    ASSERT_TRUE(Listed());
    ChangeTerminal();
    const Tables changed = SetTables(kTerm);
    const std::size_t killAt = GetParam();
    ForkedChild program([&] {
        procs_.SetRenameHook([killAt](std::size_t renamed) {
            if (renamed == killAt) {
                ::kill(::getpid(), SIGKILL);
            }
        });
        procs_.BackupTerminal(kTerm);
        return 0;
    });
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.Wait(60000), -1) << "the backup was not cut off";

    EXPECT_FALSE(Listed());
    EXPECT_NE(procs_.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
    EXPECT_EQ(SetTables(kTerm), changed);
    EXPECT_FALSE(TemporaryFiles().empty());

    ExpectTheNextBackupRestoresTheChangedTerminal();
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Renames, KilledBackup, testing::Values(0u, 1u, 14u, 21u, 22u));

// A rename that fails half way, the older set's file still in place (the new file gone from under it): the
// backup says so, leaves no temporary file, and the set is not listed until a later backup makes it whole.
TEST_F(CutOffBackup, ARenameThatFailsLeavesTheSetUnlisted) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    ChangeTerminal();
    const Tables changed = SetTables(kTerm);
    const std::vector<backup::CsvFileDesc>& files = backup::BackupSetFiles();
    const backup::CsvFileDesc& failing = files[files.size() - 1 - 10];
    procs_.SetRenameHook([&](std::size_t renamed) {
        if (renamed == 10) {
            fs::remove(backupDir_->Path("." + std::string(kTerm) + "_" + failing.fileName + "." +
                                        os::WriterTag() + ".tmp"));
        }
    });
    EXPECT_EQ(procs_.BackupTerminal(kTerm), failing.code);
    procs_.SetRenameHook({});
    EXPECT_TRUE(fs::exists(SetFile(kTerm, failing.fileName)));
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    EXPECT_FALSE(Listed());
    EXPECT_NE(procs_.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
    EXPECT_EQ(SetTables(kTerm), changed);

    ExpectTheNextBackupRestoresTheChangedTerminal();
}

// Another program backs the terminal up into the folder while a restore reads its set: the restore is refused
// and changes nothing, rather than storing the files it read before the backup with those it read after.
TEST_F(CutOffBackup, ASetReplacedWhileItIsRestoredIsRefused) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    ChangeTerminal();
    const Tables changed = SetTables(kTerm);
    // The changed terminal's set, made beside the folder, goes in as a backup puts its files in place.
    const std::string programFolder = AppFolder;
    TempProgramFolder other;
    AppFolder = programFolder;
    backup::BackupProcedures otherProgram;
    otherProgram.SetFolder(other.Root().string());
    ASSERT_EQ(otherProgram.BackupTerminal(kTerm), 0);
    const std::vector<backup::CsvFileDesc>& files = backup::BackupSetFiles();
    const auto replaceSet = [&] {
        fs::remove(SetFile(kTerm, files.front().fileName));
        for (std::size_t i = files.size(); i-- > 0;) {
            const std::string name = kTerm + std::string("_") + files[i].fileName;
            const std::string tmp = backupDir_->Path("." + name + ".other.1.tmp");
            fs::copy_file(other.Path(name), tmp, fs::copy_options::overwrite_existing);
            fs::rename(tmp, SetFile(kTerm, files[i].fileName));
        }
    };
    bool replaced = false;
    std::vector<Message> shown;
    backup::BackupProcedures restoring(
        [&](const std::string& text, const std::string& caption) {
            shown.push_back({text, caption});
        },
        [&] {
            if (!replaced) {
                replaced = true;
                replaceSet();
            }
        });
    restoring.SetFolder(backupDir_->Root().string());
    EXPECT_NE(restoring.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(SetTables(kTerm), changed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "送信機 70000400 のバックアップが、一覧の表示後に書き替えられました。");

    // The set as it now stands is whole, and restores.
    ChangeTerminalBack();
    ASSERT_EQ(restoring.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
    EXPECT_EQ(SetTables(kTerm), AsRestored(changed, kMode));
}

// The terminal backed up again after the listing showed its set: the restore of what was listed (its name,
// tenant and kind go into the terminal list) is refused rather than storing the newer set under the listed
// row. Listed anew, the newer set restores.
TEST_F(CutOffBackup, ASetBackedUpAgainAfterTheListingIsRefused) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    ChangeTerminal();
    Open(kTerm).Execute("UPDATE M_KIHON SET BUKKEN_NAME = '南倉庫', PD_UMU = 0");
    const Tables changed = SetTables(kTerm);
    backup::BackupProcedures otherProgram;
    otherProgram.SetFolder(backupDir_->Root().string());
    ASSERT_EQ(otherProgram.BackupTerminal(kTerm), 0);

    messages_.clear();
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, sets[0].name, sets[0].tenant, text::AtoI(sets[0].kind)),
              backup::BackupSetFiles().front().code);
    EXPECT_EQ(SetTables(kTerm), changed);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "送信機 70000400 のバックアップが、一覧の表示後に書き替えられました。");

    const std::vector<backup::RestoreSet> again = procs_.ListRestoreSets();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].name, "南倉庫");
    ChangeTerminalBack();
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, again[0].name, again[0].tenant, text::AtoI(again[0].kind)), 0);
    EXPECT_EQ(SetTables(kTerm), AsRestored(changed, 0));
}

class ReadOnlySetFile : public CutOffBackup, public testing::WithParamInterface<std::size_t> {};

// An earlier set an administrator keeps as a known-good copy, one of its files read-only (the listing file,
// one in the middle, the last): the next backup of the changed terminal fails, and the old set stands whole,
// every file the same file with the same bytes, listed, and restores the terminal as first backed up.
TEST_P(ReadOnlySetFile, KeepsTheOldSetWholeAndTheBackupFails) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const Tables first = SetTables(kTerm);
    const std::vector<backup::CsvFileDesc>& files = backup::BackupSetFiles();
    const backup::CsvFileDesc& kept = files[GetParam()];
    ASSERT_EQ(::chmod(SetFile(kTerm, kept.fileName).c_str(), 0444), 0);
    const auto before = SetNow();
    ChangeTerminal();

    EXPECT_EQ(procs_.BackupTerminal(kTerm), kept.code);
    EXPECT_TRUE(SetNow() == before) << "a file of the old set was replaced or removed";
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    EXPECT_TRUE(Listed());
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
    EXPECT_EQ(SetTables(kTerm), AsRestored(first, kMode));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlySetFile, testing::Values(0u, 11u, 22u));

// A backup folder that every user may write, sticky as such folders are: operator A's set of a terminal, one
// file of it (the last, MailData.csv) owned by operator B. A's next backup fails before it touches the set,
// which stays whole and listed, as the system would refuse the rename over B's file midway.
TEST_F(CutOffBackup, AnotherUsersFileInAStickyFolderKeepsTheSetWhole) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    const std::string runtimes = program_->Path("runtimes");
    ASSERT_TRUE(fs::create_directory(runtimes));
    ASSERT_TRUE(testuser::ShareTreeWithTeam(program_->Root().string()));
    ASSERT_EQ(::chown(backupDir_->Root().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(backupDir_->Root().c_str(), 03777), 0);
    const auto backUpAsA = [&] {
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, runtimes)) {
                return 99;
            }
            return -procs_.BackupTerminal(kTerm);
        });
        return -a.Wait(60000);
    };
    ASSERT_EQ(backUpAsA(), 0);
    const std::vector<backup::CsvFileDesc>& files = backup::BackupSetFiles();
    const backup::CsvFileDesc& others = files.back();
    ASSERT_EQ(::chown(SetFile(kTerm, others.fileName).c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    const auto before = SetNow();
    ChangeTerminal();

    EXPECT_EQ(backUpAsA(), others.code);
    EXPECT_TRUE(SetNow() == before) << "a file of the old set was replaced or removed";
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    EXPECT_TRUE(Listed());
}

// How the first of two operators' backups of one terminal into one folder ends while it pauses among its
// renames: it goes on, or it is killed there.
enum class Paused { GoesOn, IsKilled };

class TwoUsersBackup : public CutOffBackup, public testing::WithParamInterface<Paused> {};

// Two operators of a team back one terminal up into one shared folder: B pauses among its renames while A
// backs up the terminal, changed meanwhile; then B goes on (or is killed there). A waits for B's renames, so
// the set stands whole from one backup: the listing offers it and it restores the changed terminal.
TEST_P(TwoUsersBackup, NeverLeaveAListedMixOfTheirSets) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::string runtimes = backupDir_->Path(".runtimes");
    ASSERT_TRUE(fs::create_directory(runtimes));
    ASSERT_TRUE(testuser::ShareTreeWithTeam(program_->Root().string()));
    ASSERT_TRUE(testuser::ShareTreeWithTeam(backupDir_->Root().string()));
    const std::string paused = runtimes + "/paused";
    const std::string renaming = runtimes + "/renaming";
    const std::string goOn = runtimes + "/go-on";
    const auto operatorProgram = [&](uid_t uid, const std::string& marker, std::size_t at, bool wait) {
        return [&, uid, marker, at, wait]() -> int {
            if (!testuser::Become(uid, runtimes)) {
                return 9;
            }
            procs_.SetRenameHook([&](std::size_t renamed) {
                if (renamed != at) {
                    return;
                }
                std::ofstream(marker) << "here";
                if (wait && !WaitForFile(goOn, 30000)) {
                    ::_exit(8);
                }
            });
            return procs_.BackupTerminal(kTerm) == 0 ? 0 : 1;
        };
    };
    ForkedChild b(operatorProgram(testuser::kOperatorB, paused, 11, true));
    ASSERT_TRUE(WaitForFile(paused, 30000));
    ChangeTerminal();
    const Tables changed = SetTables(kTerm);
    ForkedChild a(operatorProgram(testuser::kOperatorA, renaming, 0, false));
    // A reaches its renames only once B's are done: waiting here gives an unordered A the time to mix them.
    EXPECT_FALSE(WaitForFile(renaming, 3000)) << "A renamed while B was among its renames";
    if (GetParam() == Paused::IsKilled) {
        EXPECT_EQ(b.Wait(0), -1);
    } else {
        std::ofstream(goOn) << "go";
        EXPECT_EQ(b.Wait(60000), 0);
    }
    EXPECT_EQ(a.Wait(60000), 0);

    ASSERT_TRUE(Listed());
    ChangeTerminalBack();
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, "北倉庫", "0007", kMode), 0);
    EXPECT_EQ(SetTables(kTerm), AsRestored(changed, kMode));
}

INSTANTIATE_TEST_SUITE_P(Paused, TwoUsersBackup, testing::Values(Paused::GoesOn, Paused::IsKilled),
                         [](const testing::TestParamInfo<Paused>& info) {
                             return std::string(info.param == Paused::GoesOn ? "GoesOn" : "IsKilled");
                         });

}  // namespace
