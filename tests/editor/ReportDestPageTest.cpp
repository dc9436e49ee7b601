/*
 * Drives the editor's report-destination page through its two grids. The fixture seeds three
 * things: the terminal's line row, its output row, and the destination columns of the basic row.
 * It then opens the page from the tree and adds helpers to pick list entries, read stored columns
 * back and save with a scripted answer. script_ records every message box and supplies the
 * answers. The database outlives each RunEditor call, so the checks after it read what the page
 * wrote. The tests cover the loaded display, a save that writes three tables together, refusals
 * that write nothing, a failed or missing row, a reset method, printing and view-only rights.
 */
#include <filesystem>
#include <string>

#include "GridPageTest.h"
#include "core/ControlIds.h"
#include "db/DbPaths.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "editor/CReportDestPage.h"
#include "editor/EditorPages.h"

namespace {

using P = CReportDestPage;
// The grid rows count from 1 and the stored output array from 0, so this row shows TUHOSAKI[10].
constexpr int kTeidenRow = 11;     // grid row of the event TEIDEN, which has an output destination
// This row's device and channel cells read and write TUHOSAKI[17], the TEST_TUHOSAKI column. Row
// 18, the TEST row itself, has locked output cells.
constexpr int kLineBreakRow = 19;  // grid row of "断線／断線復旧"

// Fixture for the report-destination page. Its SetUp seeds the rows that every test here expects.
class ReportDestPageTest : public GridPageTest {
  protected:
    // The rows go into the terminal database that GridPageTest::SetUp created. Tests that rebuild
    // that database must call StoreRows again.
    void SetUp() override {
        GridPageTest::SetUp();
        StoreRows();
    }
    // Writes the line row and the output row, and patches the basic row and the terminal build by
    // SQL. A failed write stops the test through ASSERT_EQ.
    void StoreRows() {
        TOKKAISEN_REC line;
        CTokKaisenTable().InitRecord(&line);
        line.TERM_ID = kTerm;
        // Event 0 carries the pattern "1010". The page spreads it over columns 2 to 5 of row 1 in
        // the special grid.
        line.EVENT[0] = {"1010", 1};
        // A fixed stamp lets a later check prove that a save writes the row's stamp back
        // unchanged.
        line.UPDATE = "20200102030405";
        // WriteRecord returns the number of rows written, so anything other than 1 means the seed
        // failed.
        ASSERT_EQ(CTokKaisenTable().WriteRecord(&line), 1);
        TOKUTEI_OUT_REC out;
        CTokuteiOutTable().InitRecord(&out);
        out.TERM_ID = kTerm;
        out.TUHOSAKI[10] = "O0203";  // TEIDEN
        out.TUHOSAKI[17] = "T0102";  // TEST: the line-break row's
        ASSERT_EQ(CTokuteiOutTable().WriteRecord(&out), 1);
        // The stamp is forced by SQL after the write. A save must then leave this exact value in
        // place.
        Exec("UPDATE M_TOKUTEI_OUT SET \"UPDATE\" = '20200102030405'");
        // Destination A is padded with underscores to 24 characters and sub-address B with blanks.
        // The page shows them as "0312345678" and "12". TELNO belongs to another page and must
        // survive this page's save.
        Exec(
            "UPDATE M_KIHON SET TUHOSAKI_TELNO_A = '0312345678______________', TUHOSAKI_SUBADR_B = '12       "
            "   ', "
            "TELNO = '0399999999'");
        // With INDEVICE1 switched on, device code I01 is offered, at index 2 of the page's four
        // devices.
        Exec("UPDATE M_TERMCONSTRUCT SET TERM_UMU = 1, OUTDEVICE2_UMU = 1, INDEVICE1_UMU = 1");
    }
    // The third argument opens the node under the system settings branch. The page number check
    // catches a tree that opened another page.
    P& Open(CRegEditorDlg& dlg) {
        P& page = GridPageTest::Open<P>(dlg, "特定データ(回線)設定", true);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::ReportDest);
        return page;
    }
    // Both helpers look the grid up by its control id on the page.
    ui::CSpreadSheet& Dests(P& page) { return Grid(page, P::IDC_DEST_GRID); }
    ui::CSpreadSheet& Special(P& page) { return Grid(page, P::IDC_SPECIAL_GRID); }
    // The column and row are selected first, so that SetListIndex changes the drop-down of that
    // cell. The index is a position in the cell's list.
    static void Choose(ui::CSpreadSheet& grid, int col, int row, int index) {
        grid.SelectColumn(col);
        grid.SelectRow(row);
        grid.SetListIndex(index);
    }
    std::string Stored(const char* table, const std::string& column) {
        return Scalar("SELECT \"" + column + "\" FROM " + table + " WHERE TERM_ID = ?", {kTerm})
            .value_or("<none>");
    }
    // The answer is queued before F2 because the confirmation box is modal and takes its reply
    // from the script.
    void Save(P& page, int answer = ui::IDYES) {
        script_.Answer(answer);
        ui::test::PressKey(page, ui::Key::F2);
    }
};

