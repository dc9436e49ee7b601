/*
 * Edits one terminal's device configuration: its name, report mode, display device count, and the
 * kind and camera tenants of each image device. OnInitDialog fills the combos, builds both grids,
 * applies view-only and small-mode locks, then Load reads the construct and camera rows of the
 * current terminal into `config_` and `camera_` and fills the controls from them. Edits only mark
 * the page modified. Save checks the input, may prepare the terminal's own guard destination,
 * folds the grids back into `config_` and `camera_` through CollectCameras, and handles a mode
 * change. WriteRows then writes every row in one transaction before the in-memory terminal state
 * and the term list are updated and Load runs again. OnSave, SaveForClose and ConfirmLeave all
 * wrap Save and clear `modeChange_` once the save succeeds.
 */
#include "editor/CDeviceConfigPage.h"

#include <algorithm>
#include <optional>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/SystemDbAttachment.h"
#include "db/TableTransaction.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/GuardDestCache.h"
#include "editor/CommMethodRules.h"
#include "editor/DeviceSlots.h"
#include "editor/EditorMessages.h"
#include "editor/EntryLimit.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/KihonRow.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

namespace {

using P = CDeviceConfigPage;
constexpr int kHelpNumber = 14;
// The display combo holds a blank entry and then 1 to 30 devices, so its selection index equals
// the device count.
constexpr int kDisplayDevices = 30;
constexpr int kImageDevices = 4;
constexpr int kCameras = 4;
// The order must match TUHO_MODE values 0 to 3: Load selects the entry by the mode, and Save reads
// the selection index back as the new mode.
constexpr const char* kModeNames[] = {"Olvar", "PD-2", "小型送信機", "ZUR-2"};
constexpr const char* kGuardWriteFailed = "警備先情報の更新に失敗しました。";
// Rows 1 to 5 of the device grid, in the same order as the counts that Load writes into column 2.
constexpr const char* kDeviceRows[] = {"送信機", "入力装置", "出力装置", "ｱｸｾｽｺﾝﾄﾛｰﾗ", "画像IP装置"};

ui::DialogTemplate DeviceConfigTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 165;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    // Controls with id -1 are static text and group boxes that no code reads. Labels sit one unit
    // lower so they line up with the 14-high fields beside them.
    auto label = [&t](const char* text, int x, int y, int cx) {
        t.controls.push_back({-1, ControlKind::Label, text, x, y + 1, cx, 12, st::CenterV});
    };
    auto button = [&t](int id, const char* text, int x, int y, int cx) {
        t.controls.push_back({id, ControlKind::Button, text, x, y, cx, 18, 0});
    };
    label("物件ＩＤ", 10, 10, 56);
    t.controls.push_back(
        {P::IDC_DISPLAY_ID, ControlKind::Label, "", 70, 9, 70, 14, st::Sunken | st::CenterV});
    label("物件名称", 10, 28, 56);
    t.controls.push_back({P::IDC_NAME, ControlKind::Edit, "", 70, 27, 240, 14, 0});
    label("テナントＩＤ", 10, 46, 56);
    t.controls.push_back({P::IDC_TENANT, ControlKind::Label, "", 70, 45, 40, 14, st::Sunken | st::CenterV});
    label("通報動作モード", 10, 64, 60);
    t.controls.push_back({P::IDC_MODE, ControlKind::ComboBox, "", 74, 63, 90, 80, 0});

    t.controls.push_back({-1, ControlKind::GroupBox, "機器構成表示", 4, 84, 200, 112, 0});
    t.controls.push_back({P::IDC_DEVICE_GRID, ControlKind::Grid, "", 10, 96, 188, 94, 0});
    t.controls.push_back({-1, ControlKind::GroupBox, "表示装置設定", 212, 84, 202, 40, 0});
    label("接続台数", 220, 100, 50);
    t.controls.push_back({P::IDC_DISPLAYS, ControlKind::ComboBox, "", 274, 99, 60, 120, 0});

    t.controls.push_back({-1, ControlKind::GroupBox, "画像ＩＰ装置　カメラトリガ", 4, 200, 410, 106, 0});
    t.controls.push_back({P::IDC_CAMERA_GRID, ControlKind::Grid, "", 10, 212, 398, 88, 0});

