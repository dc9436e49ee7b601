// The shared area page: the matrix of shared areas and destinations, its save, the self-reference refusal.
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "editor/CSharedAreaPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

using P = CSharedAreaPage;

// Seeds four guard destinations, where KEIBISAKI_KBN 1 makes rows 02 and 04 the shared areas and
// rows 01 and 03 plain destinations, so every test here starts from one fixed matrix.
class SharedAreaPageTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        const struct {
            const char* no;
            const char* name;
            int kbn;
        } rows[] = {{"01", "本館", 0}, {"02", "共用廊下", 1}, {"03", "別館", 0}, {"04", "駐車場", 1}};
        for (const auto& r : rows) {
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.KEIBISAKI_NO = r.no;
            rec.KEIBISAKI_NAME = r.name;
            rec.TENANTO_ID = std::string("00") + r.no;
            rec.KEIBISAKI_KBN = static_cast<std::uint16_t>(r.kbn);
            // START_GARDTIME is set so that Flags can show a save leaves the columns it does not
            // own unchanged; each row reads "/045" after a save.
            rec.START_GARDTIME = "045";
            ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
        }
        // The flags are set after the records are written, so the matrix starts with row 02
        // covering 本館 (KYOYU_ERIA1) and 別館 (KYOYU_ERIA3), and row 04 covering nothing.
        Exec("UPDATE M_KEIBISAKI SET KYOYU_ERIA1 = 1, KYOYU_ERIA3 = 1 WHERE KEIBISAKI_NO = '02'");
    }
    // Selecting the tree node brings the page up; the reference dynamic_cast throws std::bad_cast
    // if another page type is showing.
    static P& Open(CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.SharedAreaNode);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::SharedArea);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(P::IDC_GRID));
    }
    // The cell text is set before ButtonClicked is raised, so the event arrives with the cell
    // already holding the value the operator toggled it to.
    static void Click(P& page, int col, int row, const char* value) {
        Grid(page).SetCellText(col, row, value);
        ui::GridEventArgs e;
        e.col = col;
        e.row = row;
        page.OnGridEvent(P::IDC_GRID, ui::GridEvent::ButtonClicked, e);
    }
    std::string Flags(const char* no) {
        return Scalar(
                   "SELECT KYOYU_ERIA1 || KYOYU_ERIA2 || KYOYU_ERIA3 || KYOYU_ERIA4 || '/' || START_GARDTIME "
                   "FROM M_KEIBISAKI WHERE TERM_ID = ? AND KEIBISAKI_NO = ?",
                   {kTerm, no})
            .value_or("<none>");
    }
};

TEST_F(SharedAreaPageTest, ShowsOneRowPerSharedAreaAndOneColumnPerDestination) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        ui::CSpreadSheet& grid = Grid(page);
        // Two rows, one for each KBN 1 destination (02 and 04), in KEIBISAKI_NO order.
        EXPECT_EQ(grid.GetRowCount(), 2);
        EXPECT_EQ(grid.GetColumnCount(), 5);
        EXPECT_EQ(grid.GetCellText(1, 0), "共用エリア");
        EXPECT_EQ(grid.GetCellText(4, 0), "別館");
        EXPECT_EQ(grid.GetCellText(1, 1), "共用廊下");
        EXPECT_EQ(grid.GetCellText(1, 2), "駐車場");
        // Column c from 2 shows KYOYU_ERIA(c-1), so columns 2 to 4 of row 02 read its seeded flags
        // 1, 0, 1.
        EXPECT_EQ(grid.GetCellText(2, 1) + grid.GetCellText(3, 1) + grid.GetCellText(4, 1), "101");
        // The name column is locked; the flag cells can be edited.
        EXPECT_TRUE(grid.IsCellLocked(1, 1));
        EXPECT_FALSE(grid.IsCellLocked(2, 1));
    });
}

TEST_F(SharedAreaPageTest, SaveWritesTheFlagsAndKeepsTheRestOfTheRow) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Click(page, 4, 1, "0");  // 共用廊下 no longer covers 別館
        Click(page, 2, 2, "1");  // 駐車場 covers 本館
        // Answers the confirmation box that the F2 save raises.
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    // Row 02 goes from 1010 to 1000 and row 04 from 0000 to 1000, with the start time kept in
    // both.
    EXPECT_EQ(Flags("02"), "1000/045");
    EXPECT_EQ(Flags("04"), "1000/045");
    const sql::Recordset rs(*SystemConn, "SELECT LAST_UPDATE3 FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    // Item 2's stamp is LAST_UPDATE3, which a successful save fills with a 14-character value.
    EXPECT_EQ(rs.Field(0).value_or("").size(), 14u);
}

// The trigger aborts any update of row 04, so the second save fails when it reaches that row.
TEST_F(SharedAreaPageTest, OwnColumnIsRefusedAndAFailedRowTakesEveryRowBack) {
    Exec(
        "CREATE TEMP TRIGGER fail_second BEFORE UPDATE ON M_KEIBISAKI WHEN OLD.KEIBISAKI_NO = '04' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Click(page, 3, 1, "1");  // 共用廊下 in its own column
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        // Only the refusal box is recorded, so the own-column check runs before the save asks for
        // confirmation.
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "自エリアは指定できません。");
        // Column 3 is row 02's own column. Clearing it puts row 02 back to its seeded flags; row
        // 04 then gets a change that the trigger will reject.
        Click(page, 3, 1, "0");
        Click(page, 2, 2, "1");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        // The failed save leaves the page modified, so the edits are not lost from the screen.
        EXPECT_TRUE(page.IsModified());
    });
    // There are three boxes: the refusal, the second save's confirmation and the update failure.
    ASSERT_EQ(script_.Calls().size(), 3u);
    EXPECT_EQ(script_.Calls()[2].text, "警備先情報の更新に失敗しました。");
    EXPECT_EQ(Flags("02"), "1010/045") << "the row written before the failure is taken back";
}

TEST_F(SharedAreaPageTest, ViewOnlyUserSeesTheMatrixLocked) {
    // With USER_KENGEN 0 the save button is disabled and even the flag cells are locked.
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_TRUE(Grid(page).IsCellLocked(2, 1));
    });
}

}  // namespace
