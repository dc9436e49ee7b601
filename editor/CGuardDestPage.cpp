/*
 * Edits the one guard destination record held in GuardRecord. OnInitDialog fills the combo lists
 * and the output grid once, and Load copies the record and the terminal's device configuration
 * into the controls, then applies the area and authority rules. Save calls Collect to rebuild a
 * KEIBISAKI_REC from the controls, reports every fault at once, and writes inside
 * editor::WriteWithItemStamp; a new record takes its destination number inside that write.
 * OnDelete removes the record with the same kind of stamped write, resets the cached record and
 * reloads the page so that only Add stays enabled. Both Save and OnDelete record their outcome in
 * log_ and write it to the operation log.
 */
#include "editor/CGuardDestPage.h"

#include <algorithm>
#include <initializer_list>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/TermList.h"
#include "editor/DeviceSlots.h"
#include "editor/EditorMessages.h"
#include "editor/EntryLimit.h"
#include "editor/GridLook.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

namespace {

using P = CGuardDestPage;
// kItemGuardDest is the item passed to WriteWithItemStamp. kOutputs is the number of output grid
// rows (1..4), which map to KEIBI_OUTPUT[0..3].
constexpr int kHelpNumber = 15;
constexpr int kItemGuardDest = 1;
constexpr const char* kWriteFailed = "警備先情報の更新に失敗しました。";
constexpr const char* kDeleteFailed = "警備先情報の削除に失敗しました。";
constexpr int kOutputs = 4;

// The template is laid out in dialog units and every unnamed label or group box gets id -1. The
// label helper moves each label down one unit and fixes its height at 12, so it sits centred
// beside the 14-high field to its right.
ui::DialogTemplate GuardDestTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 167;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, text, x, y, cx, cy, style});
    };
    auto label = [&add](const char* text, int x, int y, int cx) {
        add(-1, ControlKind::Label, text, x, y + 1, cx, 12, st::CenterV);
    };
    label("物件ＩＤ", 6, 6, 40);
    add(ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV);
    label("物件名称", 126, 6, 40);
    add(ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV);

    label("テナントＩＤ", 10, 30, 70);
    add(P::IDC_TENANT, ControlKind::Edit, "", 84, 29, 36, 14);
    label("警備先名称", 10, 48, 70);
    add(P::IDC_NAME, ControlKind::Edit, "", 84, 47, 240, 14);
    label("警備先略称", 10, 66, 70);
    add(P::IDC_SHORT_NAME, ControlKind::Edit, "", 84, 65, 150, 14);

    add(-1, ControlKind::GroupBox, "警備先区分", 4, 86, 200, 30);
    add(P::IDC_EXCLUSIVE, ControlKind::Radio, "専有", 14, 98, 60, 12);
    add(P::IDC_SHARED, ControlKind::Radio, "共用", 84, 98, 60, 12);

    add(-1, ControlKind::GroupBox, "定時通報", 4, 120, 410, 80);
    label("定時種別", 10, 134, 60);
    add(P::IDC_TEIJI_KIND, ControlKind::ComboBox, "", 74, 133, 80, 80);
    add(P::IDC_HOUR_UNIT, ControlKind::Radio, "時単位", 10, 156, 56, 12);
    add(P::IDC_HOURS, ControlKind::ComboBox, "", 74, 154, 40, 120);
    label("時間", 118, 156, 24);
    add(P::IDC_MINUTES, ControlKind::ComboBox, "", 146, 154, 40, 60);
    label("分　(３０分間隔)", 190, 156, 90);
    add(P::IDC_DAY_UNIT, ControlKind::Radio, "日単位", 10, 178, 56, 12);
    add(P::IDC_DAYS, ControlKind::ComboBox, "", 74, 176, 40, 120);
    label("日", 118, 178, 20);

    add(-1, ControlKind::GroupBox, "ガード時間", 4, 204, 410, 30);
    label("開始ガード時間", 10, 216, 80);
    add(P::IDC_START_GUARD, ControlKind::Edit, "", 94, 215, 30, 14);
    label("秒", 128, 216, 16);
    label("解除ガード時間", 160, 216, 80);
    add(P::IDC_STOP_GUARD, ControlKind::Edit, "", 244, 215, 30, 14);
    label("秒", 278, 216, 16);

    add(-1, ControlKind::GroupBox, "警備出力先", 4, 238, 410, 90);
    add(P::IDC_OUTPUT_GRID, ControlKind::Grid, "", 10, 250, 220, 72);

    add(P::IDC_ADD, ControlKind::Button, "警備先追加", 4, 360, 80, 18);
    add(ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18);
    add(P::IDC_DELETE, ControlKind::Button, "F4：削除", 80, 388, 70, 18);
    add(ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 156, 388, 70, 18);
    add(ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18);
    add(ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18);
    return t;
}

