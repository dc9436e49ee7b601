// The edit's filtering hooks (character, key, paste) with positions in CP932 bytes, as the filtering edits of
// the screens use them.
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/IpAddress.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <functional>

namespace {

using namespace ui;

// Admits digits and Backspace only, refuses pastes that are not all digits, and takes Delete for itself.
class DigitsEdit : public Edit {
  public:
    bool OnChar(unsigned ch) override { return ch == 8 || ch == 22 || (ch >= '0' && ch <= '9'); }
    bool CheckPaste(std::string_view clip) override {
        pastes.emplace_back(clip);
        return clip.find_first_not_of("0123456789") == std::string_view::npos;
    }
    bool OnKeyDown(Key key, bool, bool) override {
        if (key != Key::Delete)
            return true;
        ++deletes;
        return false;
    }
    int deletes = 0;
    std::vector<std::string> pastes;
};

class EditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApp();
        DialogTemplate t;
        t.cx = 200;
        t.cy = 60;
        t.controls = {{1100, ControlKind::Edit, "", 5, 5, 80, 12, 0},
                      {1236, ControlKind::IpAddress, "", 5, 25, 100, 12, 0}};
        dlg_ = std::make_unique<Dialog>(t);
        ASSERT_TRUE(dlg_->Create());
        dlg_->ShowWindow(true);
        ASSERT_TRUE(edit_.Attach(*dlg_, 1100));
        edit_.SetFocus();
    }
    std::unique_ptr<Dialog> dlg_;
    DigitsEdit edit_;
};

TEST_F(EditTest, AttachedEditFiltersTypedCharactersKeysAndPastes) {
    EXPECT_EQ(dlg_->GetDlgItem(1100), &edit_) << "the member control is what the dialog hands out";
    test::TypeText(*dlg_, "1a2b3");
    EXPECT_EQ(edit_.GetWindowText(), "123");
    edit_.SetSel(1, 1);
    test::PressKey(*dlg_, Key::Delete);
    EXPECT_EQ(edit_.GetWindowText(), "123") << "Delete was taken by the hook";
    EXPECT_EQ(edit_.deletes, 1);
    test::PressKey(*dlg_, Key::Backspace);
    EXPECT_EQ(edit_.GetWindowText(), "23");

    QApplication::clipboard()->setText("4x");
    edit_.Paste();
    EXPECT_EQ(edit_.GetWindowText(), "23") << "a refused paste inserts nothing";
    QApplication::clipboard()->setText("45");
    edit_.SetSel(0, -1);
    edit_.Paste();
    EXPECT_EQ(edit_.GetWindowText(), "45");
    EXPECT_EQ(edit_.pastes, (std::vector<std::string>{"4x", "45"}));
}

TEST_F(EditTest, PositionsCountCp932BytesAndTheLimitCutsPastes) {
    edit_.SetWindowText("12：34");
    edit_.SetSel(4, 4);  // after the two-byte colon
    int start = -1;
    int end = -1;
    edit_.GetSel(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 4);
    edit_.SetSel(2, 4);
    edit_.GetSel(start, end);
    EXPECT_EQ(std::pair(start, end), std::pair(2, 4));

    Edit plain;
    ASSERT_TRUE(plain.Attach(*dlg_, 1100));
    plain.SetWindowText("");
    plain.SetLimitText(5);
    QApplication::clipboard()->setText("あいう\r\nえ");
    plain.Paste();
    EXPECT_EQ(plain.GetWindowText(), "あい")
        << "the first line, cut to the bytes left, never inside a character";
}

// However the text comes in — typed, pasted or committed by the input method — the field never holds more
// bytes than its limit, and never half a character.
TEST_F(EditTest, EveryWayTextComesInKeepsTheByteLimit) {
    struct Way {
        const char* name;
        std::function<void(QWidget*, const QString&)> enter;
        std::string expected;
    };
    const std::vector<Way> ways = {
        {"typed", [&](QWidget*, const QString& s) { test::TypeText(*dlg_, s.toStdString()); }, "あい"},
        {"pasted",
         [](QWidget* w, const QString& s) {
             QApplication::clipboard()->setText(s);
             test::PressKeyAt(w, Key::Insert, true);
         },
         "あい"},
        {"input method",
         [](QWidget* w, const QString& s) {
             QInputMethodEvent commit;
             commit.setCommitString(s);
             QApplication::sendEvent(w, &commit);
         },
         "あい"},
    };
    for (const Way& way : ways) {
        Edit plain;
        ASSERT_TRUE(plain.Attach(*dlg_, 1100));
        plain.SetWindowText("");
        plain.SetLimitText(4);
        plain.SetFocus();
        way.enter(plain.Widget(), QStringLiteral("あいう"));
        EXPECT_EQ(plain.GetWindowText(), way.expected) << way.name;
    }
}

// The edit's context menu is up when a message destroys the dialog: the menu goes with the edit, once.
TEST_F(EditTest, ContextMenuWhoseDialogGoesWhileItIsUpIsDeletedOnce) {
    constexpr unsigned kGone = kAppMessageBase + 78;
    dlg_->MapMessage(kGone, [this](WParam, LParam) {
        dlg_->DestroyWindow();
        return LResult{0};
    });
    ASSERT_TRUE(dlg_->PostMessage(kGone));
    QWidget* widget = edit_.Widget();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &menu);
    EXPECT_FALSE(dlg_->IsWindow());
    EXPECT_FALSE(edit_.IsWindow());
}

TEST_F(EditTest, IpAddressCountsFilledFieldsAndMovesOnAfterThreeDigits) {
    auto* ip = dynamic_cast<IpAddress*>(dlg_->GetDlgItem(1236));
    ASSERT_NE(ip, nullptr);
    std::array<std::uint8_t, 4> bytes{};
    EXPECT_EQ(ip->GetAddress(bytes), 0);
    ip->SetFieldFocus(0);
    test::TypeText(*dlg_, "192168.5");
    EXPECT_EQ(ip->GetAddress(bytes), 3);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{192, 168, 5, 0}));
    // A filtering edit attaches over one field.
    DigitsEdit field;
    ASSERT_TRUE(field.AttachTo(ip->FieldWidget(3), dlg_.get(), 0));
    ip->SetFieldFocus(3);
    test::TypeText(*dlg_, "9z9");
    EXPECT_EQ(ip->GetAddress(bytes), 4);
    EXPECT_EQ(bytes[3], 99);
}

}  // namespace

namespace {

// A page's window is destroyed and made again each time it is shown: its member controls attach anew, and
// between the two the dialog hands out no control whose window is gone.
TEST(EditRecreateTest, MemberControlFollowsItsDialogAcrossWindows) {
    ui::test::TestApp();
    ui::DialogTemplate t;
    t.cx = 100;
    t.cy = 40;
    t.controls = {{1100, ui::ControlKind::Edit, "", 5, 5, 80, 12, 0}};
    ui::Dialog dlg(t);
    DigitsEdit edit;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(edit.Attach(dlg, 1100));
        EXPECT_EQ(dlg.GetDlgItem(1100), &edit);
        edit.SetWindowText("12");
        EXPECT_EQ(dlg.GetDlgItemText(1100), "12");
        dlg.DestroyWindow();
        EXPECT_EQ(dlg.GetDlgItem(1100), nullptr);
        EXPECT_FALSE(edit.IsWindow());
    }
}

}  // namespace
