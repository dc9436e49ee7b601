// The output expansion device page: the contact grid, saving a device with its configuration flag in one
// transaction, adding, deleting.
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/tables/COutputDevTable.h"
#include "editor/COutputExpPage.h"
#include "editor/EditorPages.h"
#include "editor/OutputContactGrid.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

using P = COutputExpPage;

class OutputExpPageTest : public EditorFixture {
  protected:
    // Device 1 is marked present and given one row per contact. Each row has OUTPUT_TIME "T<ch>"
    // and the stamp "OLD", so later checks can tell whether a row was rewritten and what the page
    // kept.
    void SetUp() override {
        EditorFixture::SetUp();
        Exec("UPDATE M_TERMCONSTRUCT SET OUTDEVICE1_UMU = 1");
        for (int ch = 1; ch <= P::kContacts; ++ch) {
            OUTPUTDEV_REC rec;
            COutputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = "O01";
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.OUTPUT_TIME = "T" + std::to_string(ch);
            rec.UPDATE = "OLD";
            // Only contact 2 has a name and a pulse method, so the grid shows its pulse time and
            // leaves it unlocked.
            if (ch == 2) {
                rec.SETTEN_NAME = "回転灯";
                rec.OUTPUT_METHOD = 4;
                rec.PALSTIME_KIND = 1;
                rec.PALSTIME = 1;
            }
            ASSERT_EQ(COutputDevTable().WriteRecord(&rec), 1);
        }
    }
    static P& Open(CRegEditorDlg& dlg, std::size_t index) {
        // The index picks the device's node in the tree; a wrong page number is reported before
        // the cast.
        dlg.Tree().SelectItem(dlg.OutputNodes[index]);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::OutputExp);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(P::IDC_GRID));
    }
    // The operator chooses an item in a list cell.
    static void ChooseItem(P& page, int col, int row, int item) {
        ui::CSpreadSheet& grid = Grid(page);
        grid.SelectColumn(col);
        grid.SelectRow(row);
        grid.SetListIndex(item);
        ui::GridEventArgs e;
        e.col = col;
        e.row = row;
        // The test delivers the CellChanged event itself, with the column and row it selected, so
        // the page recomputes the row as it would for an operator.
        page.OnGridEvent(P::IDC_GRID, ui::GridEvent::CellChanged, e);
    }
    std::string Contact(const std::string& columns, const char* device, int ch) {
        return Scalar(
                   "SELECT " + columns + " FROM M_OUTPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = ? AND CHID = ?",
                   {kTerm, device, std::to_string(ch)})
            .value_or("<none>");
    }
};

TEST(OutputContactGrid, FactorsByMethod) {
    const struct {
        int method;
        bool twoStopsAtFour;
        int factor, stop;
    } cases[] = {{1, false, 1, 5}, {2, false, 1, 3}, {2, true, 1, 4},  {4, true, 1, 5},  {5, true, 5, 8},
                 {7, false, 8, 5}, {8, true, 7, 0},  {9, false, 9, 0}, {0, false, 0, 0}, {10, true, 0, 0}};
    for (const auto& c : cases) {
        const auto [factor, stop] = editor::OutputFactorsOf(c.method, c.twoStopsAtFour);
        EXPECT_EQ(factor, c.factor) << c.method;
        EXPECT_EQ(stop, c.stop) << c.method;
    }
}

TEST_F(OutputExpPageTest, SaveWritesOnlyTheChangedContactsWithTheirFactors) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        ui::CSpreadSheet& grid = Grid(page);
        EXPECT_EQ(grid.GetCellText(1, 2), "回転灯");
        EXPECT_EQ(grid.GetCellText(3, 2), "1分");
        EXPECT_TRUE(grid.IsCellLocked(3, 1)) << "no pulse for a steady method";
        EXPECT_FALSE(grid.IsCellLocked(3, 2));
        // Changing the method of contact 2 clears and locks its pulse time.
        ChooseItem(page, 2, 2, 2);  // 警報発生後連続: the pulse time goes
        EXPECT_EQ(grid.GetCellText(3, 2), "なし");
        EXPECT_TRUE(grid.IsCellLocked(3, 2));
        ChooseItem(page, 2, 3, 1);  // 警報発生～復旧間
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    // The columns are joined into one text, so a single comparison checks the whole rewritten
    // contact 2.
    EXPECT_EQ(Contact("OUTPUT_METHOD || PALSTIME_KIND || PALSTIME || OUTPUT_FACTOR || OUTPUT_STOP_FACTOR",
                      "O01", 2),
              "30010");
    // Contact 3 keeps its stored OUTPUT_TIME "T3" while its method and factors are rewritten.
    EXPECT_EQ(Contact("OUTPUT_METHOD || OUTPUT_FACTOR || OUTPUT_STOP_FACTOR || '/' || OUTPUT_TIME", "O01", 3),
              "214/T3");
    // Contact 3 had no name, and its rewritten row holds 24 underscores.
    EXPECT_EQ(Contact("SETTEN_NAME", "O01", 3), std::string(24, '_'));
    EXPECT_EQ(Contact("\"UPDATE\"", "O01", 4), "OLD") << "an unchanged contact is not written";
}

// A contact without a row shows its defaults in its own row: the rows after it stay on their channels.
TEST_F(OutputExpPageTest, RowsArePlacedByChannel) {
    Exec("DELETE FROM M_OUTPUTDEV WHERE CHID = 1");
    RunEditor([&](CRegEditorDlg& dlg) {
        ui::CSpreadSheet& grid = Grid(Open(dlg, 0));
        EXPECT_EQ(grid.GetCellText(1, 1), "");
        EXPECT_EQ(grid.GetCellText(1, 2), "回転灯");
    });
}

