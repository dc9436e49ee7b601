/*
 * Edits one input expansion device: its kind, its contact input rows and its contact output rows.
 * EntryNumber identifies the device, running from 1 to 10, with 0 for a device not yet saved. Load
 * reads the device's rows and the terminal's device configuration, and FillControls shows them.
 * Grid events set a flag for each table and for each row, so Save writes only changed rows. Save
 * and OnDelete both run inside InOneTransaction, which performs the row writes or deletes and then
 * the device's presence flag and kind in one stamped write, updating config_ only on success.
 */
#include "editor/CInputExpPage.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/DebugLog.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/TermList.h"
#include "editor/ChannelRows.h"
#include "editor/ContactRules.h"
#include "editor/DeviceSlots.h"
#include "editor/EditorMessages.h"
#include "editor/EntryLimit.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/OutputContactGrid.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "print/PrintByKind.h"

namespace {

using P = CInputExpPage;
constexpr int kHelpNumber = 22;
constexpr int kItemInputExp = 8;
// A change in this output grid column triggers ApplyPulseRule for that row.
constexpr int kMethodColumn = 2;
// Existing devices are numbered 1 to kMaxDevices. A kind index into kKinds is the INDEVICE_KIND
// value stored in the configuration.
constexpr int kMaxDevices = 10;
constexpr const char* kInputFailed = "接点入力情報テーブルの更新に失敗しました。";
constexpr const char* kOutputFailed = "接点出力情報テーブルの更新に失敗しました。";
constexpr const char* kConfigFailed = "送信機機器構成情報テーブルの更新に失敗しました。";
constexpr const char* kInputsNotDeleted = "入力増設装置(接点入力)の削除に失敗しました。";
constexpr const char* kOutputsNotDeleted = "入力増設装置(接点出力)の削除に失敗しました。";
const char* const kKinds[] = {"接点", "バス", "無線"};

ui::DialogTemplate InputExpTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 181;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 6, 7, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 126, 7, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "種別", 6, 24, 24, 12, st::CenterV},
        {P::IDC_KIND, ControlKind::ComboBox, "", 32, 23, 60, 60, 0},
        {1006, ControlKind::GroupBox, "接点入力", 4, 40, 410, 212, 0},
        {P::IDC_INPUTS, ControlKind::Grid, "", 10, 52, 398, 194, 0},
        {-1, ControlKind::GroupBox, "接点出力", 4, 256, 410, 102, 0},
        {P::IDC_OUTPUTS, ControlKind::Grid, "", 10, 268, 398, 86, 0},
        {P::IDC_ADD, ControlKind::Button, "入力装置追加", 4, 364, 80, 18, 0},
    };
    // The standard foot-key buttons are added, with IDC_DELETE as the delete button.
    editor::AddFootKeyButtons(t, P::IDC_DELETE);
    return t;
}

// Builds the device code used as SOUCHI_ID, for example 3 becomes "I03".
std::string DeviceCode(int n) {
    return text::StrPrintf("I%02d", n);
}

}  // namespace

CInputExpPage::CInputExpPage() : CEntryPage(InputExpTemplate(), kHelpNumber, PrintKind::InputDevice) {
    using namespace ui::key_flag;
    // The right-button entries for the grids apply only while a cell is being edited.
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow | FocusButton},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow | FocusButton},
             {ui::Key::F12, ids::IDC_HELP, Swallow | FocusButton},
             {ui::Key::Escape, ui::IDCANCEL, IfEnabled | Swallow},
             {ui::Key::Enter, ui::kFocusedButton},
             {ui::Key::RightButton, IDC_INPUTS, WhileEditing},
             {ui::Key::RightButton, IDC_OUTPUTS, WhileEditing | WhileFocused}});
    // A changed input row sets both the table flag and that row's flag. The second callback tells
    // the grid helpers whether signal columns may be edited.
    editor::MapInputGridEvents(
        *this, IDC_INPUTS, kInputs,
        [this](int row) {
            inputsModified_ = true;
            inputRowModified_[static_cast<std::size_t>(row - 1)] = true;
        },
        [this] { return SignalsEditable(); });
    const auto outputChanged = [this](ui::GridEventArgs& e) {
        // Events outside rows 1 to kOutputs, such as on the heading row, are ignored.
        if (e.row < 1 || e.row > kOutputs)
            return;
        if (e.col == kMethodColumn)
            editor::ApplyPulseRule(*outputs_, e.row);
        outputsModified_ = true;
        outputRowModified_[static_cast<std::size_t>(e.row - 1)] = true;
    };
    for (const ui::GridEvent event :
         {ui::GridEvent::CellChanged, ui::GridEvent::EditTextChanged, ui::GridEvent::ButtonClicked})
        MapGridEvent(IDC_OUTPUTS, event, outputChanged);
    MapCommand(IDC_KIND, ui::Notify::SelChange, [this] {
        // FillControls sets the kind under a fill guard, so that does not count as a change.
        if (!IsFilling())
            inputsModified_ = true;
    });
    MapCommand(IDC_ADD, ui::Notify::Clicked, [this] { OnAdd(); });
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
}

