// Dialogs from templates: the gallery of every control kind driven by keys, the pre-translation hook, modal
// and nested modal runs with posted messages and timers, child dialogs on a host rectangle.
#include "platform/ui/App.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/IpAddress.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScreenTest.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Tree.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QImage>
#include <filesystem>
#include <vector>

namespace {

using namespace ui;
namespace fs = std::filesystem;

// A template of the given client size, style and controls.
DialogTemplate Sized(int cx, int cy, unsigned dialogStyle = dialog_style::Popup,
                     std::vector<ControlTemplate> controls = {}) {
    DialogTemplate t;
    t.cx = cx;
    t.cy = cy;
    t.style = dialogStyle;
    // The controls are taken by value and moved in, so a braced list at the call site is built
    // once; id and caption keep their default values.
    t.controls = std::move(controls);
    return t;
}

// Each id here is one GalleryDlg or the test looks up: 1002 user ID, 1003 password, 1004 combo,
// 1021 list, 1086 tree, 1252 tabs, 1236 address, 1300 progress, and buttons 1, 9 and 2. Only
// button 1 carries style::Default, so an Enter that no hook takes ends the run with IDOK. The test
// expects the focus to start on 1002, not on the labels listed before it.
DialogTemplate GalleryTemplate() {
    DialogTemplate t;
    t.id = 130;
    t.caption = "99:ギャラリー";
    t.cx = 300;
    t.cy = 220;
    t.controls = {
        {1006, ControlKind::Label, "リモート登録器", 7, 4, 120, 14, style::Transparent},
        {-1, ControlKind::Label, "ユーザＩＤ", 7, 22, 50, 10, 0},
        {1002, ControlKind::Edit, "", 60, 20, 80, 12, 0},
        {-1, ControlKind::Label, "パスワード", 7, 38, 50, 10, 0},
        {1003, ControlKind::Edit, "", 60, 36, 80, 12, style::Password},
        {-1, ControlKind::Label, "接続形態", 7, 54, 50, 10, 0},
        {1004, ControlKind::ComboBox, "", 60, 52, 80, 60, 0},
        {1075, ControlKind::Label, "ログインユーザ", 150, 20, 80, 12, style::Sunken},
        {1010, ControlKind::CheckBox, "センサ閉塞", 150, 36, 70, 12, 0},
        {1011, ControlKind::Radio, "曜日", 150, 52, 40, 12, style::Group},
        {1012, ControlKind::Radio, "特定日", 195, 52, 40, 12, 0},
        {1020, ControlKind::GroupBox, "送信機一覧", 5, 70, 140, 70, 0},
        {1021, ControlKind::ListBox, "", 10, 80, 130, 55, 0},
        {1086, ControlKind::Tree, "", 150, 70, 70, 70, style::TreeLines},
        {1252, ControlKind::Tab, "", 225, 70, 70, 70, 0},
        {1236, ControlKind::IpAddress, "", 7, 145, 100, 12, 0},
        {1300, ControlKind::ProgressBar, "", 115, 145, 100, 10, 0},
        {1, ControlKind::Button, "F1:OK", 7, 195, 60, 14, style::Default},
        {9, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 80, 195, 60, 14, 0},
        {2, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 150, 195, 60, 14, 0},
    };
    return t;
}

// The fields fkeys, helpClicks and okText are filled while the dialog runs and are read by the
// test after DoModal returns, when the window no longer exists.
class GalleryDlg : public Dialog {
  public:
    GalleryDlg() : Dialog(GalleryTemplate()) {
        // F12 reaches this same handler through the OnCommand call in PreTranslateMessage. The
        // test can therefore count one help click from a key press without ever clicking button 9.
        MapCommand(9, Notify::Clicked, [this] { ++helpClicks; });
    }