// A failed read shows its box and closes the editor: no page stands over contacts it never read.
TEST_F(OutputExpPageTest, FailedReadClosesTheEditor) {
    // Without the table, reading the contacts fails.
    Exec("DROP TABLE M_OUTPUTDEV");
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.OutputNodes[0]);
        ui::test::RunUntil([&] { return dlg.IsEnded(); });
        EXPECT_TRUE(dlg.IsEnded());
    });
    // The first box is the read error, shown before the editor ends.
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls()[0].text, "出力増設装置(出力設定)情報テーブルの読込に失敗しました。");
}

TEST_F(OutputExpPageTest, NewDeviceTakesTheFreeNumberAndAFailedFlagLeavesNoContact) {
    // The failing pass runs first, so the passing pass starts from a database that has no O02
    // contacts.
    for (const bool failing : {true, false}) {
        if (failing)
            FailOn("UPDATE", "M_TERMCONSTRUCT");
        else
            ClearFaults();
        RunEditor([&](CRegEditorDlg& dlg) {
            // Adding shows a new, unsaved device under a placeholder name until it is saved.
            Open(dlg, 0).OnCommand(P::IDC_ADD, ui::Notify::Clicked);
            ui::test::RunUntil(
                [&] { return dlg.Tree().GetItemText(dlg.OutputNodes[0]) == "00 新規出力装置"; });
            P& fresh = dynamic_cast<P&>(*dlg.CurrentPage());
            // A device not yet saved cannot be deleted.
            EXPECT_FALSE(ui::test::ReadControl(fresh, P::IDC_DELETE).enabled);
            ChooseItem(fresh, 4, 1, 1);
            script_.Answer(ui::IDYES);
            ui::test::PressKey(fresh, ui::Key::F2);
            // When the flag write fails, the page stays modified and none of the device's contacts
            // are kept.
            EXPECT_EQ(fresh.IsModified(), failing);
            if (!failing) {
                // Once saved, the node takes the device's number, 02, the first number after
                // device 1.
                ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.OutputNodes[1]) == "02"; });
                EXPECT_EQ(dlg.Tree().GetItemText(dlg.OutputNodes[1]), "02");
            }
        });
        // The passing save writes one row for each of the 15 contacts in one go.
        EXPECT_EQ(Text("SELECT COUNT(*) FROM M_OUTPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = 'O02'"),
                  failing ? "0" : "15");
    }
    // Channel 1 of the new device carries the item chosen in column 4.
    EXPECT_EQ(Contact("OUTPUT_MKBRK || OUTPUT_METHOD", "O02", 1), "11");
    EXPECT_EQ(Text("SELECT OUTDEVICE2_UMU || OUTDEVICE2_KIND FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "10");
}

TEST_F(OutputExpPageTest, DeleteRemovesTheContactsAndTheFlagTogether) {
    for (const bool failing : {true, false}) {
        if (failing)
            FailOn("UPDATE", "M_TERMCONSTRUCT");
        else
            ClearFaults();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            script_.Answer(ui::IDYES);
            // F4 deletes the device after the queued Yes.
            ui::test::PressKey(page, ui::Key::F4);
            // When the flag write fails, the contacts and the flag both stay, and so does the save
            // button's state.
            EXPECT_EQ(ui::test::ReadControl(page, ids::IDC_SAVE).enabled, failing);
        });
        EXPECT_EQ(Text("SELECT COUNT(*) FROM M_OUTPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = 'O01'"),
                  failing ? "15" : "0");
        EXPECT_EQ(Text("SELECT OUTDEVICE1_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), failing ? "1" : "0");
    }
    // The delete question defaults to No.
    EXPECT_EQ(script_.Calls()[0].defaultResult, ui::IDNO);
}

TEST_F(OutputExpPageTest, TenDevicesAreTheLimitInEveryMode) {
    // With device 1 from SetUp, these nine flags make ten devices present.
    Exec(
        "UPDATE M_TERMCONSTRUCT SET OUTDEVICE2_UMU = 1, OUTDEVICE3_UMU = 1, OUTDEVICE4_UMU = 1, "
        "OUTDEVICE5_UMU = 1, "
        "OUTDEVICE6_UMU = 1, OUTDEVICE7_UMU = 1, OUTDEVICE8_UMU = 1, OUTDEVICE9_UMU = 1, OUTDEVICE10_UMU = "
        "1");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        page.OnCommand(P::IDC_ADD, ui::Notify::Clicked);
        // Adding an eleventh device is refused with a single box.
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "出力装置登録件数が最大(10)に達しています。");
    });
}

TEST_F(OutputExpPageTest, ViewOnlyUserCanOnlyPrint) {
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        // IDC_ADD and IDC_DELETE are wrapped in int{} so that the braced list has one element
        // type.
        for (const int id : {ids::IDC_SAVE, int{P::IDC_ADD}, int{P::IDC_DELETE}})
            EXPECT_FALSE(ui::test::ReadControl(page, id).enabled) << id;
        EXPECT_TRUE(ui::test::ReadControl(page, ids::IDC_PRINT).enabled);
        EXPECT_TRUE(Grid(page).IsCellLocked(1, 1));
    });
}

}  // namespace
