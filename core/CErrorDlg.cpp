/*
 * Builds the error box's template in code (caption, font, an icon, the two labels and an OK
 * button) and, on each show, copies both strings into the labels. The detail label is coloured and
 * made transparent there, after its text is set.
 */
#include "core/CErrorDlg.h"

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"

namespace {

ui::DialogTemplate ErrorTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = CErrorDlg::kTemplateId;
    t.caption = "エラー";
    t.cx = 225;
    t.cy = 67;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {251, ControlKind::Icon, "error", 7, 6, 18, 20, 0},
        {CErrorDlg::IDC_MESSAGE, ControlKind::Label, "", 35, 6, 163, 16, st::CenterV},
        {CErrorDlg::IDC_DETAIL, ControlKind::Label, "", 37, 26, 173, 14, st::CenterV | st::Transparent},
        {ui::IDOK, ControlKind::Button, "OK", 88, 46, 58, 14, st::Default},
    };
    return t;
}

}  // namespace

CErrorDlg::CErrorDlg(ui::Window* parent) : ui::Dialog(ErrorTemplate(), parent) {}

void CErrorDlg::OnShowWindow(bool show) {
    // Hiding also arrives here and leaves the labels as they are.
    if (!show) {
        return;
    }
    SetDlgItemText(IDC_MESSAGE, m_strMessage);
    SetDlgItemText(IDC_DETAIL, "詳細：" + m_strDetail);
    detail_->SetTextColor(ui::Bgr(255, 0, 0));
    detail_->SetTransparent(true);
}
