// The per-terminal menu: which keys act for each state of the program, the keys themselves, the screens
// plugged in by the program, and the refresh after a selection or a registration read.
#include <gtest/gtest.h>

#include "app/CQN_KR7720RmtPcView.h"
#include "app/CTermMenuDlg.h"
#include "app/CTermSelectDlg.h"
#include "app/TermScreens.h"
#include "link/LinkMessages.h"
#include "platform/ui/CSpreadSheet.h"
#include "tests/app/termselect/TermSelectFixture.h"

namespace {

using D = CTermMenuDlg;

// The order gives the columns of every key string: F1 to F9, then F11, with F10 skipped. So
// character i of a string from Keys() reports the key kIds[i].
constexpr std::array<int, 10> kIds{D::IDC_F1, D::IDC_F2, D::IDC_F3, D::IDC_F4, D::IDC_F5,
                                   D::IDC_F6, D::IDC_F7, D::IDC_F8, D::IDC_F9, D::IDC_F11};

class TermMenuDlgTest : public TermSelectFixture {
  protected:
    // Every plugged screen is unplugged before the fixture's own teardown. Otherwise a hook from
    // PlugAll, which captures this, or a test's lambda would stay registered after the test object
    // is gone.
    void TearDown() override {
        for (int s = 0; s < static_cast<int>(TermScreen::Count); ++s) {
            SetTermScreen(static_cast<TermScreen>(s), nullptr);
        }
        TermSelectFixture::TearDown();
    }
    // Builds one character per id in kIds, '1' when the control is enabled and '0' when not. For
    // example, "1000000001" means only F1 and F11 can be pressed.
    static std::string Keys(const ui::Dialog& d) {
        std::string on;
        for (const int id : kIds) {
            on += ui::test::ReadControl(d, id).enabled ? '1' : '0';
        }
        return on;
    }
    // Records which plugged-in screens were opened.
    void PlugAll() {
        // Each hook appends its own screen index s. opened_ then lists the screens in the order
        // the menu opened them, as ints comparable with static_cast<int>(TermScreen::...).
        for (int s = 0; s < static_cast<int>(TermScreen::Count); ++s) {
            SetTermScreen(static_cast<TermScreen>(s), [this, s](ui::Window&) { opened_.push_back(s); });
        }
    }
    std::vector<int> opened_;
};

TEST_F(TermMenuDlgTest, KeysFollowTerminalModeAuthorityAndConnection) {
    struct Case {
        const char* name;
        bool selected;
        int pcMode;
        int kengen;
        int commMode;
        const char* keys;  // F1 F2 F3 F4 F5 F6 F7 F8 F9 F11
    };
    // By their names, pcMode 0 and 1 form group A and pcMode 2 and 3 group B, with kengen and
    // commMode choosing within a group. For example, "A, register, local" with pcMode 1 expects
    // "1110001101": F1, F2, F3, F7, F8 and F11 enabled.
    const Case cases[] = {
        {"none, remote", false, 0, 1, 0, "1000000001"},
        {"none, local", false, 0, 1, 1, "1010000001"},
        {"A, register, remote", true, 0, 1, 0, "1111111011"},
        {"A, register, local", true, 1, 1, 1, "1110001101"},
        {"A, view, remote", true, 1, 0, 0, "1110001001"},
        {"A, view, local", true, 0, 0, 1, "1110001101"},
        {"B, register, remote", true, 2, 1, 0, "1111111011"},
        {"B, register, local", true, 3, 1, 1, "1110000001"},
        {"B, view, remote", true, 2, 0, 0, "1110001001"},
        {"B, view, local", true, 3, 0, 1, "1110000001"},
    };
    // Each case reads the keys once as the menu opens and again after WM_MENU_REFRESH, so a
    // refresh must compute the same keys from the same state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty TERM_ID stands for no selected terminal.
        CurrentTerminal.TERM_ID = c.selected ? "01000001" : "";
        Settings.PcMode = c.pcMode;
        Settings.CommMode = c.commMode;
        CurrentUser.USER_KENGEN = static_cast<std::uint16_t>(c.kengen);
        RunScreen<CTermMenuDlg>([&](ui::Dialog& d) {
            EXPECT_EQ(Keys(d), c.keys);
            d.SendMessage(WM_MENU_REFRESH);
            EXPECT_EQ(Keys(d), c.keys) << "after a refresh";
            // Only two kinds of case check the caption: a selected terminal in pcMode 2 gets the
            // mode suffix, and no selection gets the plain caption.
            if (c.selected && c.pcMode == 2) {
                EXPECT_EQ(d.GetWindowText(), "01:送信機毎設定メニュー (小型送信機モード)");
            }
            if (!c.selected) {
                EXPECT_EQ(d.GetWindowText(), "01:送信機毎設定メニュー");
            }
        });
    }
}

