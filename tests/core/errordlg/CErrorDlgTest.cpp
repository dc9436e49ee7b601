// The error box on Qt's offscreen platform: texts taken when it is shown, the detail line in red, OK and ESC.
#include "core/CErrorDlg.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPalette>

// Runs the error dialog modally and, from a ModalHook callback that executes while it is open,
// reads its caption, message, detail text and detail label color, then closes it with the given
// key. The tests compare these readings and check IsEnded once DoModal returns. Leak detection is
// turned off for AddressSanitizer builds.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

struct Shown {
    std::string caption;
    std::string message;
    std::string detail;
    QColor detailColor;
};

Shown RunAndRead(CErrorDlg& dlg, ui::Key closeWith) {
    Shown shown;
    // The hook is pushed before DoModal because it runs inside the modal loop; it writes into
    // shown by reference.
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        shown.caption = d.GetWindowText();
        shown.message = ui::test::ReadControl(d, CErrorDlg::IDC_MESSAGE).text;
        shown.detail = ui::test::ReadControl(d, CErrorDlg::IDC_DETAIL).text;
        // The color is read only when the detail control is a QLabel; otherwise it stays an
        // invalid QColor, and the red check fails.
        if (auto* label = qobject_cast<QLabel*>(d.GetDlgItem(CErrorDlg::IDC_DETAIL)->Widget())) {
            shown.detailColor = label->palette().color(QPalette::WindowText);
        }
        ui::test::PressKey(d, closeWith);
    });
    dlg.DoModal();
    return shown;
}

TEST(CErrorDlg, ShowsTheTextsSetBeforeItRunsWithTheDetailInRed) {
    ui::test::TestApp();
    CErrorDlg dlg;
    dlg.m_strMessage = "初めの文";
    dlg.m_strMessage = "エラーログの読込みに失敗しました。";  // changed after construction: this one shows
    dlg.m_strDetail = "伝送異常";
    const Shown shown = RunAndRead(dlg, ui::Key::Enter);
    EXPECT_EQ(shown.caption, "エラー");
    EXPECT_EQ(shown.message, "エラーログの読込みに失敗しました。");
    EXPECT_EQ(shown.detail, "詳細：伝送異常");
    EXPECT_EQ(shown.detailColor, QColor(255, 0, 0));
    EXPECT_TRUE(dlg.IsEnded());
}

TEST(CErrorDlg, EmptyDetailShowsTheLabelAloneAndEscCloses) {
    ui::test::TestApp();
    CErrorDlg dlg;
    dlg.m_strMessage = "時刻設定に失敗しました。";
    const Shown shown = RunAndRead(dlg, ui::Key::Escape);
    EXPECT_EQ(shown.detail, "詳細：");
    EXPECT_TRUE(dlg.IsEnded());
}

}  // namespace
