// The terminal simulator's own image, registered as a read from it registers the unknown terminal, is data
// that every page of the editor saves again: on each page the operator makes a change, takes it back and
// saves (F2); no page refuses what the terminal sent, and the rows the image set stay as they were read. The
// journeys read that image and go on to edit it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/AppState.h"
#include "db/TermList.h"
#include "link/NewTerminalRead.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Edit.h"
#include "tools/termsim/DefaultImage.h"

namespace {

class SimulatorImageTest : public EditorFixture {
  protected:
    // The read's registration of terminal 24-681357 with the image's records, selected as the read leaves it.
    void SetUp() override {
        EditorFixture::SetUp();
        AllocateTermLists();
        CDbAccess::DisconnectTermDb();
        std::vector<regrec::Slot> records(regrec::kSlots);
        const std::vector<termsim::Bytes> image = termsim::DefaultImage();
        for (std::size_t i = 0; i < image.size(); ++i)
            std::copy(image[i].begin(), image[i].end(), records[i].begin());
        TERMINFO_REC read;
        read.TERM_ID = termsim::kDefaultTermId;
        read.TENANTO_ID = termsim::kDefaultTenantId;
        read.TERM_NAME = termsim::kDefaultTermName;
        read.TUHO_MODE = 0;
        Settings.PcMode = 0;
        ASSERT_EQ(RegisterReadTerminal(read, regrec::ConstSlots(records.data(), regrec::kSlots)),
                  NewTerminalRead::Registered);
        ASSERT_EQ(CTermInfoTable().ReadRecord(read), 1);
        CurrentTerminal = read;
        CurrentTermDisplayId = "24-681357";
        CurrentTermName = read.TERM_NAME;
        CardOpMode = 2;
    }
    void TearDown() override {
        EditorFixture::TearDown();
        FreeTermLists();
    }

    // The rows the image sets, without the stamps a save sets: the basic data, the guard destinations and
    // the named groups.
    static std::string ImageRows() {
        std::string all;
        for (const char* query : {"SELECT * FROM M_KIHON", "SELECT * FROM M_KEIBISAKI ORDER BY KEIBISAKI_NO",
                                  "SELECT * FROM M_JYUNKAI_GRP WHERE GRP_NO IN (2, 4) ORDER BY GRP_NO",
                                  "SELECT * FROM M_TENANTO_GRP WHERE GRP_NO IN (1, 2) ORDER BY GRP_NO"}) {
            for (sql::Recordset rows(*TermConn, query); !rows.IsEOF(); rows.MoveNext()) {
                for (int f = 0; f < rows.FieldCount(); ++f) {
                    const std::string& column = rows.FieldName(f);
                    std::string value = rows.Field(f).value_or("<NULL>");
                    // The periodic interval: a read stores it as two digits, the guard destination page as
                    // its number.
                    if (column == "TEIJI_INT")
                        value = std::to_string(std::stoi(value));
                    if (column != "UPDATE" && column != "READDATE" && column != "WRITEDATE")
                        all += column + "=" + value + " ";
                }
                all += "\n";
            }
        }
        return all;
    }

