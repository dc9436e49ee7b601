// What every screen shares: keys as data, bindings checked when the dialog is made, the fill guard,
// grid events mapped on the window, and strict DoModal under test.
#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ui;

// Control IDs shared by the template, the key table and the expected log lines; the tests match
// handlers by these numbers, so F2 pressing save shows up as "pressed 1022".
constexpr int kSave = 1022;
constexpr int kDelete = 1024;
constexpr int kHelp = 9;
constexpr int kName = 1026;
constexpr int kGrid = 1176;

// A dialog holding grid 3000, `width` dialog units wide.
DialogTemplate OneGridTemplate(int width) {
    DialogTemplate t;
    t.cx = 400;
    t.cy = 150;
    t.style = dialog_style::Visible;
    // Only the grid's width varies between callers. The tests use 380 units when columns should
    // fit and 120 units when the grid is meant to be narrower than its columns.
    t.controls = {{3000, ControlKind::Grid, "", 7, 7, width, 130, 0}};
    return t;
}

DialogTemplate ScreenTemplate() {
    DialogTemplate t;
    // Every binding-check failure and every strict DoModal report names the dialog by this id and
    // caption. The tests search for the text `dialog 140 "caption"`.
    t.id = 140;
    t.caption = "10:テスト画面";
    t.cx = 300;
    t.cy = 160;
    t.style = dialog_style::Visible;
    // Each control the key table presses must appear here as a Button, and each bound or mapped ID
    // must appear at all; otherwise Create throws, as BindingsAreCheckedWhenTheDialogIsMade shows.
    t.controls = {
        {kName, ControlKind::Edit, "", 7, 7, 100, 14, 0},
        {kGrid, ControlKind::Grid, "", 7, 25, 280, 100, 0},
        {kSave, ControlKind::Button, "F2:保存", 7, 135, 60, 16, 0},
        {kDelete, ControlKind::Button, "F4:削除", 70, 135, 60, 16, 0},
        {kHelp, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 133, 135, 60, 16, 0},
        {IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 196, 135, 60, 16, 0},
    };
    return t;
}

// A screen as the toolkit means it to be written: its template, its key table, its handlers.
class Screen : public Dialog {
  public:
    Screen() : Dialog(ScreenTemplate()) {
        // Each entry maps a key to a control to press. IfEnabled presses only an enabled button;
        // Swallow also consumes a key that pressed nothing; FocusButton moves the focus to the
        // button. Shift is part of the match, so Shift+F2 presses delete and not save.
        SetKeys({{Key::Escape, IDCANCEL},
                 {Key::F2, kSave, key_flag::IfEnabled | key_flag::Swallow},
                 {Key::F4, kDelete, key_flag::IfEnabled},
                 {Key::F12, kHelp, key_flag::FocusButton},
                 {Key::F2, kDelete, key_flag::Shift}});
        // The ID is captured by value, so each of the three handlers logs its own control.
        for (const int id : {kSave, kDelete, kHelp})
            MapCommand(id, Notify::Clicked, [this, id] { log.push_back("pressed " + std::to_string(id)); });
        MapCommand(kName, Notify::Change, [this] { log.push_back("name changed"); });
        // The handler is mapped on the window, not on a grid object. It still fires after the grid
        // is destroyed and made again by a second Create.
        MapGridEvent(kGrid, GridEvent::CellChanged, [this](GridEventArgs& a) {
            log.push_back("cell " + std::to_string(a.col) + "," + std::to_string(a.row));
        });
    }
    bool OnInitDialog() override {
        // Filling under the guard keeps the name text and grid sizing from logging. This is why
        // the log is empty right after Create.
        const FillGuard fill(*this);
        name->SetWindowText("山田");
        grid->SetColumnCount(2);
        grid->SetRowCount(3);
        return true;
    }
    // Bindings are checked against the template's control kinds when the dialog is created. The
    // tests reach the control through operator->.
    Bound<Edit> name{*this, kName};
    Bound<CSpreadSheet> grid{*this, kGrid};
    std::vector<std::string> log;
    // Holding the binding here makes it live as long as the screen, so Create checks it like the
    // two above.
    std::unique_ptr<BoundBase> extra;  // a binding a test adds
};

class ScreenToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override { test::TestApp(); }
};

