/*
 * Runs the control-output screen, which has three tabs: the terminal, an input device and an
 * output device. Each tab pairs a device list with a grid of contacts, and each grid's rows are
 * read from COutputDevTable for the device chosen on that tab. OnInitDialog fills the device lists
 * from the device configuration and sets the device counts that FillContactGrid relies on. Only
 * then can the grids be set up and filled. F8 goes to OnExecute, which turns the ticked rows of
 * the shown tab into one block via BuildBlock, asks for confirmation and starts a session.
 * OnSessionDone reports and logs the session's result.
 */
#include "link/CControlOutputDlg.h"

#include "core/AppState.h"
#include "db/DeviceConfig.h"
#include "db/TermList.h"
#include "db/tables/COutputDevTable.h"
#include "link/CCommStatusDlg.h"
#include "link/TermSession.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

namespace {

constexpr const char* kCaption = "制御出力";
constexpr const char* kFailed = "制御出力に失敗しました。";
constexpr int kTabCount = 3;
// Contacts listed per tab, and the grids' row counts before the first fill.
constexpr std::size_t kListed[kTabCount] = {3, 6, 15};
constexpr int kInitialRows[kTabCount] = {3, 6, 6};
// The session sends the first 64 bytes of the block: contacts 1 to 30 (device code, then pairs from byte 4).
constexpr int kMaxContact = 30;

// All three device lists share one rectangle, and so do all three grids. ShowTab makes only one
// pair visible at a time.
ui::DialogTemplate ControlOutputTemplate() {
    using ui::ControlKind;
    using D = CControlOutputDlg;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "制御出力要求";
    t.cx = 283;
    t.cy = 345;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    const unsigned field = st::Sunken | st::CenterV;
    // The tab control first: the device lists, grids and the label lie on it.
    t.controls = {
        {D::IDC_TAB, ControlKind::Tab, "", 14, 87, 254, 209, 0},
        {D::IDC_TERM_DEVICE, ControlKind::ComboBox, "", 57, 107, 81, 119, 0},
        {D::IDC_INDEV, ControlKind::ComboBox, "", 57, 107, 81, 119, 0},
        {D::IDC_OUTDEV, ControlKind::ComboBox, "", 57, 107, 81, 119, 0},
        {D::IDC_TERM_GRID, ControlKind::Grid, "", 20, 128, 237, 159, 0},
        {D::IDC_OUTDEV_GRID, ControlKind::Grid, "", 20, 128, 237, 159, 0},
        {D::IDC_INDEV_GRID, ControlKind::Grid, "", 20, 128, 237, 159, 0},
        {D::IDC_SEND, ControlKind::Button, "F8:送信", 7, 321, 50, 17, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 173, 321, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 226, 321, 50, 17, st::Default},
        {-1, ControlKind::Label, "物件ＩＤ", 13, 33, 43, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "", 7, 25, 269, 43, 0},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "装置指定", 7, 75, 269, 233, 0},
        {ids::IDC_LOGIN_USER, ControlKind::Label, "", 136, 7, 139, 14, field},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 60, 33, 61, 13, field},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 60, 48, 183, 13, field},
        {-1, ControlKind::Label, "装置名", 23, 110, 30, 9, st::CenterV},
        {D::IDC_SPARE_DEVICE, ControlKind::ComboBox, "", 57, 107, 81, 119, st::Hidden},
        {D::IDC_HIDDEN_OK, ControlKind::Button, "Button1", 73, 324, 50, 14, st::Hidden | st::Disabled},
    };
    return t;
}

// A name counts only if it has at least one character other than '_'. So "____" and "" both make
// the record's row be skipped.
bool IsNamed(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c != '_'; });
}

void Refuse(const ui::Window* owner, const char* text) {
    ui::MessageBox(owner, text, kCaption, ui::mb::Ok | ui::mb::IconError);
}

}  // namespace

