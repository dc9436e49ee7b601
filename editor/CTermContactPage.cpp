#include "editor/CTermContactPage.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "editor/CRecordPage.h"
#include "editor/ContactRules.h"
#include "editor/GridLook.h"
#include "editor/SignalCodeRules.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "print/PrintRequest.h"

namespace {

using P = CTermContactPage;
constexpr int kHelpNumber = 20;
constexpr int kItemContacts = 7;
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

std::string Joined(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& item : items) {
        if (!s.empty())
            s += '\t';
        s += item;
    }
    return s;
}

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> items;
    for (int n = 1; n <= count; ++n)
        items.push_back(text::StrPrintf("%02d", n));
    return items;
}

std::vector<std::string> WithBlank(std::vector<std::string> items) {
    items.insert(items.begin(), "");
    return items;
}

int ItemOf(const std::vector<std::string>& items, const std::string& value) {
    const auto found = std::find(items.begin(), items.end(), value);
    return found == items.end() ? 0 : static_cast<int>(found - items.begin());
}

const std::string& ItemAt(const std::vector<std::string>& items, int index) {
    static const std::string empty;
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)]
                                                                : empty;
}

void SetList(ui::CSpreadSheet& grid, int col, int firstRow, int lastRow,
             const std::vector<std::string>& items) {
    for (int row = firstRow; row <= lastRow; ++row) {
        grid.SelectColumn(col);
        grid.SelectRow(row);
        grid.SetCellKind(ui::CellKind::List);
        grid.SetListItems(Joined(items));
    }
}

void SetCheck(ui::CSpreadSheet& grid, int col) {
    grid.SelectColumn(col);
    grid.SelectRow(-1);
    grid.SetCellKind(ui::CellKind::CheckBox);
}

void ErrorBox(const ui::Window* owner, const std::string& text, const char* caption) {
    ui::MessageBox(owner, text, caption, ui::mb::Ok | ui::mb::IconError);
}

const std::vector<std::string> kForms{"ﾌﾞﾚｰｸ", "ﾒｰｸ"};
const std::vector<std::string> kNoYes{"なし", "あり"};
const std::vector<std::string> kKinds{"24時間", "警備中", "ｶﾞｰﾄﾞ付き", "開始/解除"};
const std::vector<std::string> kEndForms{"応答終了", "全通報"};

}  // namespace

CTermContactPage::CTermContactPage() : CEditorPage(ContactTemplate(), kHelpNumber, PrintKind::SenderIo) {
    const auto inputChanged = [this](ui::GridEventArgs& e) {
        inputsModified_ = true;
        if (e.row >= 1 && e.row <= kInputs)
            inputRowModified_[static_cast<std::size_t>(e.row - 1)] = true;
    };
    MapGridEvent(IDC_INPUTS, ui::GridEvent::CellChanged, inputChanged);
    MapGridEvent(IDC_INPUTS, ui::GridEvent::ButtonClicked, inputChanged);
    MapGridEvent(IDC_INPUTS, ui::GridEvent::EditTextChanged, [this, inputChanged](ui::GridEventArgs& e) {
        inputChanged(e);
        if (e.col < kSignalOn || e.col > kSensorId)
            return;
        const std::string typed = inputs_->GetCellText(e.col, e.row);
        const std::string kept = editor::FilterSignalCodeTyping(typed);
        if (kept != typed)
            inputs_->SetCellText(e.col, e.row, kept);
    });
    MapGridEvent(IDC_INPUTS, ui::GridEvent::LeavingCell, [this](ui::GridEventArgs& e) {
        if (e.col < kSignalOn || e.col > kSensorId || e.row < 1 || !SignalsEditable())
            return;
        const ui::FillGuard fill(*this);
        inputs_->SetCellText(
            e.col, e.row,
            editor::SignalCellOnLeave(inputs_->GetCellText(e.col, e.row), e.col == kSensorId ? 2 : 3));
    });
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

bool CTermContactPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    InitInputGrid();
    InitOutputGrid();
    FillGrids();
    return false;
}

