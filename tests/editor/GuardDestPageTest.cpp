// The guard destination page: load, edit, save, the fault list, adding, deleting.
#include <fstream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "db/tables/GuardDestCache.h"
#include "editor/CGuardDestPage.h"
#include "editor/EditorMessages.h"
#include "editor/EditorPages.h"
#include "platform/text/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

namespace {

using P = CGuardDestPage;

class GuardDestPageTest : public EditorFixture {
  protected:
    // Destinations 01 and 02 are stored with tenants 0001 and 0002. GuardNodes[0] is the
    // terminal's own destination, which cannot be deleted.
    void SetUp() override {
        EditorFixture::SetUp();
        AddGuard("01", "0001", "本館");
        AddGuard("02", "0002", "別館");
        // The statement has no WHERE clause, so the device flags are set on every M_TERMCONSTRUCT
        // row.
        Exec("UPDATE M_TERMCONSTRUCT SET TERM_UMU = 1, OUTDEVICE2_UMU = 1, INDEVICE1_UMU = 1");
        // Destination 02 gets output O0212, which the grid shows as device "O-02" and channel
        // "12". It also gets a periodic interval of 90, which the page shows as hour index 1 and
        // minute index 1. The last test shows that minute index 1 is 30.
        Exec(
            "UPDATE M_KEIBISAKI SET KEIBI_OUTPUT1 = 'O0212', TEIJIKANSI_UMU = 1, TEIJI_INT_KIND = 0, "
            "TEIJI_INT = '90' "
            "WHERE KEIBISAKI_NO = '02'");
    }
    void AddGuard(const std::string& no, const std::string& tenant, const std::string& name) {
        KEIBISAKI_REC rec;
        CKeibisakiTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.KEIBISAKI_NO = no;
        rec.KEIBISAKI_NAME = name;
        rec.KEIBISAKI_RNAME = name;
        rec.TENANTO_ID = tenant;
        ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
    }
    static P& Open(CRegEditorDlg& dlg, int index) {
        dlg.Tree().SelectItem(dlg.GuardNodes[static_cast<std::size_t>(index)]);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::GuardDest);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(P::IDC_OUTPUT_GRID));
    }
    // Only setting the text does not tell the page. The Change notification is what reaches the
    // page as an edit and marks it modified.
    static void SetText(P& page, int id, const std::string& text) {
        page.SetDlgItemText(id, text);
        page.OnCommand(id, ui::Notify::Change);
    }
    std::string Guard(const std::string& column, const std::string& no) {
        return Scalar("SELECT " + column + " FROM M_KEIBISAKI WHERE TERM_ID = ? AND KEIBISAKI_NO = ?",
                      {kTerm, no})
            .value_or("<none>");
    }
    // Reads the operation log to its last line and converts that line from CP932 for comparison.
    std::string LastLogLine() const {
        std::ifstream in(OperationLogPath());
        std::string last;
        for (std::string line; std::getline(in, line);)
            last = line;
        return text::FromCp932(last);
    }
};

TEST_F(GuardDestPageTest, ShowsTheDestinationAndItsOutputs) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& own = Open(dlg, 0);
        EXPECT_FALSE(ui::test::ReadControl(own, P::IDC_DELETE).enabled) << "the terminal's own destination";
        P& page = Open(dlg, 1);
        EXPECT_TRUE(ui::test::ReadControl(page, P::IDC_DELETE).enabled);
        EXPECT_EQ(page.GetDlgItemText(P::IDC_TENANT), "0002");
        EXPECT_EQ(page.GetDlgItemText(P::IDC_NAME), "別館");
        // The start guard time was not set by the fixture.
        EXPECT_EQ(page.GetDlgItemText(P::IDC_START_GUARD), "120");
        EXPECT_EQ(ui::test::ReadControl(page, P::IDC_HOURS).selected, 1);
        EXPECT_EQ(ui::test::ReadControl(page, P::IDC_MINUTES).selected, 1);
        // Output row 2 is blank because only KEIBI_OUTPUT1 was stored.
        EXPECT_EQ(Grid(page).GetCellText(1, 1), "O-02");
        EXPECT_EQ(Grid(page).GetCellText(2, 1), "12");
        EXPECT_EQ(Grid(page).GetCellText(1, 2), "");
        EXPECT_FALSE(page.IsModified());
    });
}