// Choosing an input or output device refills only that tab's grid. The terminal list holds only
// "T01", so it has no handler. Each grid passes its own id so OnMethodChanged can find it again.
CControlOutputDlg::CControlOutputDlg(ui::Window* parent)
    : CTermOperationDlg(ControlOutputTemplate(), parent, IDC_SEND, IDC_HELP, kScreenNo) {
    MapCommand(IDC_TAB, ui::Notify::SelChange, [this] { OnTabChange(); });
    MapCommand(IDC_INDEV, ui::Notify::SelEndOk, [this] { FillContactGrid(1); });
    MapCommand(IDC_OUTDEV, ui::Notify::SelEndOk, [this] { FillContactGrid(2); });
    for (const int grid : {IDC_TERM_GRID, IDC_INDEV_GRID, IDC_OUTDEV_GRID}) {
        MapGridEvent(grid, ui::GridEvent::CellChanged,
                     [this, grid](ui::GridEventArgs& e) { OnMethodChanged(grid, e.col, e.row); });
    }
}

ui::CSpreadSheet& CControlOutputDlg::GridOf(int tab) {
    return tab == 0 ? *termGrid_ : tab == 1 ? *inGrid_ : *outGrid_;
}

ui::ComboBox& CControlOutputDlg::DeviceListOf(int tab) {
    return tab == 0 ? *termDevice_ : tab == 1 ? *inDevice_ : *outDevice_;
}

bool CControlOutputDlg::OnInitDialog() {
    const bool selected = !CurrentTerminal.TERM_ID.empty();
    // The third tab is inserted only when a terminal is selected and PcMode is 0 or 1. The output
    // grid is still filled below either way.
    outputTab_ = selected && (Settings.PcMode == 0 || Settings.PcMode == 1);
    SetWindowText(text::StrPrintf("%02d:制御出力要求(%s)", kScreenNo,
                                  selected ? TerminalModeName(Settings.PcMode) : ""));
    SetDlgItemText(ids::IDC_LOGIN_USER, CurrentUser.USER_NAME);
    SetDlgItemText(ids::IDC_TERM_ID, CurrentTermDisplayId);
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    inputDevices_ = outputDevices_ = 0;
    // If the configuration cannot be read, the screen stays open with empty lists and grids. The
    // device counts stay zero, so BuildBlock refuses with "no device".
    if (LoadDeviceConfig() == 0) {
        ui::MessageBox(this, "機器構成情報の読み込みに失敗しました", "読込", ui::mb::Ok | ui::mb::IconError);
        return true;
    }
    const ui::FillGuard fill(*this);
    termDevice_->AddString("T01");
    termDevice_->SetCurSel(0);
    // Each device flagged 1 is listed by its 1-based position; the third flag gives "I03" or
    // "O03". OUTDEVICE_UMU is read with the same index, so it must be at least as long as
    // INDEVICE_UMU.
    for (std::size_t n = 1; n <= DeviceConfig.INDEVICE_UMU.size(); ++n) {
        if (DeviceConfig.INDEVICE_UMU[n - 1] == 1) {
            inDevice_->AddString(text::StrPrintf("I%02zu", n));
            ++inputDevices_;
        }
        if (DeviceConfig.OUTDEVICE_UMU[n - 1] == 1) {
            outDevice_->AddString(text::StrPrintf("O%02zu", n));
            ++outputDevices_;
        }
    }
    inDevice_->SetCurSel(0);
    outDevice_->SetCurSel(0);
    tab_->InsertItem(0, "送信機");
    tab_->InsertItem(1, "入力装置");
    if (outputTab_) {
        tab_->InsertItem(2, "出力装置");
    }
    currentTab_ = 0;
    // The grids get their columns before any fill. All three are filled, even when the output tab
    // is not shown.
    SetupContactGrids();
    for (int tab = 0; tab < kTabCount; ++tab) {
        FillContactGrid(tab);
    }
    ShowTab(0);
    tab_->SetFocus();
    return false;
}