void CTermContactPage::InitInputGrid() {
    ui::CSpreadSheet& grid = *inputs_;
    editor::StandardGridLook(grid);
    grid.SetColumnCount(kInputColumns);
    grid.SetRowCount(kInputs);
    grid.SetHeaderRowCount(2);
    const auto single = [&grid](int col, const char* text, double width) {
        grid.SetColumnWidth(col, width);
        grid.SetCellText(col, -1000, text);
        grid.JoinCells(col, -1000, 1, 2);
    };
    const auto group = [&grid](int col, int cols, const char* text) {
        grid.SetCellText(col, -1000, text);
        grid.JoinCells(col, -1000, cols, 1);
    };
    const auto sub = [&grid](int col, const std::string& text, double width) {
        grid.SetColumnWidth(col, width);
        grid.SetCellText(col, -999, text);
    };
    grid.SetCellText(0, -1000, "CH");
    grid.JoinCells(0, -1000, 1, 2);
    single(kName, "センサ名称", 26);
    single(kArea, "対応\nエリア", 6);
    single(kForm, "センサ\n形態", 9);
    single(kDetect, "検知時間", 9);
    single(kKind, "入力種別", 16);
    single(kRecovery, "復旧\n有無", 6);
    group(kDestA, 5, "通報先");
    static const char* const kDest[] = {"Ａ", "Ｂ", "Ｃ", "Ｅ"};
    for (int k = 0; k < 4; ++k)
        sub(kDestA + k, kDest[k], 4);
    sub(kEndForm, "終了方式", 10);
    single(kOnce, "１回\n発報", 6);
    single(kTalk, "通話\n優先", 6);
    group(kMail1, 20, "メール送信先");
    for (int k = 0; k < 20; ++k)
        sub(kMail1 + k, text::StrPrintf("%02d", k + 1), 4);
    single(kNonActivity, "未動作\n監視時間", 10);
    for (const int first : {static_cast<int>(kOut1Device), static_cast<int>(kOut2Device)}) {
        group(first, 3, first == kOut1Device ? "警報出力先1" : "警報出力先2");
        sub(first, "装置ID", 8);
        sub(first + 1, "ﾁｬﾝﾈﾙID", 8);
        sub(first + 2, "停止", 6);
    }
    group(kSignalOn, 2, "信号コード");
    sub(kSignalOn, "発生", 6);
    sub(kSignalOff, "復旧", 6);
    single(kSensorId, "センサID", 6);
    for (int r = 1; r <= kInputs; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));

    const bool simple = Settings.PcMode == 2 || Settings.PcMode == 3;
    grid.SelectColumn(kName);
    grid.SelectRow(-1);
    grid.SetMaxTextLength(static_cast<int>(INPUTDEV_REC::SENCER_NAME_LEN));
    SetList(grid, kArea, 1, kInputs, Numbered(simple ? 5 : 64));
    SetList(grid, kForm, 1, kInputs, kForms);
    SetList(grid, kDetect, 1, kInputs, editor::DetectionTimeItems());
    SetList(grid, kKind, 1, kInputs, kKinds);
    SetList(grid, kRecovery, 1, kInputs, kNoYes);
    for (int k = 0; k < 4; ++k)
        SetCheck(grid, kDestA + k);
    SetList(grid, kEndForm, 1, kInputs, kEndForms);
    SetList(grid, kOnce, 1, kInputs, kNoYes);
    SetList(grid, kTalk, 1, kInputs, kNoYes);
    for (int k = 0; k < 20; ++k)
        SetCheck(grid, kMail1 + k);
    SetList(grid, kNonActivity, 1, kInputs, editor::NonActivityItems());
    for (const int first : {static_cast<int>(kOut1Device), static_cast<int>(kOut2Device)}) {
        SetList(grid, first + 1, 1, kInputs, WithBlank(Numbered(simple ? 3 : 15)));
        SetCheck(grid, first + 2);
    }
    for (const int col :
         {static_cast<int>(kSignalOn), static_cast<int>(kSignalOff), static_cast<int>(kSensorId)}) {
        grid.SelectColumn(col);
        grid.SelectRow(-1);
        grid.SetMaxTextLength(col == kSensorId ? 2 : 3);
    }
    if (IsViewOnly()) {
        editor::LockWholeGrid(grid);
        EnableDlgItem(ids::IDC_SAVE, false);
    }
}