// The string must be non-empty and contain only '_'. For example, "____" gives true, while "" and
// "_1_" both give false.
bool OnlyUnderscores(const std::string& s) {
    return !s.empty() && s.find_first_not_of('_') == std::string::npos;
}

// Collect stores underscore placeholders for empty values, such as "____" for a missing tenant.
// This helper turns them back into an empty field for display.
std::string Shown(const std::string& stored) {
    return OnlyUnderscores(stored) ? std::string() : stored;
}

// The highest channel of a device letter.
int HighestChannel(char letter) {
    // An unknown letter gives 0, so Collect rejects every channel for it as out of range. For
    // example, 'I' allows channels 1 to 6, so channel 07 is refused.
    switch (letter) {
        case 'T':
            return 3;
        case 'I':
            return 6;
        case 'O':
            return 15;
        case 'S':
            return 30;
        default:
            return 0;
    }
}

// The dynamic_cast result is dereferenced directly, so callers pass only ids of Radio controls
// from the template.
ui::Button& ButtonOf(const ui::Window& page, int id) {
    return *dynamic_cast<ui::Button*>(page.GetDlgItem(id));
}

}  // namespace

CGuardDestPage::CGuardDestPage() : CEntryPage(GuardDestTemplate(), kHelpNumber, PrintKind::GuardDestination) {
    using namespace ui::key_flag;
    // F2, F4 and F9 act only while their button is enabled, and Enter presses whichever button has
    // focus.
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow},
             {ui::Key::F12, ids::IDC_HELP, Swallow},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    // Any edit to a field, combo or radio marks the page modified through Changed.
    for (const int id :
         std::initializer_list<int>{IDC_TENANT, IDC_NAME, IDC_SHORT_NAME, IDC_STOP_GUARD, IDC_START_GUARD})
        MapCommand(id, ui::Notify::Change, [this] { Changed(); });
    for (const int id : std::initializer_list<int>{IDC_TEIJI_KIND, IDC_HOURS, IDC_MINUTES, IDC_DAYS})
        MapCommand(id, ui::Notify::SelChange, [this] { Changed(); });
    for (const int id : std::initializer_list<int>{IDC_EXCLUSIVE, IDC_SHARED})
        MapCommand(id, ui::Notify::Clicked, [this] { Changed(); });
    // SetUnit runs before Changed so the combos that belong to the chosen unit are enabled and the
    // others disabled.
    MapCommand(IDC_HOUR_UNIT, ui::Notify::Clicked, [this] {
        SetUnit(true);
        Changed();
    });
    MapCommand(IDC_DAY_UNIT, ui::Notify::Clicked, [this] {
        SetUnit(false);
        Changed();
    });
    // When focus leaves the tenant field, an all-digit entry is zero-padded to four digits, so "7"
    // becomes "0007". Text containing other characters, or made only of underscores, is left as
    // typed.
    MapCommand(IDC_TENANT, ui::Notify::KillFocus, [this] {
        const std::string typed = tenant_.GetWindowText();
        if (!typed.empty() && !OnlyUnderscores(typed) &&
            typed.find_first_not_of("0123456789") == std::string::npos)
            tenant_.SetWindowText(text::StrPrintf("%04d", text::AtoI(typed)));
    });
    MapGridEvent(IDC_OUTPUT_GRID, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
    MapCommand(IDC_ADD, ui::Notify::Clicked, [this] { OnAdd(); });
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
}