void CControlOutputDlg::SetupContactGrids() {
    for (int tab = 0; tab < kTabCount; ++tab) {
        ui::CSpreadSheet& grid = GridOf(tab);
        grid.SetColumnCount(4);
        grid.SetRowCount(kInitialRows[tab]);
        grid.SetRowColors(0, 0xC56A31, 0xFFFFFF);
        const std::pair<const char*, double> headers[] = {
            {"CH", 6}, {"接点名称", 22}, {"出力方法", 13}, {"パルス", 10}};
        for (int col = 1; col <= 4; ++col) {
            grid.SetCellText(col, 0, headers[col - 1].first);
            grid.SetColumnWidth(col, headers[col - 1].second);
        }
        grid.SelectRow(-1);
        grid.SelectColumn(kColChannel);
        grid.SetLocked(true);
        grid.SelectColumn(kColName);
        grid.SetCellKind(ui::CellKind::CheckBox);
        grid.SelectColumn(kColMethod);
        grid.SetCellKind(ui::CellKind::List);
        grid.SetListItems("ON\tOFF\tパルス");
        grid.SelectColumn(kColPulse);
        grid.SetMaxTextLength(3);  // up to "999"; the command takes 1 to 600
        grid.SetCharClass(3);
    }
}

// Tab 0 always reads "T01"; the device count matters only for tabs 1 and 2. If nothing is
// selected, the first device is taken. Records whose name is not set leave no gap in the grid. The
// channel column shows CHID (7 gives "07"), and BuildBlock reads the contact number from that
// column, not from the row.
void CControlOutputDlg::FillContactGrid(int tab) {
    ui::CSpreadSheet& grid = GridOf(tab);
    const int devices = tab == 1 ? inputDevices_ : outputDevices_;
    std::string device = "T01";
    if (tab != 0) {
        if (devices == 0) {
            grid.SetRowCount(0);
            return;
        }
        ui::ComboBox& list = DeviceListOf(tab);
        if (list.GetCurSel() < 0) {
            list.SetCurSel(0);
        }
        device = list.GetLBText(list.GetCurSel());
    }
    // recs[0] carries the key (terminal and device) for the read. The table fills up to 30
    // records.
    std::array<OUTPUTDEV_REC, kMaxContact> recs{};
    recs[0].TERM_ID = CurrentTerminal.TERM_ID;
    recs[0].SOUCHI_ID = device;
    if (COutputDevTable().ReadAllRecords(recs) == 0) {
        return;  // the grid of the previous device stays
    }
    const ui::FillGuard fill(*this);
    grid.SetRowCount(0);  // a refilled grid loses its ticks and choices
    int row = 0;
    for (std::size_t i = 0; i < kListed[tab]; ++i) {
        if (!IsNamed(recs[i].SETTEN_NAME)) {
            continue;
        }
        ++row;
        grid.SetRowCount(row);
        grid.SetCellText(kColChannel, row, text::StrPrintf("%02d", recs[i].CHID));
        grid.SelectColumn(kColName);
        grid.SelectRow(row);
        grid.SetCheckCaption(recs[i].SETTEN_NAME);
    }
}

void CControlOutputDlg::OnTabChange() {
    const int selected = tab_->GetCurSel();
    if (selected != currentTab_) {
        currentTab_ = selected;
        ShowTab(currentTab_);
    }
}

// Everything is hidden first, so a tab index out of range, such as -1 when nothing is selected,
// leaves no grid or list visible.
void CControlOutputDlg::ShowTab(int tab) {
    for (int t = 0; t < kTabCount; ++t) {
        GridOf(t).ShowWindow(false);
        DeviceListOf(t).ShowWindow(false);
    }
    spareDevice_->ShowWindow(false);
    tab_->SetCurSel(tab);
    if (tab < 0 || tab >= kTabCount) {
        return;
    }
    DeviceListOf(tab).ShowWindow(true);
    GridOf(tab).ShowWindow(true);
}

// Only a change of method matters. Leaving "パルス" clears the pulse cell, so a stale value never
// reaches BuildBlock.
void CControlOutputDlg::OnMethodChanged(int gridId, int col, int row) {
    if (col != kColMethod) {
        return;
    }
    auto& grid = *dynamic_cast<ui::CSpreadSheet*>(GetDlgItem(gridId));
    if (grid.GetCellText(kColMethod, row) != "パルス") {
        grid.SetCellText(kColPulse, row, "");
    }
}

