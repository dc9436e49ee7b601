/*
 * Edits the sender's contact inputs and outputs in two grids, with row i editing slot i-1 of
 * inputSlots_ or outputSlots_. OnInitDialog sets up both grids, and FillGrids loads the input,
 * output and device-configuration rows and fills the cells. Change events set per-row modified
 * flags, and on an output row they also relock the pulse-time cell to match the chosen method.
 * Save writes back only the rows flagged as changed, inside editor::WriteWithItemStamp, logs the
 * operation and clears the flags only on success. SignalsEditable and SimpleMode decide which
 * signal columns are editable and how many rows are live.
 */
#include "editor/CTermContactPage.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/TermList.h"
#include "editor/ContactRules.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "print/PrintRequest.h"

namespace {

using P = CTermContactPage;
constexpr int kHelpNumber = 20;
constexpr int kItemContacts = 7;
constexpr const char* kInputsFailed = "接点入力(送信機)情報テーブルの更新に失敗しました。";
constexpr const char* kOutputsFailed = "接点出力(送信機)情報テーブルの更新に失敗しました。";
const char* const kLogDetail = "接点入出力(送信機)更新";

ui::DialogTemplate ContactTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 179;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 6, 6, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 126, 6, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::GroupBox, "接点入力", 4, 24, 410, 238, 0},
        {P::IDC_INPUTS, ControlKind::Grid, "", 10, 36, 398, 220, 0},
        {-1, ControlKind::GroupBox, "接点出力", 4, 266, 410, 110, 0},
        {P::IDC_OUTPUTS, ControlKind::Grid, "", 10, 278, 398, 60, 0},
        {ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18, 0},
    };
    return t;
}

// Turns each cell of column col in rows firstRow..lastRow into a drop-down list holding items,
// selecting one cell at a time.
void SetList(ui::CSpreadSheet& grid, int col, int firstRow, int lastRow,
             const std::vector<std::string>& items) {
    for (int row = firstRow; row <= lastRow; ++row) {
        grid.SelectColumn(col);
        grid.SelectRow(row);
        grid.SetCellKind(ui::CellKind::List);
        grid.SetListItems(editor::TabList(items));
    }
}

// The index into this list is the OUTPUT_MKBRK value, 0 or 1.
const std::vector<std::string> kForms{"ﾌﾞﾚｰｸ", "ﾒｰｸ"};

}  // namespace

CTermContactPage::CTermContactPage() : CEditorPage(ContactTemplate(), kHelpNumber, PrintKind::SenderIo) {
    HoldRightButton({IDC_INPUTS, IDC_OUTPUTS}, true);
    // The first callback flags the edited input row, and the second reports whether the signal
    // columns may be edited.
    editor::MapInputGridEvents(
        *this, IDC_INPUTS, kInputs,
        [this](int row) {
            inputsModified_ = true;
            inputRowModified_[static_cast<std::size_t>(row - 1)] = true;
        },
        [this] { return SignalsEditable(); });
    // Any output change sets outputsModified_, but only rows 1..kOutputs get a row flag and a
    // pulse-cell update. Save writes output rows only by their row flags.
    const auto outputChanged = [this](ui::GridEventArgs& e) {
        outputsModified_ = true;
        if (e.row < 1 || e.row > kOutputs)
            return;
        outputRowModified_[static_cast<std::size_t>(e.row - 1)] = true;
        UpdatePulseCell(e.row);
    };
    MapGridEvent(IDC_OUTPUTS, ui::GridEvent::CellChanged, outputChanged);
    MapGridEvent(IDC_OUTPUTS, ui::GridEvent::EditTextChanged, outputChanged);
}

bool CTermContactPage::SignalsEditable() const {
    return Settings.PcMode == 1 || Settings.PcMode == 3;
}

bool CTermContactPage::SimpleMode() const {
    return CurrentTerminal.TUHO_MODE == 2 || CurrentTerminal.TUHO_MODE == 3;
}

// The grids must be set up before FillGrids, which loads the tables and writes into them.
bool CTermContactPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    InitInputGrid();
    InitOutputGrid();
    FillGrids();
    return false;
}

void CTermContactPage::InitInputGrid() {
    const bool simple = Settings.PcMode == 2 || Settings.PcMode == 3;
    editor::SetupInputGrid(*inputs_, kInputs, simple ? 5 : 64, simple ? 3 : 15);
    if (IsViewOnly()) {
        editor::LockWholeGrid(*inputs_);
        EnableDlgItem(ids::IDC_SAVE, false);
    }
}