// This runs only when loading. It attaches the edit wrappers to their controls; Collect reads the
// controls directly when saving.
void CGuardDestPage::DoDataExchange(bool saving) {
    if (saving)
        return;
    tenant_.Attach(*this, IDC_TENANT);
    stopGuard_.Attach(*this, IDC_STOP_GUARD);
    startGuard_.Attach(*this, IDC_START_GUARD);
}

// A record counts as new when there is no cached record or its KEIBISAKI_NO parses to 0, for
// example "00".
bool CGuardDestPage::IsNew() const {
    return GuardRecord == nullptr || text::AtoI(GuardRecord->KEIBISAKI_NO) == 0;
}

bool CGuardDestPage::OnInitDialog() {
    // The fill guard covers all the programmatic filling below, and SetModified(false) after Load
    // clears whatever state it left.
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    name_->SetLimitText(static_cast<int>(KEIBISAKI_REC::KEIBISAKI_NAME_LEN));
    shortName_->SetLimitText(static_cast<int>(KEIBISAKI_REC::KEIBISAKI_RNAME_LEN));
    name_->SetImeMode(true);
    shortName_->SetImeMode(true);
    // Both guard times accept values from 0 to 300.
    stopGuard_.SetRange(0, 300, false);
    startGuard_.SetRange(0, 300, false);
    tenant_.SetLimitText(static_cast<int>(KEIBISAKI_REC::TENANTO_ID_LEN));
    // The tenant field starts read-only. Load makes it editable only for a new record on a page
    // that is not view-only.
    tenant_.SetReadOnly(true);
    // The combo index is the TEIJIKANSI_UMU value (0 to 2). Load clamps to that range and Collect
    // stores the index.
    for (const char* kind : {"なし", "常時", "開始～解除"})
        teijiKind_->AddString(kind);
    // The hour index equals the hour, from 00 to 23.
    for (int h = 0; h <= 23; ++h)
        hours_->AddString(text::StrPrintf("%02d", h));
    // Only two minute choices exist. Index 0 means 00 and index 1 means 30, and Collect turns
    // index 1 into 30 minutes.
    minutes_->AddString("00");
    minutes_->AddString("30");
    // The blank first entry makes each day index equal its day count. Collect treats index 0 as no
    // choice.
    days_->AddString("");
    for (int d = 1; d <= 62; ++d)
        days_->AddString(text::StrPrintf("%02d", d));
    // Row 0 and column 0 hold headings. Data sits in rows 1 to 4, with column 1 for the device and
    // column 2 for the channel.
    ui::CSpreadSheet& grid = *outputs_;
    editor::StandardGridLook(grid);
    grid.SetColumnCount(2);
    grid.SetRowCount(kOutputs);
    grid.SetColumnWidth(0, 12.0);
    grid.SetColumnWidth(1, 9.0);
    grid.SetColumnWidth(2, 9.0);
    grid.SetCellText(1, 0, "装置ID");
    grid.SetCellText(2, 0, "ﾁｬﾝﾈﾙID");
    for (int r = 1; r <= kOutputs; ++r)
        grid.SetCellText(0, r, text::StrPrintf("警備出力先%d", r));
    // With both selections at -1, the List cell kind is applied across the grid. Load later
    // narrows the selection to a single column to set each column's choices.
    grid.SelectRow(-1);
    grid.SelectColumn(-1);
    grid.SetCellKind(ui::CellKind::List);
    Load();
    SetModified(false);
    return false;
}

// The tenant field is not in this list; its state is handled through SetReadOnly instead.
void CGuardDestPage::EnableAll(bool enable) {
    for (const int id : std::initializer_list<int>{
             ids::IDC_SAVE, IDC_ADD, IDC_DELETE, ids::IDC_PRINT, ids::IDC_HELP, IDC_NAME, IDC_SHORT_NAME,
             IDC_EXCLUSIVE, IDC_SHARED, IDC_TEIJI_KIND, IDC_HOUR_UNIT, IDC_HOURS, IDC_MINUTES, IDC_DAY_UNIT,
             IDC_DAYS, IDC_STOP_GUARD, IDC_START_GUARD})
        EnableDlgItem(id, enable);
    EnableDlgItem(IDC_OUTPUT_GRID, enable);
}

