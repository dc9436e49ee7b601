// The basic-data row's stamps when a page or the editor writes the row back: every writer changes its own
// columns and leaves the stamps as they stand, so that the backup and the terminal dialogs still see when the
// row was last read from and written to the terminal.
#include <functional>
#include <string>

#include "GridPageTest.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CLinePage.h"
#include "editor/CReportDestPage.h"
#include "editor/EditorMessages.h"

namespace {

class KihonStampsTest : public GridPageTest {
  public:
    using GridPageTest::Open;
    void SaveWithYes(ui::Window& page) {
        for (int i = 0; i < 3; ++i)
            script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
    }
};

// Each case resets terminal 0 to the same three stamps, runs one writer through the editor, then
// checks that the writer's own column took the new value while the three stamps read back
// unchanged.
TEST_F(KihonStampsTest, WritersKeepTheStamps) {
    // Each case names one writer, the lambda that makes it write the row, and the M_KIHON column
    // and text expected afterwards.
    const struct {
        const char* name;
        std::function<void(KihonStampsTest&, CRegEditorDlg&)> write;
        const char* column;
        const char* written;
    } cases[] = {
        {"report destinations",
         [](KihonStampsTest& t, CRegEditorDlg& dlg) {
             auto& page = t.Open<CReportDestPage>(dlg, "特定データ(回線)設定", true);
             Type(page, CReportDestPage::IDC_DEST_GRID, 1, 2, "0311112222");
             t.SaveWithYes(page);
         },
         "TUHOSAKI_TELNO_B", "0311112222"},
        {"line and basic data",
         [](KihonStampsTest& t, CRegEditorDlg& dlg) {
             auto& page = t.Open<CLinePage>(dlg, "基本データ設定", true);
             page.SetDlgItemText(CLinePage::IDC_TELNO, "0355556666");
             t.SaveWithYes(page);
         },
         "TELNO", "0355556666"},
        {"device configuration",
         [](KihonStampsTest& t, CRegEditorDlg& dlg) {
             // This case relies on the editor opening on the device configuration page; the
             // dynamic_cast throws if another page is current.
             auto& page = dynamic_cast<CDeviceConfigPage&>(*dlg.CurrentPage());
             page.SetDlgItemText(CDeviceConfigPage::IDC_NAME, "新本社ビル");
             // Sending the change notice after setting the text makes the page see the edit as
             // typed, as the fixture's Type does.
             page.OnCommand(CDeviceConfigPage::IDC_NAME, ui::Notify::Change);
             t.SaveWithYes(page);
         },
         "BUKKEN_NAME", "新本社ビル"},
        {"mode change within a group",
         [](KihonStampsTest&, CRegEditorDlg& dlg) {
             // The mode moves to 1 and the editor is told of it, with no page saved; the case
             // expects PD_UMU to read 1 afterwards.
             CurrentTerminal.TUHO_MODE = 1;
             dlg.SendMessage(WM_MODE_CHANGED, 0, 1);
         },
         "PD_UMU", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTerminal(0);
        // The three stamps get different values, so a writer that swapped or reset any of them
        // shows in the check below.
        Exec(
            "UPDATE M_KIHON SET \"UPDATE\" = '20240101000000', READDATE = '20240102000000', "
            "WRITEDATE = '20240103000000', TELNO = '0312345678', CARD_OPEMODE = 0");
        RunEditor([&](CRegEditorDlg& dlg) { c.write(*this, dlg); });
        EXPECT_EQ(Text(std::string("SELECT ") + c.column + " FROM M_KIHON WHERE TERM_ID = ?"), c.written);
        // Joining the stamps with '/' checks all three in one query, and the failure message shows
        // which one moved.
        EXPECT_EQ(
            Text("SELECT \"UPDATE\" || '/' || READDATE || '/' || WRITEDATE FROM M_KIHON WHERE TERM_ID = ?"),
            "20240101000000/20240102000000/20240103000000");
    }
}

}  // namespace