bool CInputExpPage::SignalsEditable() const {
    // Signals can be edited only when PcMode is 1 or 3.
    return Settings.PcMode == 1 || Settings.PcMode == 3;
}

bool CInputExpPage::SmallTerminal() const {
    return editor::IsSmallMode(CurrentTerminal.TUHO_MODE);
}

void CInputExpPage::ClearFlags() {
    inputsModified_ = outputsModified_ = false;
    inputRowModified_.fill(false);
    outputRowModified_.fill(false);
}

bool CInputExpPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    for (const char* kind : kKinds)
        kind_->AddString(kind);
    // The same 5 or 64 area count and 3 or 15 channel count are applied again by FillControls
    // through SetAreaLists.
    const bool fewAreas = Settings.PcMode == 2 || Settings.PcMode == 3 || SmallTerminal();
    editor::SetupInputGrid(*inputs_, kInputs, fewAreas ? 5 : 64, SmallTerminal() ? 3 : 15);
    editor::SetupOutputGrid(*outputs_, kOutputs);
    FillControls();
    ClearFlags();
    return false;
}

bool CInputExpPage::Load() {
    const int n = EntryNumber;
    // An existing device reads its rows by channel. A read failure cancels the page and returns
    // false.
    if (n > 0) {
        if (!editor::ReadByChannel<INPUTDEV_REC, CInputDevTable>(inputSlots_, DeviceCode(n))) {
            editor::ErrorBox(this, "接点入力情報テーブルの読込に失敗しました。", "読込");
            OnCancel();
            return false;
        }
        if (!editor::ReadByChannel<OUTPUTDEV_REC, COutputDevTable>(outputSlots_, DeviceCode(n))) {
            editor::ErrorBox(this, "接点出力(送信機)情報テーブルの読込に失敗しました。", "読込");
            OnCancel();
            return false;
        }
    } else {
        // A new device gets blank slots owned by the terminal, with CHID set to 1, 2 and so on in
        // order.
        for (std::size_t k = 0; k < inputSlots_.size(); ++k) {
            CInputDevTable().InitRecord(&inputSlots_[k]);
            inputSlots_[k].TERM_ID = CurrentTerminal.TERM_ID;
            inputSlots_[k].CHID = static_cast<std::uint8_t>(k + 1);
        }
        for (std::size_t k = 0; k < outputSlots_.size(); ++k) {
            COutputDevTable().InitRecord(&outputSlots_[k]);
            outputSlots_[k].TERM_ID = CurrentTerminal.TERM_ID;
            outputSlots_[k].CHID = static_cast<std::uint8_t>(k + 1);
        }
    }
    config_ = TERMCONSTRUCT_REC{};
    config_.TERM_ID = CurrentTerminal.TERM_ID;
    // A configuration read failure returns false without cancelling the page.
    if (CTermConstructTable().ReadRecord(config_) != 1) {
        editor::ErrorBox(this, "送信機機器構成情報テーブルの読込に失敗しました。", "読込");
        return false;
    }
    return true;
}

void CInputExpPage::EnableEditing(bool enable) {
    for (const int id : std::initializer_list<int>{IDC_KIND, IDC_ADD, IDC_DELETE, ids::IDC_PRINT,
                                                   ids::IDC_SAVE, IDC_INPUTS, IDC_OUTPUTS})
        EnableDlgItem(id, enable);
}