// Exactly one unit radio ends up checked. Hours and minutes are usable only with the hour unit,
// and days only with the day unit.
void CGuardDestPage::SetUnit(bool hours) {
    ButtonOf(*this, IDC_HOUR_UNIT).SetCheck(hours);
    ButtonOf(*this, IDC_DAY_UNIT).SetCheck(!hours);
    EnableDlgItem(IDC_HOURS, hours);
    EnableDlgItem(IDC_MINUTES, hours);
    EnableDlgItem(IDC_DAYS, !hours);
}

void CGuardDestPage::Load() {
    const ui::FillGuard fill(*this);
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    // Without a record, only the terminal name is shown and the controls keep their initial state.
    if (GuardRecord == nullptr)
        return;
    const KEIBISAKI_REC& rec = *GuardRecord;
    // This re-enables the controls that OnDelete disabled before reloading a reset record.
    if (!IsViewOnly()) {
        EnableAll(true);
        tenant_.SetReadOnly(true);
    }
    if (!IsNew()) {
        // An existing destination whose tenant is the terminal's own tenant cannot be deleted.
        if (rec.TENANTO_ID == CurrentTerminal.TENANTO_ID)
            EnableDlgItem(IDC_DELETE, false);  // the terminal's own destination stays
    } else {
        // A new record cannot be added to, deleted or printed until it is saved.
        for (const int id : std::initializer_list<int>{IDC_ADD, IDC_DELETE, ids::IDC_PRINT})
            EnableDlgItem(id, false);
        tenant_.SetReadOnly(IsViewOnly());
    }
    tenant_.SetWindowText(rec.TENANTO_ID);
    name_->SetWindowText(Shown(rec.KEIBISAKI_NAME));
    shortName_->SetWindowText(Shown(rec.KEIBISAKI_RNAME));
    teijiKind_->SetCurSel(std::clamp<int>(rec.TEIJIKANSI_UMU, 0, 2));
    // TEIJI_INT holds days when TEIJI_INT_KIND is 1 and minutes otherwise. For example, "90" in
    // minutes selects hour 01 and minute index 1 (30). Any remainder other than zero shows as 30,
    // so 75 also shows as 01:30.
    const int interval = text::AtoI(rec.TEIJI_INT);
    if (rec.TEIJI_INT_KIND == 1) {
        days_->SetCurSel(std::clamp(interval, 0, 62));
        SetUnit(false);
    } else {
        // An interval of 0 or less leaves the hour and minute combos as they were.
        if (interval > 0) {
            hours_->SetCurSel(std::clamp(interval / 60, 0, 23));
            minutes_->SetCurSel(interval % 60 != 0 ? 1 : 0);
        }
        SetUnit(true);
    }
    startGuard_.SetWindowText(rec.START_GARDTIME);
    stopGuard_.SetWindowText(rec.STOP_GARDTIME);
    ButtonOf(*this, IDC_EXCLUSIVE).SetCheck(rec.KEIBISAKI_KBN == 0);
    ButtonOf(*this, IDC_SHARED).SetCheck(rec.KEIBISAKI_KBN != 0);

    // The configuration is read by terminal ID. If the read fails, the function returns before the
    // grid lists, the output cells, the area rule and the authority rule are applied.
    config_ = TERMCONSTRUCT_REC{};
    config_.TERM_ID = CurrentTerminal.TERM_ID;
    if (CTermConstructTable().ReadRecord(config_) != 1) {
        ui::MessageBox(this, "送信機機器構成情報テーブルの読込に失敗しました。", "読込",
                       ui::mb::Ok | ui::mb::IconError);
        return;
    }
    const int mode = CurrentTerminal.TUHO_MODE;
    // In small modes, input devices are left out of the device list, only channels 01 to 03 are
    // offered, and output rows 3 and 4 are locked.
    const bool small = editor::IsSmallMode(mode);
    // Each list item is preceded by a tab. For example, a terminal unit plus output device 1 gives
    // "\tT-01\tO-01", and the numbers are the 1-based slot positions.
    std::string devices;
    if (config_.TERM_UMU == 1)
        devices += "\tT-01";
    for (std::size_t n = 0; n < config_.INDEVICE_UMU.size() && !small; ++n)
        if (config_.INDEVICE_UMU[n] == 1)
            devices += text::StrPrintf("\tI-%02d", static_cast<int>(n + 1));
    for (std::size_t n = 0; n < config_.OUTDEVICE_UMU.size(); ++n)
        if (config_.OUTDEVICE_UMU[n] == 1)
            devices += text::StrPrintf("\tO-%02d", static_cast<int>(n + 1));
    for (std::size_t n = 0; n < config_.SCHEDULER_UMU.size(); ++n)
        if (config_.SCHEDULER_UMU[n] == 1)
            devices += text::StrPrintf("\tS-%02d", static_cast<int>(n + 1));
    std::string channels;
    for (int c = 1; c <= (small ? 3 : 15); ++c)
        channels += text::StrPrintf("\t%02d", c);
    ui::CSpreadSheet& grid = *outputs_;
    grid.SelectRow(-1);
    grid.SelectColumn(1);
    grid.SetListItems(devices);
    grid.SelectColumn(2);
    grid.SetListItems(channels);
    for (int r = 1; r <= kOutputs; ++r) {
        // A stored code has five characters: a letter, two digits for the device and two for the
        // channel. "O0203" shows as device "O-02" and channel "03". Codes shorter than five
        // characters, or starting with any other character such as "_____", show both cells blank.
        const std::string& code = rec.KEIBI_OUTPUT[static_cast<std::size_t>(r - 1)];
        const bool used =
            code.size() >= 5 && std::string_view("TSIO").find(code[0]) != std::string_view::npos;
        grid.SetCellText(1, r, used ? code.substr(0, 1) + "-" + code.substr(1, 2) : "");
        grid.SetCellText(2, r, used ? code.substr(3, 2) : "");
        grid.SelectRow(r);
        grid.SelectColumn(-1);
        grid.SetLocked(r >= 3 && small);
    }
    // These rules run last so their enable states override the ones set earlier in Load.
    ApplyAreaRule();
    ApplyAuthority();
    // Add is disabled again for a new record because ApplyAuthority may have just enabled it.
    if (IsNew())
        EnableDlgItem(IDC_ADD, false);
}

