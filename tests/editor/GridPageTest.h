// What the tests of the editor's grid pages share: opening a page from the editor's tree, reaching its grids,
// and typing into a cell or ticking a box as the operator does.
#pragma once

#include <string>

#include "EditorFixture.h"
#include "platform/ui/CSpreadSheet.h"

class GridPageTest : public EditorFixture {
  protected:
    // Selects the node (under the terminal node, or under "システム設定" when `system`) and returns its page.
    template <class Page>
    Page& Open(CRegEditorDlg& dlg, const std::string& node, bool system = false) {
        ui::Tree& tree = dlg.Tree();
        ui::TreeItem parent = Child(tree, tree.GetRootItem(), CurrentTerminal.TERM_NAME);
        if (system)
            parent = Child(tree, parent, "システム設定");
        const ui::TreeItem item = Child(tree, parent, node);
        EXPECT_NE(item, 0u) << node;
        tree.SelectItem(item);
        auto* page = dynamic_cast<Page*>(dlg.CurrentPage());
        EXPECT_NE(page, nullptr) << node;
        return *page;
    }
    static ui::CSpreadSheet& Grid(ui::Window& page, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(id));
    }
    // Types into a cell and ends the edit with Enter.
    static void Type(ui::Window& page, int id, int col, int row, const std::string& text) {
        ui::CSpreadSheet& grid = Grid(page, id);
        grid.SetActiveCell(col, row);
        grid.SetFocus();
        ui::test::TypeText(page, text);
        ui::test::PressKey(page, ui::Key::Enter);
    }
    // Toggles a check box cell with the space bar.
    static void Tick(ui::Window& page, int id, int col, int row) {
        ui::CSpreadSheet& grid = Grid(page, id);
        grid.SetActiveCell(col, row);
        grid.SetFocus();
        ui::test::PressKey(page, ui::Key::Space);
    }
    // The terminal's update stamp of a list item ("" when none).
    static std::string ItemStamp(int item) {
        const sql::Recordset rs(
            *SystemConn,
            "SELECT LAST_UPDATE" + std::to_string(item + 1) + " FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
        return rs.Field(0).value_or("");
    }
};
