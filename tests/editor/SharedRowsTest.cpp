// Rows several pages write: the device configuration row, where each page changes only its own columns of the
// row as it stands when the page saves, and the terminal's item stamps, which commit with a page's rows or
// not at all.
#include <functional>
#include <string>

#include "EditorFixture.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CAccessCtrlPage.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CGuardDestPage.h"
#include "editor/CInputExpPage.h"
#include "editor/COutputExpPage.h"
#include "editor/CSharedAreaPage.h"
#include "editor/CTermContactPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

namespace {

// Seeds destination 01 and shared area 02, one access controller at ERIA_IDX 2, contacts for
// devices O01, I01 and T01, and a configuration row. Each page under test then has stored values
// it can change, and each has its own columns in the shared configuration row.
class SharedRowsTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        for (const auto& [no, kbn] : {std::pair{"01", 0}, std::pair{"02", 1}}) {
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.KEIBISAKI_NO = no;
            rec.KEIBISAKI_NAME = std::string("棟") + no;
            rec.KEIBISAKI_RNAME = std::string("棟") + no;
            rec.TENANTO_ID = std::string("00") + no;
            rec.KEIBISAKI_KBN = static_cast<std::uint16_t>(kbn);
            rec.START_GARDTIME = "045";
            rec.STOP_GARDTIME = "045";
            ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
        }
        // Row 02 starts covering row 01, which gives the shared area case a stored "1" to clear.
        Exec("UPDATE M_KEIBISAKI SET KYOYU_ERIA1 = 1 WHERE KEIBISAKI_NO = '02'");
        CARDDEV_REC ctrl;
        CCardDevTable().InitRecord(&ctrl);
        ctrl.TERM_ID = kTerm;
        ctrl.ERIA_IDX = 2;
        ctrl.IDLE_NAME = ctrl.TEXT1_NAME = ctrl.TEXT2_NAME = "玄関";
        ctrl.HOLDUP_NUMBER = "1234";
        ASSERT_EQ(CCardDevTable().InsertRecord(&ctrl), 1);
        // O01 gets only output contacts. I01 and T01 get input channels and output contacts, with
        // counts taken from the table constants.
        WriteContacts("O01", 0, COutputExpPage::kContacts);
        WriteContacts("I01", static_cast<int>(CInputDevTable::kDeviceChannels),
                      static_cast<int>(COutputDevTable::kInputDevContacts));
        WriteContacts("T01", static_cast<int>(CInputDevTable::kTermChannels),
                      static_cast<int>(COutputDevTable::kTermContacts));
        // Gives each writer's own columns a known start: CARDREADER2_UMU 1, OUTDEVICE1_UMU 1, and
        // INDEVICE1_UMU with INDEVICE1_KIND reading "11".
        Exec(
            "UPDATE M_TERMCONSTRUCT SET TERM_UMU = 1, CARDREADER2_UMU = 1, OUTDEVICE1_UMU = 1, INDEVICE1_UMU "
            "= 1, "
            "INDEVICE1_KIND = 1");
    }
    // Channels are numbered from 1, and a count of 0 writes no rows of that kind.
    void WriteContacts(const std::string& device, int inputs, int outputs) {
        for (int ch = 1; ch <= inputs; ++ch) {
            INPUTDEV_REC rec;
            CInputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = device;
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.SENCER_NAME = "センサ";
            ASSERT_EQ(CInputDevTable().WriteRecord(&rec), 1);
        }
        for (int ch = 1; ch <= outputs; ++ch) {
            OUTPUTDEV_REC rec;
            COutputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = device;
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.OUTPUT_METHOD = 1;
            ASSERT_EQ(COutputDevTable().WriteRecord(&rec), 1);
        }
    }

    // Selecting the node shows the page, which is returned cast to the expected page type.
    template <class Page>
    static Page& Show(CRegEditorDlg& dlg, ui::TreeItem node) {
        dlg.Tree().SelectItem(node);
        auto* page = dynamic_cast<Page*>(dlg.CurrentPage());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static ui::CSpreadSheet& Grid(ui::Window& page, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(id));
    }
    // Edits as the operator: the control or the grid reports the change.
    static void SetText(ui::Window& page, int id, const std::string& text) {
        page.SetDlgItemText(id, text);
        page.OnCommand(id, ui::Notify::Change);
    }
    // Sets the selection, then raises SelChange as the operator's choice would.
    static void Choose(ui::Window& page, int id, int index) {
        dynamic_cast<ui::ComboBox*>(page.GetDlgItem(id))->SetCurSel(index);
        page.OnCommand(id, ui::Notify::SelChange);
    }
    // Puts the value into the cell, then raises the given event for that same cell.
    static void Cell(ui::Window& page, int id, int col, int row, const std::string& value,
                     ui::GridEvent event) {
        Grid(page, id).SetCellText(col, row, value);
        ui::GridEventArgs e{.col = col, .row = row};
        page.OnGridEvent(id, event, e);
    }
    // An output contact's drop-down: the contact form (column 4) becomes its first item (break).
    static void ChooseBreakContact(ui::Window& page, int id) {
        ui::CSpreadSheet& grid = Grid(page, id);
        // Cell (4,1) is selected before the list index is set, and the event that follows names
        // that same cell.
        grid.SelectColumn(4);
        grid.SelectRow(1);
        grid.SetListIndex(0);
        ui::GridEventArgs e{.col = 4, .row = 1};
        page.OnGridEvent(id, ui::GridEvent::CellChanged, e);
    }

  public:
    // Queues three yes answers so that each confirmation a save (F2) or delete (F4) raises is
    // accepted.
    void SaveWithYes(ui::Window& page, ui::Key key = ui::Key::F2) {
        for (int i = 0; i < 3; ++i)
            script_.Answer(ui::IDYES);
        ui::test::PressKey(page, key);
    }
    // Another hand changes the configuration row while a page is open.
    void Elsewhere() { Exec("UPDATE M_TERMCONSTRUCT SET INDEVICE4_KIND = 2"); }

  protected:
    // The column list is pasted into the query, so an expression such as "A || B" can be read in
    // one string.
    std::string Config(const std::string& columns) {
        return Text("SELECT " + columns + " FROM M_TERMCONSTRUCT WHERE TERM_ID = ?");
    }
    // Item n is stamped in LAST_UPDATE(n+1), so item 2 reads LAST_UPDATE3; a NULL stamp gives an
    // empty string.
    static std::string ItemStamp(int item) {
        const sql::Recordset rs(
            *SystemConn,
            "SELECT LAST_UPDATE" + std::to_string(item + 1) + " FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
        return rs.Field(0).value_or("");
    }
};