// The rule applies only in small modes. It uses the record's own number, or for a new record the
// next free number. A number below 5 forces the exclusive choice and disables both radios. At 5 or
// above, the radios are enabled unless the page is view-only.
void CGuardDestPage::ApplyAreaRule() {
    if (!editor::IsSmallMode(CurrentTerminal.TUHO_MODE))
        return;
    const int number = IsNew() ? CKeibisakiTable().GetFreeNumber(CurrentTerminal.TERM_ID)
                               : text::AtoI(GuardRecord->KEIBISAKI_NO);
    const bool exclusiveOnly = number < 5;
    if (exclusiveOnly) {
        ButtonOf(*this, IDC_EXCLUSIVE).SetCheck(true);
        ButtonOf(*this, IDC_SHARED).SetCheck(false);
    }
    EnableDlgItem(IDC_EXCLUSIVE, !exclusiveOnly && !IsViewOnly());
    EnableDlgItem(IDC_SHARED, !exclusiveOnly && !IsViewOnly());
}

void CGuardDestPage::ApplyAuthority() {
    // On an editable page, Add is enabled only while GuardCount is below the limit for the
    // terminal's report mode.
    if (!IsViewOnly()) {
        EnableDlgItem(IDC_ADD, GuardCount < editor::GuardDestLimit(CurrentTerminal.TUHO_MODE));
        return;
    }
    // On a view-only page, every editing control is disabled and the grid is locked, while print
    // and help keep their state.
    for (const int id :
         std::initializer_list<int>{ids::IDC_SAVE, IDC_ADD, IDC_DELETE, IDC_HOURS, IDC_MINUTES, IDC_DAYS,
                                    IDC_NAME, IDC_SHORT_NAME, IDC_STOP_GUARD, IDC_START_GUARD, IDC_TEIJI_KIND,
                                    IDC_EXCLUSIVE, IDC_SHARED, IDC_HOUR_UNIT, IDC_DAY_UNIT})
        EnableDlgItem(id, false);
    tenant_.SetReadOnly(true);
    editor::LockWholeGrid(*outputs_);
}