// Loading alone shows the stored values, locks the cells that do not apply, and neither marks the
// page changed nor opens any box.
TEST_F(ReportDestPageTest, ShowsTheDestinationsThePatternsAndTheOutputs) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // The underscore padding of the 24-character column is not shown.
        EXPECT_EQ(Dests(page).GetCellText(1, 1), "0312345678");
        EXPECT_EQ(Dests(page).GetCellText(2, 2), "12");
        EXPECT_EQ(Dests(page).GetCellText(3, 1), "ﾓﾃﾞﾑ");
        EXPECT_EQ(Dests(page).GetCellText(4, 1), "定時通報標準");
        EXPECT_TRUE(Dests(page).IsCellLocked(3, 4));
        EXPECT_EQ(Special(page).GetCellText(1, kLineBreakRow), "断線／断線復旧");
        EXPECT_EQ(Special(page).GetCellText(2, 1), "1");
        EXPECT_EQ(Special(page).GetCellText(3, 1), "0");
        EXPECT_EQ(Special(page).GetCellText(4, 1), "1");
        EXPECT_EQ(Special(page).GetCellText(6, 1), "全通報");
        // "O0203" is split into the device "O-02" in column 7 and the channel "03" in column 8.
        EXPECT_EQ(Special(page).GetCellText(7, kTeidenRow), "O-02");
        EXPECT_EQ(Special(page).GetCellText(8, kTeidenRow), "03");
        EXPECT_EQ(Special(page).GetCellText(7, kLineBreakRow), "T-01");
        EXPECT_EQ(Special(page).GetCellText(8, kLineBreakRow), "02");
        // Row 18 is the TEST row.
        EXPECT_TRUE(Special(page).IsCellLocked(7, 18)) << "TEST has no output cells";
        // The line-break row's pattern cells can only be viewed.
        EXPECT_EQ(Special(page).GetCellKind(2, kLineBreakRow), ui::CellKind::DisplayOnly);
        ASSERT_EQ(page.Devices().size(), 4u);
        EXPECT_EQ(page.Devices()[2].code, "I01");
        EXPECT_FALSE(page.IsModified());
        // Loading with valid data opens no message box.
        EXPECT_TRUE(script_.Calls().empty());
    });
}

// A single confirmed save updates M_KIHON, M_TOKKAISEN and M_TOKUTEI_OUT and sets item 4's stamp.
TEST_F(ReportDestPageTest, SaveWritesTheThreeTablesInOneGo) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // Pressing save while nothing has changed asks nothing.
        page.OnCommand(ids::IDC_SAVE, ui::Notify::Clicked);
        EXPECT_TRUE(script_.Calls().empty()) << "nothing changed, nothing asked";
        // The number cell drops the 'x' but keeps '-' and 'P'.
        Type(page, P::IDC_DEST_GRID, 1, 2, "03-1234xP");
        EXPECT_EQ(Dests(page).GetCellText(1, 2), "03-1234P") << "a character a number cannot hold is dropped";
        // Ticking column 5 of row 1 turns the last digit of "1010" into 1, so the stored pattern
        // becomes "1011".
        Tick(page, P::IDC_SPECIAL_GRID, 5, 1);
        Choose(Special(page), 7, kLineBreakRow, 3);  // O-02
        // Channel index 15 together with device O-02 gives the stored output "O0215".
        Choose(Special(page), 8, kLineBreakRow, 15);
        Save(page);
        // The confirmation question is the only box, so no validation failed.
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"更新します、よろしいですか？"});
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_TELNO_B"), "03-1234P");
    // Destination C was never touched, so it keeps its 24 underscores.
    EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_TELNO_C"), std::string(24, '_'));
    EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_SUBADR_C"), "") << "12 blanks, trimmed by the table";
    EXPECT_EQ(Stored("M_KIHON", "TELNO"), "0399999999") << "the line page's columns stay";
    EXPECT_EQ(Stored("M_TOKKAISEN", "KEIBI_TUHOSAKI"), "1011");
    EXPECT_EQ(Stored("M_TOKKAISEN", "KEIBI_END"), "1");
    // The row's stamps are written back as they were read.
    EXPECT_EQ(Stored("M_TOKKAISEN", "UPDATE"), "20200102030405") << "the stamps are not the page's";
    EXPECT_EQ(Stored("M_TOKUTEI_OUT", "TEST_TUHOSAKI"), "O0215") << "the line-break row's destination";
    EXPECT_EQ(Stored("M_TOKUTEI_OUT", "TEIDEN_TUHOSAKI"), "O0203");
    EXPECT_EQ(Stored("M_TOKUTEI_OUT", "UPDATE"), "20200102030405");
    // Item 4's stamp in the terminal info is now set, with the same 14-character length as the row
    // stamps.
    EXPECT_EQ(ItemStamp(4).size(), 14u);
}