void CInputExpPage::FillControls() {
    const ui::FillGuard fill(*this);
    if (!IsViewOnly())
        EnableEditing(true);
    // Editing was already enabled before Load, so a failed load returns with the controls enabled
    // and empty.
    if (!Load())
        return;
    const int n = EntryNumber;
    const bool existing = n >= 1 && n <= kMaxDevices;
    if (existing) {
        // A stored kind outside kKinds shows no selection (-1). A new device defaults to index 1
        // on small terminals and to index 0 otherwise.
        const std::uint8_t kind = config_.INDEVICE_KIND[static_cast<std::size_t>(n - 1)];
        kind_->SetCurSel(kind < std::size(kKinds) ? kind : -1);
    } else {
        kind_->SetCurSel(SmallTerminal() ? 1 : 0);
    }
    if (SmallTerminal())
        EnableDlgItem(IDC_KIND, false);
    // Print, delete and add apply only to an existing device. Delete and add are further held back
    // on a view-only page.
    for (const int id : std::initializer_list<int>{ids::IDC_PRINT, IDC_DELETE, IDC_ADD})
        EnableDlgItem(id, existing && (id == ids::IDC_PRINT || !IsViewOnly()));

    ui::CSpreadSheet& in = *inputs_;
    editor::PrepareSignalColumns(in, SignalsEditable(), IsViewOnly());
    const bool fewAreas = Settings.PcMode == 2 || Settings.PcMode == 3 || SmallTerminal();
    editor::SetAreaLists(in, kInputs, fewAreas ? 5 : 64);
    editor::SetAlarmDeviceLists(in, kInputs, editor::AlarmDeviceItems(config_, CurrentTerminal.TUHO_MODE));
    const editor::InputRowView view{20, SignalsEditable(), true};
    for (int row = 1; row <= kInputs; ++row)
        editor::FillInputRow(in, row, inputSlots_[static_cast<std::size_t>(row - 1)], view);
    for (int row = 1; row <= kOutputs; ++row)
        editor::FillOutputRow(*outputs_, row, outputSlots_[static_cast<std::size_t>(row - 1)]);
    if (IsViewOnly()) {
        for (const int id : std::initializer_list<int>{IDC_KIND, IDC_ADD, IDC_DELETE, ids::IDC_SAVE})
            EnableDlgItem(id, false);
        editor::LockWholeGrid(in);
        editor::LockWholeGrid(*outputs_);
    }
    if (SmallTerminal())
        EnableDlgItem(IDC_ADD, false);
}

// The row callback reports which table it is writing through step. written receives the
// configuration as it was stored, and config_ takes that value only on success.
const char* CInputExpPage::InOneTransaction(const int& n, std::uint8_t present, std::uint8_t kind,
                                            const std::string& stamp,
                                            const std::function<const char*(const char*& step)>& rows) {
    // The device's rows, its flag and the stamp stand or fall together: a failure leaves no row behind for
    // the next save to trip over, and no flag without its rows.
    const char* step = kConfigFailed;
    TERMCONSTRUCT_REC written;
    const char* failure = editor::WriteWithItemStamp(
        kItemInputExp, stamp,
        [&]() -> const char* {
            if (const char* rowFailure = rows(step); rowFailure != nullptr)
                return rowFailure;
            step = kConfigFailed;
            // n is taken by reference to Save's own n, which the row callback may have just set to
            // a newly taken number. That way the flag and kind land in that device's slot.
            const auto i = static_cast<std::size_t>(n - 1);
            const bool done = editor::UpdateDeviceConfig(
                [&](TERMCONSTRUCT_REC& config) {
                    config.INDEVICE_UMU[i] = present;
                    config.INDEVICE_KIND[i] = kind;
                },
                stamp, &written);
            return done ? nullptr : kConfigFailed;
        },
        step);
    if (failure == nullptr)
        config_ = written;
    return failure;
}

