// The unlock-PIN selection of an access controller in the editor: each entry's byte of that controller only.
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "editor/CUnlockPinSelectPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

using P = CUnlockPinSelectPage;

// Every entry from 1 to kEntries of terminal kTerm is stored with DEVICE[0] set. Only entries 27
// and 80 get names, and only entry 80 has DEVICE[4], the byte the page under test edits.
class UnlockPinPageTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // With card reader 5 present, the first controller node opens the page for controller 5,
        // whose byte is DEVICE[4].
        Exec("UPDATE M_TERMCONSTRUCT SET CARDREADER5_UMU = 1");
        for (int n = 1; n <= P::kEntries; ++n) {
            KAIJYOANSHO_REC rec;
            CKaijyoAnshoTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.ERIA_NO = static_cast<std::uint8_t>(n);
            if (n == 27 || n == 80)
                rec.NAME = n == 27 ? "夜間警備員" : "清掃";
            if (n == 80)
                rec.DEVICE[4] = 1;
            rec.DEVICE[0] = 1;  // another controller's selection
            rec.UPDATE = "20200101000000";
            ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&rec), 1);
        }
    }
    P& Open(CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.CtrlNodes[0].unlockPin);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::UnlockPinSelect);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page, std::size_t g) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(P::kGridIds[g]));
    }
    // The check cell is flipped before the event is sent, so the page's handler reads the new
    // value, as after a real click.
    static void Click(P& page, std::size_t g, int row) {
        ui::CSpreadSheet& grid = Grid(page, g);
        grid.SetCellText(1, row, grid.GetCellText(1, row) == "1" ? "0" : "1");
        ui::GridEventArgs e{.col = 1, .row = row};
        page.OnGridEvent(P::kGridIds[g], ui::GridEvent::ButtonClicked, e);
    }
    // Reads every entry of kTerm and expects one success result. Slot n - 1 is taken as entry n.
    KAIJYOANSHO_REC Entry(int n) {
        std::array<KAIJYOANSHO_REC, 100> recs{};
        recs[0].TERM_ID = kTerm;
        EXPECT_EQ(CKaijyoAnshoTable().ReadAllRecords(recs), 1);
        return recs[static_cast<std::size_t>(n - 1)];
    }
};

// Grid g holds 25 entries, and row r of it is entry 25g + r. Entry 80 is grid 3 row 5, entry 27 is
// grid 1 row 2, and grid 2 row 1 is labelled 51. F2 on an unchanged page shows no box at all.
TEST_F(UnlockPinPageTest, ShowsTheControllersSelection) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_EQ(page.EntryNumber, 5);
        EXPECT_EQ(Grid(page, 3).GetCellText(1, 5), "1") << "entry 80 opens controller 5";
        EXPECT_EQ(Grid(page, 1).GetCellText(1, 2), "0") << "entry 27 does not";
        EXPECT_FALSE(Grid(page, 1).IsCellLocked(1, 2));
        EXPECT_TRUE(Grid(page, 0).IsCellLocked(1, 1)) << "an entry without a name cannot be chosen";
        EXPECT_EQ(Grid(page, 2).GetCellText(0, 1), "51");
        ui::test::PressKey(page, ui::Key::F2);
    });
    EXPECT_TRUE(script_.Calls().empty());
}

// Entry 80, toggled off and on, still counts as changed, and its byte is written as shown. Only
// DEVICE[4] of an entry is rewritten: the other controller's byte and the name stay as stored, and
// entry 1, never touched, keeps 0.
TEST_F(UnlockPinPageTest, SavesOnlyTheControllersByteOfTheChangedEntries) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Click(page, 1, 2);  // entry 27 on
        Click(page, 3, 5);  // entry 80 off ...
        Click(page, 3, 5);  // ... and on again: still written, as shown
        script_.Answer(ui::IDNO);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified()) << "No leaves the page modified";
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    const KAIJYOANSHO_REC e27 = Entry(27);
    EXPECT_EQ(e27.DEVICE[4], 1);
    EXPECT_EQ(e27.DEVICE[0], 1) << "another controller's byte as stored";
    EXPECT_EQ(e27.NAME, "夜間警備員");
    EXPECT_EQ(Entry(80).DEVICE[4], 1);
    EXPECT_EQ(Entry(1).DEVICE[4], 0);
}

// The trigger aborts the update of entry 80 only. Entry 27, updated in the same save, is back at 0
// afterwards, so the save stands or falls whole. Leaving the page is then asked about, answered
// yes, and the page stays.
TEST_F(UnlockPinPageTest, FailedSaveKeepsThePageModifiedAndEveryRowAsItWas) {
    Exec(
        "CREATE TEMP TRIGGER fail_80 BEFORE UPDATE ON M_KAIJYOANSHO WHEN NEW.ERIA_NO = 80 BEGIN SELECT "
        "RAISE(ABORT, "
        "'injected fault'); END");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Click(page, 1, 2);
        Click(page, 3, 5);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        dlg.Tree().SelectItem(dlg.TermNode);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::UnlockPinSelect);
    });
    ASSERT_GE(script_.Calls().size(), 2u);
    EXPECT_EQ(script_.Calls()[1].text, "解錠用暗証番号テーブルの更新に失敗しました。");
    EXPECT_EQ(Entry(27).DEVICE[4], 0) << "entry 27 went back with entry 80";
}

// Without the table the page cannot read its entries. The editor ends itself, and the first box
// reports the failed read.
TEST_F(UnlockPinPageTest, FailedReadClosesTheEditor) {
    Exec("DROP TABLE M_KAIJYOANSHO");
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.CtrlNodes[0].unlockPin);
        ui::test::RunUntil([&] { return dlg.IsEnded(); });
        EXPECT_TRUE(dlg.IsEnded());
    });
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls()[0].text, "解錠用暗証番号テーブルの読み込みに失敗しました。");
}

}  // namespace