// Modes 2 and 3 do not offer the TEST row's settings: a save keeps the stored ones whatever the grid holds.
TEST_F(ReportDestPageTest, InModesTwoAndThreeTheStoredTestRowIsKept) {
    // Each mode gets a fresh terminal database. The connection is closed before the file is
    // removed, and the seed rows are written again because they went with the old file.
    for (const int mode : {2, 3}) {
        CDbAccess::DisconnectTermDb();
        std::filesystem::remove(*DbPaths::TermDbPath(kTerm));
        MakeTerminal(mode);
        StoreRows();
        // The stored TEST settings differ from what the grid will hold, so the check afterwards
        // shows which one was saved.
        Exec("UPDATE M_TOKKAISEN SET TEST_TUHOSAKI = '0110', TEST_END = 1");
        // Both outputs are set to the underscore filler, the form an unset destination takes.
        Exec("UPDATE M_TOKUTEI_OUT SET TEIDEN_TUHOSAKI = '_____', TEST_TUHOSAKI = '_____'");
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            // This empties the four pattern cells of the TEST row in the grid. The save must not
            // store this.
            for (int col = 2; col <= 5; ++col) {
                Special(page).SetCellText(col, 18, "0");
            }
            Tick(page, P::IDC_SPECIAL_GRID, 5, 1);
            Save(page);
            EXPECT_FALSE(page.IsModified()) << mode;
        });
        EXPECT_EQ(Stored("M_TOKKAISEN", "TEST_TUHOSAKI"), "0110") << mode;
        EXPECT_EQ(Stored("M_TOKKAISEN", "TEST_END"), "1") << mode;
        // The tick on row 1 is still saved, so the save did run.
        EXPECT_EQ(Stored("M_TOKKAISEN", "KEIBI_TUHOSAKI"), "1011") << mode << ": the other rows are saved";
    }
}

// A destination number holds 24 characters: typing stops there.
TEST_F(ReportDestPageTest, ADestinationNumberStopsAtTwentyFourDigits) {
    // 28 digits are typed and only the first 24 are kept.
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_DEST_GRID, 1, 2, "0123456789012345678901234567");
        EXPECT_EQ(Dests(page).GetCellText(1, 2), "012345678901234567890123");
    });
}

// Each case breaks one field and saves. Exactly one box must appear: the refusal, not the
// confirmation. Destination E must stay unwritten.
TEST_F(ReportDestPageTest, EachRefusalNamesItsFaultAndWritesNothing) {
    const struct {
        std::function<void(P&)> edit;
        const char* message;
        // activeCol 0 means the case does not check which grid column gets the focus.
        int activeCol;
    } cases[] = {
        {[](P& p) { GridPageTest::Grid(p, P::IDC_DEST_GRID).SetCellText(1, 3, "I"); },
         "通報先電話番号が不正です。", 0},
        {[](P& p) { GridPageTest::Grid(p, P::IDC_DEST_GRID).SetCellText(1, 3, "03a"); },
         "通報先電話番号に不正な文字が含まれています", 0},
        {[](P& p) { GridPageTest::Grid(p, P::IDC_DEST_GRID).SetCellText(2, 3, "ｱ1"); },
         "サブアドレスに不正な文字が含まれています", 0},
        {[](P& p) { Choose(GridPageTest::Grid(p, P::IDC_SPECIAL_GRID), 8, kLineBreakRow, 4); },
         "チャンネルＩＤが不正です。", 8},
        {[](P& p) { Choose(GridPageTest::Grid(p, P::IDC_SPECIAL_GRID), 7, kTeidenRow, 0); },
         "装置ＩＤを選択してください。", 7},
    };
    // The script's calls pile up across RunEditor runs, so each case counts from the size it saw
    // before.
    for (const auto& c : cases) {
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            // A valid edit to destination E makes the page changed and shows whether anything
            // reached the database.
            Type(page, P::IDC_DEST_GRID, 1, 5, "0120");
            c.edit(page);
            Save(page);
            // An ASSERT inside the lambda leaves only the lambda, so the check after RunEditor
            // still runs.
            ASSERT_EQ(script_.Calls().size(), before + 1) << c.message;
            EXPECT_EQ(BoxTexts().back(), c.message);
            EXPECT_TRUE(page.IsModified());
            // For grid faults the special grid moves its focus to the column at fault.
            if (c.activeCol != 0) {
                EXPECT_EQ(Special(page).GetActiveColumn(), c.activeCol) << c.message;
            }
        });
        EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_TELNO_E"), std::string(24, '_')) << c.message;
    }
}