// step names the table being written, so a failure can be reported against it. The first failing
// row aborts the write. A new device inserts its rows, while an existing one updates them.
const char* CInputExpPage::WriteRows(int n, bool isNew, const std::string& stamp, const char*& step) {
    const std::string device = DeviceCode(n);
    step = kInputFailed;
    // The loop runs only when the input flag is set, and then only rows whose own flag is set are
    // written.
    for (int r = 1; r <= kInputs && inputsModified_; ++r) {
        const auto k = static_cast<std::size_t>(r - 1);
        WriteDebugLog("入力増設装置更新開始(%d)", 1, r - 1);
        if (inputRowModified_[k]) {
            INPUTDEV_REC rec = inputSlots_[k];
            rec.TERM_ID = CurrentTerminal.TERM_ID;
            rec.SOUCHI_ID = device;
            rec.CHID = static_cast<std::uint8_t>(r);
            editor::ReadInputRow(*inputs_, r, rec, SignalsEditable());
            rec.UPDATE = stamp;
            WriteDebugLog("エリア番号(%s)", 1, rec.ERIANO.c_str());
            if ((isNew ? CInputDevTable().WriteRecord(&rec) : CInputDevTable().UpdateRecord(&rec)) != 1)
                return kInputFailed;
        }
        WriteDebugLog("入力増設装置更新終了(%d)", 1, r - 1);
    }
    step = kOutputFailed;
    for (int r = 1; r <= kOutputs && outputsModified_; ++r) {
        const auto k = static_cast<std::size_t>(r - 1);
        if (!outputRowModified_[k])
            continue;
        OUTPUTDEV_REC rec = outputSlots_[k];
        rec.TERM_ID = CurrentTerminal.TERM_ID;
        rec.SOUCHI_ID = device;
        rec.CHID = static_cast<std::uint8_t>(r);
        editor::ReadOutputRow(*outputs_, r, rec, false);
        rec.UPDATE = stamp;
        if ((isNew ? COutputDevTable().WriteRecord(&rec) : COutputDevTable().UpdateRecord(&rec)) != 1)
            return kOutputFailed;
    }
    return nullptr;
}

