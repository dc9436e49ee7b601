/*
 * Runs the sensor block screen. The template lays out a start/release choice, three block kinds
 * and two check grids that share one rectangle. OnInitDialog fills the device list and both grids
 * from the device configuration, the guard destination cache and the input device table. The kind
 * radios only switch which controls are visible. On F8, OnExecute checks the action and the dial
 * number, and BuildEntries packs the ticked rows into the fixed array of entries. The session
 * starts only after the question is answered, and action_ then carries the action's name into
 * OnSessionDone.
 */
#include "link/CSensorBlockDlg.h"

#include "core/AppState.h"
#include "db/DeviceConfig.h"
#include "db/TermList.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/GuardDestCache.h"
#include "link/CCommStatusDlg.h"
#include "link/TermSession.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

namespace {

// A sensor entry holds ten slots of five bytes after its first four bytes: three bytes for the
// device name and two for the channel. Slot 9 therefore takes bytes 4 + 9 × 5 = 49 to 53.
constexpr int kSlotsPerEntry = 10;
constexpr std::size_t kSlotBytes = 5;
constexpr std::size_t kFirstSlot = 4;

ui::DialogTemplate SensorBlockTemplate() {
    using ui::ControlKind;
    using D = CSensorBlockDlg;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "センサ閉塞開始解除";
    t.cx = 263;
    t.cy = 350;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    const unsigned field = st::Sunken | st::CenterV;
    // The sensor and tenant grids have the same rectangle, so ShowBlockKind keeps at most one of
    // them visible.
    t.controls = {
        {ids::IDC_LOGIN_USER, ControlKind::Label, "", 117, 7, 139, 14, field},
        {-1, ControlKind::Label, "物件ＩＤ", 13, 33, 43, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 60, 33, 61, 13, field},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 60, 48, 183, 13, field},
        {-1, ControlKind::GroupBox, "", 7, 25, 249, 43, 0},
        {-1, ControlKind::Label, "制御指定", 13, 79, 40, 12, st::CenterV},
        {D::IDC_CONTROL, ControlKind::ComboBox, "", 56, 77, 80, 100, 0},
        {-1, ControlKind::GroupBox, "閉塞指定", 7, 95, 249, 219, 0},
        {D::IDC_SENSOR_BLOCK, ControlKind::Radio, "センサ閉塞", 14, 108, 60, 10, st::Group},
        {D::IDC_TENANT_BLOCK, ControlKind::Radio, "テナント閉塞", 84, 108, 66, 10, 0},
        {D::IDC_PROPERTY_BLOCK, ControlKind::Radio, "物件閉塞", 160, 108, 56, 10, 0},
        {D::IDC_DEVICE_LABEL, ControlKind::Label, "装置名", 14, 125, 30, 12, st::CenterV},
        {D::IDC_DEVICE, ControlKind::ComboBox, "", 46, 123, 60, 100, 0},
        {D::IDC_SENSOR_GRID, ControlKind::Grid, "", 13, 142, 237, 165, 0},
        {D::IDC_TENANT_GRID, ControlKind::Grid, "", 13, 142, 237, 165, 0},
        {D::IDC_SEND, ControlKind::Button, "F8:送信", 7, 324, 50, 17, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 150, 324, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 206, 324, 50, 17, st::Default},
    };
    return t;
}

// An empty name, or one of only underscores such as "____", counts as unnamed, and its row is left
// out of the grids.
bool IsNamed(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c != '_'; });
}

void SetupCheckGrid(ui::CSpreadSheet& grid, int rows, const char* header1, double width1, const char* header2,
                    double width2) {
    // Row 0 holds the headers and data rows start at 1. SetLocked and SetCellKind each follow the
    // SelectColumn of the column they are meant for, so these calls keep this order.
    grid.SetColumnCount(2);
    grid.SetRowCount(rows);
    grid.SetCellText(1, 0, header1);
    grid.SetColumnWidth(1, width1);
    grid.SetCellText(2, 0, header2);
    grid.SetColumnWidth(2, width2);
    grid.SelectRow(-1);
    grid.SelectColumn(1);
    grid.SetLocked(true);
    grid.SelectColumn(2);
    grid.SetCellKind(ui::CellKind::CheckBox);
}

