#include "cards/CCardSearchCondDlg.h"

#include "core/ControlIds.h"

namespace {

ui::DialogTemplate CardSearchCondTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using D = CCardSearchCondDlg;
    ui::DialogTemplate t;
    t.id = 212;
    t.caption = "カード検索";
    t.cx = 375;
    t.cy = 314;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Label, "カード種別", 12, 12, 56, 12, st::CenterV},
        {D::IDC_CARD_KIND, ControlKind::ComboBox, "", 72, 11, 60, 80, st::Disabled},
        {-1, ControlKind::Label, "シリアル番号", 12, 31, 56, 12, st::CenterV},
        {D::IDC_KEY_KIND, ControlKind::ComboBox, "", 72, 30, 50, 60, 0},
        {D::IDC_KEY, ControlKind::Edit, "", 126, 30, 100, 14, st::UpperCase},
        {-1, ControlKind::Label, "保有者", 12, 50, 56, 12, st::CenterV},
        {D::IDC_HOLDER, ControlKind::Edit, "", 72, 49, 154, 14, st::ImeOn},
        {D::IDC_SEARCH, ControlKind::Button, "検索", 240, 29, 56, 16, 0},
        {D::IDC_CLEAR, ControlKind::Button, "検索クリア", 302, 29, 62, 16, 0},
        {-1, ControlKind::GroupBox, "", 8, 68, 359, 214, 0},
        {D::IDC_LIST, ControlKind::Grid, "", 14, 76, 347, 200, 0},
        {D::IDC_TAKE, ControlKind::Button, "F1:OK", 8, 290, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 218, 290, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 297, 290, 70, 18, 0},
        {ui::IDOK, ControlKind::Button, "Button1", 150, 290, 40, 18, st::Default | st::Hidden | st::Disabled},
    };
    return t;
}

}  // namespace

CCardSearchCondDlg::CCardSearchCondDlg(int cardKind, int* keyKind, std::string* serialNo, std::string* cardId,
                                       std::string* holder, ui::Window* parent)
    : ui::Dialog(CardSearchCondTemplate(), parent),
      cardKind_(cardKind),
      callerKeyKind_(keyKind),
      callerSerial_(serialNo),
      callerId_(cardId),
      callerHolder_(holder) {}

CCardSearchCondDlg::~CCardSearchCondDlg() = default;

bool CCardSearchCondDlg::OnInitDialog() {
    for (const char* item : {"顧客", "マスタ", "巡回", "保守"})
        cardKindList_->AddString(item);
    cardKindList_->SetCurSel(cardKind_);
    for (const char* item : {"８桁", "１８桁"})
        keyKindList_->AddString(item);
    keyKindList_->SetCurSel(*callerKeyKind_ == 0 ? 0 : 1);
    return true;
}

// The dialog's own OK command (Enter on a field) never closes it.
void CCardSearchCondDlg::OnOK() {}

void CCardSearchCondDlg::OnCancel() {
    EndDialog(ui::IDCANCEL);
}