    bool OnInitDialog() override {
        // Each cast depends on the kind GalleryTemplate gives the id, for example 1004 as a
        // ComboBox.
        auto* combo = dynamic_cast<ComboBox*>(GetDlgItem(1004));
        combo->AddString("リモート");
        combo->AddString("ローカル");
        // The test later reads this back as combo.selected == 0.
        combo->SetCurSel(0);
        auto* list = dynamic_cast<ListBox*>(GetDlgItem(1021));
        list->AddString("12-345678 本社ビル");
        list->AddString("98-765432 倉庫");
        auto* tree = dynamic_cast<Tree*>(GetDlgItem(1086));
        // The second item is inserted under root, and Expand makes it visible.
        const TreeItem root = tree->InsertItem("送信機");
        tree->InsertItem("基本データ設定", root);
        tree->Expand(root);
        auto* tabs = dynamic_cast<TabControl*>(GetDlgItem(1252));
        tabs->InsertItem(0, "曜日パターン");
        tabs->InsertItem(1, "特定日パターン");
        dynamic_cast<IpAddress*>(GetDlgItem(1236))->SetAddress(192, 168, 0, 10);
        dynamic_cast<ProgressBar*>(GetDlgItem(1300))->SetPos(40);
        auto* mode = dynamic_cast<Label*>(GetDlgItem(1006));
        mode->SetFont(FontDesc{"ＭＳ ゴシック", 10, 24, true});
        mode->SetTextColor(Bgr(0, 0, 255));
        // The limit counts CP932 bytes. "ABCD" is 4 bytes and "あい" is 2 × 2, which makes 8. The
        // test's following "x" is therefore refused.
        dynamic_cast<Edit*>(GetDlgItem(1002))->SetLimitText(8);
        return true;
    }

    bool PreTranslateMessage(const KeyMessage& m) override {
        // The range test treats F1 to F12 as consecutive values of Key. Any key in that range is
        // consumed here by returning true, so it never reaches a control.
        if (m.key >= Key::F1 && m.key <= Key::F12) {
            fkeys.push_back(m.key);
            // Only F12 becomes a command. The test presses F3 and then F12, which gives fkeys {F3,
            // F12} and helpClicks 1.
            if (m.key == Key::F12)
                OnCommand(9, Notify::Clicked);
            return true;
        }
        // Only an Enter on the user ID edit is diverted; Shift reverses the direction. An Enter on
        // 1003 falls through to the base class, where the test expects it to press the default OK
        // button.
        if (m.key == Key::Enter && m.focusId == 1002) {
            // Enter moves on, as the login screen wants it.
            m.shift ? PrevDlgCtrl() : NextDlgCtrl();
            return true;
        }
        return Dialog::PreTranslateMessage(m);
    }
    // The text is read before Dialog::OnOK ends the run. After DoModal returns, the test can only
    // see this copy.
    void OnOK() override {
        okText = GetDlgItemText(1002);
        Dialog::OnOK();
    }