void CTermContactPage::InitOutputGrid() {
    ui::CSpreadSheet& grid = *outputs_;
    editor::StandardGridLook(grid);
    grid.SetColumnCount(4);
    grid.SetRowCount(kOutputs);
    grid.SetCellText(0, 0, "CH");
    // Each pair holds the header text and width for columns 1-4 in order.
    static const std::pair<const char*, double> kHeads[] = {
        {"接点名称", 26}, {"出力方法", 27}, {"パルス出力時間", 13}, {"出力形態", 13}};
    for (int col = 1; col <= 4; ++col) {
        grid.SetCellText(col, 0, kHeads[col - 1].first);
        grid.SetColumnWidth(col, kHeads[col - 1].second);
    }
    for (int r = 1; r <= kOutputs; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));
    // Row -1 selects the whole name column, so the length limit applies to every output row.
    grid.SelectColumn(kOutName);
    grid.SelectRow(-1);
    grid.SetMaxTextLength(static_cast<int>(OUTPUTDEV_REC::SETTEN_NAME_LEN));
    SetList(grid, kOutMethod, 1, kOutputs, editor::OutputMethodItems());
    SetList(grid, kOutPulse, 1, kOutputs, editor::PulseTimeItems());
    SetList(grid, kOutForm, 1, kOutputs, kForms);
    if (IsViewOnly())
        editor::LockWholeGrid(grid);
}

// Slot 0 carries the key, TERM_ID plus SOUCHI_ID "T01", for ReadAllRecords. A failure on the input
// or output table also cancels the page. A failure on the configuration read only shows the error.
bool CTermContactPage::Load() {
    const std::string& id = CurrentTerminal.TERM_ID;
    inputSlots_.fill(INPUTDEV_REC{});
    inputSlots_[0].TERM_ID = id;
    inputSlots_[0].SOUCHI_ID = "T01";
    if (CInputDevTable().ReadAllRecords(inputSlots_) != 1) {
        editor::ErrorBox(this, "接点入力(送信機)情報テーブルの読込に失敗しました。", "読込");
        OnCancel();
        return false;
    }
    outputSlots_.fill(OUTPUTDEV_REC{});
    outputSlots_[0].TERM_ID = id;
    outputSlots_[0].SOUCHI_ID = "T01";
    if (COutputDevTable().ReadAllRecords(outputSlots_) != 1) {
        editor::ErrorBox(this, "接点出力(送信機)情報テーブルの読込に失敗しました。", "読込");
        OnCancel();
        return false;
    }
    config_ = TERMCONSTRUCT_REC{};
    config_.TERM_ID = id;
    if (CTermConstructTable().ReadRecord(config_) != 1) {
        editor::ErrorBox(this, "送信機機器構成情報テーブルの読込に失敗しました。", "読込");
        return false;
    }
    return true;
}

// When Load fails, the grids keep their setup-only state and the modified flags are not reset. In
// simple mode only 10 input rows are filled. The flags are cleared last, so the freshly loaded
// state counts as unchanged.
void CTermContactPage::FillGrids() {
    const ui::FillGuard fill(*this);
    if (!Load())
        return;
    ui::CSpreadSheet& in = *inputs_;
    editor::PrepareSignalColumns(in, SignalsEditable(), IsViewOnly());
    const int rows = SimpleMode() ? 10 : kInputs;
    editor::SetAlarmDeviceLists(in, rows, editor::AlarmDeviceItems(config_, CurrentTerminal.TUHO_MODE));
    const editor::InputRowView view{SimpleMode() ? 5 : 20, SignalsEditable(), false};
    for (int row = 1; row <= rows; ++row)
        editor::FillInputRow(in, row, inputSlots_[static_cast<std::size_t>(row - 1)], view);
    for (int row = 1; row <= kOutputs; ++row)
        FillOutputRow(row, outputSlots_[static_cast<std::size_t>(row - 1)]);
    if (SimpleMode()) {
        // Such a terminal has 10 inputs and 2 outputs.
        for (int row = 11; row <= kInputs; ++row)
            for (int col = 1; col <= kInputColumns; ++col) {
                in.SelectColumn(col);
                in.SelectRow(row);
                in.SetLocked(true);
            }
        for (int col = 1; col <= 4; ++col) {
            outputs_->SelectColumn(col);
            outputs_->SelectRow(3);
            outputs_->SetLocked(true);
        }
    }
    inputsModified_ = outputsModified_ = false;
    inputRowModified_.fill(false);
    outputRowModified_.fill(false);
}

// OUTPUT_METHOD is stored 1-based and the list is 0-based, hence the -1. A non-pulse method shows
// pulse item 0, and OUTPUT_MKBRK indexes kForms directly.
void CTermContactPage::FillOutputRow(int row, const OUTPUTDEV_REC& rec) {
    ui::CSpreadSheet& g = *outputs_;
    g.SetCellText(kOutName, row, editor::NameToCell(rec.SETTEN_NAME));
    g.SetCellText(kOutMethod, row, editor::ItemAt(editor::OutputMethodItems(), rec.OUTPUT_METHOD - 1));
    g.SetCellText(
        kOutPulse, row,
        editor::ItemAt(editor::PulseTimeItems(), editor::IsPulseMethod(rec.OUTPUT_METHOD)
                                                     ? editor::PulseToItem(rec.PALSTIME_KIND, rec.PALSTIME)
                                                     : 0));
    g.SetCellText(kOutForm, row, editor::ItemAt(kForms, rec.OUTPUT_MKBRK));
    UpdatePulseCell(row);
}

