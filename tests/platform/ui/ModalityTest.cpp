// Modality as the screens expect it, with keys sent the way the window system sends an operator's keys: a
// modal dialog blocks the windows it belongs to, a window made while it runs belongs to it and takes input,
// a disabled window takes no keys and ignores its close box, and disabling an owner leaves its owned windows
// usable.
#include "platform/ui/BusyWait.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ui;

// A window with a key table as the screens have one: ESC cancels, F1 presses button 1081; it counts both.
class Counting : public Dialog {
  public:
    explicit Counting(const char* caption, unsigned dialogStyle = dialog_style::Popup)
        : Dialog(Template(caption, dialogStyle)) {
        SetKeys({{Key::Escape, IDCANCEL}, {Key::F1, 1081}});
        MapCommand(1081, Notify::Clicked, [this] { ++f1; });
    }
    void OnCancel() override {
        ++cancels;
        if (IsModal())
            Dialog::OnCancel();
    }
    int cancels = 0;
    int f1 = 0;

  private:
    static DialogTemplate Template(const char* caption, unsigned dialogStyle) {
        DialogTemplate t;
        t.caption = caption;
        t.cx = 120;
        t.cy = 60;
        t.style = dialogStyle;
        t.controls = {{1081, ControlKind::Button, "F1:接続確認", 5, 40, 50, 14, 0},
                      {IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 60, 40, 50, 14, 0}};
        return t;
    }
};

class ModalityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApp();
        test::ModalHook::Clear();
        ASSERT_TRUE(owner_.Create(nullptr));
        owner_.ShowWindow(true);
    }
    void TearDown() override { test::ModalHook::Clear(); }
    Counting owner_{"owner"};
};

