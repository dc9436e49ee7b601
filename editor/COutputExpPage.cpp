/*
 * Edits one output expansion device: grid row r shows and edits slots_[r-1], one record per
 * contact. Load reads the device's records by channel for an existing device (EntryNumber above
 * 0), or builds blank ones numbered 1 to 15 for a new one, then reads the terminal's configuration
 * row. Grid edits mark rowChanged_ and the page as changed. Save writes the records and the
 * device's presence flag inside one item-stamped transaction, and only when that succeeds copies
 * the results into slots_ and config_ and posts to the editor. Delete removes the records and
 * clears the flag the same way, then locks the page.
 */
#include "editor/COutputExpPage.h"

#include <algorithm>
#include <initializer_list>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/TermList.h"
#include "editor/ChannelRows.h"
#include "editor/DeviceSlots.h"
#include "editor/EditorMessages.h"
#include "editor/EntryLimit.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/OutputContactGrid.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "print/PrintByKind.h"

namespace {

using P = COutputExpPage;
constexpr int kHelpNumber = 21;
constexpr int kItemOutputExp = 9;
constexpr int kMethodColumn = 2;
constexpr int kMaxDevices = 10;
constexpr const char* kConfigFailed = "送信機機器構成情報テーブルの更新に失敗しました。";
constexpr const char* kRowsFailed = "出力増設装置(出力設定)情報テーブルの更新に失敗しました。";
constexpr const char* kDeleteFailed = "出力増設装置(接点出力)の削除に失敗しました。";

// Device number as the table's device code: 3 gives "O03", 10 gives "O10".
std::string DeviceCode(int n) {
    return text::StrPrintf("O%02d", n);
}

// Device n's flag in the configuration row as it stands, inside the save's transaction; nullptr when written,
// else the failure text.
const char* WriteFlag(int n, std::uint8_t present, const std::string& stamp, TERMCONSTRUCT_REC* written) {
    // Device numbers start at 1 and the flag arrays at 0, so device 1 writes element 0.
    const auto i = static_cast<std::size_t>(n - 1);
    const bool done = editor::UpdateDeviceConfig(
        [&](TERMCONSTRUCT_REC& c) {
            c.OUTDEVICE_UMU[i] = present;
            c.OUTDEVICE_KIND[i] = 0;
        },
        stamp, written);
    // Returning nullptr for success lets this be the last statement of a write lambda, where any
    // non-null result names the failure.
    return done ? nullptr : kConfigFailed;
}

ui::DialogTemplate OutputExpTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 183;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 6, 7, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 126, 7, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV},
        {1006, ControlKind::GroupBox, "接点出力", 4, 26, 410, 300, 0},
        {P::IDC_GRID, ControlKind::Grid, "", 10, 40, 398, 280, 0},
        {P::IDC_ADD, ControlKind::Button, "出力装置追加", 4, 360, 80, 18, 0},
    };
    editor::AddFootKeyButtons(t, P::IDC_DELETE);
    return t;
}

}  // namespace

COutputExpPage::COutputExpPage() : CEntryPage(OutputExpTemplate(), kHelpNumber, PrintKind::OutputDevice) {
    using namespace ui::key_flag;
    // F2, F4 and F9 are tied to save, delete and print, F12 to help and Escape to cancel; Enter
    // goes to the focused button.
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow},
             {ui::Key::F12, ids::IDC_HELP, Swallow},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton},
             {ui::Key::RightButton, IDC_GRID, WhileEditing | WhileFocused}});
    // Both a committed cell change and edit text still being typed mark the row, so a change
    // counts before the cell is left.
    for (const ui::GridEvent event : {ui::GridEvent::CellChanged, ui::GridEvent::EditTextChanged})
        MapGridEvent(IDC_GRID, event, [this](ui::GridEventArgs& e) {
            // Events raised while the page fills its own grid (IsFilling) are ignored, so loading
            // never marks a row. Rows outside 1 to kContacts are ignored too, so the 1-based index
            // used below always falls inside rowChanged_.
            if (IsFilling() || e.row < 1 || e.row > kContacts)
                return;
            // A change in the method column first applies the pulse rule to that row; the row is
            // marked afterwards in either case.
            if (e.col == kMethodColumn)
                editor::ApplyPulseRule(*grid_, e.row);
            OnRowChanged(e.row);
        });
    MapCommand(IDC_ADD, ui::Notify::Clicked, [this] { OnAdd(); });
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
}

