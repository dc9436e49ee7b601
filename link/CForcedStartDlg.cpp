/*
 * Sends a forced start or a forced release to the selected terminal, for all tenants or for the
 * tenants ticked in a grid. The grid is filled from the guard-destination cache, one row per
 * entry. The radio buttons only show or hide that grid, while BuildParams decides from the
 * selection radio alone. OnExecute checks the control choice, then the dial number, then the
 * tenants, and asks before starting. It stores the log entry that OnSessionDone writes after the
 * session.
 */
#include "link/CForcedStartDlg.h"

#include "core/AppState.h"
#include "db/TermList.h"
#include "db/tables/GuardDestCache.h"
#include "link/CCommStatusDlg.h"
#include "platform/text/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/MessageBox.h"

#include <cstdlib>

namespace {

constexpr const char* kConfirmCaption = "強制開始解除確認";

ui::DialogTemplate ForcedStartTemplate() {
    using ui::ControlKind;
    using D = CForcedStartDlg;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "01:強制開始解除送信";
    t.cx = 263;
    t.cy = 350;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    const unsigned field = st::Sunken | st::CenterV;
    t.controls = {
        {D::IDC_CONTROL, ControlKind::ComboBox, "", 14, 84, 80, 116, 0},
        {D::IDC_ALL_TENANTS, ControlKind::Radio, "全テナント", 23, 118, 56, 10, st::Group},
        {D::IDC_TENANT_SELECT, ControlKind::Radio, "テナント指定", 84, 118, 62, 10, 0},
        {D::IDC_GRID, ControlKind::Grid, "", 22, 135, 218, 158, 0},
        {D::IDC_SEND, ControlKind::Button, "F8:送信", 14, 324, 50, 17, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 154, 324, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 206, 324, 50, 17, st::Default},
        {-1, ControlKind::Label, "物件ＩＤ", 13, 33, 43, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "", 7, 25, 248, 43, 0},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "制御内容", 7, 73, 249, 241, 0},
        {-1, ControlKind::GroupBox, "テナント指定", 13, 104, 237, 199, 0},
        {D::IDC_USER, ControlKind::Label, "", 114, 7, 139, 14, field},
        {D::IDC_DISPLAY_ID, ControlKind::Label, "", 60, 33, 61, 13, field},
        {D::IDC_TERM_NAME, ControlKind::Label, "", 60, 48, 183, 13, field},
        {D::IDC_HIDDEN_OK, ControlKind::Button, "Button1", 85, 327, 50, 14, st::Hidden | st::Disabled},
    };
    return t;
}

}  // namespace

CForcedStartDlg::CForcedStartDlg(ui::Window* parent)
    : CTermOperationDlg(ForcedStartTemplate(), parent, IDC_SEND, IDC_HELP, kScreenNo) {
    MapCommand(IDC_ALL_TENANTS, ui::Notify::Clicked, [this] { OnAllTenants(); });
    MapCommand(IDC_TENANT_SELECT, ui::Notify::Clicked, [this] { OnTenantSelect(); });
}

// The grid starts hidden with "all tenants" checked. The blank first item of the control list
// makes indexes 1 and 2 the only valid choices.
bool CForcedStartDlg::OnInitDialog() {
    SetOperationCaption("強制開始解除");
    user_->SetWindowText(CurrentUser.USER_NAME);
    displayId_->SetWindowText(CurrentTermDisplayId);
    termName_->SetWindowText(CurrentTermName);
    CheckRadioButton(IDC_ALL_TENANTS, IDC_TENANT_SELECT, IDC_ALL_TENANTS);
    grid_->ShowWindow(false);
    for (const char* item : {" ", "強制開始", "強制解除"}) {
        control_->AddString(item);
    }
    const int count = LoadGuardDestCache();
    // On a failed cache read the grid is never set up and keeps no rows. Choosing tenants then
    // always ends in "select a tenant".
    if (count < 0) {
        ui::MessageBox(this, "警備先情報の読み込みに失敗しました", "読込", ui::mb::Ok | ui::mb::IconError);
        return true;
    }
    SetupTenantGrid(count);
    return true;
}