// While a modal dialog runs over the owner, the owner takes no key and ignores its close box, however the
// key comes; a window made with no parent meanwhile belongs to the modal dialog, stands above it and takes
// its keys. Once the dialog has ended, the same key reaches the owner again.
TEST_F(ModalityTest, AModalDialogBlocksItsOwnerButNotAWindowMadeWhileItRuns) {
    Counting modal("modal");
    Counting session("通信状況");
    test::ModalHook::Push([&](Dialog& d) {
        EXPECT_EQ(d.Widget()->parentWidget(), owner_.Widget());
        EXPECT_EQ(d.Widget()->windowModality(), Qt::WindowModal);
        ASSERT_TRUE(session.Create(nullptr));
        session.ShowWindow(true);
        EXPECT_EQ(session.Widget()->parentWidget(), d.Widget())
            << "the new window belongs to the modal dialog";
        EXPECT_TRUE(session.Widget()->isWindow());
        EXPECT_EQ(QApplication::activeWindow(), session.Widget()) << "the shown window takes the input";

        test::SendKeyToWindow(owner_, Key::Escape);
        test::SendKeyToWindow(owner_, Key::F1);
        test::PressKey(owner_, Key::Escape);
        owner_.Widget()->close();
        EXPECT_EQ(owner_.cancels, 0);
        EXPECT_EQ(owner_.f1, 0);

        test::SendKeyToWindow(session, Key::F1);
        EXPECT_EQ(session.f1, 1);
        test::SendKeyToWindow(session, Key::Escape);
        EXPECT_EQ(session.cancels, 1);
        EXPECT_FALSE(d.IsEnded()) << "ESC of the window above it is not the modal dialog's";
        session.DestroyWindow();
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    test::SendKeyToWindow(owner_, Key::F1);
    EXPECT_EQ(owner_.f1, 1) << "the owner takes keys again";
}

// Nested modal dialogs: every window of the owner chain below the innermost one is blocked.
TEST_F(ModalityTest, NestedModalDialogsBlockTheWholeOwnerChain) {
    Counting menu("menu");
    Counting operation("operation");
    test::ModalHook::Push([&](Dialog& outer) {
        test::ModalHook::Push([&](Dialog& inner) {
            EXPECT_EQ(inner.Widget()->parentWidget(), outer.Widget());
            for (Counting* below : {&owner_, &menu}) {
                test::SendKeyToWindow(*below, Key::Escape);
                test::PressKey(*below, Key::Escape);
                below->Widget()->close();
            }
            EXPECT_EQ(owner_.cancels + menu.cancels, 0);
            EXPECT_FALSE(outer.IsEnded());
            test::SendKeyToWindow(inner, Key::Escape);
        });
        EXPECT_EQ(operation.DoModal(), IDCANCEL);
        EXPECT_EQ(operation.cancels, 1);
        test::SendKeyToWindow(outer, Key::Escape);
    });
    EXPECT_EQ(menu.DoModal(), IDCANCEL);
    EXPECT_EQ(menu.cancels, 1);
    EXPECT_EQ(owner_.cancels, 0);
}

// A disabled window takes no keys at all (its key table does not run, whichever way the key comes) and its
// close box does nothing; the windows it owns stay usable, also when it is disabled after they were made.
TEST_F(ModalityTest, ADisabledWindowTakesNoInputAndItsOwnedWindowsStayUsable) {
    struct Case {
        const char* name;
        std::function<void(Counting&)> act;
    };
    const std::vector<Case> cases = {
        {"ESC from the window system", [](Counting& w) { test::SendKeyToWindow(w, Key::Escape); }},
        {"F1 from the window system", [](Counting& w) { test::SendKeyToWindow(w, Key::F1); }},
        {"ESC at the focused control", [](Counting& w) { test::PressKey(w, Key::Escape); }},
        {"ESC at the window itself", [](Counting& w) { test::PressKeyAt(w.Widget(), Key::Escape); }},
        {"close box", [](Counting& w) { w.Widget()->close(); }},
    };
    Counting session("通信状況");
    for (const bool disableFirst : {true, false}) {
        if (disableFirst)
            owner_.EnableWindow(false);
        ASSERT_TRUE(session.Create(&owner_));
        session.ShowWindow(true);
        if (!disableFirst)
            owner_.EnableWindow(false);
        EXPECT_EQ(session.Widget()->parentWidget(), owner_.Widget());
        EXPECT_TRUE(session.Widget()->isEnabled()) << disableFirst;
        for (const Case& c : cases) {
            c.act(owner_);
            EXPECT_EQ(owner_.cancels + owner_.f1, 0) << c.name;
        }
        test::SendKeyToWindow(session, Key::F1);
        test::Click(session, IDCANCEL);
        EXPECT_EQ(session.f1, 1) << disableFirst;
        EXPECT_EQ(session.cancels, 1) << disableFirst;
        session.DestroyWindow();
        session.f1 = session.cancels = 0;
        owner_.EnableWindow(true);
    }
    test::SendKeyToWindow(owner_, Key::Escape);
    EXPECT_EQ(owner_.cancels, 1) << "enabled again, the owner takes its keys";
}

// The operator clicking a greyed window is sent on to the window it waits for: activating a disabled owner,
// or one a modal dialog blocks, activates the window it owns that takes input, however deep it lies.
TEST_F(ModalityTest, ActivatingAGreyedWindowActivatesTheWindowItWaitsFor) {
    Counting session("通信状況");
    ASSERT_TRUE(session.Create(&owner_));
    session.ShowWindow(true);
    owner_.EnableWindow(false);
    QApplication::setActiveWindow(owner_.Widget());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), session.Widget()) << "the disabled owner";

    owner_.EnableWindow(true);
    session.DestroyWindow();
    // A modal dialog over the owner, and one of the whole application (made while no window was active).
    for (const bool owned : {true, false}) {
        QApplication::setActiveWindow(owned ? owner_.Widget() : nullptr);
        Counting modal("modal");
        test::ModalHook::Push([&](Dialog& d) {
            EXPECT_EQ(d.Widget()->parentWidget() == owner_.Widget(), owned);
            QApplication::setActiveWindow(d.Widget());
            QApplication::setActiveWindow(owner_.Widget());
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), d.Widget())
                << "the owner a modal dialog blocks: " << owned;
            d.EndDialog(IDOK);
        });
        EXPECT_EQ(modal.DoModal(), IDOK);
    }

    QApplication::setActiveWindow(owner_.Widget());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), owner_.Widget()) << "a window that takes input stays active";
}

