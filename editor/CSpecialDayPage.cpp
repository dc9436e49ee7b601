/*
 * Edits the terminal's 60 special-day rows, each a date edit plus a combo box for blank, pattern 1
 * or pattern 2, through CRecordPageBase overrides. ReadStored loads the TOKUTEIBI_REC into
 * stored_, and FillControls shows it. Collect builds working_ from stored_ plus the controls and
 * runs CheckSpecialDays. Differs compares working_ with stored_, WriteWorking writes working_, and
 * AcceptWorking then makes it the new stored_.
 */
#include "editor/CSpecialDayPage.h"

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

using P = CSpecialDayPage;
constexpr int kHelpNumber = 36;
// Registration item "特定日設定".
constexpr int kItemSpecialDays = 16;
constexpr int kRowsPerColumn = 15;

// The rows are laid out in four columns of 15, with row = column*15 + r + 1. Column 2, r 4 gives
// row 35 at x = 10 + 2*101 = 212 and y = 50 + 4*21 = 134.
ui::DialogTemplate SpecialDayTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 232;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    auto add = [&t](int id, ControlKind kind, std::string text, int x, int y, int cx, int cy,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, std::move(text), x, y, cx, cy, style});
    };
    add(-1, ControlKind::Label, "物件ＩＤ", 6, 6, 40, 12, st::CenterV);
    add(P::IDC_SD_TERM_ID, ControlKind::Label, "", 48, 5, 60, 14, st::Sunken | st::CenterV);
    add(-1, ControlKind::Label, "物件名称", 114, 6, 40, 12, st::CenterV);
    add(P::IDC_SD_TERM_NAME, ControlKind::Label, "", 156, 5, 156, 14, st::Sunken | st::CenterV);
    add(-1, ControlKind::Label, "テナントＩＤ", 318, 6, 54, 12, st::CenterV);
    add(P::IDC_SD_TENANT, ControlKind::Label, "", 374, 5, 38, 14, st::Sunken | st::CenterV);
    add(-1, ControlKind::GroupBox, "特定日設定", 4, 24, 410, 356);
    for (int column = 0; column < 4; ++column) {
        const int x = 10 + column * 101;
        add(-1, ControlKind::Label, "日付", x + 16, 36, 34, 12, st::Center | st::CenterV);
        add(-1, ControlKind::Label, "指定種別", x + 52, 36, 46, 12, st::Center | st::CenterV);
        for (int r = 0; r < kRowsPerColumn; ++r) {
            const int row = column * kRowsPerColumn + r + 1;
            const int y = 50 + r * 21;
            add(-1, ControlKind::Label, std::to_string(row), x, y + 1, 14, 12, st::Right | st::CenterV);
            add(P::DateId(row), ControlKind::Edit, "", x + 16, y, 34, 13, st::Center);
            add(P::KindId(row), ControlKind::ComboBox, "", x + 52, y, 46, 80);
        }
    }
    add(ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18);
    add(ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18);
    add(ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18);
    add(ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18);
    return t;
}

// The cast result is dereferenced unchecked, so KindId(row) must name an existing ComboBox; rows
// outside 1-60 break this.
ui::ComboBox& Kind(const ui::Window& w, int row) {
    return *dynamic_cast<ui::ComboBox*>(w.GetDlgItem(P::KindId(row)));
}

// Maps rows 1-60 to array indices 0-59.
std::size_t Index(int row) {
    return static_cast<std::size_t>(row - 1);
}

}  // namespace

CSpecialDayPage::CSpecialDayPage()
    : CRecordPageBase(SpecialDayTemplate(), kHelpNumber, PrintKind::SpecialDays, {kItemSpecialDays},
                      {"特定日情報の読込みに失敗しました。", "特定日情報の更新に失敗しました。"}) {
    SetHeaderIds(IDC_SD_TERM_ID, IDC_SD_TERM_NAME);
    SetFirstField(DateId(1));
}

// The date edits are bound only on the loading pass. The saving pass does nothing, because Collect
// reads every control itself.
void CSpecialDayPage::DoDataExchange(bool saving) {
    if (saving)
        return;
    for (int row = 1; row <= kRows; ++row)
        dates_[Index(row)].Attach(*this, DateId(row));
}

void CSpecialDayPage::SetupControls() {
    RefreshHeader();
    for (int row = 1; row <= kRows; ++row) {
        // Item order fixes the mapping: index 0 is blank, and indices 1 and 2 equal TOKU_MODE
        // values 1 and 2.
        dates_[Index(row)].InitMask();
        for (const char* item : {"", "特定日１", "特定日２"})
            Kind(*this, row).AddString(item);
    }
}

void CSpecialDayPage::RefreshHeader() {
    SetDlgItemText(IDC_SD_TENANT, CurrentTerminal.TENANTO_ID);
}

// The whole record is reset before the read, and the call succeeds only when ReadRecord returns 1.
bool CSpecialDayPage::ReadStored() {
    stored_ = TOKUTEIBI_REC{};
    stored_.TERM_ID = CurrentTerminal.TERM_ID;
    return CTokuteibiTable().ReadRecord(&stored_) == 1;
}

void CSpecialDayPage::FillControls() {
    for (int row = 1; row <= kRows; ++row) {
        const TOKUTEIBI_REC::Day& day = stored_.DAY[Index(row)];
        // A stored mode outside 0-2 clears the selection instead of picking an item.
        Kind(*this, row).SetCurSel(day.TOKU_MODE >= 0 && day.TOKU_MODE <= 2 ? day.TOKU_MODE : -1);
        dates_[Index(row)].SetDate(day.TOKU_DATE);
    }
}

// Starting from stored_ carries every field the page does not show. A combo with no selection
// gives TOKU_MODE -1. The returned code is 0 when the check finds nothing, which ShowCheckError
// treats as no message.
int CSpecialDayPage::Collect() {
    working_ = stored_;
    for (int row = 1; row <= kRows; ++row) {
        TOKUTEIBI_REC::Day& day = working_.DAY[Index(row)];
        day.TOKU_MODE = Kind(*this, row).GetCurSel();
        day.TOKU_DATE = dates_[Index(row)].GetDate();
    }
    finding_ = editor::CheckSpecialDays(working_);
    return finding_.code;
}

bool CSpecialDayPage::Differs() const {
    return editor::SpecialDaysDiffer(working_, stored_);
}

void CSpecialDayPage::ShowCheckError(int code) {
    if (code == 0)
        return;
    ui::MessageBox(this, editor::SpecialDayCheckText(finding_), "更新", ui::mb::Ok | ui::mb::IconError);
}

bool CSpecialDayPage::WriteWorking() {
    return CTokuteibiTable().WriteRecord(&working_) == 1;
}

// The tenant label is disabled along with all 60 date and kind controls.
void CSpecialDayPage::DisableEditing() {
    EnableDlgItem(IDC_SD_TENANT, false);
    for (int row = 1; row <= kRows; ++row) {
        EnableDlgItem(DateId(row), false);
        EnableDlgItem(KindId(row), false);
    }
}