void CTermContactPage::InitOutputGrid() {
    ui::CSpreadSheet& grid = *outputs_;
    editor::StandardGridLook(grid);
    grid.SetColumnCount(4);
    grid.SetRowCount(kOutputs);
    grid.SetCellText(0, 0, "CH");
    static const std::pair<const char*, double> kHeads[] = {
        {"接点名称", 26}, {"出力方法", 27}, {"パルス出力時間", 13}, {"出力形態", 13}};
    for (int col = 1; col <= 4; ++col) {
        grid.SetCellText(col, 0, kHeads[col - 1].first);
        grid.SetColumnWidth(col, kHeads[col - 1].second);
    }
    for (int r = 1; r <= kOutputs; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));
    grid.SelectColumn(kOutName);
    grid.SelectRow(-1);
    grid.SetMaxTextLength(static_cast<int>(OUTPUTDEV_REC::SETTEN_NAME_LEN));
    SetList(grid, kOutMethod, 1, kOutputs, editor::OutputMethodItems());
    SetList(grid, kOutPulse, 1, kOutputs, editor::PulseTimeItems());
    SetList(grid, kOutForm, 1, kOutputs, kForms);
    if (IsViewOnly())
        editor::LockWholeGrid(grid);
}

bool CTermContactPage::Load() {
    const std::string& id = CurrentTerminal.TERM_ID;
    inputSlots_.fill(INPUTDEV_REC{});
    inputSlots_[0].TERM_ID = id;
    inputSlots_[0].SOUCHI_ID = "T01";
    if (CInputDevTable().ReadAllRecords(inputSlots_) != 1) {
        ErrorBox(this, "接点入力(送信機)情報テーブルの読込に失敗しました。", "読込");
        OnCancel();
        return false;
    }
    outputSlots_.fill(OUTPUTDEV_REC{});
    outputSlots_[0].TERM_ID = id;
    outputSlots_[0].SOUCHI_ID = "T01";
    if (COutputDevTable().ReadAllRecords(outputSlots_) != 1) {
        ErrorBox(this, "接点出力(送信機)情報テーブルの読込に失敗しました。", "読込");
        OnCancel();
        return false;
    }
    config_ = TERMCONSTRUCT_REC{};
    config_.TERM_ID = id;
    if (CTermConstructTable().ReadRecord(config_) != 1) {
        ErrorBox(this, "送信機機器構成情報テーブルの読込に失敗しました。", "読込");
        return false;
    }
    return true;
}