// The method is recomputed from the cell text, and an empty method cell never counts as pulse. The
// pulse cell is locked for non-pulse methods or view-only mode, and non-pulse rows are forced to
// "なし" under the guard.
void CTermContactPage::UpdatePulseCell(int row) {
    ui::CSpreadSheet& g = *outputs_;
    const int method = editor::ItemOf(editor::OutputMethodItems(), g.GetCellText(kOutMethod, row)) + 1;
    const bool pulse = editor::IsPulseMethod(method) && !g.GetCellText(kOutMethod, row).empty();
    g.SelectColumn(kOutPulse);
    g.SelectRow(row);
    g.SetLocked(!pulse || IsViewOnly());
    if (!pulse) {
        const ui::FillGuard fill(*this);
        g.SetCellText(kOutPulse, row, "なし");
    }
}

// This starts from the loaded slot, so keys and unshown fields carry over. It reverses
// FillOutputRow: method index + 1, pulse kind and time only for pulse methods (otherwise 0,0), the
// form index as OUTPUT_MKBRK, and both factors derived from the method.
OUTPUTDEV_REC CTermContactPage::OutputFromRow(int row) const {
    ui::CSpreadSheet& g = *outputs_;
    OUTPUTDEV_REC rec = outputSlots_[static_cast<std::size_t>(row - 1)];
    rec.SETTEN_NAME = editor::NameFromCell(g.GetCellText(kOutName, row), OUTPUTDEV_REC::SETTEN_NAME_LEN);
    rec.OUTPUT_METHOD = static_cast<std::uint8_t>(
        editor::ItemOf(editor::OutputMethodItems(), g.GetCellText(kOutMethod, row)) + 1);
    const auto [kind, time] =
        editor::IsPulseMethod(rec.OUTPUT_METHOD)
            ? editor::PulseFromItem(editor::ItemOf(editor::PulseTimeItems(), g.GetCellText(kOutPulse, row)))
            : std::pair<std::uint8_t, std::uint8_t>{0, 0};
    rec.PALSTIME_KIND = kind;
    rec.PALSTIME = time;
    rec.OUTPUT_MKBRK = static_cast<std::uint8_t>(editor::ItemOf(kForms, g.GetCellText(kOutForm, row)));
    const auto [factor, stopFactor] = editor::OutputFactors(rec.OUTPUT_METHOD);
    rec.OUTPUT_FACTOR = factor;
    rec.OUTPUT_STOP_FACTOR = stopFactor;
    return rec;
}

// Mode 0 makes Save ask for confirmation first.
void CTermContactPage::OnSave() {
    if (!IsModified())
        return;
    Save(0);
}

// Returns 1 on success and 0 otherwise. The alarm-output check runs only when inputs changed, and
// a failed check or a "No" answer returns before any log is written. Editing is ended before cells
// are read. Every written row shares one stamp, and a failure is logged as OpeResultNg while the
// flags stay set, so the next save retries the same rows.
int CTermContactPage::Save(int saveMode) {
    const ui::WaitCursor wait;
    OpeLogEntry log;
    log.TermId = CurrentTerminal.TERM_ID;
    log.Kind = OpeTerminalRegistration;
    log.Detail = kLogDetail;
    log.Operator = CurrentUser.USER_NAME;
    if (inputsModified_ && !editor::CheckAlarmOutputs(*this, *inputs_, kInputs))
        return 0;
    outputs_->SetEditing(false);
    inputs_->SetEditing(false);
    if (saveMode == 0 && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                        ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return 0;
    const std::string stamp = FormatNowCompact();
    // Every changed row and the item stamp stand or fall together.
    const char* failure = editor::WriteWithItemStamp(
        kItemContacts, stamp,
        [&]() -> const char* {
            if (inputsModified_)
                for (int row = 1; row <= kInputs; ++row) {
                    if (!inputRowModified_[static_cast<std::size_t>(row - 1)])
                        continue;
                    // The answer output is not shown here: a written row has none.
                    INPUTDEV_REC rec = inputSlots_[static_cast<std::size_t>(row - 1)];
                    editor::ReadInputRow(*inputs_, row, rec, SignalsEditable());
                    rec.ANSER_OUT = "_____";
                    rec.ANSER_MKBRK = 0;
                    rec.ANSER_WAITTIME = 0;
                    rec.UPDATE = stamp;
                    if (CInputDevTable().UpdateRecord(&rec) != 1)
                        return kInputsFailed;
                }
            if (outputsModified_)
                for (int row = 1; row <= kOutputs; ++row) {
                    if (!outputRowModified_[static_cast<std::size_t>(row - 1)])
                        continue;
                    OUTPUTDEV_REC rec = OutputFromRow(row);
                    rec.UPDATE = stamp;
                    if (COutputDevTable().UpdateRecord(&rec) != 1)
                        return kOutputsFailed;
                }
            return nullptr;
        },
        kInputsFailed);
    if (failure != nullptr) {
        editor::ErrorBox(this, failure, "更新");
        log.Result = OpeResultNg;
        WriteOperationLog(&log);
        return 0;
    }
    WriteOperationLog(&log);
    inputsModified_ = outputsModified_ = false;
    inputRowModified_.fill(false);
    outputRowModified_.fill(false);
    return 1;
}