    // The nodes of the tree that show a page, as the editor built them for the terminal.
    static std::vector<ui::TreeItem> PageNodes(const CRegEditorDlg& dlg) {
        std::vector<ui::TreeItem> nodes = {dlg.TermNode};
        const auto add = [&](ui::TreeItem node) {
            if (node != 0)
                nodes.push_back(node);
        };
        for (const ui::TreeItem node : dlg.GuardNodes)
            add(node);
        add(dlg.SharedAreaNode);
        for (const ui::TreeItem node : dlg.SystemNodes)
            add(node);
        add(dlg.ContactNode);
        for (const ui::TreeItem node : dlg.InputNodes)
            add(node);
        for (const ui::TreeItem node : dlg.OutputNodes)
            add(node);
        for (const CRegEditorDlg::CtrlTriplet& ctrl : dlg.CtrlNodes) {
            add(ctrl.access);
            add(ctrl.unlockPin);
        }
        for (const ui::TreeItem node : {dlg.CardNode, dlg.DisarmPinNode, dlg.GroupNode, dlg.ScheduleNode,
                                        dlg.SpecialDayNode, dlg.EntryExitNode, dlg.LanMailNode})
            add(node);
        return nodes;
    }
};

// The first field of the page that takes a change (an edit, else a grid's check box or text cell) gets one
// as the operator makes it. Returns what takes it back; nothing when no field took a change.
std::function<void()> Change(CEditorPage& page) {
    for (const auto& [id, control] : page.Controls()) {
        auto* edit = dynamic_cast<ui::Edit*>(control);
        if (edit != nullptr && edit->IsWindowVisible() && edit->IsWindowEnabled() && !edit->IsReadOnly()) {
            const std::string was = edit->GetWindowText();
            edit->SetWindowText(was == "7" ? "8" : "7");
            return [edit, was] { edit->SetWindowText(was); };
        }
    }
    // A check box is clicked again; a cell typed into gets its text back from the program, as its page
    // would fill it, the edit still counted.
    for (const ui::CellKind wanted : {ui::CellKind::CheckBox, ui::CellKind::Text}) {
        for (const auto& [id, control] : page.Controls()) {
            auto* grid = dynamic_cast<ui::CSpreadSheet*>(control);
            if (grid == nullptr || !grid->IsWindowVisible() || !grid->IsWindowEnabled())
                continue;
            for (int row = 1; row <= grid->GetRowCount(); ++row) {
                for (int col = 1; col <= grid->GetColumnCount(); ++col) {
                    if (grid->IsCellLocked(col, row) || grid->GetCellKind(col, row) != wanted)
                        continue;
                    const std::string was = grid->GetCellText(col, row);
                    if (wanted == ui::CellKind::CheckBox && ui::test::ClickGridCell(page, id, col, row))
                        return [&page, gridId = id, col, row] {
                            ui::test::ClickGridCell(page, gridId, col, row);
                        };
                    if (wanted == ui::CellKind::Text &&
                        ui::test::TypeIntoGridCell(page, id, col, row, was == "7" ? "8" : "7") &&
                        page.IsModified())
                        return [grid, col, row, was] { grid->SetCellText(col, row, was); };
                }
            }
        }
    }
    return {};
}

TEST_F(SimulatorImageTest, EveryPageSavesTheImageAsRead) {
    const std::string read = ImageRows();
    RunEditor([&](CRegEditorDlg& dlg) {
        for (const ui::TreeItem node : PageNodes(dlg)) {
            dlg.Tree().SelectItem(node);
            CEditorPage* page = dlg.CurrentPage();
            const std::string name = dlg.Tree().GetItemText(node);
            ASSERT_NE(page, nullptr) << name;
            // F2 with the question answered yes; no box may be an error box, and the page is saved.
            const auto save = [&] {
                const std::size_t boxes = script_.Calls().size();
                script_.Answer(ui::IDYES);
                ui::test::PressKey(*page, ui::Key::F2);
                for (std::size_t b = boxes; b < script_.Calls().size(); ++b)
                    EXPECT_NE(script_.Calls()[b].icon, ui::mb::IconError)
                        << name << " refuses the image: " << script_.Calls()[b].text;
                EXPECT_FALSE(page->IsModified()) << name << " did not save";
            };
            std::function<void()> takeBack = Change(*page);
            ASSERT_TRUE(takeBack && page->IsModified()) << name << ": no field takes a change";
            takeBack();
            if (!page->IsModified()) {
                // A page that compares its fields with what it read counts a change only while it stands:
                // there the change is saved, then taken back and saved again.
                takeBack = Change(*page);
                save();
                takeBack();
            }
            save();
        }
    });
    EXPECT_EQ(ImageRows(), read) << "a change taken back is saved as the data were read";
}

}  // namespace