    button(P::IDC_ADD_GUARD, "警備先追加", 10, 318, 96);
    button(P::IDC_ADD_INPUT, "入力装置追加", 112, 318, 96);
    button(P::IDC_ADD_OUTPUT, "出力装置追加", 214, 318, 96);
    button(P::IDC_ADD_CTRL, "ｱｸｾｽｺﾝﾄﾛｰﾗ追加", 316, 318, 96);

    button(ids::IDC_SAVE, "F2：保存", 4, 388, 70);
    button(ids::IDC_PRINT, "F9：印刷", 80, 388, 70);
    button(ids::IDC_HELP, "F12：ﾍﾙﾌﾟ", 268, 388, 70);
    button(ui::IDCANCEL, "ESC：ｷｬﾝｾﾙ", 344, 388, 70);
    return t;
}

// The cell of a camera's channel. A terminal reports "no camera" as channel 0, which a read stores as "00";
// no guard destination has that number, so the cell stays blank rather than count as a camera chosen (which
// would make every row without a device refuse the save after a read).
std::string CameraCell(const std::string& channel) {
    const std::string_view trimmed = text::Trim(channel);
    // For example, "000" and a blank cell both trim to text with no character other than '0', so
    // they become blank. "03" has a non-zero digit and is returned untrimmed.
    return trimmed.find_first_not_of('0') == std::string_view::npos ? std::string() : channel;
}

// Counts the set flags of a device array; for example, {1,0,1,0} gives 2. Load uses it for the
// device counts and for the display combo selection.
int CountNonZero(std::span<const std::uint16_t> flags) {
    return static_cast<int>(
        std::count_if(flags.begin(), flags.end(), [](std::uint16_t f) { return f != 0; }));
}

// The guard destinations in the editor's cache, up to the first empty entry.
int CachedGuardCount() {
    int n = 0;
    // The scan stops at the first entry whose TERM_ID is empty, so any entries after such a gap
    // are not counted.
    while (n < static_cast<int>(GuardDestCache.size()) &&
           !GuardDestCache[static_cast<std::size_t>(n)].TERM_ID.empty())
        ++n;
    return n;
}

}  // namespace

