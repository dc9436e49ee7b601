// The backup/restore screen under the offscreen platform, with real databases and folders.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "BackupFixture.h"
#include "backup/CBackupRestoreDlg.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileOpen.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "support/FullDisk.h"
#include "support/PermissionBypass.h"
#include "support/ReadOnlyFolder.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

namespace fs = std::filesystem;
using D = CBackupRestoreDlg;

class BackupRestoreDlgTest : public BackupFixture {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        BackupFixture::SetUp();
        for (const char* id : {"70000002", "70000001"}) {
            AddTerminal(id);
            AddKihon(id, std::string("物件") + id, 1);
        }
        script_.Install();
    }

    // Runs the screen; `drive` acts on it inside its modal loop, then it is closed with ESC.
    void Run(const std::function<void(D&)>& drive) {
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            drive(static_cast<D&>(d));
            ui::test::PressKey(d, ui::Key::Escape);
        });
        D dlg;
        dlg.DoModal();
    }

    ui::test::MessageBoxScript script_;
};

TEST_F(BackupRestoreDlgTest, BacksUpTheTickedTerminalsAndRestoresTheirSets) {
    const std::string folder = backupDir_->Root().string();
    Run([&](D& d) {
        EXPECT_EQ(d.GetWindowText(), "03:バックアップ／リストア");
        ASSERT_EQ(d.RowCount(), 2);
        ui::test::SaveScreenshot(d, "backup_restore_03.png");
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, folder);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_SELECT_ALL).text, "全解除");
        ui::test::PressKey(d, ui::Key::F2);
        ASSERT_FALSE(script_.Calls().empty());
        EXPECT_EQ(script_.Calls().back().text, "バックアップが終了しました。");
        EXPECT_TRUE(fs::exists(SetFile("70000001", "Kihon.csv")));
        EXPECT_TRUE(fs::exists(SetFile("70000002", "MailData.csv")));

        // Restore mode lists the two sets, unticked, while the button still reads "全解除".
        ui::test::Click(d, D::IDC_RESTORE);
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_FOLDER_GROUP).text, "リストア参照先");
        ASSERT_EQ(d.RowCount(), 2);
        ui::test::Click(d, D::IDC_SELECT_ALL);  // unticks all
        ui::test::Click(d, D::IDC_SELECT_ALL);  // ticks all
        script_.Answer(ui::IDYES);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "リストアが終了しました。");
        ui::test::SaveScreenshot(d, "backup_restore_03_restore.png");
    });
}

// A terminal holding a value its restore refuses: the backup writes the set, names the value and ends with
// the error message; the restore of that set then says where its reasons are.
TEST_F(BackupRestoreDlgTest, ABackupItsRestoreRefusesIsToldAndTheRestoreSaysWhereTheReasonsAre) {
    const std::string folder = backupDir_->Root().string();
    Open("70000002").Execute("UPDATE M_KIHON SET LINE_KIND = 208");
    Run([&](D& d) {
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, folder);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        ui::test::PressKey(d, ui::Key::F2);
        const auto& calls = script_.Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2].text,
                  "送信機 70000002 のバックアップに、リストアできない値があります。\n"
                  "MDB_NAME[M_KIHON] TERM_ID[70000002] FILD_NAME[LINE_KIND] ROW[1] : 数値範囲不正");
        EXPECT_EQ(calls.back().text, "バックアップ処理でエラーが発生しました。");
        EXPECT_TRUE(fs::exists(SetFile("70000002", "Kihon.csv")));

        ui::test::Click(d, D::IDC_RESTORE);
        ASSERT_EQ(d.RowCount(), 2);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "リストア処理でエラーが発生しました。\n内容は " + folder +
                                                   "/RestoreError.txt を参照してください。");
    });
}

TEST_F(BackupRestoreDlgTest, RefusesToRunWithoutFolderOrTicks) {
    Run([&](D& d) {
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "ディレクトリが指定されていません");
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, backupDir_->Root().string() + "/nothing");
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "指定ディレクトリがありません");
        ui::test::Click(d, D::IDC_RESTORE);
        EXPECT_EQ(d.RowCount(), 0);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "指定ディレクトリがありません");
    });
    Run([&](D& d) {
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, backupDir_->Root().string());
        ui::test::Click(d, D::IDC_RESTORE);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "バックアップ／リストアを行うＩＤが選択されていません");
        EXPECT_EQ(script_.Calls().back().caption, "ﾊﾞｯｸｱｯﾌﾟ/ﾘｽﾄｱ");
    });
}

TEST_F(BackupRestoreDlgTest, AnsweringNoLeavesEverythingAsItWas) {
    const std::string folder = backupDir_->Root().string();
    backup::BackupProcedures procs;
    procs.SetFolder(folder);
    ASSERT_EQ(procs.BackupTerminal("70000001"), 0);
    sql::Connection db = Open("70000001");
    db.Execute("UPDATE M_KIHON SET BUKKEN_NAME = 'later'");
    Run([&](D& d) {
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, folder);
        ui::test::Click(d, D::IDC_RESTORE);
        ASSERT_EQ(d.RowCount(), 1);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        script_.Answer(ui::IDNO);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "リストア処理を行いますか？");
        EXPECT_TRUE(ui::test::ReadControl(d, ui::IDOK).enabled);
    });
    EXPECT_EQ(Rows(db, "M_KIHON", "70000001")[0].at("BUKKEN_NAME"), "later");
}