TEST_F(GuardDestPageTest, SaveWritesTheRowAndRenamesTheNode) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 1);
        SetText(page, P::IDC_NAME, "新館");
        // Grid cells are set without change events, yet they are still saved, so the save reads
        // the grid itself.
        Grid(page).SetCellText(1, 2, "T-01");
        Grid(page).SetCellText(2, 2, "03");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
        // The tree node is renamed asynchronously, so the test waits for it.
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.GuardNodes[1]) == "02-新館"; });
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.GuardNodes[1]), "02-新館");
    });
    EXPECT_EQ(Guard("KEIBISAKI_NAME", "02"), "新館");
    // Each output is stored as device letter, two-digit device number and two-digit channel, and
    // an empty output is five underscores. Row 2's "T-01" / "03" becomes T0103.
    EXPECT_EQ(Guard("KEIBI_OUTPUT1 || KEIBI_OUTPUT2 || KEIBI_OUTPUT3", "02"), "O0212T0103_____");
    EXPECT_EQ(Guard("TEIJI_INT", "02"), "90");
    EXPECT_EQ(Guard("\"UPDATE\"", "02").size(), 14u);
    // The save also stamps LAST_UPDATE2 of the terminal row.
    const sql::Recordset rs(*SystemConn, "SELECT LAST_UPDATE2 FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    EXPECT_EQ(rs.Field(0).value_or("").size(), 14u);
    EXPECT_NE(LastLogLine().find("警備先更新"), std::string::npos);
}

TEST_F(GuardDestPageTest, EveryFaultIsListedInOneBoxAndNothingWritten) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 1);
        // Clears four required fields. Output row 1 gets channel 04 on T-01, and row 3 gets a
        // channel with no device.
        for (const int id : {P::IDC_NAME, P::IDC_SHORT_NAME, P::IDC_START_GUARD, P::IDC_STOP_GUARD})
            SetText(page, id, "");
        Grid(page).SetCellText(1, 1, "T-01");
        Grid(page).SetCellText(2, 1, "04");
        Grid(page).SetCellText(2, 3, "02");
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
    });
    // One box lists every fault, each on its own line in field order and then grid order. No
    // confirmation follows it.
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(
        script_.Calls()[0].text,
        "入力データにエラーがあります。\n\n警備先名称(未入力)\n警備先略称(未入力)\n開始ガード時間(未入力)"
        "\n解除ガード時間(未入力)\nチャンネルID1(範囲外)\n警備出力先3(装置ID)");
    EXPECT_EQ(Guard("KEIBISAKI_NAME", "02"), "別館");
    EXPECT_NE(LastLogLine().find("異常"), std::string::npos);
}

TEST_F(GuardDestPageTest, NewDestinationTakesTheFreeNumberAndARefusedDuplicateTenant) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 1);
        // A new destination page replaces the current one. Its delete button stays disabled until
        // it has been saved.
        page.OnCommand(P::IDC_ADD, ui::Notify::Clicked);
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.GuardNodes[0]) == "00-新規警備先"; });
        P& fresh = dynamic_cast<P&>(*dlg.CurrentPage());
        EXPECT_FALSE(ui::test::ReadControl(fresh, P::IDC_DELETE).enabled);
        // Tenant 0002 already belongs to destination 02, so the save is refused with a single box
        // and no question.
        SetText(fresh, P::IDC_TENANT, "0002");
        SetText(fresh, P::IDC_NAME, "倉庫");
        SetText(fresh, P::IDC_SHORT_NAME, "倉庫");
        ui::test::PressKey(fresh, ui::Key::F2);
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "入力データにエラーがあります。\n\nテナントＩＤ(重複)");
        SetText(fresh, P::IDC_TENANT, "0003");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(fresh, ui::Key::F2);
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.GuardNodes[2]) == "03-倉庫"; });
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.Tree().GetSelectedItem()), "03-倉庫");
    });
    // Numbers 01 and 02 are taken, so the new destination is stored as 03.
    EXPECT_EQ(Guard("TENANTO_ID", "03"), "0003");
}