void CTermContactPage::FillGrids() {
    const ui::FillGuard fill(*this);
    if (!Load())
        return;
    ui::CSpreadSheet& in = *inputs_;
    const bool codesEditable = SignalsEditable();
    for (const int col :
         {static_cast<int>(kSignalOn), static_cast<int>(kSignalOff), static_cast<int>(kSensorId)}) {
        in.SelectColumn(col);
        in.SelectRow(-1);
        in.SetLocked(!codesEditable || IsViewOnly());
        if (!codesEditable)
            in.SetCellText(col, -1, "");
    }
    const int rows = SimpleMode() ? 10 : kInputs;
    SetList(in, kOut1Device, 1, rows, editor::AlarmDeviceItems(config_, CurrentTerminal.TUHO_MODE));
    SetList(in, kOut2Device, 1, rows, editor::AlarmDeviceItems(config_, CurrentTerminal.TUHO_MODE));
    for (int row = 1; row <= rows; ++row)
        FillInputRow(row, inputSlots_[static_cast<std::size_t>(row - 1)]);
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

void CTermContactPage::FillInputRow(int row, const INPUTDEV_REC& rec) {
    ui::CSpreadSheet& g = *inputs_;
    const bool simple = SimpleMode();
    g.SetCellText(kName, row, editor::NameToCell(rec.SENCER_NAME));
    g.SetCellText(kArea, row, text::StrPrintf("%02d", std::max(1, text::AtoI(rec.ERIANO))));
    g.SetCellText(kForm, row, ItemAt(kForms, rec.SENCER_KEITAI));
    g.SetCellText(kDetect, row, ItemAt(editor::DetectionTimeItems(), rec.KENCHI_JIKAN));
    g.SetCellText(kKind, row, ItemAt(kKinds, editor::InputKindToItem(rec.INPUT_KIND)));
    g.SetCellText(kRecovery, row, ItemAt(kNoYes, rec.HASSEIFUKKYU_UMU));
    const std::uint8_t dests[] = {rec.TUHOSAKI_A, rec.TUHOSAKI_B, rec.TUHOSAKI_C, rec.TUHOSAKI_E};
    for (int k = 0; k < 4; ++k)
        g.SetCellText(kDestA + k, row, dests[k] == 1 ? "1" : "0");
    g.SetCellText(kEndForm, row, ItemAt(kEndForms, rec.ENDFORM));
    g.SetCellText(kOnce, row, ItemAt(kNoYes, rec.HAPPO));
    g.SetCellText(kTalk, row, ItemAt(kNoYes, rec.TUWA_USEN));
    for (int k = 0; k < (simple ? 5 : 20); ++k)
        g.SetCellText(kMail1 + k, row, rec.MAIL_SEND[static_cast<std::size_t>(k)] == 1 ? "1" : "0");
    g.SetCellText(
        kNonActivity, row,
        ItemAt(editor::NonActivityItems(), editor::NonActivityToItem(rec.MIDOSA_KIND, rec.MIDOSA_JIKAN)));
    const std::pair<const std::string*, std::uint8_t> outs[] = {{&rec.KEIHO_OUT1, rec.KEIHO_STOP1},
                                                                {&rec.KEIHO_OUT2, rec.KEIHO_STOP2}};
    for (int n = 0; n < 2; ++n) {
        const int first = n == 0 ? kOut1Device : kOut2Device;
        const auto [device, channel] = editor::AlarmOutToCells(*outs[n].first);
        g.SetCellText(first, row, device.empty() ? "  " : device);
        g.SetCellText(first + 1, row, channel);
        g.SetCellText(first + 2, row, outs[n].second == 1 ? "1" : "0");
    }
    if (SignalsEditable()) {
        g.SetCellText(kSignalOn, row, rec.HASSEI_SINGO);
        g.SetCellText(kSignalOff, row, rec.FUKKYU_SINGO);
        g.SetCellText(kSensorId, row, rec.SUB_SINGO);
    }
}

void CTermContactPage::FillOutputRow(int row, const OUTPUTDEV_REC& rec) {
    ui::CSpreadSheet& g = *outputs_;
    g.SetCellText(kOutName, row, editor::NameToCell(rec.SETTEN_NAME));
    g.SetCellText(kOutMethod, row, ItemAt(editor::OutputMethodItems(), rec.OUTPUT_METHOD - 1));
    g.SetCellText(kOutPulse, row,
                  ItemAt(editor::PulseTimeItems(), editor::IsPulseMethod(rec.OUTPUT_METHOD)
                                                       ? editor::PulseToItem(rec.PALSTIME_KIND, rec.PALSTIME)
                                                       : 0));
    g.SetCellText(kOutForm, row, ItemAt(kForms, rec.OUTPUT_MKBRK));
    UpdatePulseCell(row);
}

void CTermContactPage::UpdatePulseCell(int row) {
    ui::CSpreadSheet& g = *outputs_;
    const int method = ItemOf(editor::OutputMethodItems(), g.GetCellText(kOutMethod, row)) + 1;
    const bool pulse = editor::IsPulseMethod(method) && !g.GetCellText(kOutMethod, row).empty();
    g.SelectColumn(kOutPulse);
    g.SelectRow(row);
    g.SetLocked(!pulse || IsViewOnly());
    if (!pulse) {
        const ui::FillGuard fill(*this);
        g.SetCellText(kOutPulse, row, "なし");
    }
}

bool CTermContactPage::CheckAlarmOutputs() {
    ui::CSpreadSheet& g = *inputs_;
    g.SetEditing(false);
    for (int row = 1; row <= kInputs; ++row)
        for (int n = 1; n <= 2; ++n) {
            const int first = n == 1 ? kOut1Device : kOut2Device;
            const std::string message =
                editor::CheckAlarmOutput(n, g.GetCellText(first, row), g.GetCellText(first + 1, row));
            if (message.empty())
                continue;
            ErrorBox(this, message, "更新");
            g.SetActiveCell(kName, row);
            return false;
        }
    return true;
}

INPUTDEV_REC CTermContactPage::InputFromRow(int row) const {
    ui::CSpreadSheet& g = *inputs_;
    INPUTDEV_REC rec = inputSlots_[static_cast<std::size_t>(row - 1)];
    rec.SENCER_NAME = editor::NameFromCell(g.GetCellText(kName, row), INPUTDEV_REC::SENCER_NAME_LEN);
    rec.ERIANO = text::StrPrintf("%02d", std::max(1, text::AtoI(g.GetCellText(kArea, row))));
    rec.SENCER_KEITAI = static_cast<std::uint8_t>(ItemOf(kForms, g.GetCellText(kForm, row)));
    rec.KENCHI_JIKAN =
        static_cast<std::uint8_t>(ItemOf(editor::DetectionTimeItems(), g.GetCellText(kDetect, row)));
    rec.INPUT_KIND = editor::InputKindFromItem(ItemOf(kKinds, g.GetCellText(kKind, row)));
    rec.HASSEIFUKKYU_UMU = static_cast<std::uint8_t>(ItemOf(kNoYes, g.GetCellText(kRecovery, row)));
    std::uint8_t* dests[] = {&rec.TUHOSAKI_A, &rec.TUHOSAKI_B, &rec.TUHOSAKI_C, &rec.TUHOSAKI_E};
    for (int k = 0; k < 4; ++k)
        *dests[k] = g.GetCellText(kDestA + k, row) == "1" ? 1 : 0;
    rec.ENDFORM = static_cast<std::uint8_t>(ItemOf(kEndForms, g.GetCellText(kEndForm, row)));
    rec.HAPPO = static_cast<std::uint8_t>(ItemOf(kNoYes, g.GetCellText(kOnce, row)));
    rec.TUWA_USEN = static_cast<std::uint8_t>(ItemOf(kNoYes, g.GetCellText(kTalk, row)));
    for (int k = 0; k < 20; ++k)
        rec.MAIL_SEND[static_cast<std::size_t>(k)] = g.GetCellText(kMail1 + k, row) == "1" ? 1 : 0;
    const auto [kind, time] =
        editor::NonActivityFromItem(ItemOf(editor::NonActivityItems(), g.GetCellText(kNonActivity, row)));
    rec.MIDOSA_KIND = kind;
    rec.MIDOSA_JIKAN = time;
    rec.KEIHO_OUT1 =
        editor::AlarmOutFromCells(g.GetCellText(kOut1Device, row), g.GetCellText(kOut1Device + 1, row));
    rec.KEIHO_STOP1 = g.GetCellText(kOut1Device + 2, row) == "1" ? 1 : 0;
    rec.KEIHO_OUT2 =
        editor::AlarmOutFromCells(g.GetCellText(kOut2Device, row), g.GetCellText(kOut2Device + 1, row));
    rec.KEIHO_STOP2 = g.GetCellText(kOut2Device + 2, row) == "1" ? 1 : 0;
    const bool codesEditable = SignalsEditable();
    const auto code = [&](int col, int width) {
        const std::string cell = codesEditable ? g.GetCellText(col, row) : "";
        return cell.empty() ? std::string(static_cast<std::size_t>(width), '_') : cell;
    };
    rec.HASSEI_SINGO = code(kSignalOn, 3);
    rec.FUKKYU_SINGO = code(kSignalOff, 3);
    rec.SUB_SINGO = code(kSensorId, 2);
    rec.ANSER_OUT = "_____";
    rec.ANSER_MKBRK = 0;
    rec.ANSER_WAITTIME = 0;
    return rec;
}

OUTPUTDEV_REC CTermContactPage::OutputFromRow(int row) const {
    ui::CSpreadSheet& g = *outputs_;
    OUTPUTDEV_REC rec = outputSlots_[static_cast<std::size_t>(row - 1)];
    rec.SETTEN_NAME = editor::NameFromCell(g.GetCellText(kOutName, row), OUTPUTDEV_REC::SETTEN_NAME_LEN);
    rec.OUTPUT_METHOD =
        static_cast<std::uint8_t>(ItemOf(editor::OutputMethodItems(), g.GetCellText(kOutMethod, row)) + 1);
    const auto [kind, time] =
        editor::IsPulseMethod(rec.OUTPUT_METHOD)
            ? editor::PulseFromItem(ItemOf(editor::PulseTimeItems(), g.GetCellText(kOutPulse, row)))
            : std::pair<std::uint8_t, std::uint8_t>{0, 0};
    rec.PALSTIME_KIND = kind;
    rec.PALSTIME = time;
    rec.OUTPUT_MKBRK = static_cast<std::uint8_t>(ItemOf(kForms, g.GetCellText(kOutForm, row)));
    const auto [factor, stopFactor] = editor::OutputFactors(rec.OUTPUT_METHOD);
    rec.OUTPUT_FACTOR = factor;
    rec.OUTPUT_STOP_FACTOR = stopFactor;
    return rec;
}

void CTermContactPage::OnSave() {
    if (!IsModified())
        return;
    Save(0);
}

int CTermContactPage::Save(int saveMode) {
    const ui::WaitCursor wait;
    OpeLogEntry log;
    log.TermId = CurrentTerminal.TERM_ID;
    log.Kind = OpeTerminalRegistration;
    log.Detail = kLogDetail;
    log.Operator = CurrentUser.USER_NAME;
    if (inputsModified_ && !CheckAlarmOutputs())
        return 0;
    outputs_->SetEditing(false);
    inputs_->SetEditing(false);
    if (saveMode == 0 && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                        ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return 0;
    const std::string stamp = FormatNowCompact();
    // Every changed row stands or falls with the others.
    const char* failure = nullptr;
    const bool written = WriteAllOrNothing([&] {
        if (inputsModified_)
            for (int row = 1; row <= kInputs; ++row) {
                if (!inputRowModified_[static_cast<std::size_t>(row - 1)])
                    continue;
                INPUTDEV_REC rec = InputFromRow(row);
                rec.UPDATE = stamp;
                if (CInputDevTable().UpdateRecord(&rec) != 1) {
                    failure = "接点入力(送信機)情報テーブルの更新に失敗しました。";
                    return false;
                }
            }
        if (outputsModified_)
            for (int row = 1; row <= kOutputs; ++row) {
                if (!outputRowModified_[static_cast<std::size_t>(row - 1)])
                    continue;
                OUTPUTDEV_REC rec = OutputFromRow(row);
                rec.UPDATE = stamp;
                if (COutputDevTable().UpdateRecord(&rec) != 1) {
                    failure = "接点出力(送信機)情報テーブルの更新に失敗しました。";
                    return false;
                }
            }
        return true;
    });
    if (!written) {
        ErrorBox(this, failure != nullptr ? failure : "接点入力(送信機)情報テーブルの更新に失敗しました。",
                 "更新");
        log.Result = OpeResultNg;
        WriteOperationLog(&log);
        return 0;
    }
    WriteOperationLog(&log);
    SetItemUpdateDate(kItemContacts, CurrentTerminal.TERM_ID);
    inputsModified_ = outputsModified_ = false;
    inputRowModified_.fill(false);
    outputRowModified_.fill(false);
    return 1;
}
