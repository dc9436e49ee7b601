/*
 * Runs the automatic card-number issue dialog: it shows the card list and start serial that the
 * page chose, both locked, and asks only how many numbers to issue. On OK the count is checked
 * against the empty serial cells of that list's grid, then serials are made from the start serial
 * into IssuedSerials. IssuedCount, Result and the OK end code tell the page to take them. The page
 * must set Grids, List, TermMode and StartSerial before the dialog runs, because OnInitDialog and
 * OnOK only read them.
 */
#include "cards/CCardAutoIssueDlg.h"

#include "cards/CardLists.h"
#include "cards/CardSerialIssue.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace {

// Controls with id -1 are fixed labels. The kind combo and start edit get real ids only so that
// OnInitDialog can fill them and then disable them.
ui::DialogTemplate AutoIssueTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using D = CCardAutoIssueDlg;
    ui::DialogTemplate t;
    t.id = 242;
    t.caption = "カード自動発行";
    t.cx = 200;
    t.cy = 96;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Label, "カード種別", 12, 12, 56, 12, st::CenterV},
        {D::IDC_KIND, ControlKind::ComboBox, "", 72, 11, 110, 80, 0},
        {-1, ControlKind::Label, "開始番号", 12, 32, 56, 12, st::CenterV},
        {D::IDC_START, ControlKind::Edit, "", 72, 31, 60, 14, 0},
        {-1, ControlKind::Label, "発行枚数", 12, 52, 56, 12, st::CenterV},
        {D::IDC_COUNT, ControlKind::Edit, "", 72, 51, 40, 14, 0},
        {ui::IDOK, ControlKind::Button, "Ｆ1:OK", 40, 74, 60, 16, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 106, 74, 60, 16, 0},
    };
    return t;
}

// Modal error box owned by the dialog. Every failed check in OnOK shows one and returns, leaving
// the dialog open for another count.
void ErrorBox(const ui::Window* owner, const char* text) {
    ui::MessageBox(owner, text, "エラー", ui::mb::Ok | ui::mb::IconError);
}

}  // namespace

CCardAutoIssueDlg::CCardAutoIssueDlg() : ui::Dialog(AutoIssueTemplate()) {
    using namespace ui::key_flag;
    // F1 acts as OK only while that button is enabled. Enter presses whichever button has focus.
    SetKeys({{ui::Key::F1, ui::IDOK, IfEnabled | Swallow},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
}

// The kind combo's items are in list order, so SetCurSel(List) shows the page's list. The count
// range runs from 1 to that list's row limit for the terminal mode.
bool CCardAutoIssueDlg::OnInitDialog() {
    for (const char* item : {"顧客カード", "巡回カード", "マスタカード", "保守カード"})
        kind_->AddString(item);
    kind_->SetCurSel(List);
    kind_->EnableWindow(false);
    start_->SetWindowText(StartSerial);
    start_->EnableWindow(false);
    count_.Attach(*this, IDC_COUNT);
    count_.SetRange(1, cards::ListRows(List, TermMode), false);
    GotoDlgCtrl(IDC_COUNT);
    return false;
}

void CCardAutoIssueDlg::OnOK() {
    if (count_.GetText().empty()) {
        ErrorBox(this, "発行枚数を入力してください。");
        return;
    }
    // Example: 10 asked with 8 free rows is refused here, before any serial is made.
    const int count = count_.GetValue();
    if (CountFreeCardRows() < count) {
        ErrorBox(this, "指定枚数は追加できません。");
        return;
    }
    if (GenerateCardSerials(count) == 0) {
        ErrorBox(this, "カード番号が発行できません。");
        return;
    }
    // The serials ran out at FFFFF: the operator learns how many cells will be filled.
    if (static_cast<int>(IssuedSerials.size()) < count)
        ui::MessageBox(
            this, text::StrPrintf("発行できたカード番号は%d枚です。", static_cast<int>(IssuedSerials.size())),
            "確認", ui::mb::Ok | ui::mb::IconInformation);
    IssuedCount = count;
    Result = 1;
    EndDialog(ui::IDOK);
}

// If the page left no grid for this list, this returns 0, so any count is refused. Example: a
// limit of 50, a grid of 40 rows and 12 serials filled give 40 - 12 = 28 free.
int CCardAutoIssueDlg::CountFreeCardRows() const {
    const ui::CSpreadSheet* grid = Grids[static_cast<std::size_t>(List)];
    if (grid == nullptr)
        return 0;
    const int rows = std::min(cards::ListRows(List, TermMode), grid->GetRowCount());
    int free = 0;
    for (int r = 1; r <= rows; ++r)
        if (grid->GetCellText(cards::kColSerial, r).empty())
            ++free;
    return free;
}

// The serials are kept in IssuedSerials, and only whether that is empty decides the 1 or 0.
int CCardAutoIssueDlg::GenerateCardSerials(int count) {
    IssuedSerials = cards::IssueCardSerials(StartSerial, count);
    return IssuedSerials.empty() ? 0 : 1;
}