TEST_F(GuardDestPageTest, FailedDeleteLeavesThePageAndLogsAFailure) {
    // The FailOn and the temp trigger make both the delete and any update of M_KEIBISAKI fail.
    FailOn("DELETE", "M_KEIBISAKI");
    Exec(
        "CREATE TEMP TRIGGER fail_update_ref BEFORE UPDATE ON M_KEIBISAKI BEGIN SELECT RAISE(ABORT, 'x'); "
        "END");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 1);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F4);
        EXPECT_TRUE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled) << "the page goes on as before";
        // Gives queued tree updates time to run before the node text is checked.
        ui::test::RunFor(50);
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.GuardNodes[1]), "02-別館");
    });
    ASSERT_EQ(script_.Calls().size(), 2u);
    // The delete question defaults to No.
    EXPECT_EQ(script_.Calls()[0].defaultResult, ui::IDNO);
    EXPECT_EQ(script_.Calls()[1].text, "警備先情報の削除に失敗しました。");
    EXPECT_NE(LastLogLine().find("異常"), std::string::npos);
    EXPECT_EQ(Guard("KEIBISAKI_NAME", "02"), "別館");
}

TEST_F(GuardDestPageTest, DeleteRemovesTheDestinationAndItsNode) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 1);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F4);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_TRUE(ui::test::ReadControl(page, P::IDC_ADD).enabled);
        // The node handle is cleared asynchronously once the destination is gone.
        ui::test::RunUntil([&] { return dlg.GuardNodes[1] == 0; });
        EXPECT_EQ(dlg.GuardNodes[1], 0u);
    });
    EXPECT_EQ(Guard("KEIBISAKI_NAME", "02"), "<none>");
    EXPECT_NE(LastLogLine().find("警備先削除"), std::string::npos);
}

TEST_F(GuardDestPageTest, SmallModesKeepTheFirstFourExclusive) {
    // In mode 2, destinations 1 to 4 lose the shared option and output row 3 is locked. From the
    // fifth on, shared is allowed, and five destinations disables add.
    MakeTerminal(2);
    for (const char* no : {"01", "02", "03", "04", "05"})
        AddGuard(no, std::string("00") + no, "棟");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& fourth = Open(dlg, 3);
        EXPECT_FALSE(ui::test::ReadControl(fourth, P::IDC_SHARED).enabled);
        EXPECT_TRUE(Grid(fourth).IsCellLocked(1, 3));
        P& fifth = Open(dlg, 4);
        EXPECT_TRUE(ui::test::ReadControl(fifth, P::IDC_SHARED).enabled);
        EXPECT_FALSE(ui::test::ReadControl(fifth, P::IDC_ADD).enabled) << "five is the limit";
    });
}

}  // namespace

namespace {

// A periodic interval of 0 hours 0 minutes is not an interval: the save takes 30 minutes and shows it.
TEST_F(GuardDestPageTest, AnIntervalOfNoTimeIsSavedAsThirtyMinutes) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 1);
        ASSERT_TRUE(ui::test::ChooseComboItem(page, P::IDC_HOURS, 0));
        ASSERT_TRUE(ui::test::ChooseComboItem(page, P::IDC_MINUTES, 0));
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(ui::test::ReadControl(page, P::IDC_HOURS).selected, 0);
        EXPECT_EQ(ui::test::ReadControl(page, P::IDC_MINUTES).selected, 1);
    });
    // The interval kind stays 0. Hours 0 and minutes 0 are stored as 30, and the minute combo is
    // moved to index 1 to show it.
    EXPECT_EQ(Guard("TEIJI_INT_KIND", "02"), "0");
    EXPECT_EQ(Guard("TEIJI_INT", "02"), "30");
}

}  // namespace
