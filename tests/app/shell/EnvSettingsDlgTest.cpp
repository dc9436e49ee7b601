/*
 * Drives the environment settings screen through the shell fixture's modal runner: each test seeds
 * the global Settings, runs steps inside the open dialog, then checks the boxes the script
 * answered, the Settings left behind and the operation log line. Saving goes through F2 and a
 * yes/no question, closing with edits asks whether to keep them, and F4 deletes the communication
 * log after a question. The parameterised cases check that both command fields must start with a
 * capital AT and that the refusal names each failing field.
 */
#include <gtest/gtest.h>

#include "app/CEnvSettingsDlg.h"
#include "core/OpeLogLine.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/ReadOnlyFile.h"

namespace {

using D = CEnvSettingsDlg;

class EnvSettingsDlgTest : public ShellFixture {
  protected:
    // Fixed starting values; with PortNo 3 the port list, which starts at COM01, shows index 2
    // selected.
    void SetUp() override {
        ShellFixture::SetUp();
        Settings.CommMode = 1;
        Settings.PortNo = 3;
        Settings.Log = 0;
        Settings.CardReader = 1;
        Settings.Cmd01 = "ATZ";
        Settings.Cmd02 = "";
        CurrentUser.USER_NAME = "sato";
    }
    void Run(const std::function<void(ui::Dialog&)>& steps) { RunScreen<CEnvSettingsDlg>(steps); }
    // Sets the selection, then sends the selection-change notice, as a user's pick would.
    static void Pick(ui::Dialog& d, int id, int index) {
        auto* combo = dynamic_cast<ui::ComboBox*>(d.GetDlgItem(id));
        combo->SetCurSel(index);
        combo->Notify(ui::Notify::SelChange);
    }
};

TEST_F(EnvSettingsDlgTest, ShowsTheSettingsInSortedLists) {
    Run([](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "04:環境設定");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LOGIN_USER), "sato");
        const auto form = ui::test::ReadControl(d, D::IDC_COMM_FORM);
        EXPECT_EQ(form.items, (std::vector<std::string>{"リモート", "ローカル"}));
        EXPECT_EQ(form.selected, 1);
        // PortNo 3 maps to index 2 because the list begins at COM01.
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_PORT).selected, 2);
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_PORT).items.front(), "COM01");
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_LOG).items,
                  (std::vector<std::string>{"作成しない", "作成する"}));
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_CARD_READER).items,
                  (std::vector<std::string>{"なし", "あり"}));
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_CARD_READER).selected, 1);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_CMD1), "ATZ");
    });
    // With no edits, closing raises no change question.
    EXPECT_TRUE(script_.Calls().empty()) << "closing unchanged asks nothing";
}

TEST_F(EnvSettingsDlgTest, F2WithoutChangeDoesNothing) {
    Run([](ui::Dialog& d) { ui::test::PressKey(d, ui::Key::F2); });
    EXPECT_TRUE(script_.Calls().empty());
    // No OPE.LOG file means nothing was logged.
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

TEST_F(EnvSettingsDlgTest, SaveReplacesTheSettingsAndLogs) {
    // A single yes, for the save question.
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        Pick(d, D::IDC_COMM_FORM, 0);
        // Index 8 is saved as port 9, the index plus one.
        Pick(d, D::IDC_PORT, 8);
        Pick(d, D::IDC_LOG, 1);
        Pick(d, D::IDC_CARD_READER, 0);
        d.SetDlgItemText(D::IDC_CMD2, "AT&F");
        ui::test::PressKey(d, ui::Key::F2);
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "更新します。よろしいですか？");
    EXPECT_EQ(Settings.CommMode, 0);
    EXPECT_EQ(Settings.PortNo, 9);
    EXPECT_EQ(Settings.Log, 1);
    EXPECT_EQ(Settings.CardReader, 0);
    EXPECT_EQ(Settings.Cmd02, "AT&F");
    // Log() gives the operation log line; its kind, detail and operator fields are checked.
    const std::string line = Log();
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kKind), "環境設定");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kDetail), "更新");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kOperator), "sato");
}

struct CommandCase {
    const char* name;
    const char* cmd1;
    const char* cmd2;
    const char* listed;  // nullptr: accepted
};

