/*
 * Drives the login screen: each test puts users in the system database, runs the dialog with a
 * typed name, password and connection form, and checks the cancelled flag, the boxes, CurrentUser,
 * Settings and the operation log. A refused login keeps the previous user and settings and logs
 * nothing; an accepted one replaces CurrentUser, sets CommMode from the chosen form and writes one
 * log line. The administrator is taken from Settings, not from the user table, and a clear
 * password is replaced by its hash after its first successful use.
 */
#include <gtest/gtest.h>

#include "app/CLoginDlg.h"
#include "core/OpeLogLine.h"
#include "platform/text/Text.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/shell/ShellFixture.h"

namespace {

class LoginDlgTest : public ShellFixture {
  protected:
    void SetUp() override {
        // The administrator's name and password come from Settings; the system database is
        // connected because the other users are looked up there.
        ShellFixture::SetUp();
        Settings.AdminName = "mordakine";
        Settings.AdminPassword = "tolvink";
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
    }

    // Runs the login, types the two fields, picks the connection form and presses `key`; then ESC if the
    // dialog is still open. Returns the dialog's cancelled flag.
    int RunLogin(const std::string& user, const std::string& password, int form = 0,
                 ui::Key key = ui::Key::F1) {
        // Built here, not inside RunScreen, so that m_bCancelled can still be read once the dialog
        // has closed.
        CLoginDlg dlg;
        RunScreen(dlg, [=](ui::Dialog& d) {
            d.SetDlgItemText(CLoginDlg::IDC_USER_ID, user);
            d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, password);
            dynamic_cast<ui::ComboBox*>(d.GetDlgItem(CLoginDlg::IDC_COMM_FORM))->SetCurSel(form);
            ui::test::PressKey(d, key);
        });
        // 1 when the login was refused or cancelled, 0 when it was accepted.
        return dlg.m_bCancelled;
    }
    // Caption and text are joined with "|", so that one string compares both.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& c : script_.Calls()) {
            out.push_back(c.caption + "|" + c.text);
        }
        return out;
    }
};

struct RefusalCase {
    const char* name;
    const char* user;
    const char* password;
    const char* message;
};

class LoginRefusalTest : public LoginDlgTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusalTest, RefusesWithItsMessageAndKeepsThePreviousUser) {
    // One user with a hashed password and one with the clear password "clear", so both kinds of
    // check are refused.
    AddUsers({User("yamada", PasswordHash::Make("pw"), 0), User("plain", "clear", 1)});
    CurrentUser = User("before", "", 1);
    Settings.CommMode = 1;
    Settings.PcMode = 2;
    // Form 0 is picked although CommMode is 1; after a refusal CommMode must still be 1.
    EXPECT_EQ(RunLogin(GetParam().user, GetParam().password, 0), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(CurrentUser.USER_NAME, "before");
    EXPECT_EQ(Settings.CommMode, 1);
    EXPECT_EQ(Settings.PcMode, 2);
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

// The administrator's name is matched with its letter case, so "Mordakine" counts as an unknown
// user; a clear password is refused on a prefix of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyUser", "", "pw", "ユーザ確認|ユーザが入力されていません"},
        RefusalCase{"EmptyPassword", "yamada", "", "ユーザ確認|パスワードが入力されていません"},
        RefusalCase{"UnknownUser", "tanaka", "pw", "ユーザ確認|ユーザが登録されていません"},
        RefusalCase{"WrongPassword", "yamada", "PW", "パスワード確認|パスワードが違います。"},
        RefusalCase{"WrongClearPassword", "plain", "clea", "パスワード確認|パスワードが違います。"},
        RefusalCase{"AdministratorLetterCase", "Mordakine", "tolvink",
                    "ユーザ確認|ユーザが登録されていません"},
        RefusalCase{"AdministratorWrongPassword", "mordakine", "x", "パスワード確認|パスワードが違います。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginDlgTest, AcceptedUserBecomesCurrentAndIsLogged) {
    // A name holding a quote character must pass the lookup and reach the log unchanged.
    AddUsers({User("O'Neil", PasswordHash::Make("pw"), 0)});
    Settings.PcMode = 3;
    EXPECT_EQ(RunLogin("O'Neil", "pw", 1), 0);
    EXPECT_TRUE(script_.Calls().empty());
    EXPECT_EQ(CurrentUser.USER_NAME, "O'Neil");
    EXPECT_EQ(CurrentUser.USER_KENGEN, 0);
    EXPECT_EQ(Settings.CommMode, 1);
    // With no terminal selected, an accepted login sets PcMode back to 0.
    EXPECT_EQ(Settings.PcMode, 0) << "no terminal selected";
    const std::string line = Log();
    // Every log line has the same fixed width.
    ASSERT_EQ(line.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kKind), "ログイン");
    // The detail holds the user's name and the chosen form; the operator field is left empty.
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kDetail), "ﾕｰｻﾞ:O'Neil//ローカル");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kOperator), "");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kResult), "正常");
}

// A selected terminal id keeps PcMode at 3 after an accepted login.
TEST_F(LoginDlgTest, TerminalModeStaysWhileATerminalIsSelected) {
    AddUsers({User("yamada", PasswordHash::Make("pw"), 1)});
    CurrentTerminal.TERM_ID = "12345678";
    Settings.PcMode = 3;
    EXPECT_EQ(RunLogin("yamada", "pw"), 0);
    EXPECT_EQ(Settings.PcMode, 3);
}