// Row r shows GuardDestCache[r-1]. The number column is locked, and the name column is a checkbox
// captioned with the tenant's short name.
void CForcedStartDlg::SetupTenantGrid(int count) {
    ui::CSpreadSheet& grid = *grid_;
    grid.SetColumnCount(2);
    grid.SetRowCount(count);
    grid.SetCellText(1, 0, "テナント番号");
    grid.SetCellText(2, 0, "テナント名称");
    grid.SetColumnWidth(1, 14);
    grid.SetColumnWidth(2, 34);
    grid.SetRowColors(0, 0xC56A31, 0xFFFFFF);
    grid.SelectColumn(1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
    grid.SelectColumn(2);
    grid.SelectRow(-1);
    grid.SetCellKind(ui::CellKind::CheckBox);
    for (int row = 1; row <= count; ++row) {
        const KEIBISAKI_REC& rec = GuardDestCache[static_cast<std::size_t>(row - 1)];
        grid.SetCellText(1, row, rec.KEIBISAKI_NO);
        grid.SelectColumn(2);
        grid.SelectRow(row);
        grid.SetCheckCaption(rec.KEIBISAKI_RNAME);
    }
}

void CForcedStartDlg::OnAllTenants() {
    if (allTenants_->GetCheck()) {
        grid_->ShowWindow(false);
    }
}

void CForcedStartDlg::OnTenantSelect() {
    if (tenantSelect_->GetCheck()) {
        grid_->ShowWindow(true);
    }
}

// Bytes 0 to 3 are always 0xFF. For all tenants, byte 4 holds kAllTenantsCode. Otherwise, ticked
// tenant numbers fill bytes from 4 on in row order, keeping the low 8 bits (260 is sent as 4).
// Filling stops when the array is full, and the remaining bytes stay '_'. With no tenant ticked
// the result is empty.
std::optional<CForcedStartDlg::Params> CForcedStartDlg::BuildParams() const {
    Params params;
    params.fill('_');
    params[0] = params[1] = params[2] = params[3] = 0xFF;
    if (!tenantSelect_->GetCheck()) {
        params[4] = kAllTenantsCode;
        return params;
    }
    const ui::CSpreadSheet& grid = *grid_;
    std::size_t next = 4;
    for (int row = 1; row <= grid.GetRowCount() && next < params.size(); ++row) {
        if (grid.GetCellText(2, row) == "1") {
            params[next++] = static_cast<std::uint8_t>(std::atoi(grid.GetCellText(1, row).c_str()) & 0xFF);
        }
    }
    if (next == 4) {
        return std::nullopt;
    }
    return params;
}

void CForcedStartDlg::OnExecute() {
    const int choice = control_->GetCurSel();
    if (choice != 1 && choice != 2) {
        ui::MessageBox(this, "制御内容を選択してください。", kConfirmCaption, ui::mb::Ok | ui::mb::IconError);
        return;
    }
    // A failed dial check closes the screen before the tenants are checked. So with no tenant
    // ticked, the tenant message never appears in that case.
    const std::string dial = ReadDialNumber();
    const bool start = choice == 1;
    auto session = NewSession(start ? kCommForcedStart : kCommForcedRelease);
    if (Settings.CommMode == 0) {
        const std::optional<std::string> checked = CheckedDialNumber(dial);
        if (!checked) {
            OnCancel();
            return;
        }
        session->CommJob.DialNumber = *checked;
    }
    const std::optional<Params> params = BuildParams();
    if (!params) {
        ui::MessageBox(this, "テナントを選択してください。", kConfirmCaption, ui::mb::Ok | ui::mb::IconError);
        return;
    }
    session->CommJob.ForcedParams = *params;
    OpeLogEntry entry = ControlLogEntry(start ? "強制開始" : "強制解除");
    const char* question = start ? "選択中の送信機の強制開始を行います。よろしいですか？"
                                 : "選択中の送信機の強制解除を行います。よろしいですか？";
    // logEntry_ is replaced only when AskAndStart returns true. OnSessionDone therefore logs the
    // choice that actually started a session.
    if (AskAndStart(std::move(session), question, kConfirmCaption)) {
        logEntry_ = entry;
    }
}

void CForcedStartDlg::OnSessionDone(const CCommStatusDlg& session) {
    ReportAndLog(session.CommJob.Result, "強制開始/解除に失敗しました。", logEntry_);
}
