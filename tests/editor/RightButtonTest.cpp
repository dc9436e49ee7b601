// The right button on the grid pages: swallowed (no right-click event, no context menu) while the page's grid
// edits a cell, and on the pages that say so also while the grid only has the focus.
#include <string>

#include "GridPageTest.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

class RightButtonTest : public GridPageTest {};

TEST_F(RightButtonTest, SwallowedWhileTheGridEditsAndWhereSaidWhileItHasTheFocus) {
    const struct {
        const char* node;  // under the terminal node, or "" for the first output device
        bool system;       // under "システム設定"
        int grid;
        int col, row;  // a cell that takes typing
        bool whileFocused;
    } cases[] = {
        {"特定データ(3桁信号)設定", true, 1166, 2, 1, true},
        {"基本データ設定", true, 1115, 1, 1, true},
        {"特定データ(回線)設定", true, 1129, 1, 1, true},
        {"特定データ(メール)設定", true, 1131, 1, 1, true},
        {"解錠用暗証番号設定", false, 1159, 1, 1, false},
        {"警備先グループ設定", false, 1158, 1, 1, false},
        {"", false, 1133, 1, 1, true},
        {"送信機(接点入出力)設定", false, 1132, 1, 1, true},
        {"カード設定", false, 1152, 3, 1, false},
    };
    MakeTerminal(1);
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0");
    Exec("UPDATE M_TERMCONSTRUCT SET OUTDEVICE1_UMU = 1");
    // A disarm PIN and a tenant group to edit.
    KAIJYOANSHO_REC pin;
    CKaijyoAnshoTable().InitRecord(&pin);
    pin.TERM_ID = kTerm;
    pin.ERIA_NO = 1;
    pin.NAME = "管理会社";
    pin.ANSHO_NO = "1234";
    ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&pin), 1);
    GRP_REC group;
    CGroupTable().InitRecord(&group);
    group.TERM_ID = kTerm;
    group.GRP_NO = 1;
    group.GRP_NAME = "東西";
    ASSERT_EQ(CGroupTable().WriteRecord(CGroupTable::kTenanto, &group), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        RunEditor([&](CRegEditorDlg& dlg) {
            ui::Window* shown = nullptr;
            if (*c.node == '\0') {
                dlg.Tree().SelectItem(dlg.OutputNodes[0]);
                shown = dlg.CurrentPage();
            } else {
                shown = &Open<CEditorPage>(dlg, c.node, c.system);
            }
            ASSERT_NE(shown, nullptr);
            ui::Window& page = *shown;
            int rightClicks = 0;
            page.MapGridEvent(c.grid, ui::GridEvent::RightClick, [&](ui::GridEventArgs&) { ++rightClicks; });
            ui::CSpreadSheet& grid = Grid(page, c.grid);

            grid.SetActiveCell(c.col, c.row);
            grid.SetFocus();
            ui::test::TypeText(page, "1");
            ASSERT_TRUE(grid.GetEditing());
            ASSERT_TRUE(ui::test::ClickGridCell(page, c.grid, c.col, c.row, true));
            EXPECT_EQ(rightClicks, 0) << "the grid edits a cell";
            EXPECT_TRUE(grid.GetEditing());

            ui::test::PressKey(page, ui::Key::Escape);
            ASSERT_TRUE(ui::test::ClickGridCell(page, c.grid, c.col, c.row));
            ASSERT_FALSE(grid.GetEditing());
            ASSERT_TRUE(ui::test::ClickGridCell(page, c.grid, c.col, c.row, true));
            EXPECT_EQ(rightClicks, c.whileFocused ? 0 : 1) << "the grid has the focus";
        });
    }
}

}  // namespace