// The administrator gets right 1, an empty password and display flag 0; its stored password
// becomes a hash, and the second login checks against that hash.
TEST_F(LoginDlgTest, AdministratorLogsInAndItsPasswordIsHashedAfterFirstUse) {
    EXPECT_EQ(RunLogin("mordakine", "tolvink"), 0);
    EXPECT_EQ(CurrentUser.USER_NAME, "mordakine");
    EXPECT_EQ(CurrentUser.USER_KENGEN, 1);
    EXPECT_TRUE(CurrentUser.USER_PASS.empty());
    EXPECT_EQ(CurrentUser.USER_DSPFLG, 0);
    EXPECT_TRUE(PasswordHash::IsHash(Settings.AdminPassword));
    EXPECT_EQ(RunLogin("mordakine", "tolvink"), 0) << "the hash still admits it";
}

struct UpgradeCase {
    const char* name;
    const char* storedName;  // as an older installation kept it
    const char* typed;
};

class LoginUpgradeTest : public LoginDlgTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(LoginUpgradeTest, ClearPasswordOfAnOlderInstallationIsReplacedByItsHash) {
    const UpgradeCase c = GetParam();
    AddUsers({User(c.storedName, "clear", 1, 0)});  // not listed, still logs in
    EXPECT_EQ(RunLogin(c.typed, "clear"), 0);
    // Compared without letter case, since the stored and typed names differ in case in some cases.
    EXPECT_TRUE(text::EqualsNoCase(CurrentUser.USER_NAME, "plain"));
    sql::Recordset rs(*SystemConn, "SELECT * FROM M_USER");
    // Exactly one row: the hash is written into the row that matched, not added as a new row.
    ASSERT_EQ(rs.RecordCount(), 1) << "the row found is the row that takes the hash";
    rs.MoveFirst();
    EXPECT_EQ(*rs.Field("USER_NAME"), c.storedName);
    EXPECT_TRUE(PasswordHash::IsHash(*rs.Field("USER_PASS")));
    EXPECT_TRUE(PasswordHash::Verify(*rs.Field("USER_PASS"), "clear"));
}

// The stored name may carry an outer blank or another letter case than the name typed.
INSTANTIATE_TEST_SUITE_P(Cases, LoginUpgradeTest,
                         ::testing::Values(UpgradeCase{"Plain", "plain", "plain"},
                                           UpgradeCase{"NameWithOuterBlank", "plain ", "plain "},
                                           UpgradeCase{"TypedInOtherLetterCase", "Plain", "PLAIN"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Enter moves the focus from user to password to form and back to user; with the flag set, it
// moves back from the user field to the form. CommMode 0 opens the form at index 0.
TEST_F(LoginDlgTest, EnterWalksTheFieldsAndOpensOnTheRemoteForm) {
    Settings.CommMode = 0;
    std::vector<bool> focus;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "99:ログイン");
        EXPECT_EQ(ui::test::ReadControl(d, CLoginDlg::IDC_COMM_FORM).selected, 0);
        EXPECT_EQ(ui::test::ReadControl(d, CLoginDlg::IDC_COMM_FORM).items,
                  (std::vector<std::string>{"リモート", "ローカル"}));
        EXPECT_TRUE(ui::test::ReadControl(d, CLoginDlg::IDC_PASSWORD).masked);
        d.GotoDlgCtrl(CLoginDlg::IDC_USER_ID);
        ui::test::PressKey(d, ui::Key::Enter);
        focus.push_back(ui::test::ReadControl(d, CLoginDlg::IDC_PASSWORD).focused);
        ui::test::PressKey(d, ui::Key::Enter);
        focus.push_back(ui::test::ReadControl(d, CLoginDlg::IDC_COMM_FORM).focused);
        ui::test::PressKey(d, ui::Key::Enter);
        focus.push_back(ui::test::ReadControl(d, CLoginDlg::IDC_USER_ID).focused);
        ui::test::PressKey(d, ui::Key::Enter, true);
        focus.push_back(ui::test::ReadControl(d, CLoginDlg::IDC_COMM_FORM).focused);
        ui::test::PressKey(d, ui::Key::Escape);
    });
    CLoginDlg dlg;
    // Run through DoModal so that the hook pushed above catches the dialog.
    dlg.DoModal();
    EXPECT_EQ(focus, (std::vector<bool>{true, true, true, true}));
    // Escape cancels, so the flag is 1 and no login happened.
    EXPECT_EQ(dlg.m_bCancelled, 1);
    EXPECT_TRUE(script_.Calls().empty()) << "Enter in a field does not log in";
}

// F12 with no help page in the folder raises the missing help box, and Escape then closes the
// login.
TEST_F(LoginDlgTest, HelpPageMissingSaysSo) {
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::F12);
        ui::test::PressKey(d, ui::Key::Escape);
    });
    CLoginDlg dlg;
    dlg.DoModal();
    EXPECT_EQ(Messages(), std::vector<std::string>{"ヘルプファイル確認|ヘルプファイルがありません"});
}

}  // namespace