TEST_F(TermMenuDlgTest, FunctionKeysOpenTheirScreensOnlyWhileEnabled) {
    PlugAll();
    CurrentTerminal.TERM_ID = "01000001";
    Settings.PcMode = 0;
    Settings.CommMode = 0;
    // Answers are consumed in order, one per message box. The first F7 gets No and opens nothing,
    // the second gets Yes and opens its screen, so AlarmHistory appears once, last in opened_.
    script_.Answer(ui::IDNO);   // F7
    script_.Answer(ui::IDYES);  // F7 again
    RunScreen<CTermMenuDlg>([&](ui::Dialog& d) {
        for (const ui::Key k :
             {ui::Key::F2, ui::Key::F3, ui::Key::F4, ui::Key::F5, ui::Key::F6, ui::Key::F9, ui::Key::F11}) {
            ui::test::PressKey(d, k);
        }
        ui::test::PressKey(d, ui::Key::F8);  // disabled on a remote connection: nothing
        ui::test::PressKey(d, ui::Key::F7);
        ui::test::PressKey(d, ui::Key::F7);
        ui::test::PressKey(d, ui::Key::Escape);
        EXPECT_TRUE(d.IsEnded());
    });
    using S = TermScreen;
    // The order matches the presses: F2 RegEditor, F3 RegReadWrite, F4 ForcedStart, F5
    // ControlOutput, F6 SensorBlock, F9 TimeSet, F11 CardSearch, then the confirmed F7
    // AlarmHistory.
    const std::vector<int> expected{static_cast<int>(S::RegEditor),   static_cast<int>(S::RegReadWrite),
                                    static_cast<int>(S::ForcedStart), static_cast<int>(S::ControlOutput),
                                    static_cast<int>(S::SensorBlock), static_cast<int>(S::TimeSet),
                                    static_cast<int>(S::CardSearch),  static_cast<int>(S::AlarmHistory)};
    EXPECT_EQ(opened_, expected);
    // Exactly two boxes, one per F7 press; the other keys open their screens without asking.
    ASSERT_EQ(script_.Calls().size(), 2u);
    EXPECT_EQ(script_.Calls()[0].text, "発報履歴表示を実行します。よろしいですか？");
    EXPECT_EQ(script_.Calls()[0].caption, "発報履歴表示");
}

TEST_F(TermMenuDlgTest, ARegistrationReadRefreshesTheMenuBehindItsScreen) {
    CurrentTerminal.TERM_ID = "";
    Settings.CommMode = 1;
    // The hook receives the menu's own window. It changes the globals as a read would, then posts
    // the refresh while its screen is still open.
    SetTermScreen(TermScreen::RegReadWrite, [](ui::Window& menu) {
        // The read registered and selected a terminal, and tells the menu.
        CurrentTerminal.TERM_ID = "03000003";
        CurrentTermDisplayId = "03-000003";
        CurrentTermName = "読込端末";
        Settings.PcMode = 2;
        menu.PostMessage(WM_MENU_REFRESH);
        // PostMessage only queues the refresh, so messages are pumped before the menu's controls
        // are read.
        ui::test::RunFor(50);
        EXPECT_EQ(ui::test::ReadControl(menu, D::IDC_TERM_NAME).text, "読込端末");
        EXPECT_TRUE(ui::test::ReadControl(menu, D::IDC_F2).enabled);
    });
    RunScreen<CTermMenuDlg>([&](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::F3);
        // After the screen returns, the caption and displayed ID still show the refreshed state,
        // so nothing reverts them.
        EXPECT_EQ(d.GetWindowText(), "01:送信機毎設定メニュー (小型送信機モード)");
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_TERM_ID).text, "03-000003");
    });
}

// As a new operator: main menu F1, the menu's F1, select a terminal; the menu shows it, its caption names the
// mode and its keys follow the mode group.
TEST_F(TermMenuDlgTest, MainMenuF1SelectsATerminalThroughTheMenu) {
    // The list is ordered by ID, so row 2 of the selection grid is 02000002, the mode-2 terminal
    // the inner hook picks.
    AddTerminal("01000001", "本社", 0);
    AddTerminal("02000002", "小型局", 2);
    LoadLists();
    Settings.CommMode = 0;
    ui::DialogTemplate frame;
    frame.cx = 503;
    frame.cy = 383;
    ui::Dialog host(frame);
    ASSERT_TRUE(host.Create());
    host.ShowWindow(true);
    CQN_KR7720RmtPcView view;
    ASSERT_TRUE(view.Create(&host));
    // The hooks nest. The outer one runs when the view's F1 opens the menu modally; it pushes the
    // inner one before pressing the menu's F1, so the inner hook serves the selection screen
    // opened from there.
    ui::test::ModalHook::Push([&](ui::Dialog& menu) {
        EXPECT_EQ(menu.GetWindowText(), "01:送信機毎設定メニュー");
        ui::test::ModalHook::Push([](ui::Dialog& select) {
            dynamic_cast<ui::CSpreadSheet*>(select.GetDlgItem(CTermSelectDlg::IDC_LIST))->SetActiveCell(1, 2);
            ui::test::PressKey(select, ui::Key::F1);
        });
        ui::test::PressKey(menu, ui::Key::F1);
        EXPECT_EQ(menu.GetWindowText(), "01:送信機毎設定メニュー (小型送信機モード)");
        EXPECT_EQ(ui::test::ReadControl(menu, D::IDC_TERM_ID).text, "02-000002");
        EXPECT_EQ(ui::test::ReadControl(menu, D::IDC_TERM_NAME).text, "小型局");
        // These are the keys of the "B, register, remote" case, since commMode is 0 and the chosen
        // terminal has mode 2.
        EXPECT_EQ(Keys(menu), "1111111011");
        EXPECT_TRUE(ui::test::SaveScreenshot(menu, ::testing::TempDir() + "/term_menu.png"));
        ui::test::PressKey(menu, ui::Key::Escape);
    });
    ui::test::PressKey(view, ui::Key::F1);
    // The selection outlives both closed screens in the program-wide globals.
    EXPECT_EQ(CurrentTerminal.TERM_ID, "02000002");
    EXPECT_EQ(Settings.PcMode, 2);
    view.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
