/*
 * Tests the user registration dialog by running it through RunScreen and answering its message
 * boxes from script_ in the order the dialog asks. Each test stores accounts in M_USER, queues the
 * answers it expects to give, and drives the dialog with keys: F2 saves, F3 starts a new account
 * and F4 deletes the selected row. Afterwards it checks the message texts in call order, the rows
 * read back from M_USER, and the operation log.
 */
#include <gtest/gtest.h>

#include "app/CUserRegDlg.h"
#include "core/OpeLogLine.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/shell/ShellFixture.h"

namespace {

using D = CUserRegDlg;

class UserRegDlgTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Stored() reads through SystemConn, so the management database must be open before any
        // test runs.
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        // Each test starts logged in as admin with authority 1, which the grid shows as 登録可能; the
        // dialog shows this name in IDC_LOGIN_USER even when no account of that name is stored.
        CurrentUser = User("admin", "", 1);
    }
    void Run(const std::function<void(ui::Dialog&)>& steps) { RunScreen<CUserRegDlg>(steps); }

    // The name field is written only while it is enabled. For a listed account the name is locked,
    // so callers pass "" and the listed name stays.
    static void Fill(ui::Dialog& d, const std::string& name, const std::string& pass,
                     const std::string& confirm) {
        if (ui::test::ReadControl(d, D::IDC_NAME).enabled) {
            d.SetDlgItemText(D::IDC_NAME, name);
        }
        d.SetDlgItemText(D::IDC_PASSWORD, pass);
        d.SetDlgItemText(D::IDC_CONFIRM, confirm);
    }
    // Returns the grid as a CSpreadSheet. Cells are addressed as (column, row) from 1, so
    // GetCellText(1, 100) is the name in the hundredth row.
    static ui::CSpreadSheet& Grid(ui::Dialog& d) {
        return *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(D::IDC_GRID));
    }
    // Gives the states in the order Save, New, Delete; for example, {false, true, false} means
    // only New can be used.
    static std::vector<bool> Buttons(const ui::Dialog& d) {
        return {ui::test::ReadControl(d, D::IDC_SAVE).enabled, ui::test::ReadControl(d, D::IDC_NEW).enabled,
                ui::test::ReadControl(d, D::IDC_DELETE).enabled};
    }
    // Returns the text of every message box the dialog raised, in call order, so one comparison
    // checks both which boxes appeared and their order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& c : script_.Calls()) {
            out.push_back(c.text);
        }
        return out;
    }
    // Sorting by name makes the indexes predictable: "ghost" comes before "yamada", and "admin"
    // before "boss". The numeric columns go through stoi, so a non-numeric value would throw.
    static std::vector<USER_REC> Stored() {
        std::vector<USER_REC> users;
        sql::Recordset rs(*SystemConn, "SELECT * FROM M_USER ORDER BY USER_NAME");
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            users.push_back(User(*rs.Field("USER_NAME"), *rs.Field("USER_PASS"),
                                 static_cast<std::uint16_t>(std::stoi(*rs.Field("USER_KENGEN"))),
                                 static_cast<std::uint16_t>(std::stoi(*rs.Field("USER_DSPFLG")))));
        }
        return users;
    }
};

TEST_F(UserRegDlgTest, FirstAccountOfAnInstallationMayRegister) {
    // The single IDYES answers the save confirmation (更新します…), the only box this test expects.
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "05:ユーザ登録");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LOGIN_USER), "admin");
        // With no account stored, only New is enabled and every entry field stays disabled until
        // F3.
        EXPECT_EQ(Buttons(d), (std::vector<bool>{false, true, false}));
        for (int id : {D::IDC_NAME, D::IDC_PASSWORD, D::IDC_CONFIRM, D::IDC_AUTHORITY}) {
            EXPECT_FALSE(ui::test::ReadControl(d, id).enabled) << id;
        }
        // The authority is preset to 1 and stays disabled after F3, so the first account always
        // gets registering authority.
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_AUTHORITY).selected, 1);
        ui::test::PressKey(d, ui::Key::F2);  // disabled: nothing
        ui::test::PressKey(d, ui::Key::F3);
        EXPECT_TRUE(ui::test::ReadControl(d, D::IDC_NAME).enabled);
        EXPECT_FALSE(ui::test::ReadControl(d, D::IDC_AUTHORITY).enabled);
        // The apostrophe checks that the name reaches the table and the log unchanged.
        Fill(d, "O'Brien", "pw1", "pw1");
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(Grid(d).GetRowCount(), 1);
        EXPECT_EQ(Grid(d).GetCellText(1, 1), "O'Brien");
        EXPECT_EQ(Grid(d).GetCellText(2, 1), "登録可能");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_PASSWORD), "") << "a stored password is never shown";
        EXPECT_EQ(Buttons(d), (std::vector<bool>{false, true, true}));
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します。よろしいですか？"});
    const auto users = Stored();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].USER_NAME, "O'Brien");
    EXPECT_EQ(users[0].USER_KENGEN, 1);
    EXPECT_EQ(users[0].USER_DSPFLG, 1);
    EXPECT_TRUE(PasswordHash::Verify(users[0].USER_PASS, "pw1"));
    // The in-memory UserList is refreshed by the save along with the table.
    EXPECT_EQ(UserList[0].USER_NAME, "O'Brien");
    const std::string line = Log();
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kKind), "ユーザ登録");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kDetail), "更新(ﾕｰｻﾞ:O'Brien)");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kOperator), "admin");
}