// A terminal stored by an earlier version under an ID a restore refuses: its backup is written, and the
// screen says that it cannot be restored and ends with the error message instead of "done".
TEST_F(BackupRestoreDlgTest, ABackupARestoreWouldRefuseByItsIdIsToldAndEndsInError) {
    AddTerminal("QA000003");
    AddKihon("QA000003", "旧ビル", 1);
    Run([&](D& d) {
        ASSERT_EQ(d.RowCount(), 3);
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, backupDir_->Root().string());
        ui::test::Click(d, D::IDC_SELECT_ALL);
        ui::test::PressKey(d, ui::Key::F2);
        const auto& calls = script_.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].text,
                  "送信機 QA000003 のバックアップは、送信機IDが不正なためリストアできません。");
        EXPECT_EQ(calls[0].caption, "バックアップ");
        EXPECT_EQ(calls[0].icon, ui::mb::IconError);
        EXPECT_EQ(calls[1].text, "バックアップ処理でエラーが発生しました。");
        EXPECT_TRUE(fs::exists(SetFile("QA000003", "Kihon.csv")));
        EXPECT_TRUE(fs::exists(SetFile("70000001", "MailData.csv")));
    });
}

// A set whose missing MailData.csv cannot be made (the folder takes no new file under any of the names) is
// offered all the same, and its restore takes the default mail settings.
TEST_F(BackupRestoreDlgTest, ASetWhoseMailDataCannotBeMadeIsListedAndRestored) {
    const std::string folder = backupDir_->Root().string();
    backup::BackupProcedures procs;
    procs.SetFolder(folder);
    ASSERT_EQ(procs.BackupTerminal("70000001"), 0);
    ASSERT_EQ(procs.BackupTerminal("70000002"), 0);
    fs::remove(SetFile("70000002", "MailData.csv"));
    const TakenWriterNames taken(folder + "/.70000002_MailData.csv");
    Run([&](D& d) {
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, folder);
        ui::test::Click(d, D::IDC_RESTORE);
        ASSERT_EQ(d.RowCount(), 2);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text, "リストアが終了しました。");
    });
    EXPECT_FALSE(fs::exists(SetFile("70000002", "MailData.csv")));
    sql::Connection db = Open("70000002");
    const std::vector<Row> mail = Rows(db, "M_MAIL", "70000002");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("RCVSRV_PORTNO"), "110");
}

// A backup folder this user may not read is told, not shown as a folder without sets. The field is listed at
// each character typed: typing on beneath that folder tells it once; once listed, a new attempt tells it
// again.
TEST_F(BackupRestoreDlgTest, AFolderThatCannotBeReadIsToldOnceWhileTypingBeneathIt) {
    const std::string folder = backupDir_->Root().string();
    backup::BackupProcedures procs;
    procs.SetFolder(folder);
    ASSERT_EQ(procs.BackupTerminal("70000001"), 0);
    const std::string told = "バックアップフォルダ " + folder + " を読み込めません。（Permission denied）";
    // The folder as an administrator's own (0700 of another user) is to this user.
    struct Unreadable {
        ModeFor mode;
        WithoutBypass bypass{WithoutBypass::kReadAndWrite};
        explicit Unreadable(const std::string& path) : mode(path, 0) {}
    };
    {
        const Unreadable unreadable(folder);
        std::error_code ec;
        if (fs::directory_iterator(folder, ec); !ec) {
            GTEST_SKIP() << "this user reads a folder without read permission";
        }
    }
    Run([&](D& d) {
        ui::test::Click(d, D::IDC_RESTORE);
        d.GotoDlgCtrl(D::IDC_FOLDER);
        {
            const Unreadable unreadable(folder);
            ui::test::TypeText(d, folder + "/sub");
        }
        EXPECT_EQ(d.RowCount(), 0);
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, told);
        EXPECT_EQ(script_.Calls()[0].caption, "リストア");
        EXPECT_EQ(script_.Calls()[0].icon, ui::mb::IconError);

        // Readable, its set is listed; unreadable again, it is told again.
        d.SetDlgItemText(D::IDC_FOLDER, folder);
        EXPECT_EQ(d.RowCount(), 1);
        {
            const Unreadable unreadable(folder);
            ui::test::Click(d, D::IDC_BACKUP);
            ui::test::Click(d, D::IDC_RESTORE);
        }
        EXPECT_EQ(d.RowCount(), 0);
        ASSERT_EQ(script_.Calls().size(), 2u);
        EXPECT_EQ(script_.Calls()[1].text, told);
    });
}