CDeviceConfigPage::CDeviceConfigPage() : CEditorPage(DeviceConfigTemplate(), kHelpNumber, 0) {
    // Every editable control reports to Changed(), so IsModified reflects any edit made on the
    // page.
    MapCommand(IDC_NAME, ui::Notify::Change, [this] { Changed(); });
    MapCommand(IDC_MODE, ui::Notify::SelChange, [this] { Changed(); });
    MapCommand(IDC_DISPLAYS, ui::Notify::SelChange, [this] { Changed(); });
    MapGridEvent(IDC_CAMERA_GRID, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
    // Focusing the name or the display combo ends any in-place edit of the camera grid.
    MapCommand(IDC_NAME, ui::Notify::SetFocus, [this] { cameras_->SetEditing(false); });
    MapCommand(IDC_DISPLAYS, ui::Notify::SetFocus, [this] { cameras_->SetEditing(false); });
    // The four add buttons share OnAdd, with each button's id captured by value.
    for (const int id : {IDC_ADD_GUARD, IDC_ADD_INPUT, IDC_ADD_OUTPUT, IDC_ADD_CTRL})
        MapCommand(id, ui::Notify::Clicked, [this, id] { OnAdd(id); });
}

bool CDeviceConfigPage::OnInitDialog() {
    // The controls and grids must exist before ApplyAuthority locks them and Load fills them. If
    // Load fails, the page is cancelled.
    const ui::FillGuard fill(*this);
    SetDlgItemText(IDC_DISPLAY_ID, CurrentTermDisplayId);
    name_->SetLimitText(static_cast<int>(TERMINFO_REC::kTermNameBytes));
    name_->SetImeMode(true);
    for (const char* mode : kModeNames)
        mode_->AddString(mode);
    // The blank first entry makes index n mean n displays; index 0 means none.
    displays_->AddString("");
    for (int n = 1; n <= kDisplayDevices; ++n)
        displays_->AddString(text::StrPrintf("%02d台", n));
    SetupGrids();
    ApplyAuthority();
    if (!Load())
        OnCancel();
    return false;
}

void CDeviceConfigPage::SetupGrids() {
    ui::CSpreadSheet& dev = *devices_;
    editor::StandardGridLook(dev);
    dev.SetColumnCount(2);
    dev.SetRowCount(5);
    // With column 0 selected across all rows, the next call hides the row-header column, leaving
    // only the name and count columns.
    dev.SelectColumn(0);
    dev.SelectRow(-1);
    dev.SetColumnHidden(true);
    dev.SetColumnWidth(1, 16.0);
    dev.SetColumnWidth(2, 8.0);
    dev.SetCellText(1, 0, "装置名");
    dev.SetCellText(2, 0, "接続数");
    for (int r = 1; r <= 5; ++r)
        dev.SetCellText(1, r, kDeviceRows[r - 1]);
    // The device grid only shows counts, so none of its cells can be edited.
    editor::LockWholeGrid(dev);

    ui::CSpreadSheet& cam = *cameras_;
    editor::StandardGridLook(cam);
    cam.SetColumnCount(1 + kCameras);
    cam.SetRowCount(kImageDevices);
    cam.SetColumnWidth(0, 11.0);
    cam.SetColumnWidth(1, 11.0);
    cam.SetCellText(1, 0, "種別");
    for (int c = 1; c <= kCameras; ++c) {
        cam.SetColumnWidth(1 + c, 12.5);
        cam.SetCellText(1 + c, 0,
                        text::StrPrintf("カメラ%s\r\nテナント番号", c == 1   ? "１"
                                                                    : c == 2 ? "２"
                                                                    : c == 3 ? "３"
                                                                             : "４"));
    }
    // The header row is made twice as tall to fit the two-line camera captions.
    cam.SetRowHeight(0, 2.0 * 11.0);
    for (int r = 1; r <= kImageDevices; ++r)
        cam.SetCellText(0, r, text::StrPrintf("画像IP装置%d", r));
    cam.SelectRow(-1);
    // Column 1 is the kind column of every row. The leading tab makes the first list item blank,
    // which stands for "no device".
    cam.SelectColumn(1);
    cam.SetCellKind(ui::CellKind::List);
    cam.SetListItems("\tIPアダプタ\t画像IP装置");
}

// View-only locks camera grid columns 1 to 5 and disables the controls. In small mode, displays
// and output adds are also disabled, and columns 1 to 4 (kind and cameras 1 to 3) are locked.
void CDeviceConfigPage::ApplyAuthority() {
    const bool view = IsViewOnly();
    ui::CSpreadSheet& cam = *cameras_;
    for (int c = 1; c <= 1 + kCameras; ++c) {
        cam.SelectColumn(c);
        cam.SelectRow(-1);
        cam.SetLocked(view);
    }
    for (const int id :
         std::initializer_list<int>{IDC_DISPLAYS, IDC_DISPLAY_ID, IDC_NAME, IDC_TENANT, ids::IDC_SAVE,
                                    IDC_ADD_GUARD, IDC_ADD_INPUT, IDC_ADD_OUTPUT, IDC_ADD_CTRL, IDC_MODE})
        EnableDlgItem(id, !view);
    // Only an editable page in small mode goes on to take the extra locks.
    if (view || !editor::IsSmallMode(CurrentTerminal.TUHO_MODE))
        return;
    EnableDlgItem(IDC_DISPLAYS, false);
    EnableDlgItem(IDC_ADD_OUTPUT, false);
    // The fourth camera stays open; a camera there is refused by the save while the kind stays blank.
    for (int c = 1; c <= kCameras; ++c) {
        cam.SelectColumn(c);
        cam.SelectRow(-1);
        cam.SetLocked(true);
    }
}

// Either read failing shows an error and returns false, and OnInitDialog then cancels the page.
// After a save, a reload refreshes the controls from the rows just written.
bool CDeviceConfigPage::Load() {
    const ui::FillGuard fill(*this);
    SetDlgItemText(IDC_TENANT, CurrentTerminal.TENANTO_ID);
    name_->SetWindowText(CurrentTerminal.TERM_NAME);
    config_ = TERMCONSTRUCT_REC{};
    config_.TERM_ID = CurrentTerminal.TERM_ID;
    if (CTermConstructTable().ReadRecord(config_) != 1) {
        editor::ErrorBox(this, "送信機機器構成情報テーブルの読込に失敗しました。");
        return false;
    }
    camera_ = CAMERA_DEVINFO_REC{};
    camera_.TERM_ID = CurrentTerminal.TERM_ID;
    if (CCameraDevInfoTable().ReadRecord(&camera_) != 1) {
        editor::ErrorBox(this, "画像装置情報の読み込みに失敗しました");
        return false;
    }
    std::string tenants;
    // Each guard number is prefixed by a tab, so the list starts with a blank item. For example,
    // cached numbers "01" and "02" give items blank, 01 and 02.
    for (int i = 0; i < CachedGuardCount(); ++i)
        tenants += "\t" + GuardDestCache[static_cast<std::size_t>(i)].KEIBISAKI_NO;
    ui::CSpreadSheet& cam = *cameras_;
    // Only the camera columns 2 to 5 get the tenant list; column 1 keeps the kind list set up in
    // SetupGrids.
    for (int c = 2; c <= 1 + kCameras; ++c) {
        cam.SelectColumn(c);
        cam.SelectRow(-1);
        cam.SetCellKind(ui::CellKind::List);
        cam.SetListItems(tenants);
    }
    // Because index 0 is blank, the selection index is the number of flagged displays.
    displays_->SetCurSel(CountNonZero(config_.DSPDEVICE_UMU));
    inputCount_ = CountNonZero(config_.INDEVICE_UMU);
    outputCount_ = CountNonZero(config_.OUTDEVICE_UMU);
    ctrlCount_ = CountNonZero(config_.CARDREADER_UMU);
    // TERM_UMU is shown as the transmitter count directly; the other four rows count flags.
    const int counts[] = {config_.TERM_UMU, inputCount_, outputCount_, ctrlCount_,
                          CountNonZero(config_.IMGDEVICE_UMU)};
    for (int r = 1; r <= 5; ++r)
        devices_->SetCellText(2, r, std::to_string(counts[r - 1]));
    static const char* kKinds[] = {"", "IPアダプタ", "画像IP装置"};
    for (int r = 1; r <= kImageDevices; ++r) {
        const auto i = static_cast<std::size_t>(r - 1);
        // UMU 0 shows blank, UMU set with KIND 0 shows IPアダプタ, and any non-zero KIND shows 画像IP装置.
        // This is the inverse of the mapping CollectCameras writes back.
        const int kind = config_.IMGDEVICE_UMU[i] == 0 ? 0 : 1 + (config_.IMGDEVICE_KIND[i] != 0 ? 1 : 0);
        cam.SetCellText(1, r, kKinds[kind]);
        for (int c = 1; c <= kCameras; ++c)
            cam.SetCellText(1 + c, r, CameraCell(camera_.CAM[i].CH[static_cast<std::size_t>(c - 1)]));
    }
    // The clamp makes an out-of-range stored mode still select one of the four entries.
    mode_->SetCurSel(std::clamp(CurrentTerminal.TUHO_MODE, 0, 3));
    cam.SetEditing(false);
    // Filling the controls is not an edit, so the page starts unmodified.
    SetModified(false);
    // Each add button stays enabled only while its count is below the limit for the current mode.
    if (!IsViewOnly()) {
        const int mode = CurrentTerminal.TUHO_MODE;
        EnableDlgItem(IDC_ADD_INPUT, inputCount_ < editor::InputDevLimit(mode));
        EnableDlgItem(IDC_ADD_GUARD, GuardCount < editor::GuardDestLimit(mode));
        EnableDlgItem(IDC_ADD_CTRL, ctrlCount_ < editor::AccessCtrlLimit(mode));
        EnableDlgItem(IDC_ADD_OUTPUT, outputCount_ < editor::OutputDevLimit(mode));
    }
    return true;
}

// Over its limit, an add shows the limit box and posts nothing. Output devices are refused from 10
// onward, whatever the mode.
void CDeviceConfigPage::OnAdd(int button) {
    const int mode = CurrentTerminal.TUHO_MODE;
    unsigned message = 0;
    switch (button) {
        case IDC_ADD_GUARD:
            if (GuardCount >= editor::GuardDestLimit(mode))
                return editor::LimitBox(this, editor::GuardDestFullText(mode));
            message = WM_GUARD_ADD;
            break;
        case IDC_ADD_INPUT:
            if (inputCount_ >= editor::InputDevLimit(mode))
                return editor::LimitBox(this, editor::InputDevFullText(mode));
            message = WM_INPUTDEV_ADD;
            break;
        case IDC_ADD_OUTPUT:
            if (outputCount_ > 9)
                return editor::LimitBox(this, editor::OutputDevFullText());
            message = WM_OUTPUTDEV_ADD;
            break;
        default:
            if (ctrlCount_ >= editor::AccessCtrlLimit(mode))
                return editor::LimitBox(this, editor::AccessCtrlFullText(mode));
            message = WM_ACCESSCTRL_ADD;
            break;
    }
    // When a leave check is needed, the add message is posted only if ConfirmLeave returns 1. A
    // decline, a failed save, or a pending rebuild stops it.
    if (NeedsLeaveCheck() && ConfirmLeave() != 1)
        return;
    PostToEditor(message);
}

// Checks each image-device row and writes it into `config_` and `camera_`. On the first faulty row
// it selects that row's kind cell and returns false; rows before it are already written.
bool CDeviceConfigPage::CollectCameras() {
    ui::CSpreadSheet& cam = *cameras_;
    cam.SetEditing(false);
    for (int r = 1; r <= kImageDevices; ++r) {
        const auto i = static_cast<std::size_t>(r - 1);
        const std::string kindText = cam.GetCellText(1, r);
        const int kind = kindText == "画像IP装置" ? 2 : kindText == "IPアダプタ" ? 1 : 0;
        bool anyCamera = false;
        for (int c = 1; c <= kCameras; ++c)
            anyCamera = anyCamera || !text::Trim(cam.GetCellText(1 + c, r)).empty();
        const char* fault = nullptr;
        // 画像IP装置 needs at least one tenant, and a blank kind allows none. IPアダプタ allows either.
        if (kind == 2 && !anyCamera)
            fault = "テナントを選択してください。";
        if (kind == 0 && anyCamera)
            fault = "種別を選択してください。";
        if (fault != nullptr) {
            editor::ErrorBox(this, fault);
            GotoDlgCtrl(IDC_CAMERA_GRID);
            cam.SetActiveCell(1, r);
            return false;
        }
        // Kind 1 (IPアダプタ) stores UMU 1 and KIND 0; kind 2 (画像IP装置) stores UMU 1 and KIND 1; kind 0
        // clears both.
        config_.IMGDEVICE_UMU[i] = kind == 0 ? 0 : 1;
        config_.IMGDEVICE_KIND[i] = static_cast<std::uint16_t>(kind == 0 ? 0 : kind - 1);
        for (int c = 1; c <= kCameras; ++c)
            camera_.CAM[i].CH[static_cast<std::size_t>(c - 1)] =
                std::string(text::Trim(cam.GetCellText(1 + c, r)));
    }
    return true;
}

// Returns 1 after a completed save, or after an accepted mode change that the editor carries out.
// Returns 0 when anything is refused, declined or fails.
int CDeviceConfigPage::Save(int saveMode) {
    const int oldMode = CurrentTerminal.TUHO_MODE;
    // The guard limit comes from the mode before this save.
    const int guardLimit = editor::GuardDestLimit(oldMode);
    log_ = OpeLogEntry{CurrentTerminal.TERM_ID, OpeTerminalRegistration, "機器構成更新", OpeResultOk,
                       CurrentUser.USER_NAME};
    const std::string name = name_->GetWindowText();
    if (name.empty()) {
        editor::ErrorBox(this, "物件名称を入力してください。");
        GotoDlgCtrl(IDC_NAME);
        return 0;
    }
    TERMINFO_REC terminal = CurrentTerminal;
    std::string tenant = GetDlgItemText(IDC_TENANT);
    // An empty tenant is saved as "____", and the guard lookup below uses that same value.
    if (tenant.empty())
        tenant = "____";

    // The terminal's own guard destination: made with the rest of the save when the tenant has none. The
    // limit is told before the question from the rows as they stand; the write takes the number and holds the
    // limit again in its transaction.
    std::optional<KEIBISAKI_REC> ownGuard;
    const std::string guardsFull = text::StrPrintf("警備先登録件数が最大(%d)に達しています", guardLimit);
    const auto cached =
        std::find_if(GuardDestCache.begin(), GuardDestCache.end(),
                     [&](const KEIBISAKI_REC& g) { return !g.TERM_ID.empty() && g.TENANTO_ID == tenant; });
    if (cached == GuardDestCache.end()) {
        const int free = editor::TakeGuardDestNumber(guardLimit);
        if (free == editor::kListFull) {
            editor::LimitBox(this, guardsFull);
            return 0;
        }
        if (free < 0)
            return 0;  // told with the database's error box
        // The record carries the terminal, the tenant and the name, with the short name cut to its
        // column length in CP932. Its number is assigned only inside WriteRows.
        KEIBISAKI_REC& g = ownGuard.emplace();
        CKeibisakiTable().InitRecord(&g);
        g.TERM_ID = CurrentTerminal.TERM_ID;
        g.TENANTO_ID = tenant;
        g.KEIBISAKI_NAME = name;
        g.KEIBISAKI_RNAME = text::Cp932Truncate(name, KEIBISAKI_REC::KEIBISAKI_RNAME_LEN);
    }

    // The combo counts the display devices. A count left as it was keeps the devices at their numbers (a
    // terminal read may have them anywhere); a new count makes the first n the devices.
    const int displays = std::max(0, displays_->GetCurSel());
    // For example, flags {1,0,1} give a count of 2. Leaving the combo at 2 keeps slots 0 and 2;
    // choosing 3 flags slots 0, 1 and 2.
    if (displays != CountNonZero(config_.DSPDEVICE_UMU)) {
        for (int n = 0; n < kDisplayDevices; ++n)
            config_.DSPDEVICE_UMU[static_cast<std::size_t>(n)] = n < displays ? 1 : 0;
    }
    if (!CollectCameras())
        return 0;

    KIHON_REC kihon;
    if (!editor::ReadKihonRow(CurrentTerminal.TERM_ID, kihon))
        return 0;
    const int newMode = std::max(0, mode_->GetCurSel());
    bool methodsOk = true;
    if (newMode != oldMode) {
        // A mismatch does not stop the save. It only brings up the warning at the end.
        methodsOk = editor::CheckCommMethods(kihon, newMode, kihon.LINE_KIND) == 1;
        // PD-2 (1) and ZUR-2 (3) are allowed only when characters 3 and 4 of the terminal ID are
        // "00".
        if ((newMode == 1 || newMode == 3) && CurrentTerminal.TERM_ID.substr(2, 2) != "00") {
            ui::MessageBox(this, "この端末ＩＤでは PD-2ﾓｰﾄﾞ ZUR-2ﾓｰﾄﾞ を選択できません。", "エラー",
                           ui::mb::Ok | ui::mb::IconWarning);
            return 0;
        }
        if (editor::IsSmallMode(newMode) != editor::IsSmallMode(oldMode)) {
            // Declined, the page keeps its edits; accepted, the editor makes the database anew and only
            // then takes the new mode.
            if (ui::MessageBox(this,
                               "通報動作モードを変更するとデータの初期化が行われますが、よろしいですか？",
                               "確認", ui::mb::YesNo | ui::mb::IconWarning) != ui::IDYES)
                return 0;
            // Nothing is written on this path. `modeChange_` tells OnSave and ConfirmLeave that
            // the editor is rebuilding.
            modeChange_ = true;
            PostToEditor(WM_MODE_CHANGED, 1, newMode);
            return 1;
        }
    }
    // Only a save by key asks for confirmation; a save on close or leave goes straight to the
    // write.
    if (saveMode == kSaveByKey && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                                 ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        GotoDlgCtrl(IDC_NAME);
        return 0;
    }

    // One timestamp is shared by the construct row, the terminal list row and the new guard
    // destination.
    const std::string stamp = FormatNowCompact();
    config_.UPDATE = stamp;
    kihon.BUKKEN_NAME = name;
    terminal.LAST_UPDATE[0] = stamp;
    terminal.TENANTO_ID = tenant;
    terminal.TERM_NAME = name;
    terminal.TUHO_MODE = newMode;
    if (ownGuard)
        ownGuard->UPDATE = stamp;
    if (const char* failure = WriteRows(ownGuard ? &*ownGuard : nullptr, guardsFull, kihon, terminal);
        failure != nullptr) {
        // WriteRows returns the pointer of `guardsFull` itself for a full list, so the check is by
        // pointer identity. This case shows only the limit box and writes no failed-operation log.
        if (failure == guardsFull.c_str()) {
            editor::LimitBox(this, guardsFull);
            return 0;
        }
        editor::ErrorBox(this, failure);
        log_.Result = OpeResultNg;
        WriteOperationLog(&log_);
        return 0;
    }

    // The in-memory terminal, its name and the PC mode change only after the commit has succeeded.
    CurrentTerminal = terminal;
    CurrentTermName = name;
    Settings.PcMode = static_cast<decltype(Settings.PcMode)>(newMode);
    PostToEditor(WM_TERM_RENAMED);
    // The term list entry is kept in step for mode, name and first stamp only.
    if (TERMINFO_REC* entry = FindTermListEntry(terminal.TERM_ID)) {
        entry->TUHO_MODE = terminal.TUHO_MODE;
        entry->TERM_NAME = terminal.TERM_NAME;
        entry->LAST_UPDATE[0] = terminal.LAST_UPDATE[0];
    }
    // The new guard destination's number goes to the editor as the message's wparam.
    if (ownGuard)
        PostToEditor(WM_GUARD_SAVED, static_cast<ui::WParam>(text::AtoI(ownGuard->KEIBISAKI_NO)),
                     kSaveOnClose);
    // A mode change within the same size class is announced only after the write, with wparam 0.
    if (newMode != oldMode) {
        modeChange_ = true;
        PostToEditor(WM_MODE_CHANGED, 0, newMode);
    }
    // Reloading shows the rows as written and re-enables the add buttons against the new mode's
    // limits.
    Load();
    SetModified(false);
    WriteOperationLog(&log_);
    if (!methodsOk)
        ui::MessageBox(
            this,
            "モードに合わない通信方式が選択されていました。\n通信方式を初期値に戻しましたので、再度設定"
            "してください。",
            "警告", ui::mb::Ok | ui::mb::IconWarning);
    return 1;
}

// Returns nullptr once every write has been committed, or otherwise the message to show. Any early
// return leaves the transaction uncommitted.
const char* CDeviceConfigPage::WriteRows(KEIBISAKI_REC* ownGuard, const std::string& guardsFull,
                                         const KIHON_REC& kihon, const TERMINFO_REC& terminal) {
    // The terminal list row lives in the management database: attached, it commits with the rest.
    const SystemDbAttachment system(TermConn);
    if (!system.IsAttached())
        return "送信機情報テーブルの更新に失敗しました。";
    try {
        TableTransaction transaction(*TermConn);
        if (ownGuard != nullptr) {
            // CurrentTerminal still holds the old mode here, so this limit matches the one Save
            // checked before asking.
            const int number = editor::TakeGuardDestNumber(editor::GuardDestLimit(CurrentTerminal.TUHO_MODE));
            if (number == editor::kListFull)
                return guardsFull.c_str();
            if (number < 0)
                return kGuardWriteFailed;
            // The number is stored with two digits; for example, 7 becomes "07".
            ownGuard->KEIBISAKI_NO = text::StrPrintf("%02d", number);
            if (CKeibisakiTable().InsertRecord(ownGuard) != 1)
                return kGuardWriteFailed;
        }
        if (CCameraDevInfoTable().WriteRecord(&camera_) != 1)
            return "画像装置情報テーブルの更新に失敗しました。";
        // The shared rows as they stand, with only the page's columns changed: the device pages own their
        // flags there, the line pages the rest of the basic data.
        const bool configWritten = editor::UpdateDeviceConfig(
            [this](TERMCONSTRUCT_REC& config) {
                config.DSPDEVICE_UMU = config_.DSPDEVICE_UMU;
                config.IMGDEVICE_UMU = config_.IMGDEVICE_UMU;
                config.IMGDEVICE_KIND = config_.IMGDEVICE_KIND;
            },
            config_.UPDATE);
        if (!configWritten)
            return "送信機機器構成情報テーブルの更新に失敗しました。";
        // The basic row is read again inside the transaction. Only the property name and the three
        // comm forms, which CheckCommMethods may have reset, are taken from the page's copy.
        KIHON_REC written;
        if (!editor::ReadKihonRow(terminal.TERM_ID, written))
            return "基本データテーブルの更新に失敗しました。";
        written.BUKKEN_NAME = kihon.BUKKEN_NAME;
        written.TUHOSAKI_COMMFORM_A = kihon.TUHOSAKI_COMMFORM_A;
        written.TUHOSAKI_COMMFORM_B = kihon.TUHOSAKI_COMMFORM_B;
        written.TUHOSAKI_COMMFORM_C = kihon.TUHOSAKI_COMMFORM_C;
        // The row's mode word changes with the terminal's, or not at all.
        written.PD_UMU = static_cast<std::uint8_t>(terminal.TUHO_MODE);
        if (CKihonTable().WriteRecord(&written) != 1)
            return "基本データテーブルの更新に失敗しました。";
        // The page's own columns of the list row; the other stamps stay as any program left them.
        const TermInfoColumns own = TermInfoColumns::TenantId() | TermInfoColumns::Name() |
                                    TermInfoColumns::Mode() | TermInfoColumns::ItemStamp(0);
        // UpdateColumns writes only the listed columns of the terminal list row.
        if (CTermInfoTable(TermConn).UpdateColumns(terminal, own) != 1)
            return "送信機情報テーブルの更新に失敗しました。";
        transaction.Commit();
        return nullptr;
    } catch (const sql::Error&) {
        // The database errors are reported first; the caller then shows the returned message.
        CDbAccess::ReportAdoErrors(TermConn);
        return "送信機情報テーブルの更新に失敗しました。";
    }
}

void CDeviceConfigPage::OnSave() {
    // Saving an unmodified page does nothing.
    if (!IsModified())
        return;
    // After an accepted mode change, the page is marked unmodified even though nothing was
    // written, because the editor rebuilds it.
    if (Save(kSaveByKey) == 1 && modeChange_) {
        modeChange_ = false;
        SetModified(false);
    }
}

bool CDeviceConfigPage::SaveForClose() {
    if (Save(kSaveOnClose) != 1)
        return false;
    modeChange_ = false;
    return true;
}

// Returns 1 to go ahead, 0 to stay or let the editor move, and -1 when the save failed.
int CDeviceConfigPage::ConfirmLeave() {
    if (!IsModified())
        return 1;
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES: {
            if (Save(kSaveOnClose) != 1)
                return -1;
            SetModified(false);
            // A rebuild of the terminal is under way: the editor remakes the tree and picks the node itself.
            const bool rebuilding = modeChange_;
            modeChange_ = false;
            return rebuilding ? 0 : 1;
        }
        case ui::IDNO:
            // Declining discards the edits by clearing the modified flag; the next Load refills
            // the controls.
            SetModified(false);
            return 1;
        // Cancel or closing the question keeps the user on the page.
        default:
            return 0;
    }
}

void CDeviceConfigPage::OnPrint() {
    // Prints the property sheet for the terminal loaded into `config_`, with the name, tenant and
    // mode of the current terminal.
    PrintRequest req;
    req.PRINT_KIND = PrintKind::Property;
    req.TERM_ID = config_.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    req.TUHO_MODE = CurrentTerminal.TUHO_MODE;
    PrintByKind(this, req);
}
