/*
 * Tests the terminal registration editor through its dialog, tree and pages, against a real
 * terminal database and the management database. Each test seeds rows with Exec or the table
 * classes, and RunEditor runs the dialog while a callback drives it by keys, selections and
 * messages. script_ records the message boxes the editor shows and hands back the answers queued
 * with Answer, so every question and error can be checked in order. Once the dialog has closed,
 * the stored rows, files and globals are read to prove what was written. Helpers build the
 * expected tree for each terminal mode, and the mode-change tests expect that tree to change with
 * the mode.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/TermDbSchema.h"
#include "db/tables/CCardTable.h"
#include "editor/CCardRegPage.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CLinePage.h"
#include "editor/CSignalCodePage.h"
#include "editor/EditorMessages.h"
#include "editor/EditorPages.h"
#include "editor/TermModeRebuild.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "tests/support/ReadOnlyFile.h"

// AddressSanitizer calls this hook at start-up; the returned option turns its leak check off for
// the whole test binary.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// The tree as indented lines.
void Outline(ui::Tree& tree, ui::TreeItem item, int depth, std::vector<std::string>& out) {
    // A null item ends the sibling chain, so an empty subtree adds nothing and the recursion stops
    // at leaves.
    for (; item != 0; item = tree.GetNextSiblingItem(item)) {
        // Each level indents two spaces: the root is at column 0, its children at 2, their
        // children at 4, matching the strings in ExpectedTree.
        out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(item));
        Outline(tree, tree.GetChildItem(item), depth + 1, out);
    }
}

std::vector<std::string> Outline(ui::Tree& tree) {
    std::vector<std::string> out;
    // Starts at the root with depth 0, so the first line carries no indent.
    Outline(tree, tree.GetRootItem(), 0, out);
    return out;
}

// Builds the outline the editor should show for a terminal made by MakeTerminal(mode) after
// AddGuardDestinations. For mode 2 the signal and output nodes are left out and the four trailing
// nodes are added, so 10 + 4 + 7 + 4 = 25 lines; mode 0 gives 22, mode 1 gives 23 and mode 3 gives
// 26.
std::vector<std::string> ExpectedTree(int mode) {
    std::vector<std::string> t{"警備先端末登録",
                               "  本社ビル",
                               "    警備先一覧",
                               "      01-東棟",
                               "      02-西棟",
                               "      共用部設定",
                               "    システム設定",
                               "      基本データ設定",
                               "      特定データ(回線)設定",
                               "      特定データ(メール)設定"};
    // Only modes 1 and 3 have the three-digit signal node. It is the fourth child of "システム設定",
    // which is what tests check through SystemNodes[3].
    if (mode == 1 || mode == 3)
        t.push_back("      特定データ(3桁信号)設定");
    // "01" and "03" are the input expansion units that AddGuardDestinations switches on.
    t.insert(t.end(),
             {"    送信機(接点入出力)設定", "    入力増設装置(接点入出力)設定", "      01", "      03"});
    // Only modes 0 and 1 have the output expansion node.
    if (mode == 0 || mode == 1)
        t.push_back("    出力増設装置(接点出力)設定");
    // "02" with its two children is the card reader that AddGuardDestinations switches on.
    t.insert(t.end(), {"    ｱｸｾｽｺﾝﾄﾛｰﾗ設定", "      02", "        ｱｸｾｽｺﾝﾄﾛｰﾗ", "        解錠用暗証番号選択",
                       "    カード設定", "    解錠用暗証番号設定", "    警備先グループ設定"});
    // Modes 2 and 3 share these four extra nodes at the end of the list.
    if (mode >= 2)
        t.insert(t.end(),
                 {"    簡易スケジュール", "    特定日", "    簡易入退", "    ＩＰアドレス・メール設定"});
    return t;
}

class RegEditorTest : public EditorFixture {
  protected:
    // Writes two guard destinations and switches on three devices, so the tree has children under
    // the guard list, the input expansion node and the access controller node.
    void AddGuardDestinations() {
        // "02" is written before "01". The expected tree lists "01-東棟" first, so the editor must
        // order by number and not by insertion.
        for (const auto& [no, name] : {std::pair{"02", "西棟"}, std::pair{"01", "東棟"}}) {
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.KEIBISAKI_NO = no;
            rec.KEIBISAKI_NAME = name;
            // The tenant id is "T0" plus the number, for example "T002" for the west wing.
            rec.TENANTO_ID = std::string("T0") + no;
            ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
        }
        // Input units 1 and 3 and card reader 2 become the "01", "03" and "02" nodes in
        // ExpectedTree.
        Exec("UPDATE M_TERMCONSTRUCT SET INDEVICE1_UMU = 1, INDEVICE3_UMU = 1, CARDREADER2_UMU = 1");
    }

    // Finds a child of "システム設定" by its text. The path runs root → "本社ビル" → "システム設定", so the
    // terminal must carry that name.
    ui::TreeItem SystemChild(CRegEditorDlg& dlg, const char* text) {
        ui::Tree& tree = dlg.Tree();
        const ui::TreeItem system = Child(tree, Child(tree, tree.GetRootItem(), "本社ビル"), "システム設定");
        return Child(tree, system, text);
    }
};

// Runs the tree test once for each terminal mode given by INSTANTIATE_TEST_SUITE_P below.
class TreeByModeTest : public RegEditorTest, public testing::WithParamInterface<int> {};

TEST_P(TreeByModeTest, NodesFollowTheTerminalMode) {
    const int mode = GetParam();
    MakeTerminal(mode);
    AddGuardDestinations();
    RunEditor([&](CRegEditorDlg& dlg) {
        // The whole tree, compared line by line, must match the mode's outline. The terminal node
        // is selected at start and the caption names the mode.
        EXPECT_EQ(Outline(dlg.Tree()), ExpectedTree(mode));
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.Tree().GetSelectedItem()), "本社ビル");
        EXPECT_EQ(dlg.GetWindowText(), std::string("13:警備先情報登録 (") + TerminalModeName(mode) + ")");
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeByModeTest, testing::Values(0, 1, 2, 3));

TEST_F(RegEditorTest, FailedGuardReadLeavesTheTreeEmpty) {
    // Without the guard table, reading the guard destinations fails before the tree is filled.
    Exec("DROP TABLE M_KEIBISAKI");
    RunEditor([&](CRegEditorDlg& dlg) {
        EXPECT_EQ(dlg.Tree().GetCount(), 0);
        EXPECT_EQ(dlg.CurrentPage(), nullptr);
        // With no page to ask, ESC is the way out.
        ui::test::PressKey(dlg, ui::Key::Escape);
        EXPECT_TRUE(dlg.IsEnded());
    });
    // The read failure is the first message shown.
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls().front().text, "警備先情報の読み込みに失敗しました");
}

// A change between the mode groups makes the terminal's database anew with the new mode's defaults.
TEST_F(RegEditorTest, ModeChangeBetweenGroupsRebuildsTheDatabaseAndTheTree) {
    AddGuardDestinations();
    // Makes the current terminal the only entry of the terminal list, so the rebuild has a list
    // row and an entry to update (checked below).
    AllocateTermLists();
    TermListEntries()[0] = CurrentTerminal;
    TermCount = 1;
    // No cards are stored, so the change of mode has no card question to ask and script_ stays
    // empty.
    CCardTable().ClearAllCards(kTerm);
    RunEditor([&](CRegEditorDlg& dlg) {
        // Modes 0 and 1 have the signal or output nodes and 2 and 3 have the trailing nodes, so
        // this crosses from one group of modes to the other.
        dlg.SendMessage(WM_MODE_CHANGED, 1, 2);
        EXPECT_EQ(CurrentTerminal.TUHO_MODE, 2);
        EXPECT_EQ(Settings.PcMode, 2);
        std::vector<std::string> expected = ExpectedTree(2);
        // The new database has the one default guard destination and no devices.
        expected.erase(expected.begin() + 3, expected.begin() + 5);
        expected.insert(expected.begin() + 3, "      01-本社ビル");
        std::erase(expected, "      01");
        std::erase(expected, "      03");
        // Drops the access controller "02" and its two children. The new database has no card
        // reader, so three lines go.
        const auto ctrl = std::find(expected.begin(), expected.end(), "      02");
        expected.erase(ctrl, ctrl + 3);
        EXPECT_EQ(Outline(dlg.Tree()), expected);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::DeviceConfig);
        EXPECT_EQ(dlg.GetWindowText(), std::string("13:警備先情報登録 (") + TerminalModeName(2) + ")");
    });
    // A rebuild that succeeds shows no message at all.
    EXPECT_TRUE(script_.Calls().empty());
    // PD_UMU in the basic data carries the mode, so 2 here proves the defaults of mode 2 were
    // written.
    EXPECT_EQ(Text("SELECT PD_UMU FROM M_KIHON WHERE TERM_ID = ?"), "2");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "1");
    EXPECT_EQ(Text("SELECT INDEVICE1_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "0");
    const sql::Recordset rs(*SystemConn, "SELECT TUHO_MODE FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    ASSERT_EQ(rs.RecordCount(), 1) << "the list row is updated, not deleted";
    EXPECT_EQ(rs.Field(0).value_or(""), "2");
    EXPECT_EQ(TermListEntries()[0].TUHO_MODE, 2);
    // The rebuilt terminal's card operation mode is 4, the value the line page shows as a blank.
    EXPECT_EQ(CardOpMode, 4);
    // The temporary ".new" database and the ".old" copy, both named with the writer tag, must not
    // be left behind.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("MDB/TAB123456.mdb." + os::WriterTag() + ".new")));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("MDB/TAB123456.mdb." + os::WriterTag() + ".old")));
    FreeTermLists();
}

// A rebuild that fails at any step leaves the terminal on its old database, its row and its mode.
class FailedModeChangeTest : public RegEditorTest, public testing::WithParamInterface<const char*> {};

// "file" and "list row" fail inside the editor. "defaults" calls RebuildTerminalForMode directly
// with a broken schema and runs no editor. All three then share the checks after the branch.
TEST_P(FailedModeChangeTest, LeavesTheTerminalAsItWas) {
    const std::string step = GetParam();
    AddGuardDestinations();
    if (step == "file") {
        // Something the temporary database cannot replace stands under its name.
        std::filesystem::create_directories(folder_.Path("MDB/TAB123456.mdb." + os::WriterTag() + ".new/x"));
    } else if (step == "list row") {
        // The temporary trigger aborts any update of the terminal list, so the last step of the
        // rebuild fails.
        SystemConn->Execute(
            "CREATE TEMP TRIGGER fail_terminfo BEFORE UPDATE ON M_TERMINFO BEGIN SELECT RAISE(ABORT, "
            "'injected'); "
            "END");
    } else {
        // The default records fail half-way: a table the new database is made without.
        std::vector<sql::TableDef> broken = TermDbSchema::Tables();
        // M_MAIL is left out of the schema, so writing the default records fails part way through.
        std::erase_if(broken, [](const sql::TableDef& t) { return t.name == "M_MAIL"; });
        TERMINFO_REC changed = CurrentTerminal;
        changed.TUHO_MODE = 2;
        // A return of 0 is the failure the test expects from the rebuild.
        EXPECT_EQ(editor::RebuildTerminalForMode(changed, broken), 0);
    }
    if (step != "defaults")
        RunEditor([&](CRegEditorDlg& dlg) {
            dlg.SendMessage(WM_MODE_CHANGED, 1, 2);
            EXPECT_EQ(CurrentTerminal.TUHO_MODE, 0);
            // ScheduleNode stays 0 because the tree of mode 0 is kept and has no schedule node.
            // The first guard node is still the old "01-東棟".
            EXPECT_EQ(dlg.ScheduleNode, 0u);
            EXPECT_EQ(dlg.Tree().GetItemText(dlg.GuardNodes[0]), "01-東棟");
            ASSERT_EQ(script_.Calls().size(), 1u);
            EXPECT_EQ(script_.Calls()[0].text, "テーブルの作成に失敗しました。");
        });
    EXPECT_EQ(CurrentTerminal.TUHO_MODE, 0);
    EXPECT_EQ(Settings.PcMode, 0);
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "2")
        << "the old database is current";
    // A write to the old database must still succeed after the failed rebuild.
    Exec("UPDATE M_KIHON SET BUKKEN_NAME = 'x' WHERE TERM_ID = ?", {kTerm});  // and usable
    const sql::Recordset rs(*SystemConn, "SELECT TUHO_MODE FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Field(0).value_or(""), "0");
    // No ".old" copy may remain whichever step failed.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("MDB/TAB123456.mdb." + os::WriterTag() + ".old")));
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedModeChangeTest, testing::Values("file", "defaults", "list row"));

// A database an administrator made read-only may not be deleted, so it is not replaced either: the mode
// change fails as the delete of the old database would, before anything is built, whatever the system's
// protection of hard links allows. The terminal keeps its database, its row and its mode.
TEST_F(RegEditorTest, ModeChangeLeavesAReadOnlyDatabase) {
    AddGuardDestinations();
    // ReadOnlyFile makes the database read-only, and Unchanged below proves it was neither
    // replaced nor written.
    const ReadOnlyFile kept(folder_.Path("MDB/TAB123456.mdb"));
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.SendMessage(WM_MODE_CHANGED, 1, 2);
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.GuardNodes[0]), "01-東棟");
        EXPECT_EQ(dlg.ScheduleNode, 0u);
    });
    // Only the delete failure is shown, with the "削除" caption and the error icon.
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "送信機登録情報テーブルの削除に失敗しました。");
    EXPECT_EQ(script_.Calls()[0].caption, "削除");
    EXPECT_EQ(script_.Calls()[0].icon, ui::mb::IconError);
    EXPECT_TRUE(kept.Unchanged());
    EXPECT_EQ(CurrentTerminal.TUHO_MODE, 0);
    EXPECT_EQ(Settings.PcMode, 0);
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "2")
        << "the old database is current";
    const sql::Recordset rs(*SystemConn, "SELECT TUHO_MODE FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Field(0).value_or(""), "0");
    // Exactly two entries in the folder prove no temporary database was built next to the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path("MDB")),
                            std::filesystem::directory_iterator()),
              2)
        << "the management database and the terminal's, nothing built beside them";
}

// A node without a page leaves the page before it on screen and editable; its edits are asked about when the
// operator moves on from there.
TEST_F(RegEditorTest, PageLeftOnScreenByANodeWithoutAPageIsAskedAbout) {
    // Cancel runs first and leaves the name unsaved, so the Yes run starts again from "本社ビル".
    for (const int answer : {ui::IDCANCEL, ui::IDYES}) {
        const std::size_t first = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            ui::Tree& tree = dlg.Tree();
            const ui::TreeItem system = Child(tree, dlg.TermNode, "システム設定");
            // "システム設定" has no page of its own, so the terminal's device page stays on screen.
            tree.SelectItem(system);
            ASSERT_EQ(dlg.CurrentPageNumber(), page::DeviceConfig) << "the page stays on screen";
            CEditorPage& shown = *dlg.CurrentPage();
            shown.SetDlgItemText(CDeviceConfigPage::IDC_NAME, "新本社ビル");
            // Setting the text alone does not mark the page; the change notification is what marks
            // it modified.
            shown.OnCommand(CDeviceConfigPage::IDC_NAME, ui::Notify::Change);
            script_.Answer(answer);
            // Moving on to a node that has a page raises the question about the edits on the page
            // left on screen.
            tree.SelectItem(SystemChild(dlg, "基本データ設定"));
            if (answer == ui::IDCANCEL) {
                // Cancel moves the selection back to the node without a page and keeps the edit
                // pending.
                EXPECT_EQ(tree.GetSelectedItem(), system);
                ASSERT_EQ(dlg.CurrentPageNumber(), page::DeviceConfig);
                EXPECT_TRUE(dlg.CurrentPage()->IsModified());
            } else {
                EXPECT_EQ(dlg.CurrentPageNumber(), page::Line);
            }
        });
        EXPECT_GT(script_.Calls().size(), first) << "the edits are asked about";
        // Only Yes stores the new terminal name.
        EXPECT_EQ(CurrentTerminal.TERM_NAME, answer == ui::IDYES ? "新本社ビル" : "本社ビル");
    }
}

// The basic data's mode word and the terminal's mode change together: a failed write reports and the
// terminal keeps its mode, whether the page or the editor writes it.
TEST_F(RegEditorTest, FailedModeWordKeepsTheOldMode) {
    // Each case reaches the same mode word update by a different path. The trigger below makes
    // that update fail, so both cases must end with mode 1 in every place.
    const struct {
        const char* name;
        std::function<void(CRegEditorDlg&)> change;
    } cases[] = {
        {"the device page's save",
         [this](CRegEditorDlg& dlg) {
             CEditorPage& page = *dlg.CurrentPage();
             // Index 0 of the mode combo differs from the terminal's mode 1, so F2 tries to change
             // PD_UMU.
             dynamic_cast<ui::ComboBox*>(page.GetDlgItem(CDeviceConfigPage::IDC_MODE))->SetCurSel(0);
             page.OnCommand(CDeviceConfigPage::IDC_MODE, ui::Notify::SelChange);
             script_.Answer(ui::IDYES);
             ui::test::PressKey(page, ui::Key::F2);
         }},
        {"the editor's mode message",
         [](CRegEditorDlg& dlg) {
             // The globals are set to 0 before the message, so the editor tries to write mode 0
             // into the basic data.
             CurrentTerminal.TUHO_MODE = 0;
             Settings.PcMode = 0;
             dlg.SendMessage(WM_MODE_CHANGED, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeTerminal runs again for each case, so the second case starts from a fresh mode-1
        // terminal.
        MakeTerminal(1);
        Exec(
            "CREATE TEMP TRIGGER fail_mode BEFORE UPDATE OF PD_UMU ON M_KIHON WHEN NEW.PD_UMU <> OLD.PD_UMU "
            "BEGIN SELECT RAISE(ABORT, 'injected'); END");
        const std::size_t first = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            c.change(dlg);
            // The predicate is never true, so this runs for the full span and lets any posted work
            // finish before the checks.
            ui::test::RunUntil([] { return false; }, 300);
            // SystemNodes[3] exists only in the trees of modes 1 and 3, so a nonzero node shows
            // the mode-1 tree was kept.
            EXPECT_NE(dlg.SystemNodes[3], 0u) << "the tree of mode 1 stays";
            EXPECT_EQ(dlg.CurrentPageNumber(), page::DeviceConfig);
        });
        // Only the messages of this case are collected, starting at the count taken before it ran.
        std::vector<std::string> texts;
        for (std::size_t i = first; i < script_.Calls().size(); ++i)
            texts.push_back(script_.Calls()[i].text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "基本データテーブルの更新に失敗しました。"),
                  texts.end());
        // Mode 1 must stay in the globals, in the basic data and in the terminal list row
        // together.
        EXPECT_EQ(CurrentTerminal.TUHO_MODE, 1);
        EXPECT_EQ(Settings.PcMode, 1);
        EXPECT_EQ(Text("SELECT PD_UMU FROM M_KIHON WHERE TERM_ID = ?"), "1");
        const sql::Recordset rs(*SystemConn, "SELECT TUHO_MODE FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
        EXPECT_EQ(rs.Field(0).value_or(""), "1");
    }
}

TEST_F(RegEditorTest, ModeChangeWithinAGroupKeepsTheTables) {
    AddGuardDestinations();
    RunEditor([&](CRegEditorDlg& dlg) {
        CurrentTerminal.TUHO_MODE = 1;
        // Modes 0 and 1 are in the same group, so the tables and the two guard destinations stay,
        // and only PD_UMU changes.
        dlg.SendMessage(WM_MODE_CHANGED, 0, 1);
        EXPECT_NE(dlg.SystemNodes[3], 0u) << "the signal node of mode 1";
    });
    EXPECT_EQ(Text("SELECT PD_UMU FROM M_KIHON WHERE TERM_ID = ?"), "1");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "2");
}

// The signal-code page: load, edit, save, leave.
class SignalPageTest : public RegEditorTest {
  protected:
    void SetUp() override {
        RegEditorTest::SetUp();
        // Mode 1 has the three-digit signal node, which Open selects.
        MakeTerminal(1);
    }
    CSignalCodePage& Open(CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(SystemChild(dlg, "特定データ(3桁信号)設定"));
        EXPECT_EQ(dlg.CurrentPageNumber(), page::SignalCode);
        // The cast throws std::bad_cast if another page is on screen.
        return dynamic_cast<CSignalCodePage&>(*dlg.CurrentPage());
    }
    // The cast result is dereferenced without a check, so id must name a spreadsheet control on
    // the page.
    static ui::CSpreadSheet& Grid(CSignalCodePage& page, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(id));
    }
    // Types into a code cell as the operator does and leaves it.
    static void Edit(CSignalCodePage& page, int id, int row, const std::string& text) {
        ui::CSpreadSheet& grid = Grid(page, id);
        // Column 2 holds the code. Row r of the left grid is code r; row r of the right grid is
        // code 24 + r.
        grid.SetActiveCell(2, row);
        grid.SetFocus();
        ui::test::TypeText(page, text);
        // Enter commits the typed text and Left moves off the cell, as an operator leaves it.
        ui::test::PressKey(page, ui::Key::Enter);
        ui::test::PressKey(page, ui::Key::Left);
    }
};

TEST_F(SignalPageTest, ShowsTheStoredCodesBesideTheEventNames) {
    Exec("UPDATE M_SIGNAL SET SIGNAL_CODE25 = '321'");
    RunEditor([&](CRegEditorDlg& dlg) {
        CSignalCodePage& page = Open(dlg);
        // Left row 1 is code 1, with its event name in column 1 and its stored default "005" in
        // column 2.
        EXPECT_EQ(Grid(page, CSignalCodePage::IDC_LEFT_GRID).GetCellText(1, 1), "警備開始");
        EXPECT_EQ(Grid(page, CSignalCodePage::IDC_LEFT_GRID).GetCellText(2, 1), "005");
        // Right row 1 is code 25: column 0 shows its number and column 2 the "321" stored above.
        EXPECT_EQ(Grid(page, CSignalCodePage::IDC_RIGHT_GRID).GetCellText(0, 1), "25");
        EXPECT_EQ(Grid(page, CSignalCodePage::IDC_RIGHT_GRID).GetCellText(2, 1), "321");
        EXPECT_FALSE(page.IsModified());
    });
}

TEST_F(SignalPageTest, SaveWritesTheCodesAndStampsTheItem) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSignalCodePage& page = Open(dlg);
        // SetCellText does not mark the page modified, so the first save click below does nothing.
        Grid(page, CSignalCodePage::IDC_LEFT_GRID).SetCellText(2, 1, "7");
        // Right row 24 is code 48. Its emptied cell is stored as three underscores.
        Grid(page, CSignalCodePage::IDC_RIGHT_GRID).SetCellText(2, 24, "");
        page.OnCommand(ids::IDC_SAVE, ui::Notify::Clicked);  // not modified: nothing happens
        EXPECT_TRUE(script_.Calls().empty());
        // "12a" is stored as "012" below: the letter is not kept and the digits are zero-padded to
        // three. The "7" set above becomes "007".
        Edit(page, CSignalCodePage::IDC_LEFT_GRID, 2, "12a");
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        // F2 asks first; the Yes queued above lets the save run.
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Text("SELECT SIGNAL_CODE1 FROM M_SIGNAL WHERE TERM_ID = ?"), "007");
    EXPECT_EQ(Text("SELECT SIGNAL_CODE2 FROM M_SIGNAL WHERE TERM_ID = ?"), "012");
    EXPECT_EQ(Text("SELECT SIGNAL_CODE48 FROM M_SIGNAL WHERE TERM_ID = ?"), "___");
    const sql::Recordset rs(*SystemConn, "SELECT LAST_UPDATE7 FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    EXPECT_EQ(rs.Field(0).value_or("").size(), 14u) << "item 6 stamped";
}

TEST_F(SignalPageTest, FailedSaveKeepsThePageModifiedAndTheRowAsItWas) {
    // The update of M_SIGNAL is made to fail, so the save reports an error after its confirmation,
    // giving two calls in all.
    FailOn("UPDATE", "M_SIGNAL");
    RunEditor([&](CRegEditorDlg& dlg) {
        CSignalCodePage& page = Open(dlg);
        Edit(page, CSignalCodePage::IDC_LEFT_GRID, 1, "123");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
        ASSERT_EQ(script_.Calls().size(), 2u);
        EXPECT_EQ(script_.Calls()[1].text, "３桁信号コードテーブルの書込みでエラーが発生しました");
        // Leaving asks again; Cancel keeps the page.
        script_.Answer(ui::IDCANCEL);
        // SelectItem returns false when the page refuses to be left.
        EXPECT_FALSE(dlg.Tree().SelectItem(SystemChild(dlg, "基本データ設定")));
        EXPECT_EQ(dlg.CurrentPageNumber(), page::SignalCode);
    });
    EXPECT_EQ(Text("SELECT SIGNAL_CODE1 FROM M_SIGNAL WHERE TERM_ID = ?"), "005");
    const sql::Recordset rs(*SystemConn, "SELECT LAST_UPDATE7 FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    // The update stamp is written only when the save succeeds.
    EXPECT_EQ(rs.Field(0).value_or(""), "") << "nothing stamped";
}

TEST_F(SignalPageTest, InvalidCodeIsRefusedAndNothingWritten) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSignalCodePage& page = Open(dlg);
        // Right row 3 is code 27. Text set directly skips the cell's input filter, so the save's
        // own check must catch the space.
        Grid(page, CSignalCodePage::IDC_RIGHT_GRID).SetCellText(2, 3, "1 2");
        Edit(page, CSignalCodePage::IDC_LEFT_GRID, 1, "9");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        ASSERT_EQ(script_.Calls().size(), 2u);
        EXPECT_EQ(script_.Calls()[1].text, "信号コード(26～48)に不正な文字が含まれています");
        EXPECT_TRUE(page.IsModified());
    });
    EXPECT_EQ(Text("SELECT SIGNAL_CODE1 FROM M_SIGNAL WHERE TERM_ID = ?"), "005");
}

TEST_F(SignalPageTest, LeavingAsksAndEachAnswerDoesItsPart) {
    const struct {
        int answer;
        const char* stored;
        bool left;
    } cases[] = {{ui::IDYES, "444", true}, {ui::IDNO, "005", true}, {ui::IDCANCEL, "005", false}};
    for (const auto& c : cases) {
        // Resets the code before each case, so every case starts from "005".
        Exec("UPDATE M_SIGNAL SET SIGNAL_CODE1 = '005'");
        RunEditor([&](CRegEditorDlg& dlg) {
            CSignalCodePage& page = Open(dlg);
            Edit(page, CSignalCodePage::IDC_LEFT_GRID, 1, "444");
            script_.Answer(c.answer);
            dlg.Tree().SelectItem(SystemChild(dlg, "基本データ設定"));
            EXPECT_EQ(dlg.CurrentPageNumber(), c.left ? page::Line : page::SignalCode) << c.answer;
        });
        EXPECT_EQ(Text("SELECT SIGNAL_CODE1 FROM M_SIGNAL WHERE TERM_ID = ?"), c.stored) << c.answer;
    }
}

TEST_F(SignalPageTest, ViewOnlyUserCannotSave) {
    // USER_KENGEN 0 is a view-only user: save is disabled, cells are locked and F2 shows nothing.
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        CSignalCodePage& page = Open(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_TRUE(Grid(page, CSignalCodePage::IDC_LEFT_GRID).IsCellLocked(2, 1));
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(script_.Calls().empty());
    });
}

TEST_F(SignalPageTest, EscOnAModifiedPageAsksAndCancelKeepsTheEditor) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSignalCodePage& page = Open(dlg);
        Edit(page, CSignalCodePage::IDC_LEFT_GRID, 1, "1");
        // The first Esc is answered Cancel, so the editor stays open.
        script_.Answer(ui::IDCANCEL);
        ui::test::PressKey(page, ui::Key::Escape);
        ui::test::RunFor(50);
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].caption, "変更確認");
        // The second Esc is answered No, which closes the editor without saving.
        script_.Answer(ui::IDNO);
        ui::test::PressKey(page, ui::Key::Escape);
        // The dialog may end after the key is handled, so the loop waits for it.
        EXPECT_TRUE(ui::test::RunUntil([&] { return dlg.IsEnded(); }));
    });
    // No save ran, so the code keeps its default.
    EXPECT_EQ(Text("SELECT SIGNAL_CODE1 FROM M_SIGNAL WHERE TERM_ID = ?"), "005");
}

// The line and basic-data page.
class LinePageTest : public RegEditorTest {
  protected:
    CLinePage& Open(CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(SystemChild(dlg, "基本データ設定"));
        EXPECT_EQ(dlg.CurrentPageNumber(), page::Line);
        return dynamic_cast<CLinePage&>(*dlg.CurrentPage());
    }
    static void Select(CLinePage& page, int id, int index) {
        auto& combo = *dynamic_cast<ui::ComboBox*>(page.GetDlgItem(id));
        combo.SetCurSel(index);
    }
    static void SetText(CLinePage& page, int id, const std::string& text) { page.SetDlgItemText(id, text); }
    // Down the tree by key from where the editor opens to "基本データ設定", as the operator goes there.
    bool DownTheTreeToThePage(CRegEditorDlg& dlg) {
        const ui::TreeItem line = SystemChild(dlg, "基本データ設定");
        for (int n = 0; n < 20 && dlg.Tree().GetSelectedItem() != line; ++n)
            ui::test::SendKeyToWindow(dlg, ui::Key::Down);
        return dlg.CurrentPageNumber() == page::Line;
    }
    void Save(CLinePage& page) { ui::test::PressKey(page, ui::Key::F2); }
    // A row with card mode 0 and an own number, and one customer card registered.
    void StoreRowWithOneCard() {
        Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0, TELNO = '0312345678'");
        Exec("INSERT INTO M_CARDCOUNT (TERM_ID, KOKYAKU_CNT, JYUNKAI_CNT) VALUES (?, 1, 0)", {kTerm});
        Exec("INSERT INTO M_KOKYAKU_CARD (TERM_ID, SERIAL_NO, CARDREG_NO) VALUES (?, '00000001', 1)",
             {kTerm});
    }
};

TEST_F(LinePageTest, ShowsTheStoredRow) {
    // Trailing underscores pad the number to 24 characters, and the page shows "0312345678"
    // without them. '150830' splits into day "15" and time "08：30".
    Exec("UPDATE M_KIHON SET TELNO = '0312345678______________', TEIJI_JIKOKU = '150830', LINE_KIND = 3");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        EXPECT_EQ(ui::test::ReadControl(page, CLinePage::IDC_TELNO).text, "0312345678");
        EXPECT_EQ(ui::test::ReadControl(page, CLinePage::IDC_LINE_KIND).selected, 3);
        EXPECT_EQ(ui::test::ReadControl(page, CLinePage::IDC_TEIJI_DAY).text, "15");
        EXPECT_EQ(ui::test::ReadControl(page, CLinePage::IDC_TEIJI_TIME).text, "08：30");
        EXPECT_EQ(ui::test::ReadControl(page, CLinePage::IDC_CARD_MODE).selected, 0)
            << "mode 4 shows the blank";
        EXPECT_FALSE(page.IsModified());
    });
}

TEST_F(LinePageTest, ANewTerminalsRowIsNotAChange) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        EXPECT_FALSE(page.IsModified());
        dlg.Tree().SelectItem(SystemChild(dlg, "特定データ(回線)設定"));
        EXPECT_TRUE(script_.Calls().empty()) << "leaving an unchanged page asks nothing";
    });
}

TEST_F(LinePageTest, LineKindChangeResetsMethodsTheLineDoesNotAllow) {
    // The line kind is 3 with method A set; choosing line kind 0 must clear method A, as the check
    // on the stored row below shows.
    Exec(
        "UPDATE M_KIHON SET LINE_KIND = 3, TUHOSAKI_COMMFORM_A = 1, TUHOSAKI_COMMFORM_B = 0, CARD_OPEMODE = "
        "1, "
        "TELNO = '0312345678'");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        Select(page, CLinePage::IDC_LINE_KIND, 0);
        script_.Answer(ui::IDYES);
        Save(page);
        ASSERT_EQ(script_.Calls().size(), 2u);
        EXPECT_EQ(script_.Calls()[0].text, "更新します、よろしいですか？");
        // The second message is the warning about the reset methods, shown after the save.
        EXPECT_EQ(script_.Calls()[1].caption, "警告");
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Text("SELECT LINE_KIND FROM M_KIHON WHERE TERM_ID = ?"), "0");
    EXPECT_EQ(Text("SELECT TUHOSAKI_COMMFORM_A FROM M_KIHON WHERE TERM_ID = ?"), "0");
}

TEST_F(LinePageTest, EmptyOwnNumberAsksAndIsStoredAsUnderscores) {
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0, TELNO = '0312345678'");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        // An empty own number asks before saving and, after Yes, is stored as 24 underscores.
        SetText(page, CLinePage::IDC_TELNO, "");
        script_.Answer(ui::IDYES);
        Save(page);
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "自己電話番号が未入力ですが保存しますか？");
    });
    EXPECT_EQ(Text("SELECT TELNO FROM M_KIHON WHERE TERM_ID = ?"), std::string(24, '_'));
}

TEST_F(LinePageTest, InputFaultIsShownAndNothingWritten) {
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        // An empty ring count blocks the save before anything is asked, so the stored count stays
        // 30.
        SetText(page, CLinePage::IDC_RINGS_SET, "");
        Save(page);
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "開始中着信回数を入力して下さい");
        EXPECT_TRUE(page.IsModified());
    });
    EXPECT_EQ(Text("SELECT KAISHI_CYAKUSIN_CNT FROM M_KIHON WHERE TERM_ID = ?"), "30");
}

// Both ring counts take 0 to 30: a digit that would make 31 or more is not taken, whatever was there.
TEST_F(LinePageTest, RingCountsStopAtThirty) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        for (const int id : {CLinePage::IDC_RINGS_SET, CLinePage::IDC_RINGS_UNSET}) {
            const struct {
                const char* typed;
                const char* shown;
            } cases[] = {{"30", "30"}, {"31", "3"}, {"45", "4"}, {"099", "09"}};
            for (const auto& c : cases) {
                SetText(page, id, "");
                page.GotoDlgCtrl(id);
                ui::test::TypeText(page, c.typed);
                EXPECT_EQ(ui::test::ReadControl(page, id).text, c.shown)
                    << "control " << id << " typed " << c.typed;
            }
        }
    });
}

TEST_F(LinePageTest, FailedWriteKeepsTheRowTheCardsAndThePage) {
    StoreRowWithOneCard();
    // The row is written, then clearing the cards fails: the row must come back as it was.
    FailOn("DELETE", "M_KOKYAKU_CARD");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        // Combo index 3 is stored as CARD_OPEMODE 2, as the successful save below shows.
        Select(page, CLinePage::IDC_CARD_MODE, 3);
        script_.Answer(ui::IDYES);
        Save(page);
        ASSERT_EQ(script_.Calls().size(), 2u);
        EXPECT_EQ(script_.Calls()[0].text,
                  "カード運用モードが変更されました。\nカードの再登録が必要ですがよろしいですか？");
        EXPECT_EQ(script_.Calls()[1].text, "基本情報の書込みでエラーが発生しました");
        EXPECT_TRUE(page.IsModified());
        // Left without a save, the card page shows the card still stored: one typed into a row shown empty
        // would take its registration number.
        script_.Answer(ui::IDNO);
        dlg.Tree().SelectItem(dlg.CardNode);
        ASSERT_EQ(dlg.CurrentPageNumber(), page::CardReg);
        const auto& cards = dynamic_cast<CCardRegPage&>(*dlg.CurrentPage());
        EXPECT_EQ(cards.Grid(kCardListKokyaku).GetCellText(1, 1), "00000001");
    });
    EXPECT_EQ(Text("SELECT CARD_OPEMODE FROM M_KIHON WHERE TERM_ID = ?"), "0");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KOKYAKU_CARD WHERE TERM_ID = ?"), "1") << "cards kept";
}

TEST_F(LinePageTest, CardModeChangeWithCardsClearsThemAfterYes) {
    StoreRowWithOneCard();
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        Select(page, CLinePage::IDC_CARD_MODE, 3);
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        Save(page);
        EXPECT_FALSE(page.IsModified());
        // The global card mode follows the stored value 2 once the save succeeds.
        EXPECT_EQ(CardOpMode, 2);
    });
    EXPECT_EQ(Text("SELECT CARD_OPEMODE FROM M_KIHON WHERE TERM_ID = ?"), "2");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KOKYAKU_CARD WHERE TERM_ID = ?"), "0");
}

TEST_F(LinePageTest, MissingRowIsNoChangeToAskAbout) {
    // With the basic row gone the page reports a read error and has nothing to ask about when
    // left.
    Exec("DELETE FROM M_KIHON");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        EXPECT_FALSE(page.IsModified());
        dlg.Tree().SelectItem(SystemChild(dlg, "特定データ(回線)設定"));
        EXPECT_EQ(dlg.CurrentPageNumber(), page::ReportDest);
    });
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls()[0].text, "基本情報の読込みでエラーが発生しました");
    // No message may ask about saving.
    for (const auto& call : script_.Calls())
        EXPECT_EQ(call.text.find("保存"), std::string::npos) << call.text;
}

// Leaving with a changed card mode and an empty own number asks both: the card question does not stand in
// for the own-number one, and No to it keeps the row and the cards.
TEST_F(LinePageTest, LeavingAsksAboutTheEmptyOwnNumberAfterTheCardQuestion) {
    StoreRowWithOneCard();
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        Select(page, CLinePage::IDC_CARD_MODE, 3);
        SetText(page, CLinePage::IDC_TELNO, "");
        // The answers go in order to the question about leaving, then the card question, then the
        // own-number question; the last No cancels the whole save.
        for (const int answer : {ui::IDYES, ui::IDYES, ui::IDNO})
            script_.Answer(answer);
        dlg.Tree().SelectItem(SystemChild(dlg, "特定データ(回線)設定"));
        EXPECT_EQ(dlg.CurrentPageNumber(), page::Line) << "No to the own number stays";
    });
    ASSERT_EQ(script_.Calls().size(), 3u);
    EXPECT_EQ(script_.Calls()[1].text,
              "カード運用モードが変更されました。\nカードの再登録が必要ですがよろしいですか？");
    EXPECT_EQ(script_.Calls()[2].text, "自己電話番号が未入力ですが保存しますか？");
    // Both fields are read in one query, so "0/0312345678" shows that neither the card mode nor
    // the number changed.
    EXPECT_EQ(Text("SELECT CARD_OPEMODE || '/' || TELNO FROM M_KIHON WHERE TERM_ID = ?"), "0/0312345678");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KOKYAKU_CARD WHERE TERM_ID = ?"), "1");
}

TEST_F(LinePageTest, MissingRowIsNeverOverwrittenWithZeros) {
    Exec("DELETE FROM M_KIHON");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLinePage& page = Open(dlg);
        SetText(page, CLinePage::IDC_TELNO, "0399");
        // Even with edits and a Yes, a missing row is not created from the page's values.
        Select(page, CLinePage::IDC_CARD_MODE, 1);
        script_.Answer(ui::IDYES);
        Save(page);
    });
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KIHON WHERE TERM_ID = ?"), "0");
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls()[0].text, "基本情報の読込みでエラーが発生しました");
}

// The page's function keys act from the tree as from the page, once each. A view-only user's fields are all
// disabled, so the focus never leaves the tree: printing and help are reached by key from there.
TEST_F(LinePageTest, PageKeysActFromTheTreeWhereAViewOnlyUserKeepsTheFocus) {
    // PrintIntoPdfs returns the folder the printed files go to, so F9 can be counted by the files
    // it leaves.
    const std::string pdfDir = PrintIntoPdfs();
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0, TELNO = '0312345678'");
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        ASSERT_TRUE(ui::test::ReadControl(dlg, CRegEditorDlg::IDC_TREE).focused);
        ASSERT_TRUE(DownTheTreeToThePage(dlg));
        ASSERT_TRUE(ui::test::ReadControl(dlg, CRegEditorDlg::IDC_TREE).focused);
        // F2 is disabled for this user, F12 opens help and F9 prints. Each must act exactly once,
        // though sent to the tree and not to the page.
        for (const ui::Key key : {ui::Key::F2, ui::Key::F12, ui::Key::F9})
            ui::test::SendKeyToWindow(dlg, key);
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ヘルプファイルがありません"})
        << "F2 is disabled; F12 once";
    EXPECT_EQ(PdfFiles(pdfDir).size(), 1u) << "F9 printed once";
    // F2 did not save, so the number keeps its stored value.
    EXPECT_EQ(Text("SELECT TELNO FROM M_KIHON WHERE TERM_ID = ?"), "0312345678");
}

// An operator who changed a field and went back to the tree saves with F2 from there; the keys that the page
// has taken from one of its own fields are not given to it a second time.
TEST_F(LinePageTest, SaveAndPrintByKeyFromTheTreeAfterAnEdit) {
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0, TELNO = '0312345678'");
    RunEditor([&](CRegEditorDlg& dlg) {
        ASSERT_TRUE(DownTheTreeToThePage(dlg));
        CLinePage& page = dynamic_cast<CLinePage&>(*dlg.CurrentPage());
        // From the tree, the first Tab reaches the line kind and the second the own number,
        // selecting its text.
        for (const ui::Key key : {ui::Key::Tab, ui::Key::Tab})  // past the line kind to the own number
            ui::test::SendKeyToWindow(dlg, key);
        ASSERT_TRUE(ui::test::ReadControl(page, CLinePage::IDC_TELNO).focused);
        ui::test::TypeText(dlg, "0311112222");        // over the number, which the Tab selected
        // With unsaved edits, F9 shows the save-first message instead of printing.
        ui::test::SendKeyToWindow(dlg, ui::Key::F9);  // in the page: once
        for (const bool back : {true, true})
            ui::test::SendKeyToWindow(dlg, ui::Key::Tab, back);
        ASSERT_TRUE(ui::test::ReadControl(dlg, CRegEditorDlg::IDC_TREE).focused);
        ui::test::SendKeyToWindow(dlg, ui::Key::F9);  // in the tree: once
        script_.Answer(ui::IDYES);
        ui::test::SendKeyToWindow(dlg, ui::Key::F2);
    });
    // One save-first message for each F9 and one update question for F2 prove that no key reached
    // the page twice.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"データを保存してから印刷を実行してください。",
                                                    "データを保存してから印刷を実行してください。",
                                                    "更新します、よろしいですか？"}));
    // Only the first ten characters are compared, because the stored number is padded with
    // underscores.
    EXPECT_EQ(Text("SELECT TELNO FROM M_KIHON WHERE TERM_ID = ?").substr(0, 10), "0311112222");
}

}  // namespace