// A member's names in a team backup folder, "X0000000_CameraDevinfo.csv" on (an ID no terminal may be
// registered under): hard links of a few empty files (ext4 gives a file at most 65000 names), made with the
// system calls themselves.
void MakeRefusedNames(const std::string& folder, std::size_t count) {
    constexpr std::size_t kNamesAFile = 60000;
    const os::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir.Ok()) << std::strerror(errno);
    std::array<char, 64> first{};
    std::array<char, 64> name{};
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name.data(), name.size(), "X%07zu_CameraDevinfo.csv", i);
        if (i % kNamesAFile == 0) {
            const os::UniqueFd file(
                ::openat(dir.Get(), name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            ASSERT_TRUE(file.Ok()) << std::strerror(errno);
            first = name;
        } else {
            ASSERT_EQ(::linkat(dir.Get(), first.data(), dir.Get(), name.data(), 0), 0)
                << std::strerror(errno);
        }
    }
}

// A folder of a million refused names beside one good set: the listing ends, the good set is listed, and the
// box that names the refused sets holds a screenful of lines and says how many more there are.
TEST_F(BackupRestoreDlgTest, AFolderOfAMillionRefusedNamesIsListedInBoundedTimeWithItsGoodSet) {
    constexpr std::size_t kNames = 1000000;
    constexpr std::size_t kScreenful = 25;  // lines of a box that fits on the screen
    const std::string folder = backupDir_->Root().string();
    ASSERT_EQ(procs_.BackupTerminal("70000002"), 0);
    MakeRefusedNames(folder, kNames);
    Run([&](D& d) {
        ui::test::Click(d, D::IDC_RESTORE);
        const auto start = std::chrono::steady_clock::now();
        d.SetDlgItemText(D::IDC_FOLDER, folder);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(d.RowCount(), 1);  // the good set; none of the names could be
        bool toldRefused = false;
        for (const auto& call : script_.Calls()) {
            EXPECT_LE(static_cast<std::size_t>(std::count(call.text.begin(), call.text.end(), '\n')) + 1,
                      kScreenful)
                << call.text.substr(0, 200);
            toldRefused = toldRefused || call.text.ends_with("\nほか 999990 件");
        }
        EXPECT_TRUE(toldRefused);
        ASSERT_FALSE(script_.Calls().empty());
        EXPECT_TRUE(script_.Calls().back().text.starts_with("送信機 X")) << script_.Calls().back().text;
        EXPECT_NE(
            script_.Calls().back().text.find("のバックアップは、送信機IDが不正なためリストアできません。"),
            std::string::npos);
    });
}

// The folder's error file takes no line: a full disk makes the file but takes none of its lines, a folder
// this user may read but not write makes no file at all. The restore's box names the first reason itself.
enum class ErrorFileRefused { FullDevice, ReadOnlyFolder };

struct ErrorFileCase {
    const char* name;
    ErrorFileRefused how;
};

class ErrorFileTakesNoLine : public BackupRestoreDlgTest,
                             public testing::WithParamInterface<ErrorFileCase> {};

TEST_P(ErrorFileTakesNoLine, TheRestoresBoxNamesTheFirstReason) {
    const std::string folder = backupDir_->Root().string();
    Open("70000002").Execute("UPDATE M_KIHON SET TELNO = '12-AB', LINE_KIND = 208");
    backup::BackupProcedures procs;
    procs.SetFolder(folder);
    ASSERT_NE(procs.BackupTerminal("70000002"), 0);
    std::optional<ReadOnlyFolder> readOnly;
    if (GetParam().how == ErrorFileRefused::FullDevice) {
        PointAtFullDevice(folder + "/RestoreError.txt");
    } else {
        readOnly.emplace(folder);
        if (!readOnly->Holds()) {
            GTEST_SKIP() << "this user writes into a folder without write permission";
        }
    }
    Run([&](D& d) {
        d.GotoDlgCtrl(D::IDC_FOLDER);
        ui::test::TypeText(d, folder);
        ui::test::Click(d, D::IDC_RESTORE);
        ASSERT_EQ(d.RowCount(), 1);
        ui::test::Click(d, D::IDC_SELECT_ALL);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(script_.Calls().back().text,
                  "リストア処理でエラーが発生しました。\n"
                  "MDB_NAME[M_KIHON] TERM_ID[70000002] FILD_NAME[LINE_KIND] ROW[1] : 数値範囲不正\n（" +
                      folder + "/RestoreError.txt に書き込めませんでした）");
    });
    readOnly.reset();
    if (GetParam().how == ErrorFileRefused::ReadOnlyFolder) {
        EXPECT_FALSE(fs::exists(folder + "/RestoreError.txt"));
    }
    sql::Connection db = Open("70000002");
    EXPECT_EQ(Rows(db, "M_KIHON", "70000002").at(0).at("TELNO"), "12-AB");
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorFileTakesNoLine,
                         testing::Values(ErrorFileCase{"FullDevice", ErrorFileRefused::FullDevice},
                                         ErrorFileCase{"ReadOnlyFolder", ErrorFileRefused::ReadOnlyFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