// A dialog that ends while the operator works in it — by ESC, or from its own handler right after a box it
// showed was answered — gives the input back to the window beneath it; one that ends while the operator works
// in another window of the program leaves the input there.
TEST_F(ModalityTest, ADialogThatEndsGivesTheInputBackToTheWindowBeneath) {
    QWidget elsewhere;
    elsewhere.setWindowTitle("elsewhere");
    struct Case {
        const char* name;
        std::function<void(Dialog&)> end;
        const QWidget* activeAfter;
    };
    const std::vector<Case> cases = {
        {"ESC", [](Dialog& d) { test::SendKeyToWindow(d, Key::Escape); }, owner_.Widget()},
        {"its own handler after a box",
         [](Dialog& d) {
             QTimer::singleShot(0, [] {
                 QWidget* box = QApplication::activeModalWidget();
                 ASSERT_NE(box, nullptr);
                 QApplication::setActiveWindow(box);
                 test::PressKeyAt(box->focusWidget() != nullptr ? box->focusWidget() : box, Key::Enter);
             });
             EXPECT_EQ(
                 MessageBox(&d, "カード運用モードが設定されていません。", "エラー", mb::Ok | mb::IconError),
                 IDOK);
             d.EndDialog(IDCANCEL);
         },
         owner_.Widget()},
        {"while another window is active",
         [&](Dialog& d) {
             elsewhere.show();
             QApplication::setActiveWindow(&elsewhere);
             d.EndDialog(IDCANCEL);
         },
         &elsewhere},
    };
    for (const Case& c : cases) {
        Counting modal("modal");
        test::ModalHook::Push([&](Dialog& d) {
            EXPECT_EQ(QApplication::activeWindow(), d.Widget()) << c.name;
            c.end(d);
        });
        modal.DoModal();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), c.activeAfter) << c.name;
        elsewhere.hide();
        QApplication::setActiveWindow(owner_.Widget());
    }
}

// A message box with no owner window, shown while a modal dialog runs, belongs to that dialog and takes the
// operator's keys.
TEST_F(ModalityTest, AMessageBoxWithoutOwnerBelongsToTheRunningModalDialog) {
    Counting modal("modal");
    test::ModalHook::Push([&](Dialog& d) {
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            parent = box->parentWidget();
            modality = box->windowModality();
            test::SendKeyToWindow(d, Key::Escape);  // blocked: the box is in front of it
            QApplication::setActiveWindow(box);
            test::PressKeyAt(box->focusWidget() != nullptr ? box->focusWidget() : box, Key::Enter);
        });
        EXPECT_EQ(MessageBox(nullptr, "よろしいですか？", "確認", mb::YesNo), IDYES);
        EXPECT_EQ(parent, d.Widget());
        EXPECT_EQ(modality, Qt::WindowModal);
        EXPECT_FALSE(d.IsEnded());
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.cancels, 0);
}

// The waiting notice stands above the window the operator works in and holds off every window's input while
// the wait lasts.
TEST_F(ModalityTest, TheWaitingNoticeStandsAboveItsOwnerAndHoldsOffInput) {
    Counting modal("modal");
    test::ModalHook::Push([&](Dialog& d) {
        QWidget* parent = nullptr;
        bool done = false;
        QTimer::singleShot(0, [&] {
            QWidget* notice = QApplication::activeModalWidget();
            ASSERT_NE(notice, nullptr);
            parent = notice->parentWidget();
            test::SendKeyToWindow(d, Key::Escape);
            test::SendKeyToWindow(owner_, Key::Escape);
            done = true;
        });
        BusyWait([&] { return done; }, "印刷中です。しばらくお待ちください。");
        EXPECT_EQ(parent, d.Widget());
        EXPECT_FALSE(d.IsEnded());
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.cancels + owner_.cancels, 0);
}

}  // namespace