// Each writer of the configuration row, after the device configuration page saved its display devices and
// while another hand changes the row under the open page: nothing of either is lost.
TEST_F(SharedRowsTest, ConfigurationWritersChangeOnlyTheirOwnColumns) {
    // Each case names a writer, the action that opens its page and saves or deletes, and the
    // writer's own columns with the value they must hold afterwards.
    const struct {
        const char* name;
        std::function<void(SharedRowsTest&, CRegEditorDlg&)> write;
        const char* ownColumns;
        const char* ownExpected;
    } cases[] = {
        {"access controller save",
         [](SharedRowsTest& t, CRegEditorDlg& dlg) {
             auto& page = Show<CAccessCtrlPage>(dlg, dlg.CtrlNodes[0].access);
             // The change from another hand lands after the page has loaded and before it saves,
             // so a writer that rewrote the whole row it had loaded would put INDEVICE4_KIND back
             // to 0.
             t.Elsewhere();
             SetText(page, CAccessCtrlPage::IDC_IDLE_NAME, "裏口");
             t.SaveWithYes(page);
         },
         "CARDREADER2_UMU", "1"},
        {"output device save",
         [](SharedRowsTest& t, CRegEditorDlg& dlg) {
             auto& page = Show<COutputExpPage>(dlg, dlg.OutputNodes[0]);
             t.Elsewhere();
             ChooseBreakContact(page, COutputExpPage::IDC_GRID);
             t.SaveWithYes(page);
         },
         "OUTDEVICE1_UMU", "1"},
        {"input device save",
         [](SharedRowsTest& t, CRegEditorDlg& dlg) {
             auto& page = Show<CInputExpPage>(dlg, dlg.InputNodes[0]);
             t.Elsewhere();
             Cell(page, CInputExpPage::IDC_INPUTS, CInputExpPage::kName, 1, "新センサ",
                  ui::GridEvent::CellChanged);
             t.SaveWithYes(page);
         },
         "INDEVICE1_UMU || INDEVICE1_KIND", "11"},
        {"device configuration save",
         [](SharedRowsTest& t, CRegEditorDlg& dlg) {
             // The device configuration page also writes this row, yet INDEVICE1 must still read
             // "11" after its save.
             auto& page = Show<CDeviceConfigPage>(dlg, dlg.TermNode);
             t.Elsewhere();
             SetText(page, CDeviceConfigPage::IDC_NAME, "新本社ビル");
             t.SaveWithYes(page);
         },
         "INDEVICE1_UMU || INDEVICE1_KIND", "11"},
        {"access controller delete",
         [](SharedRowsTest& t, CRegEditorDlg& dlg) {
             auto& page = Show<CAccessCtrlPage>(dlg, dlg.CtrlNodes[0].access);
             t.Elsewhere();
             // F4 deletes the controller, which must clear only CARDREADER2_UMU, to "0".
             t.SaveWithYes(page, ui::Key::F4);
         },
         "CARDREADER2_UMU", "0"},
        {"output device delete",
         [](SharedRowsTest& t, CRegEditorDlg& dlg) {
             auto& page = Show<COutputExpPage>(dlg, dlg.OutputNodes[0]);
             t.Elsewhere();
             t.SaveWithYes(page, ui::Key::F4);
         },
         "OUTDEVICE1_UMU", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the columns this test checks, so values written by the previous case cannot
        // satisfy the next one.
        Exec("UPDATE M_TERMCONSTRUCT SET DSPDEVICE5_UMU = 0, INDEVICE3_KIND = 0, INDEVICE4_KIND = 0");
        RunEditor([&](CRegEditorDlg& dlg) {
            // The device configuration page first: five display devices.
            auto& config = Show<CDeviceConfigPage>(dlg, dlg.TermNode);
            // Selection index 5 asks for five display devices, which the save records as
            // DSPDEVICE5_UMU = 1.
            Choose(config, CDeviceConfigPage::IDC_DISPLAYS, 5);
            SaveWithYes(config);
            ASSERT_EQ(Config("DSPDEVICE5_UMU"), "1");
            c.write(*this, dlg);
        });
        // "1/2" shows that both the device page's earlier save and the change from another hand
        // survived the writer's save.
        EXPECT_EQ(Config("DSPDEVICE5_UMU || '/' || INDEVICE4_KIND"), "1/2")
            << "what the device page and another hand wrote stays";
        EXPECT_EQ(Config(c.ownColumns), c.ownExpected);
    }
}

// A failed item stamp takes the page's rows back with it; a save that stands stamps its item.
TEST_F(SharedRowsTest, ItemStampCommitsWithThePageRows) {
    // Each case gives the edit to make, the item whose stamp the save writes, a query for the
    // edited value, and that value before and after a successful save.
    const struct {
        const char* name;
        std::function<ui::Window&(CRegEditorDlg&)> edit;
        int item;
        const char* row;
        const char* stored;
        const char* saved;
    } cases[] = {
        {"guard destination",
         [](CRegEditorDlg& dlg) -> ui::Window& {
             auto& page = Show<CGuardDestPage>(dlg, dlg.GuardNodes[0]);
             SetText(page, CGuardDestPage::IDC_NAME, "新館");
             return page;
         },
         1, "SELECT KEIBISAKI_NAME FROM M_KEIBISAKI WHERE TERM_ID = ? AND KEIBISAKI_NO = '01'", "棟01",
         "新館"},
        {"shared area",
         [](CRegEditorDlg& dlg) -> ui::Window& {
             auto& page = Show<CSharedAreaPage>(dlg, dlg.SharedAreaNode);
             // Clears row 02's cover of row 01, so KYOYU_ERIA1 goes from 1 to 0.
             Cell(page, CSharedAreaPage::IDC_GRID, 2, 1, "0", ui::GridEvent::ButtonClicked);
             return page;
         },
         2, "SELECT KYOYU_ERIA1 FROM M_KEIBISAKI WHERE TERM_ID = ? AND KEIBISAKI_NO = '02'", "1", "0"},
        {"own contacts",
         [](CRegEditorDlg& dlg) -> ui::Window& {
             auto& page = Show<CTermContactPage>(dlg, dlg.ContactNode);
             Cell(page, CTermContactPage::IDC_INPUTS, CTermContactPage::kName, 1, "廊下",
                  ui::GridEvent::CellChanged);
             return page;
         },
         7, "SELECT SENCER_NAME FROM M_INPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = 'T01' AND CHID = 1",
         "センサ", "廊下"},
        {"output device",
         [](CRegEditorDlg& dlg) -> ui::Window& {
             auto& page = Show<COutputExpPage>(dlg, dlg.OutputNodes[0]);
             ChooseBreakContact(page, COutputExpPage::IDC_GRID);
             return page;
         },
         9, "SELECT OUTPUT_MKBRK FROM M_OUTPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = 'O01' AND CHID = 1", "1",
         "0"},
        {"access controller",
         [](CRegEditorDlg& dlg) -> ui::Window& {
             auto& page = Show<CAccessCtrlPage>(dlg, dlg.CtrlNodes[0].access);
             SetText(page, CAccessCtrlPage::IDC_IDLE_NAME, "裏口");
             return page;
         },
         10, "SELECT IDLE_NAME FROM M_CARDDEV WHERE TERM_ID = ? AND ERIA_IDX = 2", "玄関", "裏口"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass creates a trigger that aborts every M_TERMINFO update, and the second
        // drops it. The same edit is therefore saved once with the stamp failing and once with it
        // working.
        for (const bool failing : {true, false}) {
            if (failing)
                SystemConn->Execute(
                    "CREATE TEMP TRIGGER fail_terminfo BEFORE UPDATE ON M_TERMINFO BEGIN SELECT RAISE(ABORT, "
                    "'injected'); END");
            else
                SystemConn->Execute("DROP TRIGGER fail_terminfo");
            // Remembers how many boxes came before this run, so only this run's boxes are
            // searched.
            const std::size_t first = script_.Calls().size();
            RunEditor([&](CRegEditorDlg& dlg) {
                ui::Window& page = c.edit(dlg);
                SaveWithYes(page);
                // The page stays modified only when the save was taken back.
                EXPECT_EQ(dynamic_cast<CEditorPage&>(page).IsModified(), failing);
            });
            bool boxShown = false;
            for (std::size_t i = first; i < script_.Calls().size(); ++i)
                boxShown = boxShown || script_.Calls()[i].text == "送信機情報テーブルの更新に失敗しました。";
            EXPECT_EQ(boxShown, failing);
            // A failed stamp leaves the page's own row at its stored value, so the rows and the
            // stamp commit together.
            EXPECT_EQ(Text(c.row), failing ? c.stored : c.saved);
            // Each case stamps a different item, so the stamp is still empty in its failing pass
            // and has 14 characters once the save stands.
            EXPECT_EQ(ItemStamp(c.item).size(), failing ? 0u : 14u);
        }
    }
}

}  // namespace