// name becomes the suffix of the test name; newAccount chooses between F3 and editing the first
// listed row; message is the expected text of the first box.
struct RefusalCase {
    const char* name;
    bool newAccount;
    const char* user;
    const char* pass;
    const char* confirm;
    const char* message;
};

class UserRegRefusalTest : public UserRegDlgTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UserRegRefusalTest, RefusesAndChangesNothing) {
    const RefusalCase c = GetParam();
    AddUsers({User("yamada", PasswordHash::Make("pw"), 1), User("sato", PasswordHash::Make("pw"), 0)});
    const auto before = Stored();
    // IDOK dismisses the refusal box; the IDNO that follows declines the unsaved-changes question
    // raised when the dialog closes with the edit still pending.
    script_.Answer(ui::IDOK);
    script_.Answer(ui::IDNO);  // closing with the edit unsaved
    Run([c](ui::Dialog& d) {
        if (c.newAccount) {
            ui::test::PressKey(d, ui::Key::F3);
        } else {
            // The listed account's authority alone is changed.
            const int authority = ui::test::ReadControl(d, D::IDC_AUTHORITY).selected;
            // 1 - authority flips 0 to 1 or 1 to 0, which marks the listed row as changed without
            // touching its password.
            ASSERT_TRUE(ui::test::ChooseComboItem(d, D::IDC_AUTHORITY, 1 - authority));
        }
        Fill(d, c.user, c.pass, c.confirm);
        ui::test::PressKey(d, ui::Key::F2);
    });
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls()[0].text, c.message);
    EXPECT_EQ(script_.Calls()[0].caption, "確認");
    const auto after = Stored();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].USER_NAME, before[i].USER_NAME);
        EXPECT_EQ(after[i].USER_PASS, before[i].USER_PASS);
    }
    // If no log file exists, the refused save logged nothing.
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

// The duplicate cases show that names are compared after trimming outer blanks and without regard
// to letter case. The missing-field message lists each empty field on its own line, in the order
// name, password, confirmation.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRegRefusalTest,
    ::testing::Values(
        RefusalCase{"Duplicate", true, "yamada", "a", "a", "同名のユーザがすでに存在します"},
        RefusalCase{"DuplicateWithOuterBlanks", true, " yamada ", "a", "a", "同名のユーザがすでに存在します"},
        RefusalCase{"DuplicateInOtherLetterCase", true, "YaMaDa", "a", "a", "同名のユーザがすでに存在します"},
        RefusalCase{"NameOfBlanksOnly", true, "   ", "a", "a", "未入力の項目があります\n\nユーザ\n"},
        RefusalCase{"AllMissing", true, "", "", "",
                    "未入力の項目があります\n\nユーザ\nパスワード\n確認パスワード"},
        RefusalCase{"ConfirmationDiffers", true, "kato", "a", "b", "確認パスワードが違います"},
        // A listed account shows no password: changing it (even its authority alone) needs a new one.
        RefusalCase{"ChangeWithoutNewPassword", false, "", "", "",
                    "未入力の項目があります\n\nパスワード\n確認パスワード"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserRegDlgTest, HundredListedAccountsRefuseANewOne) {
    sql::Connection conn;
    conn.Open(folder_.Path("MDB/KR7720RMT.MDB"));
    conn.BeginTrans();
    // Inserts user000 to user100, 101 rows. The grid lists only 100 of them, ending at user099,
    // and a new registration is then refused.
    for (int i = 0; i < 101; ++i) {
        conn.Execute("INSERT INTO M_USER VALUES (?, 'x', 1, 1)", {text::StrPrintf("user%03d", i)});
    }
    conn.CommitTrans();
    conn.Close();
    script_.Answer(ui::IDOK);
    script_.Answer(ui::IDNO);
    Run([](ui::Dialog& d) {
        EXPECT_EQ(Grid(d).GetRowCount(), 100);
        EXPECT_EQ(Grid(d).GetCellText(1, 100), "user099");
        ui::test::PressKey(d, ui::Key::F3);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NAME), "");
        Fill(d, "newcomer", "a", "a");
        ui::test::PressKey(d, ui::Key::F2);
    });
    EXPECT_EQ(script_.Calls()[0].text, "ユーザ登録数が最大(100件)に達しています");
}