bool COutputExpPage::OnInitDialog() {
    // The guard covers the grid setup and the fill in Load, so none of their cell events mark
    // rows.
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    editor::SetupOutputGrid(*grid_, kContacts);
    // A failed read returns without locking the grid or clearing the changed flag.
    if (!Load())
        return false;
    if (IsViewOnly()) {
        for (const int id : std::initializer_list<int>{IDC_ADD, IDC_DELETE, ids::IDC_SAVE})
            EnableDlgItem(id, false);
        editor::LockWholeGrid(*grid_);
    }
    // The fill is not an edit, so the page starts unchanged.
    SetModified(false);
    return false;
}

bool COutputExpPage::Load() {
    const ui::FillGuard fill(*this);
    // A reload starts with no marked rows, so a later save of an existing device writes only what
    // is edited after it.
    rowChanged_.fill(false);
    if (EntryNumber > 0) {
        // On a failed read the page is also cancelled, which the configuration read below does not
        // do.
        if (!editor::ReadByChannel<OUTPUTDEV_REC, COutputDevTable>(slots_, DeviceCode(EntryNumber))) {
            editor::ErrorBox(this, "出力増設装置(出力設定)情報テーブルの読込に失敗しました。", "読込");
            OnCancel();
            return false;
        }
    } else {
        // A new device gets 15 blank records keyed to the current terminal, with channels 1 to 15,
        // so the grid shows empty rows. Their device code is set only when Save writes them.
        for (std::size_t k = 0; k < slots_.size(); ++k) {
            COutputDevTable().InitRecord(&slots_[k]);
            slots_[k].TERM_ID = CurrentTerminal.TERM_ID;
            slots_[k].CHID = static_cast<std::uint8_t>(k + 1);
        }
    }
    // The record is cleared and keyed by TERM_ID before it is read. Any result other than 1 counts
    // as a failure.
    config_ = TERMCONSTRUCT_REC{};
    config_.TERM_ID = CurrentTerminal.TERM_ID;
    if (CTermConstructTable().ReadRecord(config_) != 1) {
        editor::ErrorBox(this, "送信機機器構成情報テーブルの読込に失敗しました。", "読込");
        return false;
    }
    // Delete and add are enabled only for an existing device on an editable page. Print is enabled
    // for any existing device. A view-only user on device 3 therefore gets print only, and a new
    // device gets none of the three.
    const bool existing = EntryNumber > 0 && !IsViewOnly();
    for (const int id : std::initializer_list<int>{IDC_DELETE, ids::IDC_PRINT, IDC_ADD})
        EnableDlgItem(id, existing || (id == ids::IDC_PRINT && EntryNumber > 0));
    for (int r = 1; r <= kContacts; ++r)
        editor::FillOutputRow(*grid_, r, slots_[static_cast<std::size_t>(r - 1)]);
    return true;
}

void COutputExpPage::OnRowChanged(int row) {
    // The caller has already limited row to 1 to kContacts.
    rowChanged_[static_cast<std::size_t>(row - 1)] = true;
    Changed();
}