// Save ensures GuardRecord is not null before calling this. Faults build up as lines, and focus
// keeps the first control at fault. The record is returned even when faults exist, and the caller
// decides by checking faults.
KEIBISAKI_REC CGuardDestPage::Collect(std::string& faults, int& focus) {
    const auto fault = [&](const std::string& line, int id) {
        faults += line;
        if (focus == 0)
            focus = id;
    };
    const KEIBISAKI_REC& cached = *GuardRecord;
    KEIBISAKI_REC rec;
    // TERM_ID falls back to the current terminal when the cached record has none. The read and
    // write dates are carried over unchanged.
    rec.TERM_ID = cached.TERM_ID.empty() ? CurrentTerminal.TERM_ID : cached.TERM_ID;
    rec.READDATE = cached.READDATE;
    rec.WRITEDATE = cached.WRITEDATE;
    if (!IsNew()) {
        // An existing record keeps its number, tenant and KYOYU_ERIA from the cache, so the tenant
        // field is not read back.
        rec.KEIBISAKI_NO = cached.KEIBISAKI_NO;
        rec.TENANTO_ID = cached.TENANTO_ID;
        rec.KYOYU_ERIA = cached.KYOYU_ERIA;
        log_.Detail = "警備先更新";
    } else {
        // The number comes with the write (Save).
        rec.TENANTO_ID = std::string(text::Trim(tenant_.GetWindowText()));
        if (rec.TENANTO_ID.empty())
            rec.TENANTO_ID = "____";
        if (CKeibisakiTable().TenantIdExists(&rec) == 1)
            fault("\nテナントＩＤ(重複)", IDC_TENANT);
        log_.Detail = "警備先追加";
    }
    rec.KEIBISAKI_NAME = name_->GetWindowText();
    rec.KEIBISAKI_RNAME = shortName_->GetWindowText();
    if (rec.KEIBISAKI_NAME.empty())
        fault("\n警備先名称(未入力)", IDC_NAME);
    if (rec.KEIBISAKI_RNAME.empty())
        fault("\n警備先略称(未入力)", IDC_SHORT_NAME);
    // KEIBISAKI_KBN is 0 for exclusive and 1 for shared.
    rec.KEIBISAKI_KBN = ButtonOf(*this, IDC_EXCLUSIVE).GetCheck() ? 0 : 1;
    // With no selection, GetCurSel returns -1, which is stored as 0.
    rec.TEIJIKANSI_UMU = static_cast<std::uint16_t>(std::max(0, teijiKind_->GetCurSel()));
    // With kind 0, the interval controls are reset on screen to hour unit 00:30. The record then
    // gets TEIJI_INT_KIND 0 and TEIJI_INT "30".
    if (rec.TEIJIKANSI_UMU == 0) {
        const ui::FillGuard fill(*this);
        SetUnit(true);
        hours_->SetCurSel(0);
        minutes_->SetCurSel(1);
        days_->SetCurSel(0);
    }
    if (ButtonOf(*this, IDC_HOUR_UNIT).GetCheck()) {
        rec.TEIJI_INT_KIND = 0;
        const int h = hours_->GetCurSel();
        int m = minutes_->GetCurSel();
        if (h < 0 || m < 0) {
            fault("\n定時間隔（未選択）", IDC_HOUR_UNIT);
        } else {
            // An interval of 00:00 is raised to 00:30 both on screen and in the record.
            if (h == 0 && m == 0) {
                const ui::FillGuard fill(*this);
                minutes_->SetCurSel(1);
                m = 1;
            }
            // The interval is stored in minutes. For example, hour index 2 with minute index 1
            // gives 2*60+30 = 150.
            rec.TEIJI_INT = std::to_string(h * 60 + (m == 1 ? 30 : 0));
        }
    } else {
        rec.TEIJI_INT_KIND = 1;
        const int d = days_->GetCurSel();
        // Day index 0 is the blank entry, so it is reported as not chosen.
        if (d <= 0)
            fault("\n定時間隔（未選択）", IDC_DAYS);
        else
            rec.TEIJI_INT = std::to_string(d);
    }
    rec.START_GARDTIME = startGuard_.GetWindowText();
    rec.STOP_GARDTIME = stopGuard_.GetWindowText();
    if (rec.START_GARDTIME.empty())
        fault("\n開始ガード時間(未入力)", IDC_START_GUARD);
    if (rec.STOP_GARDTIME.empty())
        fault("\n解除ガード時間(未入力)", IDC_STOP_GUARD);
    ui::CSpreadSheet& grid = *outputs_;
    // Grid editing ends before the cells are read.
    grid.SetEditing(false);
    for (int r = 1; r <= kOutputs; ++r) {
        const std::string device = grid.GetCellText(1, r);
        const std::string channelText = grid.GetCellText(2, r);
        const int channel = text::AtoI(channelText);
        std::string& field = rec.KEIBI_OUTPUT[static_cast<std::size_t>(r - 1)];
        // An unused row stays "_____". Device "O-02" with channel 3 gives "O0203", while device
        // "T-01" with channel 4 fails because T allows up to 3.
        field = "_____";
        if (!device.empty()) {
            if (channelText.empty() || channel == 0)
                fault(text::StrPrintf("\nチャンネルID%d(未入力)", r), IDC_OUTPUT_GRID);
            else if (channel > HighestChannel(device[0]))
                fault(text::StrPrintf("\nチャンネルID%d(範囲外)", r), IDC_OUTPUT_GRID);
            else
                field = text::StrPrintf("%s%s%02d", device.substr(0, 1).c_str(), device.substr(2, 2).c_str(),
                                        channel);
        } else if (!channelText.empty()) {
            // A channel with no device is a fault for that row.
            fault(text::StrPrintf("\n警備出力先%d(装置ID)", r), IDC_OUTPUT_GRID);
        }
    }
    return rec;
}