TEST_F(UserRegDlgTest, HiddenAccountOfTheSameNameIsUpdatedAndListed) {
    // ghost has USER_DSPFLG 0, so it is stored but not listed: the grid starts with yamada alone.
    AddUsers({User("yamada", PasswordHash::Make("pw"), 1), User("ghost", "old", 0, 0)});
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        EXPECT_EQ(Grid(d).GetRowCount(), 1);
        ui::test::PressKey(d, ui::Key::F3);
        // When other accounts already exist, a new account starts with authority 0 (参照可能).
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_AUTHORITY).selected, 0) << "view only when others exist";
        Fill(d, "ghost", "new", "new");
        ui::test::PressKey(d, ui::Key::F2);
        // Saving under the hidden name updates that row and sets USER_DSPFLG to 1, so the grid
        // grows from 1 row to 2 instead of refusing a duplicate.
        EXPECT_EQ(Grid(d).GetRowCount(), 2);
    });
    const auto users = Stored();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].USER_NAME, "ghost");
    EXPECT_EQ(users[0].USER_DSPFLG, 1);
    EXPECT_TRUE(PasswordHash::Verify(users[0].USER_PASS, "new"));
}

TEST_F(UserRegDlgTest, LastRegisteringAccountMayBecomeViewOnlyButNotBeDeleted) {
    AddUsers({User("admin", PasswordHash::Make("pw"), 1), User("boss", PasswordHash::Make("pw"), 1),
              User("clerk", PasswordHash::Make("pw"), 0)});
    CurrentUser = User("admin", "", 1);
    // The answers follow the boxes in order. Deleting admin is confirmed and then refused because
    // admin is logged in; IDOK dismisses that refusal. Saving boss as view only is confirmed
    // because admin still registers. Deleting clerk is confirmed.
    script_.Answer(ui::IDYES);  // delete admin? -> logged in
    script_.Answer(ui::IDOK);
    script_.Answer(ui::IDYES);  // save boss as view only? (only admin may still register)
    script_.Answer(ui::IDYES);  // delete clerk
    Run([](ui::Dialog& d) {
        auto& grid = Grid(d);
        // Rows follow name order: admin is row 1, boss row 2 and clerk row 3.
        grid.SetActiveCell(1, 1);
        ui::test::PressKey(d, ui::Key::F4);
        EXPECT_EQ(grid.GetRowCount(), 3);
        // boss: row 2, change the authority to view only
        ui::test::PressKeyAt(grid.Widget(), ui::Key::Down);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NAME), "boss");
        auto* authority = dynamic_cast<ui::ComboBox*>(d.GetDlgItem(D::IDC_AUTHORITY));
        authority->SetCurSel(0);
        // Notify delivers the selection change the dialog reacts to. After it, only Save is
        // enabled, because an edit is pending.
        authority->Notify(ui::Notify::SelChange);
        EXPECT_EQ(Buttons(d), (std::vector<bool>{true, false, false}));
        Fill(d, "", "pw2", "pw2");
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(grid.GetCellText(2, 2), "参照可能");
        grid.SetActiveCell(1, 3);
        ui::test::PressKey(d, ui::Key::F4);
        EXPECT_EQ(grid.GetRowCount(), 2);
    });
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"選択中のユーザを削除します。よろしいですか？",
                                        "ログイン中ユーザは削除できません。", "更新します。よろしいですか？",
                                        "選択中のユーザを削除します。よろしいですか？"}));
    // The delete confirmation defaults to No, so pressing Enter alone keeps the account.
    EXPECT_EQ(script_.Calls()[0].defaultResult, ui::IDNO);
    const auto users = Stored();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].USER_NAME, "boss");
    EXPECT_EQ(users[1].USER_KENGEN, 0);
}

TEST_F(UserRegDlgTest, DeletingTheOnlyRegisteringAccountIsRefused) {
    AddUsers({User("boss", PasswordHash::Make("pw"), 1), User("clerk", PasswordHash::Make("pw"), 0)});
    // clerk is logged in and boss is the only account with authority 1, so deleting boss would
    // leave no account that may register.
    CurrentUser = User("clerk", "", 0);
    script_.Answer(ui::IDYES);
    Run([](ui::Dialog& d) {
        Grid(d).SetActiveCell(1, 1);
        ui::test::PressKey(d, ui::Key::F4);
    });
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"選択中のユーザを削除します。よろしいですか？",
                                        "権限が「登録可能」のユーザが０人になる為、削除できません。"}));
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

TEST_F(UserRegDlgTest, GridKeepsItsRowWhileAnEditIsUnsaved) {
    AddUsers({User("a", PasswordHash::Make("pw"), 1), User("b", PasswordHash::Make("pw"), 1)});
    script_.Answer(ui::IDNO);
    Run([](ui::Dialog& d) {
        auto& grid = Grid(d);
        // A typed password counts as an unsaved edit. Moving down then raises the 変更確認 box; the
        // IDNO answer keeps row 1 and its name in the fields.
        d.SetDlgItemText(D::IDC_PASSWORD, "x");
        ui::test::PressKeyAt(grid.Widget(), ui::Key::Down);
        EXPECT_EQ(grid.GetActiveRow(), 1);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NAME), "a");
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].caption, "変更確認");
}

}  // namespace