TEST_F(ScreenToolkitTest, KeyTablePressesButtonsByItsFlags) {
    struct Case {
        const char* what;
        Key key;
        bool shift;
        bool saveEnabled;
        bool deleteEnabled;
        std::vector<std::string> pressed;
    };
    // In "Shift+F2", save is disabled and delete is enabled. The log shows delete, so the plain F2
    // entry plays no part. The F12 entry has no IfEnabled flag.
    const std::vector<Case> cases = {
        {"F2 presses save", Key::F2, false, true, true, {"pressed 1022"}},
        {"F2 with save disabled presses nothing", Key::F2, false, false, true, {}},
        {"F4 with delete disabled passes on", Key::F4, false, true, false, {}},
        {"F4 presses delete", Key::F4, false, true, true, {"pressed 1024"}},
        {"Shift+F2 is its own key", Key::F2, true, false, true, {"pressed 1024"}},
        {"F12 presses help without an enable check", Key::F12, false, true, true, {"pressed 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh screen per case keeps enable states and the log from carrying over.
        Screen screen;
        ASSERT_TRUE(screen.Create());
        screen.EnableDlgItem(kSave, c.saveEnabled);
        screen.EnableDlgItem(kDelete, c.deleteEnabled);
        // The key arrives while the name edit has the focus, not one of the buttons.
        screen.GotoDlgCtrl(kName);
        screen.log.clear();
        test::PressKey(screen, c.key, c.shift);
        EXPECT_EQ(screen.log, c.pressed);
    }
}

TEST_F(ScreenToolkitTest, SwallowAndFocusFlags) {
    // Records each key the dialog's key table did not consume, so the test can tell a swallowed
    // key from one passed on.
    struct Probe : Screen {
        bool PreTranslateMessage(const KeyMessage& message) override {
            if (Dialog::PreTranslateMessage(message))
                return true;
            passedOn.push_back(message.key);
            return false;
        }
        std::vector<Key> passedOn;
    };
    Probe screen;
    ASSERT_TRUE(screen.Create());
    screen.EnableDlgItem(kSave, false);
    screen.EnableDlgItem(kDelete, false);
    screen.GotoDlgCtrl(kName);
    // Both keys press nothing, because save and delete are disabled. Only F2 carries Swallow, so
    // only F4 reaches passedOn.
    test::PressKey(screen, Key::F2);  // swallowed
    test::PressKey(screen, Key::F4);  // passed on
    EXPECT_EQ(screen.passedOn, std::vector<Key>{Key::F4});
    // F12's FocusButton flag moves the focus from the name edit to the help button.
    test::PressKey(screen, Key::F12);
    EXPECT_TRUE(test::ReadControl(screen, kHelp).focused);
    EXPECT_FALSE(test::ReadControl(screen, kName).focused);
}

TEST_F(ScreenToolkitTest, EscapeThroughTheKeyTableEndsAModalRun) {
    Screen screen;
    // The pushed callback gives the modal run something to do. Escape goes through the key table
    // to IDCANCEL, which becomes DoModal's result.
    test::ModalHook::Push([](Dialog& d) { test::PressKey(d, Key::Escape); });
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
}

TEST_F(ScreenToolkitTest, BindingsAreCheckedWhenTheDialogIsMade) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> spoil;
        std::string expected;
    };
    // Each case damages a fresh screen before Create. The thrown logic_error must name the dialog
    // and also state the particular fault.
    const std::vector<Case> cases = {
        {"bound control of another kind",
         [](Screen& s) { s.extra = std::make_unique<Bound<Edit>>(s, kSave); },
         "control 1022 is a ui::Button, not a ui::Edit"},
        {"bound control missing", [](Screen& s) { s.extra = std::make_unique<Bound<Edit>>(s, 4711); },
         "control 4711 is not in the template (ui::Edit)"},
        {"command mapped to a missing control", [](Screen& s) { s.MapCommand(4712, Notify::Clicked, [] {}); },
         "a handler is mapped to control 4712, which is not in the template"},
        {"grid event mapped to a missing control",
         [](Screen& s) { s.MapGridEvent(4713, GridEvent::DoubleClick, [](GridEventArgs&) {}); },
         "a handler is mapped to control 4713, which is not in the template"},
        {"key table presses a control that is no button",
         [](Screen& s) {
             // The name edit is not a Button, so the check rejects a key entry that presses it.
             s.SetKeys({{Key::F5, kName}});
         },
         "the key table presses button 1026, which is not a button of the template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        c.spoil(screen);
        try {
            screen.Create();
            // Reached only if Create returned instead of throwing.
            ADD_FAILURE() << "no failure";
        } catch (const std::logic_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("dialog 140 \"10:テスト画面\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
        // A failed check leaves no window behind.
        EXPECT_FALSE(screen.IsWindow());
    }
}

TEST_F(ScreenToolkitTest, FillGuardSilencesChangesOnlyWhileItLives) {
    Screen screen;
    ASSERT_TRUE(screen.Create());
    // OnInitDialog's fill ran under its own guard, so nothing was logged.
    EXPECT_TRUE(screen.log.empty());  // the fill in OnInitDialog
    screen.SetDlgItemText(kName, "佐藤");
    EXPECT_EQ(screen.log, std::vector<std::string>{"name changed"});
    {
        // Ending the inner guard does not end filling while the outer guard lives. The text set
        // inside the outer guard therefore adds nothing to the log.
        const FillGuard outer(screen);
        { const FillGuard inner(screen); }
        EXPECT_TRUE(screen.IsFilling());
        screen.SetDlgItemText(kName, "鈴木");
    }
    EXPECT_FALSE(screen.IsFilling());
    // Still only the one "name changed" from before the guards.
    EXPECT_EQ(screen.log.size(), 1u);
}

// A field that writes its own text back (padded, say) changes only where the text differs: the same text
// notifies nothing and leaves the caret where the operator put it.
TEST_F(ScreenToolkitTest, TextWrittenBackUnalteredIsNoChange) {
    Screen screen;
    ASSERT_TRUE(screen.Create());
    screen.GotoDlgCtrl(kName);
    // Writing back identical text must leave this caret position alone.
    screen.name->SetSel(2, 2);  // after 山
    screen.name->SetWindowText("山田");
    EXPECT_TRUE(screen.log.empty());
    EXPECT_EQ(screen.name->GetCaretPos(), 2);
    // Different text notifies once.
    screen.name->SetWindowText("山田太郎");
    EXPECT_EQ(screen.log, std::vector<std::string>{"name changed"});
}

TEST_F(ScreenToolkitTest, GridEventsMappedOnTheWindowSurviveANewGrid) {
    Screen screen;
    // The same Screen object is created and destroyed twice. The second round checks that the
    // constructor's grid mapping reaches the new grid window.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(screen.Create());
        screen.log.clear();
        // Typing into cell (1,2) and ending the edit fires CellChanged with col 1 and row 2.
        screen.grid->SetActiveCell(1, 2);
        screen.grid->SetFocus();
        test::TypeText(screen, "7");
        screen.grid->SetEditing(false);
        EXPECT_EQ(screen.log, std::vector<std::string>{"cell 1,2"});
        {
            // The same steps under a guard log nothing, so the guard silences grid events as well
            // as edit changes.
            const FillGuard fill(screen);
            screen.grid->SetActiveCell(2, 2);
            test::TypeText(screen, "8");
            screen.grid->SetEditing(false);
        }
        EXPECT_EQ(screen.log.size(), 1u);
        // Destroyed so the next round's Create makes a new grid.
        screen.DestroyWindow();
    }
}

TEST_F(ScreenToolkitTest, StrictDoModalWithoutAHandlerEndsAtOnceNamingTheDialog) {
    std::vector<std::string> reports;
    // With strict mode on and no callback pushed, DoModal ends at once with -1 and reports through
    // this callback.
    test::ModalHook::SetStrict(true, [&](const std::string& m) { reports.push_back(m); });
    Screen screen;
    EXPECT_EQ(screen.DoModal(), -1);
    // Reset before any ASSERT can return early. The first callback captures `reports` by
    // reference, and `reports` ends with this test.
    test::ModalHook::SetStrict(true, [](const std::string& m) { ADD_FAILURE() << m; });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("dialog 140 \"10:テスト画面\""), std::string::npos) << reports[0];
    EXPECT_FALSE(screen.IsWindow());
}

TEST_F(ScreenToolkitTest, FindClippedTextFindsTextsTooWideWrappedOrCovered) {
    DialogTemplate t;
    t.cx = 300;
    t.cy = 120;
    t.style = dialog_style::Visible;
    // Expected: 2000 and 2001 carry more text than their width; 2002, 2006 and 2009 are narrow.
    // Label 2004 (x 7–67, y 70–80) is overlapped by progress bar 2005 starting at x 30 and y 72.
    // Label 2008 sits inside group box 2007 and is not reported.
    t.controls = {
        {2000, ControlKind::Label,
         "00       10       20       30       40       50       60       70       80       100", 7, 5, 200,
         10, 0},
        {2001, ControlKind::Label, "送信機と通信中です。しばらくお待ちください。", 7, 20, 40, 10,
         style::CenterV},
        {2002, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 7, 35, 18, 14, 0},
        {2003, ControlKind::Label, "物件ID", 7, 55, 60, 10, style::CenterV},
        {2004, ControlKind::Label, "内容", 7, 70, 60, 10, style::CenterV},
        {2005, ControlKind::ProgressBar, "", 30, 72, 100, 10, 0},
        {2006, ControlKind::CheckBox, "センサ閉塞", 150, 5, 20, 12, 0},
        {2007, ControlKind::GroupBox, "通信設定", 140, 30, 150, 60, 0},
        {2008, ControlKind::Label, "接続形態", 150, 45, 60, 10, style::CenterV},
        {2009, ControlKind::ComboBox, "", 7, 95, 80, 60, 0},
        {2010, ControlKind::ComboBox, "", 100, 95, 160, 60, 0},
    };
    Dialog dlg(t);
    ASSERT_TRUE(dlg.Create());
    // Both combos get the same item, and only the 80-wide 2009 is reported, not the 160-wide 2010.
    for (const int id : {2009, 2010}) {  // the chosen item of a list: a short name of 24 bytes
        ComboBox combo;
        combo.Attach(dlg, id);
        combo.AddString("サンプル第一ビル　東館　");
        combo.SetCurSel(0);
    }
    const std::vector<test::ClippedText> found = test::FindClippedText(dlg);
    std::set<int> ids;
    for (const test::ClippedText& c : found)
        ids.insert(c.id);
    EXPECT_EQ(ids, (std::set<int>{2000, 2001, 2002, 2004, 2006, 2009})) << test::Describe(found);
}

TEST_F(ScreenToolkitTest, FindClippedTextFindsGridTextsWiderThanTheirColumn) {
    Dialog dlg(OneGridTemplate(380));
    ASSERT_TRUE(dlg.Create());
    CSpreadSheet grid;
    grid.Attach(dlg, 3000);
    grid.SetColumnCount(6);
    grid.SetRowCount(3);
    struct Case {
        int col, row;
        const char* text;
        double width;  // of the column
        bool clipped;
    };
    // Column 1 at width 15 clips the text that column 2 shows at width 19. Column 3's header clips
    // at width 12, while its "1" in row 2 fits.
    const Case cases[] = {
        {1, 1, "2026/12/15 04:05:06", 15.0, true},       // a time stamp in the width the list was given
        {2, 1, "2026/12/15 04:05:06", 19.0, false},      // room for it
        {3, 0, "入力増設装置(接点入出力)", 12.0, true},  // a header
        {3, 2, "1", 12.0, false},
        {4, 3, "1 入口,東(発生)", 8.0, true},
        {5, 2, "1 入口,東(発生)", 8.0, false},           // in a hidden column
        {6, 3, "名称未登録の長い名前です", 8.0, false},  // in a hidden row
    };
    // Column 3 appears twice with the same width, so its width is unchanged by the second case.
    for (const Case& c : cases) {
        grid.SetCellText(c.col, c.row, c.text);
        grid.SetColumnWidth(c.col, c.width);
    }
    // The hide calls take no index, so column 5 and then row 3 are selected before their hide
    // calls.
    grid.SelectColumn(5);
    grid.SetColumnHidden(true);
    grid.SelectColumn(-1);
    grid.SelectRow(3);
    grid.SetRowHidden(true);
    // Row 3 is now hidden, so the case written at (4,3) no longer counts. The same text in (4,2)
    // makes column 4 report it once from a visible row.
    grid.SetCellText(4, 2, "1 入口,東(発生)");  // row 2 shows it in column 4 as well
    std::multiset<std::string> texts;
    // A multiset keeps a text that is reported twice visible in the comparison.
    for (const test::ClippedText& c : test::FindClippedText(dlg)) {
        EXPECT_EQ(c.id, 3000);
        texts.insert(c.text);
    }
    EXPECT_EQ(texts, (std::multiset<std::string>{"2026/12/15 04:05:06", "入力増設装置(接点入出力)",
                                                 "1 入口,東(発生)"}))
        << "the hidden row's cell is not shown";
}

// A list laid out to show every column falls short when its last column ends past the view; a grid that
// scrolls sideways by design has whole columns past the view and is not reported.
TEST_F(ScreenToolkitTest, FindClippedTextFindsALastColumnEndingPastTheView) {
    // A 120-unit grid; each case resets the column count on the same grid.
    Dialog dlg(OneGridTemplate(120));
    ASSERT_TRUE(dlg.Create());
    CSpreadSheet grid;
    grid.Attach(dlg, 3000);
    struct Case {
        const char* what;
        std::vector<double> widths;
        bool reported;
    };
    // Six columns of 10 put whole columns past the view and are not reported. With 10 and 25, only
    // the last column ends past the view, and that is reported.
    const Case cases[] = {
        {"every column inside the view", {10.0, 12.0}, false},
        {"the last column ends past the view", {10.0, 25.0}, true},
        {"whole columns past the view", {10.0, 10.0, 10.0, 10.0, 10.0, 10.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int cols = static_cast<int>(c.widths.size());
        grid.SetColumnCount(cols);
        grid.SetRowCount(1);
        for (int col = 1; col <= cols; ++col) {
            grid.SetColumnWidth(col, c.widths[static_cast<std::size_t>(col - 1)]);
            // Every cell holds "1", so only where the columns end decides the result.
            grid.SetCellText(col, 1, "1");
        }
        const std::vector<test::ClippedText> found = test::FindClippedText(dlg);
        EXPECT_EQ(!found.empty(), c.reported) << test::Describe(found);
    }
}

TEST_F(ScreenToolkitTest, AColumnSizedForItsHeadingShowsItWhole) {
    Dialog dlg(OneGridTemplate(380));
    ASSERT_TRUE(dlg.Create());
    CSpreadSheet grid;
    grid.Attach(dlg, 3000);
    grid.SetColumnCount(2);
    grid.SetRowCount(1);
    grid.SetCellText(1, 0, "東棟　１１階　中央監視センター　北側通路");
    grid.SetCellText(2, 0, "西棟");
    // Column 1's long heading gets the room it needs; column 2's short heading keeps the requested
    // 16.
    grid.SetColumnWidthForHeading(1, 16.0);
    grid.SetColumnWidthForHeading(2, 16.0);
    const std::vector<test::ClippedText> found = test::FindClippedText(dlg);
    EXPECT_TRUE(found.empty()) << test::Describe(found);
    // With a plain width of 16, column 1 matches column 2's pixel width and its heading is clipped
    // once.
    grid.SetColumnWidth(1, 16.0);
    EXPECT_EQ(grid.GetColumnWidthPixels(2), grid.GetColumnWidthPixels(1))
        << "a short heading keeps the width";
    EXPECT_EQ(test::FindClippedText(dlg).size(), 1U) << "the long heading needs the room it was given";
}

TEST_F(ScreenToolkitTest, RightButtonIsSwallowedWhileAGridEditsOrHasTheFocus) {
    struct Case {
        const char* what;
        unsigned when;
        bool editing;
        bool focusOnGrid;
        bool swallowed;
    };
    // A RightButton entry on the grid swallows the right click only in its condition, WhileEditing
    // or WhileFocused. Swallowed means the RightClick handler logs nothing.
    const std::vector<Case> cases = {
        {"no rule", 0, true, true, false},
        {"while editing, editing", key_flag::WhileEditing, true, true, true},
        {"while editing, only focused", key_flag::WhileEditing, false, true, false},
        {"while focused, focused", key_flag::WhileFocused, false, true, true},
        {"while focused, focus elsewhere", key_flag::WhileFocused, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        if (c.when != 0)
            screen.SetKeys({{Key::RightButton, kGrid, c.when}});
        screen.MapGridEvent(kGrid, GridEvent::RightClick, [&screen](GridEventArgs& a) {
            screen.log.push_back("right " + std::to_string(a.col) + "," + std::to_string(a.row));
        });
        ASSERT_TRUE(screen.Create());
        // The false leaves the cell editing, which the final GetEditing check expects. The click
        // in the other branch gives the grid focus without starting an edit.
        if (c.editing)
            ASSERT_TRUE(test::TypeIntoGridCell(screen, kGrid, 1, 1, "12", false));
        else
            ASSERT_TRUE(test::ClickGridCell(screen, kGrid, 1, 1));
        if (!c.focusOnGrid)
            screen.GotoDlgCtrl(kName);
        screen.log.clear();
        // The true makes this a right click, at column 2, row 3.
        ASSERT_TRUE(test::ClickGridCell(screen, kGrid, 2, 3, true));
        EXPECT_EQ(screen.log.empty(), c.swallowed);
        EXPECT_EQ(screen.grid->GetEditing(), c.editing) << "a right click never ends an edit";
    }
}

TEST_F(ScreenToolkitTest, BindingCheckNamesARightButtonRuleWithoutAGrid) {
    Screen screen;
    // A RightButton rule must name a grid; naming the edit makes Create throw.
    screen.SetKeys({{Key::RightButton, kName, key_flag::WhileEditing}});
    try {
        screen.Create();
        ADD_FAILURE() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("right button rule names grid 1026"), std::string::npos)
            << e.what();
    }
}

TEST_F(ScreenToolkitTest, GridChoicesAsTheOperatorMakesThem) {
    Screen screen;
    // Logs once per keystroke, so "ab" gives two entries before the CellChanged of committing.
    screen.MapGridEvent(kGrid, GridEvent::EditTextChanged, [&screen](GridEventArgs& a) {
        screen.log.push_back("typed " + std::to_string(a.col) + "," + std::to_string(a.row));
    });
    // Setting cancel refuses to leave a cell whose text is "bad".
    screen.MapGridEvent(kGrid, GridEvent::LeavingCell, [&screen](GridEventArgs& a) {
        a.cancel = screen.grid->GetCellText(a.col, a.row) == "bad";
    });
    screen.MapGridEvent(kGrid, GridEvent::ButtonClicked, [&screen](GridEventArgs& a) {
        screen.log.push_back(std::string("box ") + (a.down ? "on" : "off"));
    });
    screen.MapGridEvent(kGrid, GridEvent::DoubleClick, [&screen](GridEventArgs& a) {
        screen.log.push_back("double " + std::to_string(a.row));
    });
    ASSERT_TRUE(screen.Create());
    // All of column 2 becomes a list of the three tab-separated items. With row 3 also selected,
    // cell (2,3) becomes a check box, as the click on it below shows.
    screen.grid->SelectColumn(2);
    screen.grid->SelectRow(-1);
    screen.grid->SetCellKind(CellKind::List);
    screen.grid->SetListItems("ON\tOFF\tパルス");
    screen.grid->SelectRow(3);
    screen.grid->SetCellKind(CellKind::CheckBox);

    screen.log.clear();
    ASSERT_TRUE(test::TypeIntoGridCell(screen, kGrid, 1, 2, "ab"));
    EXPECT_EQ(screen.grid->GetCellText(1, 2), "ab");
    EXPECT_EQ(screen.log, (std::vector<std::string>{"typed 1,2", "typed 1,2", "cell 1,2"}));

    screen.log.clear();
    // Choosing item index 2 writes the third item's text and logs a cell change without any
    // "typed".
    ASSERT_TRUE(test::ChooseGridListItem(screen, kGrid, 2, 1, 2));
    EXPECT_EQ(screen.grid->GetCellText(2, 1), "パルス");
    EXPECT_EQ(screen.log, (std::vector<std::string>{"cell 2,1"}));

    screen.log.clear();
    screen.grid->SetEditing(false);
    ASSERT_TRUE(test::ClickGridCell(screen, kGrid, 2, 3));
    // Checking the box stores "1" and reports the button as down before the cell change.
    EXPECT_EQ(screen.grid->GetCellText(2, 3), "1");
    EXPECT_EQ(screen.log, (std::vector<std::string>{"box on", "cell 2,3"}));

    ASSERT_TRUE(test::DoubleClickGridCell(screen, kGrid, 1, 3));
    EXPECT_EQ(screen.log.back(), "double 3");

    // A cell the screen refuses to let go keeps the active cell.
    ASSERT_TRUE(test::TypeIntoGridCell(screen, kGrid, 1, 1, "bad"));
    // Leaving the "bad" cell is cancelled, so the click fails and row 1 stays active.
    EXPECT_FALSE(test::ClickGridCell(screen, kGrid, 1, 3));
    EXPECT_EQ(screen.grid->GetActiveRow(), 1);
    // The grid has only the 2 columns OnInitDialog gave it.
    EXPECT_FALSE(test::ClickGridCell(screen, kGrid, 3, 1)) << "no such column";
}

}  // namespace