// The first characters of a text, padded with "_" (a short device code or number fills no foreign bytes).
void Put(CommJobData::Slot& entry, std::size_t at, const std::string& text, std::size_t count) {
    // Writes exactly count bytes and cuts longer text: "5" with count 2 gives '5','_', and "T012"
    // with count 3 gives only "T01".
    for (std::size_t i = 0; i < count; ++i) {
        entry[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : '_';
    }
}

}  // namespace

CSensorBlockDlg::CSensorBlockDlg(ui::Window* parent)
    : CTermOperationDlg(SensorBlockTemplate(), parent, IDC_SEND, IDC_HELP, kScreenNo) {
    MapCommand(IDC_SENSOR_BLOCK, ui::Notify::Clicked, [this] { OnSensorBlock(); });
    MapCommand(IDC_TENANT_BLOCK, ui::Notify::Clicked, [this] { OnTenantBlock(); });
    MapCommand(IDC_PROPERTY_BLOCK, ui::Notify::Clicked, [this] { OnPropertyBlock(); });
    // Only a confirmed choice refills the list, not each step through the open list.
    MapCommand(IDC_DEVICE, ui::Notify::SelEndOk, [this] { FillSensorGrid(); });
}

bool CSensorBlockDlg::OnInitDialog() {
    SetOperationCaption("センサ閉塞開始解除");
    SetDlgItemText(ids::IDC_LOGIN_USER, CurrentUser.USER_NAME);
    SetDlgItemText(ids::IDC_TERM_ID, CurrentTermDisplayId);
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    const ui::FillGuard fill(*this);
    // The blank item at index 0 keeps the two actions at indexes 1 and 2, the only ones OnExecute
    // accepts.
    for (const char* item : {"", "閉塞開始", "閉塞解除"}) {
        control_->AddString(item);
    }
    // Sensor block is the starting kind, which is why the tenant grid is hidden at the end.
    CheckRadioButton(IDC_SENSOR_BLOCK, IDC_PROPERTY_BLOCK, IDC_SENSOR_BLOCK);
    // After a failed load the screen stays open, but the device list and grids are never set up.
    if (LoadDeviceConfig() == 0) {
        ui::MessageBox(this, "機器構成情報の読み込みに失敗しました", "読込", ui::mb::Ok | ui::mb::IconError);
        return true;
    }
    guardDestCount_ = LoadGuardDestCache();
    // A negative count marks a failed read; it is reset to 0 so FillTenantGrid's loop stays empty.
    if (guardDestCount_ < 0) {
        guardDestCount_ = 0;
        ui::MessageBox(this, "警備先情報の読み込みに失敗しました", "読込", ui::mb::Ok | ui::mb::IconError);
        return true;
    }
    // The terminal comes first as "T01", then "I" plus the two-digit place of each device whose
    // flag is 1. For example, flags {1,0,1} give T01, I01, I03.
    device_->AddString("T01");
    for (std::size_t n = 1; n <= DeviceConfig.INDEVICE_UMU.size(); ++n) {
        if (DeviceConfig.INDEVICE_UMU[n - 1] == 1) {
            device_->AddString(text::StrPrintf("I%02zu", n));
        }
    }
    device_->SetCurSel(0);
    SetupGrids();
    FillSensorGrid();
    FillTenantGrid();
    tenantGrid_->ShowWindow(false);
    return true;
}

void CSensorBlockDlg::SetupGrids() {
    // Each grid starts with one row per possible record, and the fill functions then cut it down
    // to the named rows.
    SetupCheckGrid(*sensorGrid_, static_cast<int>(CInputDevTable::kDeviceChannels), "CH", 6.0, "センサ名称",
                   40.0);
    SetupCheckGrid(*tenantGrid_, static_cast<int>(GuardDestCache.size()), "テナント番号", 16.0,
                   "テナント略称", 30.0);
}