    std::vector<Key> fkeys;
    int helpClicks = 0;
    std::string okText;
};

class DialogTest : public ::testing::Test {
  protected:
    // Every test in the fixture runs with the test application up and starts its ModalHook pushes
    // from a cleared state.
    void SetUp() override {
        test::TestApp();
        test::ModalHook::Clear();
        // The process id keeps concurrent test processes apart. TearDown removes the directory
        // together with the screenshot written into it.
        dir_ = fs::temp_directory_path() / ("quilmar-ui-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(DialogTest, GalleryIsDrivenByKeysAndShowsItsJapaneseLabels) {
    GalleryDlg dlg;
    test::ControlState password;
    test::ControlState combo;
    std::string limited;
    const fs::path png = dir_ / "gallery.png";
    // The hook runs inside DoModal with the dialog open and receives that dialog. Results are
    // copied into the locals above and checked only after DoModal has returned.
    test::ModalHook::Push([&](Dialog& d) {
        EXPECT_TRUE(test::ReadControl(d, 1002).focused) << "the first control takes the focus";
        test::TypeText(d, "ABCDあい");  // 4 + 4 bytes: exactly the limit of 8
        test::TypeText(d, "x");         // one byte over: refused
        limited = d.GetDlgItemText(1002);
        test::PressKey(d, Key::Enter);  // Enter on the user ID moves to the password
        test::TypeText(d, "pw");
        password = test::ReadControl(d, 1003);
        test::PressKey(d, Key::F3);
        test::PressKey(d, Key::F12);
        combo = test::ReadControl(d, 1004);
        // An ASSERT inside the lambda leaves only the lambda. If it fails, the steps after it are
        // skipped.
        ASSERT_TRUE(test::SaveScreenshot(d, png.string()));
        // With the focus moved off 1002, the Enter is no longer taken by the user-ID rule in
        // PreTranslateMessage and reaches default button 1.
        d.GotoDlgCtrl(1003);
        test::PressKey(d, Key::Enter);  // Enter elsewhere presses the default button: OK
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(limited, "ABCDあい");
    EXPECT_EQ(dlg.okText, "ABCDあい");
    EXPECT_TRUE(password.focused);
    EXPECT_TRUE(password.masked);
    EXPECT_EQ(password.text, "pw");
    EXPECT_EQ(dlg.fkeys, (std::vector<Key>{Key::F3, Key::F12}));
    EXPECT_EQ(dlg.helpClicks, 1);
    EXPECT_EQ(combo.items, (std::vector<std::string>{"リモート", "ローカル"}));
    EXPECT_EQ(combo.selected, 0);
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // The template is 300 dialog units wide, which the test expects to come out as more than 400
    // pixels.
    EXPECT_GT(image.width(), 400);
    EXPECT_FALSE(dlg.IsWindow()) << "the window is gone once DoModal returns";
}

TEST_F(DialogTest, EscapeAndCloseBoxCancelAndAHiddenDisabledDefaultButtonSwallowsEnter) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        int expected;
    };
    // In the last case, Enter on the edit is expected to do nothing, because the default button
    // 1079 is hidden and disabled. The case then ends the run itself with 42. Getting 42 back
    // shows that neither OK nor Cancel fired. The third case shows that a focused Cancel button
    // takes Enter.
    const std::vector<Case> cases = {
        {"escape", [](Dialog& d) { test::PressKey(d, Key::Escape); }, IDCANCEL},
        {"close box", [](Dialog& d) { d.Widget()->close(); }, IDCANCEL},
        {"enter on focused cancel button",
         [](Dialog& d) {
             d.GotoDlgCtrl(2);
             test::PressKey(d, Key::Enter);
         },
         IDCANCEL},
        {"enter with a hidden disabled default button",
         [](Dialog& d) {
             d.GotoDlgCtrl(1002);
             test::PressKey(d, Key::Enter);
             d.EndDialog(42);  // still open: ended from here
         },
         42},
    };
    for (const Case& c : cases) {
        // Each case gets a new template and a new Dialog, so no focus or end code carries over
        // from the previous case.
        const DialogTemplate t = Sized(100, 60, dialog_style::Popup,
                                       {{1002, ControlKind::Edit, "", 5, 5, 60, 12, 0},
                                        {1079, ControlKind::Button, "dmy", 5, 20, 30, 12,
                                         style::Default | style::Hidden | style::Disabled},
                                        {2, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 40, 40, 50, 14, 0}});
        Dialog dlg(t);
        test::ModalHook::Push(c.act);
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.name;
    }
}

// A message posted to the outer dialog, and its timer, are handled while an inner dialog runs its modal loop.
TEST_F(DialogTest, NestedModalLoopDeliversPostedMessagesInOrderAndTimers) {
    constexpr unsigned kMsg = kAppMessageBase + 102;
    const DialogTemplate t = Sized(100, 50);
    Dialog outer(t);
    std::vector<std::pair<WParam, LParam>> received;
    int ticks = 0;
    // The handler appends (wParam, lParam) in arrival order; the check after DoModal compares this
    // order.
    outer.MapMessage(kMsg, [&](WParam w, LParam l) {
        received.emplace_back(w, l);
        return LResult{0};
    });
    // Only timer id 7 reaches tick; any other id is ignored.
    struct TickingDialog : Dialog {
        using Dialog::Dialog;
        std::function<void()> tick;
        void OnTimer(unsigned id) override {
            if (id == 7)
                tick();
        }
    };
    TickingDialog ticking(t);
    ticking.tick = [&] { ++ticks; };
    // The outer hook creates the ticking dialog modelessly, starts its timer, and then runs a
    // second modal loop. Everything counted below has to arrive while the inner loop runs.
    test::ModalHook::Push([&](Dialog&) {
        // The outer dialog, modeless here, receives while the inner one is modal.
        ASSERT_TRUE(ticking.Create());
        ASSERT_TRUE(ticking.SetTimer(7, 10));
        Dialog inner(t);
        test::ModalHook::Push([&](Dialog& in) {
            for (int i = 1; i <= 3; ++i)
                ui::PostMessage(outer.Handle(), kMsg, static_cast<WParam>(i), -i);
            // RunUntil keeps processing events until all three messages and at least two ticks
            // have come through the inner loop.
            EXPECT_TRUE(test::RunUntil([&] { return received.size() == 3 && ticks >= 2; }));
            in.EndDialog(IDOK);
        });
        EXPECT_EQ(inner.DoModal(), IDOK);
        // The timer is stopped before the outer run ends, so tick does not run after this point.
        ticking.KillTimer(7);
        outer.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(received, (std::vector<std::pair<WParam, LParam>>{{1, -1}, {2, -2}, {3, -3}}));
    EXPECT_GE(ticks, 2);
    // Once DoModal has returned, the outer handle no longer names a window, and posting to it
    // fails.
    EXPECT_FALSE(ui::PostMessage(outer.Handle(), kMsg)) << "no window, no delivery";
}

// A captionless child page on a rectangle of its host; keys typed in the page pass the page's hook, then the
// host's, each once.
TEST_F(DialogTest, ChildPageSitsOnTheHostRectangleAndKeysReachEachHookOnce) {
    // Both dialogs log F2 and F9 under their own name. Only the host consumes a key, and only F9.
    // The page returns false for both keys, so each one passes on to the host. The expected log
    // lists each hook once per key, page first.
    struct Recorder : Dialog {
        Recorder(DialogTemplate t, std::vector<std::string>& log, std::string name)
            : Dialog(std::move(t)), log(log), name(std::move(name)) {}
        bool PreTranslateMessage(const KeyMessage& m) override {
            if (m.key == Key::F2 || m.key == Key::F9)
                log.push_back(name + (m.key == Key::F2 ? ":F2" : ":F9"));
            return m.key == Key::F9 && name == "host";
        }
        // The log is held by reference, so it must outlive the Recorder; it is declared before
        // both dialogs.
        std::vector<std::string>& log;
        std::string name;
    };
    std::vector<std::string> log;
    // The hidden group box is never shown. It only marks the rectangle the page is moved onto.
    const DialogTemplate hostT = Sized(300, 200, dialog_style::Popup,
                                       {{1087, ControlKind::GroupBox, "", 100, 10, 180, 150, style::Hidden}});
    const DialogTemplate pageT =
        Sized(150, 100, dialog_style::Child, {{1030, ControlKind::Edit, "", 5, 5, 60, 12, 0}});
    Recorder host(hostT, log, "host");
    Recorder page(pageT, log, "page");
    test::ModalHook::Push([&](Dialog& d) {
        // The page is created as a child of the running host. GetWindowRect on the page and on the
        // group box is then compared in the same coordinates.
        ASSERT_TRUE(page.Create(&d));
        const Rect area = d.GetDlgItem(1087)->GetWindowRect();
        page.MoveWindow(area);
        page.ShowWindow(true);
        EXPECT_EQ(page.GetWindowRect(), area);
        // The focus goes into the page's edit, so the keys pass the page's hook before the host's.
        page.GotoDlgCtrl(1030);
        test::PressKey(page, Key::F2);
        test::PressKey(page, Key::F9);
        // The page is destroyed before the host ends.
        page.DestroyWindow();
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(host.DoModal(), IDOK);
    EXPECT_EQ(log, (std::vector<std::string>{"page:F2", "host:F2", "page:F9", "host:F9"}));
}

TEST_F(DialogTest, EndDialogInsideOnInitDialogNeverShowsTheWindow) {
    struct Refusing : Dialog {
        using Dialog::Dialog;
        bool OnInitDialog() override {
            EndDialog(IDABORT);
            return true;
        }
        // Once a show has been seen, the flag stays true even if a hide follows. A false result
        // therefore means the window was never shown.
        void OnShowWindow(bool show) override { shown = shown || show; }
        bool shown = false;
    };
    const DialogTemplate t = Sized(50, 50);
    Refusing dlg(t);
    EXPECT_EQ(dlg.DoModal(), IDABORT);
    EXPECT_FALSE(dlg.shown);
}

}  // namespace

namespace {

// The session pattern: a modeless window created by a modal owner, which it disables while it runs; the
// session's own controls stay usable, and the owner is usable again afterwards.
TEST_F(DialogTest, ModelessSessionDisablesItsOwnerButStaysUsableItself) {
    const DialogTemplate ownerT =
        Sized(200, 100, dialog_style::Popup, {{1022, ui::ControlKind::Button, "F2:保存", 5, 5, 50, 14, 0}});
    DialogTemplate sessionT;
    sessionT.caption = "通信状況";
    sessionT.cx = 120;
    sessionT.cy = 60;
    sessionT.controls = {{2, ui::ControlKind::Button, "ｷｬﾝｾﾙ", 5, 40, 50, 14, 0}};
    Dialog owner(ownerT);
    int cancels = 0;
    test::ModalHook::Push([&](Dialog& d) {
        Dialog session(sessionT);
        session.MapCommand(2, Notify::Clicked, [&] { ++cancels; });
        // The owner is disabled by hand before the session exists. The session is destroyed before
        // the owner is enabled again.
        d.EnableWindow(false);
        ASSERT_TRUE(session.Create(&d));
        session.ShowWindow(true);
        EXPECT_FALSE(d.IsWindowEnabled());
        // The session has the disabled owner as its parent, yet its Cancel button must still be
        // enabled.
        EXPECT_TRUE(session.GetDlgItem(2)->Widget()->isEnabled()) << "the owner's state does not reach it";
        test::Click(session, 2);
        // The click reaches the session's own MapCommand handler.
        EXPECT_EQ(cancels, 1);
        session.DestroyWindow();
        d.EnableWindow(true);
        EXPECT_TRUE(d.GetDlgItem(1022)->Widget()->isEnabled());
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(owner.DoModal(), IDOK);
}

}  // namespace

namespace {

// Two pattern pages lie over the tab control's display area; the operator's tab change notifies the host,
// the program's does not.
TEST_F(DialogTest, TabHostsChildPagesOnItsDisplayArea) {
    const DialogTemplate hostT =
        Sized(300, 200, dialog_style::Visible, {{1252, ControlKind::Tab, "", 10, 10, 280, 180, 0}});
    const DialogTemplate pageT = Sized(100, 50, dialog_style::Child);
    Dialog host(hostT);
    // The host runs modelessly with no DoModal, so every step below runs directly in the test.
    ASSERT_TRUE(host.Create());
    int changes = 0;
    host.MapCommand(1252, Notify::SelChange, [&] { ++changes; });
    TabControl tabs;
    // The tab wrapper attaches to control 1252 of the created host, so Create has to come first.
    ASSERT_TRUE(tabs.Attach(host, 1252));
    tabs.InsertItem(0, "曜日パターン");
    tabs.InsertItem(1, "特定日パターン");
    Dialog weekday(pageT);
    ASSERT_TRUE(weekday.Create(&host));
    const Rect area = tabs.GetDisplayRect();
    const Rect tabRect = tabs.GetWindowRect();
    EXPECT_GT(area.top, tabRect.top) << "below the row of tabs";
    EXPECT_LE(area.bottom, tabRect.bottom);
    EXPECT_GT(area.Width(), 0);
    weekday.MoveWindow(area);
    weekday.ShowWindow(true);
    EXPECT_EQ(weekday.GetWindowRect(), area);
    // The test expects 0 back, the selection before the call. A selection made by the program
    // fires no SelChange, so changes stays 0.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(changes, 0);
    tabs.SetFocus();
    // Left on the focused tabs is a change made by the operator. It moves the selection to 0 and
    // notifies the host once.
    test::PressKey(host, Key::Left);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(test::ReadControl(host, 1252).items,
              (std::vector<std::string>{"曜日パターン", "特定日パターン"}));
}

}  // namespace

namespace {

// A modal dialog opened with no parent sits on the active window; when that window goes, the run ends as
// cancelled instead of running on without a window.
TEST_F(DialogTest, ModalRunEndsWhenTheWindowItSitsOnGoes) {
    const DialogTemplate t = Sized(120, 60, dialog_style::Visible);
    Dialog frame(t);
    ASSERT_TRUE(frame.Create());
    // The box below is opened with no parent, so this check makes sure the frame is the window it
    // will sit on.
    ASSERT_EQ(QApplication::activeWindow(), frame.Widget());
    const DialogTemplate boxT = Sized(60, 30);
    Dialog box(boxT);
    test::ModalHook::Push([&](Dialog& d) {
        EXPECT_EQ(d.Widget()->parentWidget(), frame.Widget());
        // Destroying the frame from inside the box's run must end that run as IDCANCEL and take
        // the box's window with it.
        frame.DestroyWindow();
    });
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_FALSE(box.IsWindow());
}

}  // namespace