// An empty destination A replaces the usual confirmation with its own question. Answering No saves
// nothing and keeps the page changed.
TEST_F(ReportDestPageTest, AnEmptyDestinationAAsksItsOwnQuestion) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Dests(page).SetCellText(1, 1, "");
        Type(page, P::IDC_DEST_GRID, 1, 2, "0311");
        Save(page, ui::IDNO);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"通報先Ａの電話番号が未入力ですが保存しますか？"});
        EXPECT_TRUE(page.IsModified());
    });
    // Destination B was typed but not stored, because the No reply stopped the whole save.
    EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_TELNO_B"), std::string(24, '_'));
}

// The three writes succeed or fail together. When the output write fails, the basic row and the
// line row keep their old values, no item stamp is set, and the page keeps its loaded copy.
TEST_F(ReportDestPageTest, AFailedWriteOfTheOutputsKeepsTheOtherTablesAsTheyWere) {
    // Every UPDATE on M_TOKUTEI_OUT fails from here on.
    FailOn("UPDATE", "M_TOKUTEI_OUT");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_DEST_GRID, 1, 2, "0311");
        Tick(page, P::IDC_SPECIAL_GRID, 5, 1);
        Save(page);
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::string>{"更新します、よろしいですか？",
                                            "特定データ(回線)の書込みでエラーが発生しました[出力先]"}));
        EXPECT_TRUE(page.IsModified());
        // The pattern the page read is still "1010", not the ticked "1011".
        EXPECT_EQ(page.Loaded().rows[0].pattern, "1010");
    });
    EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_TELNO_B"), std::string(24, '_'));
    EXPECT_EQ(Stored("M_TOKKAISEN", "KEIBI_TUHOSAKI"), "1010");
    EXPECT_EQ(ItemStamp(4), "");
}

// Without a line row, the open reports a read error tagged with the contact part. The save then
// reports a write error and neither inserts a row nor writes the basic row.
TEST_F(ReportDestPageTest, AMissingRowIsReportedAndNeverMadeUp) {
    Exec("DELETE FROM M_TOKKAISEN");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_EQ(BoxTexts(),
                  std::vector<std::string>{"特定データ(回線)の読込みでエラーが発生しました[連絡先]"});
        Type(page, P::IDC_DEST_GRID, 1, 2, "0311");
        Save(page);
        EXPECT_EQ(BoxTexts().back(), "特定データ(回線)の書込みでエラーが発生しました[連絡先]");
    });
    EXPECT_EQ(Stored("M_KIHON", "TUHOSAKI_TELNO_B"), std::string(24, '_'));
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_TOKKAISEN WHERE TERM_ID = ?"), "0");
}

// A stored method of 9 is reset to the modem entry and the page counts as changed. Two such
// columns still raise one warning.
TEST_F(ReportDestPageTest, AMethodTheLineDoesNotOfferIsResetWithOneWarning) {
    Exec("UPDATE M_KIHON SET TUHOSAKI_COMMFORM_A = 9, TUHOSAKI_COMMFORM_B = 9");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(Dests(page).GetCellText(3, 1), "ﾓﾃﾞﾑ");
        // The warning arrives after the page opens, so the test waits for it. It then runs the
        // loop for 200 more before checking that no second warning came.
        EXPECT_TRUE(ui::test::RunUntil([&] { return !script_.Calls().empty(); }));
        ui::test::RunFor(200);
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].caption, "警告");
    });
}

// F9 with an unsaved edit is refused with a request to save first. With USER_KENGEN 0 the save
// button is disabled and both grids are locked.
TEST_F(ReportDestPageTest, PrintWaitsForTheSaveAndViewOnlyCannotEdit) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_DEST_GRID, 1, 2, "1");
        ui::test::PressKey(page, ui::Key::F9);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"データを保存してから印刷を実行してください。"});
    });
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_TRUE(Dests(page).IsCellLocked(1, 1));
        EXPECT_TRUE(Special(page).IsCellLocked(2, 1));
    });
}

}  // namespace