void CSensorBlockDlg::FillSensorGrid() {
    // With no selection the text is empty, matches neither prefix, and the grid keeps its rows.
    const int selected = device_->GetCurSel();
    const std::string device = selected < 0 ? std::string() : device_->GetLBText(selected);
    std::size_t channels = 0;
    if (device.rfind('T', 0) == 0) {
        channels = CInputDevTable::kTermChannels;
    } else if (device.rfind('I', 0) == 0) {
        channels = CInputDevTable::kDeviceChannels;
    } else {
        return;
    }
    // Only the first `channels` records are handed to the read, and record 0 is given the terminal
    // ID and device name before it.
    std::array<INPUTDEV_REC, CInputDevTable::kDeviceChannels> recs{};
    recs[0].TERM_ID = CurrentTerminal.TERM_ID;
    recs[0].SOUCHI_ID = device;
    // A read returning 0 is a failure: the message is shown and the grid keeps its previous rows.
    if (CInputDevTable().ReadAllRecords(std::span(recs.data(), channels)) == 0) {
        ui::MessageBox(this, "接点入力情報テーブルの読込に失敗しました。", "読込",
                       ui::mb::Ok | ui::mb::IconError);
        return;
    }
    ui::CSpreadSheet& grid = *sensorGrid_;
    int row = 0;
    // Only named records get a row, so rows stay dense: if only the records at 0 and 3 are named,
    // they fill rows 1 and 2.
    for (std::size_t i = 0; i < channels; ++i) {
        if (!IsNamed(recs[i].SENCER_NAME)) {
            continue;
        }
        ++row;
        // An earlier fill of a device with fewer named channels may have shrunk the grid, so it
        // grows again one row at a time.
        if (grid.GetRowCount() < row) {
            grid.SetRowCount(row);
        }
        // "%02d" shows channel 3 as "03", and BuildEntries copies these two characters into the
        // entry.
        grid.SetCellText(1, row, text::StrPrintf("%02d", recs[i].CHID));
        grid.SelectColumn(2);
        grid.SelectRow(row);
        grid.SetCheckCaption(recs[i].SENCER_NAME);
    }
    // Cuts off the rows left over from a previous, longer fill.
    grid.SetRowCount(row);
}

void CSensorBlockDlg::FillTenantGrid() {
    ui::CSpreadSheet& grid = *tenantGrid_;
    int row = 0;
    // Reads only the guardDestCount_ records loaded in OnInitDialog. Its rows were sized by
    // SetupGrids, so this loop never grows the grid.
    for (int i = 0; i < guardDestCount_; ++i) {
        const KEIBISAKI_REC& rec = GuardDestCache[static_cast<std::size_t>(i)];
        if (!IsNamed(rec.KEIBISAKI_RNAME)) {
            continue;
        }
        ++row;
        grid.SetCellText(1, row, rec.KEIBISAKI_NO);
        grid.SelectColumn(2);
        grid.SelectRow(row);
        grid.SetCheckCaption(rec.KEIBISAKI_RNAME);
    }
    grid.SetRowCount(row);
}

void CSensorBlockDlg::ShowBlockKind(bool sensors, bool tenants) {
    // The device combo and label belong to the sensor kind only; the property kind hides
    // everything, as it needs no row ticked.
    sensorGrid_->ShowWindow(sensors);
    device_->ShowWindow(sensors);
    GetDlgItem(IDC_DEVICE_LABEL)->ShowWindow(sensors);
    tenantGrid_->ShowWindow(tenants);
}

void CSensorBlockDlg::OnSensorBlock() {
    ShowBlockKind(true, false);
}

void CSensorBlockDlg::OnTenantBlock() {
    ShowBlockKind(false, true);
}

void CSensorBlockDlg::OnPropertyBlock() {
    ShowBlockKind(false, false);
}