int CGuardDestPage::Save(int saveMode) {
    // Return values: 1 when saved or when the question is declined, 0 when not saved, including
    // when there is no record.
    if (GuardRecord == nullptr)
        return 0;
    // log_ is reset on each save. Collect then sets its detail to either add or update.
    log_ =
        OpeLogEntry{CurrentTerminal.TERM_ID, OpeTerminalRegistration, "", OpeResultOk, CurrentUser.USER_NAME};
    std::string faults;
    int focus = 0;
    KEIBISAKI_REC rec = Collect(faults, focus);
    // All faults are shown in one box, focus moves to the first faulty control, and the failed
    // attempt is logged.
    if (!faults.empty()) {
        ui::MessageBox(this, "入力データにエラーがあります。\n" + faults, "エラー",
                       ui::mb::Ok | ui::mb::IconError);
        GotoDlgCtrl(focus);
        log_.Result = OpeResultNg;
        WriteOperationLog(&log_);
        return 0;
    }
    // The question is asked only for kSaveByKey. Declining returns 1 without writing anything.
    if (saveMode == kSaveByKey && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                                 ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return 1;
    // The same stamp goes into the record's UPDATE field and into the item stamp.
    rec.UPDATE = FormatNowCompact();
    // The value is captured here because both the write callback and the code after the write need
    // it, and assigning *GuardRecord below changes what IsNew reports.
    const bool wasNew = IsNew();
    const std::string full = editor::GuardDestFullText(CurrentTerminal.TUHO_MODE);
    // The callback returns nullptr on success or the message to show. The limit case is recognised
    // by the pointer identity of full.c_str(), so full must stay alive until the check below.
    const char* failure = editor::WriteWithItemStamp(
        kItemGuardDest, rec.UPDATE,
        [&]() -> const char* {
            if (wasNew) {
                // A new destination's number and the limit, from the rows as they stand in this transaction
                // (whose lock keeps the number free until it commits).
                const int number =
                    editor::TakeGuardDestNumber(editor::GuardDestLimit(CurrentTerminal.TUHO_MODE));
                if (number == editor::kListFull)
                    return full.c_str();
                if (number < 0)
                    return kWriteFailed;
                // The number is stored as two digits, so 7 becomes "07".
                rec.KEIBISAKI_NO = text::StrPrintf("%02d", number);
            }
            return CKeibisakiTable().WriteRecord(&rec) == 1 ? nullptr : kWriteFailed;
        },
        kWriteFailed);
    if (failure != nullptr) {
        if (failure == full.c_str())
            editor::LimitBox(this, full);
        else
            ui::MessageBox(this, failure, "更新", ui::mb::Ok | ui::mb::IconError);
        log_.Result = OpeResultNg;
        WriteOperationLog(&log_);
        return 0;
    }
    *GuardRecord = rec;
    const int number = text::AtoI(rec.KEIBISAKI_NO);
    // A new record posts its number and saveMode. An existing record posts a rename with its
    // number in the second parameter.
    if (wasNew)
        PostToEditor(WM_GUARD_SAVED, static_cast<ui::WParam>(number), saveMode);
    else
        PostToEditor(WM_GUARD_RENAMED, 0, number);
    // Once saved, the tenant can no longer be edited.
    tenant_.SetReadOnly(true);
    SetModified(false);
    WriteOperationLog(&log_);
    return 1;
}

void CGuardDestPage::OnAdd() {
    const int mode = CurrentTerminal.TUHO_MODE;
    // The page counts as full when GuardCount has reached the limit for the mode. AddEntry
    // receives that flag, the limit text and the message to post.
    AddEntry(GuardCount >= editor::GuardDestLimit(mode), editor::GuardDestFullText(mode), WM_GUARD_ADD);
}

void CGuardDestPage::OnDelete() {
    // A record that has never been written has nothing to delete.
    if (GuardRecord == nullptr || IsNew())
        return;
    log_ = OpeLogEntry{CurrentTerminal.TERM_ID, OpeTerminalRegistration, "警備先削除", OpeResultOk,
                       CurrentUser.USER_NAME};
    // The confirmation defaults to its second button, so Enter alone does not delete.
    if (ui::MessageBox(this, "警備先情報を削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES)
        return;
    const char* failure = editor::WriteWithItemStamp(
        kItemGuardDest, FormatNowCompact(),
        [this] { return CKeibisakiTable().DeleteRecord(GuardRecord) == 1 ? nullptr : kDeleteFailed; },
        kDeleteFailed);
    if (failure != nullptr) {
        // The destination is still there: the page stays as it is and the log says so.
        ui::MessageBox(this, failure, "確認", ui::mb::Ok | ui::mb::IconError);
        log_.Result = OpeResultNg;
        WriteOperationLog(&log_);
        return;
    }
    // GuardCount and the editor are updated only after the stamped delete succeeds.
    --GuardCount;
    PostToEditor(WM_GUARD_DELETED);
    if (!IsViewOnly()) {
        // The record is reset with InitRecord while keeping its TERM_ID. It is then reloaded, and
        // everything is disabled except Add.
        const std::string termId = GuardRecord->TERM_ID;
        CKeibisakiTable().InitRecord(GuardRecord);
        GuardRecord->TERM_ID = termId;
        Load();
        EnableAll(false);
        EnableDlgItem(IDC_ADD, true);
        tenant_.SetReadOnly(true);
        editor::LockWholeGrid(*outputs_);
        SetModified(false);
    }
    WriteOperationLog(&log_);
}

// The print request identifies the destination by terminal, tenant and destination number.
void CGuardDestPage::OnPrint() {
    if (GuardRecord == nullptr)
        return;
    PrintRequest req;
    req.PRINT_KIND = PrintKind::GuardDestination;
    req.TERM_ID = GuardRecord->TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = GuardRecord->TENANTO_ID;
    req.KEIBISAKI_NO = GuardRecord->KEIBISAKI_NO;
    PrintByKind(this, req);
}