class EnvCommandTest : public EnvSettingsDlgTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EnvCommandTest, CommandsMustBeginWithCapitalAT) {
    const CommandCase c = GetParam();
    // Answers are queued in the order the boxes appear: the saved case gets only the save
    // question, a refused case gets the refusal's OK, then NO at closing so the edits are dropped.
    if (c.listed == nullptr) {
        script_.Answer(ui::IDYES);  // the save question
    } else {
        script_.Answer(ui::IDOK);  // the refusal
        script_.Answer(ui::IDNO);  // closing: discard the edits
    }
    Run([c](ui::Dialog& d) {
        d.SetDlgItemText(D::IDC_CMD1, c.cmd1);
        d.SetDlgItemText(D::IDC_CMD2, c.cmd2);
        ui::test::PressKey(d, ui::Key::F2);
        // F2 never closes the screen, whether it saves or refuses.
        EXPECT_FALSE(d.IsEnded());
    });
    if (c.listed == nullptr) {
        EXPECT_EQ(Settings.Cmd01, c.cmd1);
        EXPECT_EQ(Settings.Cmd02, c.cmd2);
        return;
    }
    ASSERT_GE(script_.Calls().size(), 1u);
    // The refusal lists each failing field on its own line after a blank line, e.g. "BothBad"
    // lists fields 01 and 02.
    EXPECT_EQ(script_.Calls()[0].text,
              std::string("初期化コマンドを入力する際はATから入力してください\n\n") + c.listed);
    EXPECT_EQ(script_.Calls()[0].caption, "確認");
    // The refused edits were discarded at closing, so the stored command is still the starting
    // "ATZ".
    EXPECT_EQ(Settings.Cmd01, "ATZ");
}

// Only a leading capital AT counts: lower case and an AT later in the text are refused, while an
// empty field, "ATE0" and a bare "AT" are taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvCommandTest,
    ::testing::Values(CommandCase{"LowerCase", "atz", "", "初期化コマンド(01)\n"},
                      CommandCase{"AtLaterInTheText", "XATZ", "", "初期化コマンド(01)\n"},
                      CommandCase{"BothBad", "at", "x", "初期化コマンド(01)\n初期化コマンド(02)\n"},
                      CommandCase{"EmptyIsFine", "", "AT&F", nullptr},
                      CommandCase{"CapitalAT", "ATE0", "AT", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A yes to the change question at closing saves and closes, with one box in all.
TEST_F(EnvSettingsDlgTest, ClosingWithChangesAsksAndYesSavesWithoutASecondQuestion) {
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        Pick(d, D::IDC_LOG, 1);
        ui::test::PressKey(d, ui::Key::Escape);
        EXPECT_TRUE(d.IsEnded());
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].caption, "変更確認");
    EXPECT_EQ(Settings.Log, 1);
}

TEST_F(EnvSettingsDlgTest, PortOutsideTheListLeavesItEmptyAndSavesZero) {
    // No port entry is selected for 10, so the list shows -1, and saving with no port selected
    // stores 0.
    Settings.PortNo = 10;
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_PORT).selected, -1);
        Pick(d, D::IDC_LOG, 1);
        ui::test::PressKey(d, ui::Key::F2);
    });
    EXPECT_EQ(Settings.PortNo, 0);
}

TEST_F(EnvSettingsDlgTest, F4DeletesOnlyTheCommunicationLog) {
    // The first F4 is answered no and keeps the file; the second is answered yes and deletes it,
    // leaving FTP.LOG in place.
    folder_.Write("COMM/COMM.LOG", "x");
    folder_.Write("FTP/FTP.LOG", "y");
    script_.Answer(ui::IDNO);
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::F4);
        EXPECT_TRUE(std::filesystem::exists(AppFolder + "COMM/COMM.LOG"));
        ui::test::PressKey(d, ui::Key::F4);
    });
    EXPECT_FALSE(folder_.Exists("COMM/COMM.LOG"));
    EXPECT_TRUE(folder_.Exists("FTP/FTP.LOG"));
    EXPECT_EQ(script_.Calls()[0].text, "ログを削除します。よろしいですか？");
}

// A log an administrator made read-only is not deleted, and nothing is shown, as for any delete.
TEST_F(EnvSettingsDlgTest, F4LeavesAReadOnlyCommunicationLog) {
    folder_.Write("COMM/COMM.LOG", "2031/04/27 13:52:08 S L 5052\r\n");
    // Holds the file read-only for the test; Unchanged checks that its content is still as
    // written.
    const ReadOnlyFile kept(folder_.Path("COMM/COMM.LOG"));
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) { ui::test::PressKey(d, ui::Key::F4); });
    EXPECT_TRUE(kept.Unchanged());
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "ログを削除します。よろしいですか？");
}

}  // namespace