std::optional<CSensorBlockDlg::Entries> CSensorBlockDlg::BuildEntries(const std::string& action) {
    Entries entries;
    // Every entry starts as "_" bytes with a zero count and index, and entries left unused keep
    // that form.
    for (CommJobData::Slot& entry : entries) {
        entry.fill('_');
        entry[0] = entry[1] = 0;
    }
    // Numbers the first `used` entries: the count of entries sent, and each one's place from 1.
    const auto number = [&entries](int used) {
        // For example, used 3 gives the pairs (3,1), (3,2), (3,3) in bytes 0 and 1.
        for (int i = 0; i < used; ++i) {
            entries[static_cast<std::size_t>(i)][0] = static_cast<std::uint8_t>(used);
            entries[static_cast<std::size_t>(i)][1] = static_cast<std::uint8_t>(i + 1);
        }
    };
    // The lambda yields std::nullopt, which converts to the empty optional that BuildEntries
    // returns.
    const auto refuse = [&](const char* text) {
        ui::MessageBox(this, text, action, ui::mb::Ok | ui::mb::IconError);
        return std::nullopt;
    };
    switch (GetCheckedRadioButton(IDC_SENSOR_BLOCK, IDC_PROPERTY_BLOCK)) {
        case IDC_SENSOR_BLOCK: {
            const int selected = device_->GetCurSel();
            const std::string device = selected < 0 ? std::string() : device_->GetLBText(selected);
            const ui::CSpreadSheet& grid = *sensorGrid_;
            int count = 0;
            // A ticked row reads "1" in column 2. Ticks beyond kSensorEntries × 10 are skipped
            // without a message.
            for (int row = 1; row <= grid.GetRowCount(); ++row) {
                if (grid.GetCellText(2, row) != "1" ||
                    count >= CommJobData::kSensorEntries * kSlotsPerEntry) {
                    continue;
                }
                // The count picks the entry and the slot. The 13th tick (count 12) goes to entry
                // 1, slot 2, at byte 4 + 2 × 5 = 14, with the device name in bytes 14–16 and the
                // channel in bytes 17–18.
                CommJobData::Slot& entry = entries[static_cast<std::size_t>(count / kSlotsPerEntry)];
                const std::size_t at =
                    kFirstSlot + static_cast<std::size_t>(count % kSlotsPerEntry) * kSlotBytes;
                Put(entry, at, device, 3);
                Put(entry, at + 3, grid.GetCellText(1, row), 2);
                ++count;
            }
            if (count == 0) {
                return refuse("センサを選択してください。");
            }
            // Exactly the entries the sensors fill: ten sensors make one entry, not a second empty one.
            number((count + kSlotsPerEntry - 1) / kSlotsPerEntry);
            break;
        }
        case IDC_TENANT_BLOCK: {
            const ui::CSpreadSheet& grid = *tenantGrid_;
            int count = 0;
            // Each ticked tenant takes an entry of its own, with its two-character number in bytes
            // 2–3. The loop stops once all kSensorEntries entries are used.
            for (int row = 1; row <= grid.GetRowCount() && count < CommJobData::kSensorEntries; ++row) {
                if (grid.GetCellText(2, row) == "1") {
                    Put(entries[static_cast<std::size_t>(count)], 2, grid.GetCellText(1, row), 2);
                    ++count;
                }
            }
            if (count == 0) {
                return refuse("テナントを選択してください。");
            }
            number(count);
            break;
        }
        case IDC_PROPERTY_BLOCK:
            // The whole property goes as one entry, with "99" in the place of the tenant number.
            Put(entries[0], 2, "99", 2);
            number(1);
            break;
        default:
            break;  // no kind checked: nothing is sent
    }
    return entries;
}

void CSensorBlockDlg::OnExecute() {
    // Index 0, the blank item, and -1, no selection, are both refused before any session is made.
    const int choice = control_->GetCurSel();
    if (choice != 1 && choice != 2) {
        ui::MessageBox(this, "閉塞開始又は閉塞解除を選択してください。", "センサ閉塞開始解除",
                       ui::mb::Ok | ui::mb::IconError);
        return;
    }
    const std::string action = choice == 1 ? "閉塞開始" : "閉塞解除";
    const std::string dial = ReadDialNumber();
    // Start sends kCommSensorBlock and release sends kCommSensorRelease.
    auto session = NewSession(choice == 1 ? kCommSensorBlock : kCommSensorRelease);
    // Only mode 0 takes a dial number; other modes leave CommJob.DialNumber as NewSession made it.
    if (Settings.CommMode == 0) {
        // A missing number, or one a modem must not be sent, closes the screen.
        const std::optional<std::string> checked = CheckedDialNumber(dial);
        if (!checked) {
            OnCancel();
            return;
        }
        session->CommJob.DialNumber = *checked;
    }
    const std::optional<Entries> entries = BuildEntries(action);
    // A refusal drops the prepared session and keeps the screen open, so the operator can tick
    // rows and press F8 again.
    if (!entries) {
        return;
    }
    session->CommJob.SensorEntries = *entries;
    const std::string question = "選択中の送信機の" + action + "を行います。よろしいですか？";
    // action_ is set only when the session started; OnSessionDone reads it for its message and log
    // detail.
    if (AskAndStart(std::move(session), question.c_str(), "制御出力確認")) {
        action_ = action;
    }
}

void CSensorBlockDlg::OnSessionDone(const CCommStatusDlg& session) {
    const std::string failed = action_ + "に失敗しました。";
    // The cancel detail here is spelled "ユーザーキャンセル", unlike "ユーザキャンセル" in CommResultText.
    ReportAndLog(session.CommJob.Result, failed.c_str(), ControlLogEntry(action_.c_str()),
                 "ユーザーキャンセル");
}