int COutputExpPage::Save(int saveMode) {
    // An unchanged page reports success without writing or asking.
    if (!IsModified())
        return 1;
    const bool isNew = EntryNumber == 0;
    // A new device takes its number in the save's transaction.
    int n = EntryNumber;
    const char* detail = isNew ? "出力増設装置追加" : "出力増設装置更新";
    const std::string full = editor::OutputDevFullText();
    // Only an existing device can fail this check here. For a new device n is still 0 and is
    // assigned inside the transaction below.
    if (n > kMaxDevices) {
        editor::LimitBox(this, full);
        return 0;
    }
    // Only a save by key asks first. A save on closing or leaving writes without a question.
    if (saveMode == kSaveByKey && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                                 ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return 0;
    const ui::WaitCursor wait;
    // One stamp serves the records, the configuration flag and the item stamp.
    const std::string stamp = FormatNowCompact();
    grid_->SetEditing(false);
    // The records are written from a copy, so slots_ keeps its old contents when the transaction
    // fails.
    std::array<OUTPUTDEV_REC, kContacts> written = slots_;
    TERMCONSTRUCT_REC config;
    // The contacts, the device's flag in the configuration and the item stamp stand or fall together: a
    // failure leaves no row behind for the next save to trip over.
    const char* failure = editor::WriteWithItemStamp(
        kItemOutputExp, stamp,
        [&]() -> const char* {
            if (isNew) {
                // A number that cannot be taken because the list is full returns the very pointer
                // of full. Any other negative result reports a configuration failure.
                n = editor::TakeDeviceNumber(editor::DeviceKind::Output, kMaxDevices);
                if (n == editor::kListFull)
                    return full.c_str();
                if (n < 0)
                    return kConfigFailed;
            }
            const COutputDevTable table;
            for (int r = 1; r <= kContacts; ++r) {
                const auto k = static_cast<std::size_t>(r - 1);
                // A new device writes all 15 records with WriteRecord. An existing one updates
                // only the rows marked since the last load or save.
                if (!isNew && !rowChanged_[k])
                    continue;
                OUTPUTDEV_REC& rec = written[k];
                rec.TERM_ID = CurrentTerminal.TERM_ID;
                rec.SOUCHI_ID = DeviceCode(n);
                rec.CHID = static_cast<std::uint8_t>(r);
                editor::ReadOutputRow(*grid_, r, rec, true);
                rec.UPDATE = stamp;
                // A result other than 1 from any record ends the lambda, and the whole transaction
                // fails with it.
                if ((isNew ? table.WriteRecord(&rec) : table.UpdateRecord(&rec)) != 1)
                    return kRowsFailed;
            }
            // The flag is written last, with present = 1; config receives the row as written.
            return WriteFlag(n, 1, stamp, &config);
        },
        kRowsFailed);
    // Pointer equality works because the lambda returned full.c_str() itself, and full is still
    // alive here.
    if (failure == full.c_str()) {
        editor::LimitBox(this, full);
        return 0;
    }
    if (failure != nullptr) {
        // A configuration failure is shown with a different caption from a record failure.
        editor::ErrorBox(this, failure, failure == kConfigFailed ? "読込" : "更新");
        Log(detail, OpeResultNg);
        return 0;
    }
    // The page adopts the written records and the configuration only after the transaction has
    // succeeded.
    slots_ = written;
    config_ = config;
    Log(detail, OpeResultOk);
    if (isNew)
        PostToEditor(WM_OUTPUTDEV_SAVED, static_cast<ui::WParam>(n), saveMode);
    rowChanged_.fill(false);
    SetModified(false);
    return 1;
}

void COutputExpPage::OnAdd() {
    // The first argument is true when the configuration already counts kMaxDevices or more output
    // devices.
    AddEntry(
        editor::CountConfiguredDevices(config_, static_cast<int>(editor::DeviceKind::Output)) >= kMaxDevices,
        editor::OutputDevFullText(), WM_OUTPUTDEV_ADD);
}

void COutputExpPage::OnDelete() {
    const int n = EntryNumber;
    // A new device that was never saved (EntryNumber 0) has nothing to delete, so this returns
    // silently.
    if (n < 1 || n > kMaxDevices)
        return;
    if (ui::MessageBox(this, "出力増設装置(接点出力)を削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES)
        return;
    // The contacts, the configuration flag and the item stamp go together.
    const std::string stamp = FormatNowCompact();
    const char* failure = editor::WriteWithItemStamp(
        kItemOutputExp, stamp,
        [&]() -> const char* {
            // The key carries only the terminal and the device code, with no channel.
            OUTPUTDEV_REC keys;
            keys.TERM_ID = CurrentTerminal.TERM_ID;
            keys.SOUCHI_ID = DeviceCode(n);
            if (COutputDevTable().DeleteRecord(&keys) != 1)
                return kDeleteFailed;
            // The flag goes to 0. No configuration row is kept, because the page is locked
            // afterwards.
            return WriteFlag(n, 0, stamp, nullptr);
        },
        kDeleteFailed);
    if (failure != nullptr) {
        editor::ErrorBox(this, failure, failure == kConfigFailed ? "読込" : "確認");
        Log("出力増設装置削除", OpeResultNg);
        return;
    }
    Log("出力増設装置削除", OpeResultOk);
    // The device no longer exists, so every control is disabled and the page is marked unchanged,
    // and leaving it asks nothing.
    for (const int id :
         std::initializer_list<int>{IDC_ADD, IDC_DELETE, ids::IDC_PRINT, ids::IDC_SAVE, IDC_GRID})
        EnableDlgItem(id, false);
    SetModified(false);
    PostToEditor(WM_OUTPUTDEV_DELETED);
}

void COutputExpPage::OnPrint() {
    PrintRequest req = TerminalPrintRequest();
    // Slot 0 carries the device's code once it has been read or saved.
    req.DEVICE_CODE = slots_[0].SOUCHI_ID;
    PrintByKind(this, req);
}
