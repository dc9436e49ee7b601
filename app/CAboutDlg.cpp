/*
 * Builds the about box from a fixed template holding an icon, a version label and one button, and
 * fills the label with the program name and the start of FileVersionText when the box opens.
 */
#include "app/CAboutDlg.h"

#include "core/AppState.h"
#include "platform/text/Text.h"

namespace {

ui::DialogTemplate AboutTemplate() {
    using ui::ControlKind;
    ui::DialogTemplate t;
    t.id = 100;
    t.caption = "ﾊﾞｰｼﾞｮﾝ情報";
    t.cx = 217;
    t.cy = 62;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Icon, "information", 11, 12, 20, 20, 0},
        {CAboutDlg::IDC_VERSION, ControlKind::Label, "", 40, 16, 170, 12, ui::style::CenterV},
        {ui::IDOK, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 150, 40, 60, 16, ui::style::Default},
    };
    return t;
}

}  // namespace

CAboutDlg::CAboutDlg(ui::Window* parent) : ui::Dialog(AboutTemplate(), parent) {}

bool CAboutDlg::OnInitDialog() {
    SetDlgItemText(IDC_VERSION, text::StrPrintf("登録器  Version %s", FileVersionText.substr(0, 5).c_str()));
    return true;
}