int CInputExpPage::Save(int saveMode) {
    const ui::WaitCursor wait;
    // The kind is read before the modified check. An unmodified page returns 1 without writing
    // anything.
    const int kindItem = kind_->GetCurSel();
    if (!IsModified())
        return 1;
    const bool isNew = EntryNumber == 0;
    const int mode = CurrentTerminal.TUHO_MODE;
    const std::string full = editor::InputDevFullText(mode);
    // A new device takes its number in the save's transaction.
    int n = EntryNumber;
    // An existing number above kMaxDevices is refused with the limit message.
    if (!isNew && n > kMaxDevices) {
        editor::LimitBox(this, full);
        return 0;
    }
    const char* inputDetail = isNew ? "入力増設装置追加" : "入力増設装置（入力）更新";
    const char* outputDetail = "入力増設装置（出力）更新";
    // Alarm outputs are checked only when inputs changed or the device is new.
    if ((inputsModified_ || isNew) && !editor::CheckAlarmOutputs(*this, *inputs_, kInputs))
        return 0;
    inputs_->SetEditing(false);
    outputs_->SetEditing(false);
    // Declining the question returns 0 on this page, and nothing is written.
    if (saveMode == kSaveByKey && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                                 ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return 0;
    // A new device marks every row changed, so all of its input and output rows get inserted.
    if (isNew) {
        inputsModified_ = outputsModified_ = true;
        inputRowModified_.fill(true);
        outputRowModified_.fill(true);
    }
    // No selection (-1) is stored as kind 0.
    const std::uint8_t kind = static_cast<std::uint8_t>(std::clamp(kindItem, 0, 2));
    const std::string stamp = FormatNowCompact();
    const char* failure = InOneTransaction(n, 1, kind, stamp, [&](const char*& step) -> const char* {
        if (isNew) {
            // The device number is taken inside the transaction. When the list is full, the limit
            // text is returned and recognised by its pointer below.
            n = editor::TakeDeviceNumber(editor::DeviceKind::Input, editor::InputDevLimit(mode));
            if (n == editor::kListFull)
                return full.c_str();
            if (n < 0)
                return kConfigFailed;
        }
        return WriteRows(n, isNew, stamp, step);
    });
    if (failure == full.c_str()) {
        editor::LimitBox(this, full);
        return 0;
    }
    // A configuration failure is shown with the read title. The log entry names the output part
    // only when the output rows failed.
    if (failure != nullptr) {
        const bool config = failure == kConfigFailed;
        editor::ErrorBox(this, failure, config ? "読込" : "更新");
        // Nothing of the save stands: the log says so for the part that was being written.
        Log(failure == kOutputFailed ? outputDetail : inputDetail, OpeResultNg);
        return 0;
    }
    // Each part that changed is logged on its own. A new device also posts its number along with
    // saveMode.
    if (inputsModified_)
        Log(inputDetail, OpeResultOk);
    if (outputsModified_)
        Log(outputDetail, OpeResultOk);
    if (isNew)
        PostToEditor(WM_INPUTDEV_SAVED, static_cast<ui::WParam>(n), saveMode);
    ClearFlags();
    // Small terminals keep Add and the kind combo disabled after a save.
    if (!IsViewOnly()) {
        EnableEditing(true);
        if (SmallTerminal()) {
            EnableDlgItem(IDC_ADD, false);
            EnableDlgItem(IDC_KIND, false);
        }
    }
    return 1;
}

void CInputExpPage::OnAdd() {
    const int mode = CurrentTerminal.TUHO_MODE;
    // The page is full when the number of input devices already in config_ has reached the limit
    // for the mode.
    AddEntry(editor::CountConfiguredDevices(config_, static_cast<int>(editor::DeviceKind::Input)) >=
                 editor::InputDevLimit(mode),
             editor::InputDevFullText(mode), WM_INPUTDEV_ADD);
}

void CInputExpPage::OnDelete() {
    const int n = EntryNumber;
    // Only devices numbered 1 to kMaxDevices can be deleted.
    if (n < 1 || n > kMaxDevices)
        return;
    const char* detail = "入力増設装置削除";
    if (ui::MessageBox(this, "入力増設装置(接点入出力)を削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES)
        return;
    const std::string stamp = FormatNowCompact();
    // Rows are deleted by terminal and device code with no channel set. The flag and kind are then
    // cleared to 0 in the same transaction.
    const char* failure = InOneTransaction(n, 0, 0, stamp, [n](const char*& step) -> const char* {
        step = kInputsNotDeleted;
        INPUTDEV_REC inputs;
        inputs.TERM_ID = CurrentTerminal.TERM_ID;
        inputs.SOUCHI_ID = DeviceCode(n);
        if (CInputDevTable().DeleteRecord(&inputs) != 1)
            return kInputsNotDeleted;
        step = kOutputsNotDeleted;
        OUTPUTDEV_REC outputs;
        outputs.TERM_ID = CurrentTerminal.TERM_ID;
        outputs.SOUCHI_ID = DeviceCode(n);
        return COutputDevTable().DeleteRecord(&outputs) == 1 ? nullptr : kOutputsNotDeleted;
    });
    if (failure != nullptr) {
        if (failure == kInputsNotDeleted || failure == kOutputsNotDeleted)
            ui::MessageBox(this, failure, "確認", ui::mb::YesNo | ui::mb::IconError);
        else
            editor::ErrorBox(this, failure, "読込");
        // A refused delete of the inputs is not logged; every other refusal is.
        if (failure != kInputsNotDeleted)
            Log(detail, OpeResultNg);
        return;
    }
    // The page shows a new device with nothing to do but add one until the editor moves on; the deleted
    // device's pending changes go with it.
    EntryNumber = 0;
    FillControls();
    EnableEditing(false);
    PostToEditor(WM_INPUTDEV_DELETED);
    Log(detail, OpeResultOk);
    ClearFlags();
    EnableDlgItem(IDC_ADD, !IsViewOnly());
}

void CInputExpPage::OnPrint() {
    PrintRequest req = TerminalPrintRequest();
    // The print request takes its device codes from the first input and output slots.
    req.SOUCHI_ID = inputSlots_[0].SOUCHI_ID;
    req.DEVICE_CODE = outputSlots_[0].SOUCHI_ID;
    PrintByKind(this, req);
}