// Bytes 0 to 2 hold the device code and byte 3 stays '_'. Contact n takes bytes 2+2n and 3+2n,
// high byte first: contact 1 uses bytes 4–5, contact 30 uses bytes 62–63. A pulse of 300 becomes
// 0x01 0x2C, ON becomes 0xFF 0xFF and OFF becomes 0x00 0x00. Unticked contacts keep '_'. A second
// ticked row with the same channel overwrites the first's bytes.
std::optional<CControlOutputDlg::Block> CControlOutputDlg::BuildBlock() {
    Block block;
    block.fill('_');
    // If currentTab_ is -1, the first tab is used.
    const int tab = std::clamp(currentTab_, 0, kTabCount - 1);
    ui::ComboBox& list = DeviceListOf(tab);
    if (list.GetCount() == 0) {
        Refuse(this, "装置がありません。");
        return std::nullopt;
    }
    const std::string device = list.GetCurSel() < 0 ? std::string() : list.GetLBText(list.GetCurSel());
    if (device.empty()) {
        Refuse(this, "装置を選択してください。");
        return std::nullopt;
    }
    std::copy_n(device.begin(), std::min<std::size_t>(device.size(), 3), block.begin());
    const ui::CSpreadSheet& grid = GridOf(tab);
    int counted = 0;
    for (int row = 1; row <= grid.GetRowCount(); ++row) {
        // A ticked check cell reads "1".
        if (grid.GetCellText(kColName, row) != "1") {
            continue;
        }
        const int n = text::AtoI(grid.GetCellText(kColChannel, row));
        const std::string method = grid.GetCellText(kColMethod, row);
        std::uint16_t value = 0;
        if (method == "ON") {
            value = 0xFFFF;
        } else if (method == "OFF") {
            value = 0;
        } else if (method == "パルス") {
            value = text::WrapU16(text::AtoI(grid.GetCellText(kColPulse, row)));
            // The method is checked before the contact range. So a ticked row with a contact out
            // of range but no method, or a bad pulse, still refuses the whole block.
            if (value < 1 || value > kMaxPulse) {
                Refuse(this, "パルスの値が不正です。");
                return std::nullopt;
            }
        } else {
            Refuse(this, "出力方法を選択してください。");
            return std::nullopt;
        }
        // A contact outside 1 to 30 has no place in the bytes the terminal receives.
        if (n < 1 || n > kMaxContact) {
            continue;
        }
        const auto at = static_cast<std::size_t>(2 + 2 * n);
        block[at] = static_cast<std::uint8_t>(value >> 8);
        block[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
        ++counted;
    }
    // Only contacts placed in the block are counted. If every ticked row lies outside 1 to 30, the
    // block is refused as unticked.
    if (counted == 0) {
        Refuse(this, "出力チェックされていません。");
        return std::nullopt;
    }
    return block;
}

// An invalid block keeps the screen open with its message, before any dial number is read or
// session made. The dial number is checked only when CommMode is 0.
void CControlOutputDlg::OnExecute() {
    const std::optional<Block> block = BuildBlock();
    if (!block) {
        return;
    }
    const std::string dial = ReadDialNumber();
    auto session = NewSession(kCommControlOutput);
    if (Settings.CommMode == 0) {
        // A missing number, or one a modem must not be sent, closes the screen.
        const std::optional<std::string> checked = CheckedDialNumber(dial);
        if (!checked) {
            OnCancel();
            return;
        }
        session->CommJob.DialNumber = *checked;
    }
    CommJobData& job = session->CommJob;
    job.ControlOutput = *block;
    // The session window shows the terminal ID as stored, without the hyphen.
    job.DisplayId = CurrentTerminal.TERM_ID;
    AskAndStart(std::move(session), "選択中の送信機の制御出力を行います。よろしいですか？", "制御出力確認");
}

void CControlOutputDlg::OnSessionDone(const CCommStatusDlg& session) {
    // Unlike the forced start screen, this also passes the user-cancel text to ReportAndLog.
    ReportAndLog(session.CommJob.Result, kFailed, ControlLogEntry("制御出力"), "ユーザーキャンセル");
}
