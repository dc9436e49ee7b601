/*
 * Sets up the input-contact grid and moves sensors between its rows and INPUTDEV_REC in both
 * directions. SetupInputGrid must run first, because it fixes the column count, the two header
 * rows and every list. Each list cell stores its item index: FillInputRow shows ItemAt(list,
 * value) and ReadInputRow stores ItemOf(list, text). Box cells hold "1" or "0". CheckAlarmOutputs
 * validates the rows before a save, and MapInputGridEvents reports row changes and filters the
 * signal-code cells.
 */
#include "editor/InputContactGrid.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "db/tables/CInputDevTable.h"
#include "editor/ContactRules.h"
#include "editor/GridLook.h"
#include "editor/SignalCodeRules.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"

namespace editor {
namespace {

using C = InputColumns;

// An item's position is the value stored in the record. Reordering these lists changes the meaning
// of rows already stored.
const std::vector<std::string> kForms{"ﾌﾞﾚｰｸ", "ﾒｰｸ"};
const std::vector<std::string> kNoYes{"なし", "あり"};
const std::vector<std::string> kKinds{"24時間", "警備中", "ｶﾞｰﾄﾞ付き", "開始/解除"};
const std::vector<std::string> kEndForms{"応答終了", "全通報"};

// For example, Numbered(3) gives "01", "02", "03", and a count of 0 or less gives an empty list.
std::vector<std::string> Numbered(int count) {
    std::vector<std::string> items;
    for (int n = 1; n <= count; ++n)
        items.push_back(text::StrPrintf("%02d", n));
    return items;
}

// The blank item becomes index 0, so a channel can be left empty and every real channel moves up
// by one.
std::vector<std::string> WithBlank(std::vector<std::string> items) {
    items.insert(items.begin(), "");
    return items;
}

// Only rows 1 to `rows` get the list, one cell at a time.
void SetList(ui::CSpreadSheet& grid, int col, int rows, const std::vector<std::string>& items) {
    const std::string list = TabList(items);
    for (int row = 1; row <= rows; ++row) {
        grid.SelectColumn(col);
        grid.SelectRow(row);
        grid.SetCellKind(ui::CellKind::List);
        grid.SetListItems(list);
    }
}

void SetCheck(ui::CSpreadSheet& grid, int col) {
    grid.SelectColumn(col);
    grid.SelectRow(-1);
    grid.SetCellKind(ui::CellKind::CheckBox);
}

// This relies on the signal columns being consecutive, from 41 to 43.
bool IsSignalColumn(int col) {
    return col >= C::kSignalOn && col <= C::kSensorId;
}

// This width is also each column's maximum text length and the number of "_" characters that
// stands for an empty code.
int SignalWidth(int col) {
    return col == C::kSensorId ? 2 : 3;
}

// Untrimmed codes show exactly as stored. A trimmed code that comes out empty shows as
// underscores: "   " in an on-code column shows "___", and in the sensor ID column it shows "__".
std::string StoredSignal(const std::string& stored, int col, bool trim) {
    if (!trim)
        return stored;
    const std::string_view kept = text::Trim(stored);
    return kept.empty() ? std::string(static_cast<std::size_t>(SignalWidth(col)), '_') : std::string(kept);
}

// Any value other than 1 shows as unchecked.
std::string Box(std::uint8_t value) {
    return value == 1 ? "1" : "0";
}

}  // namespace

void SetupInputGrid(ui::CSpreadSheet& grid, int rows, int areas, int channels) {
    StandardGridLook(grid);
    grid.SetColumnCount(C::kInputColumns);
    grid.SetRowCount(rows);
    // Header row -1000 holds the single columns, joined down two rows, and the group titles,
    // joined across. Row -999 holds the sub-headings under each group.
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
    single(C::kName, "センサ名称", 26);
    single(C::kArea, "対応\nエリア", 6);
    single(C::kForm, "センサ\n形態", 9);
    single(C::kDetect, "検知時間", 9);
    single(C::kKind, "入力種別", 16);
    single(C::kRecovery, "復旧\n有無", 6);
    // The group spans five columns: destinations A, B, C and E (columns 7 to 10) and the end form
    // (11).
    group(C::kDestA, 5, "通報先");
    static const char* const kDest[] = {"Ａ", "Ｂ", "Ｃ", "Ｅ"};
    for (int k = 0; k < 4; ++k)
        sub(C::kDestA + k, kDest[k], 4);
    sub(C::kEndForm, "終了方式", 10);
    single(C::kOnce, "１回\n発報", 6);
    single(C::kTalk, "通話\n優先", 6);
    // Mail destinations take columns 14 to 33, so the non-activity time sits at 34.
    group(C::kMail1, 20, "メール送信先");
    for (int k = 0; k < 20; ++k)
        sub(C::kMail1 + k, text::StrPrintf("%02d", k + 1), 4);
    single(C::kNonActivity, "未動作\n監視時間", 10);
    // Each alarm output takes three columns: device, channel and stop. Output 1 uses 35 to 37 and
    // output 2 uses 38 to 40.
    for (const int first : {static_cast<int>(C::kOut1Device), static_cast<int>(C::kOut2Device)}) {
        group(first, 3, first == C::kOut1Device ? "警報出力先1" : "警報出力先2");
        sub(first, "装置ID", 8);
        sub(first + 1, "ﾁｬﾝﾈﾙID", 8);
        sub(first + 2, "停止", 6);
    }
    group(C::kSignalOn, 2, "信号コード");
    sub(C::kSignalOn, "発生", 6);
    sub(C::kSignalOff, "復旧", 6);
    // The signal-code group covers only on and off, so the sensor ID gets its own two-row heading.
    single(C::kSensorId, "センサID", 7.5);  // room for its header
    for (int r = 1; r <= rows; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));

    grid.SelectColumn(C::kName);
    grid.SelectRow(-1);
    grid.SetMaxTextLength(static_cast<int>(INPUTDEV_REC::SENCER_NAME_LEN));
    SetAreaLists(grid, rows, areas);
    SetList(grid, C::kForm, rows, kForms);
    SetList(grid, C::kDetect, rows, DetectionTimeItems());
    SetList(grid, C::kKind, rows, kKinds);
    SetList(grid, C::kRecovery, rows, kNoYes);
    for (int k = 0; k < 4; ++k)
        SetCheck(grid, C::kDestA + k);
    SetList(grid, C::kEndForm, rows, kEndForms);
    SetList(grid, C::kOnce, rows, kNoYes);
    SetList(grid, C::kTalk, rows, kNoYes);
    for (int k = 0; k < 20; ++k)
        SetCheck(grid, C::kMail1 + k);
    SetList(grid, C::kNonActivity, rows, NonActivityItems());
    for (const int first : {static_cast<int>(C::kOut1Device), static_cast<int>(C::kOut2Device)}) {
        // The channel list is a blank followed by "01" up to `channels`.
        SetList(grid, first + 1, rows, WithBlank(Numbered(channels)));
        SetCheck(grid, first + 2);
    }
    for (const int col :
         {static_cast<int>(C::kSignalOn), static_cast<int>(C::kSignalOff), static_cast<int>(C::kSensorId)}) {
        grid.SelectColumn(col);
        grid.SelectRow(-1);
        grid.SetMaxTextLength(SignalWidth(col));
    }
}

void PrepareSignalColumns(ui::CSpreadSheet& grid, bool editable, bool viewOnly) {
    for (const int col :
         {static_cast<int>(C::kSignalOn), static_cast<int>(C::kSignalOff), static_cast<int>(C::kSensorId)}) {
        grid.SelectColumn(col);
        grid.SelectRow(-1);
        // The columns lock when the codes are not editable or the user may only view them. They
        // are emptied only in the first case.
        grid.SetLocked(!editable || viewOnly);
        if (!editable)
            grid.SetCellText(col, -1, "");
    }
}

void SetAlarmDeviceLists(ui::CSpreadSheet& grid, int rows, const std::vector<std::string>& items) {
    SetList(grid, C::kOut1Device, rows, items);
    SetList(grid, C::kOut2Device, rows, items);
}

void SetAreaLists(ui::CSpreadSheet& grid, int rows, int areas) {
    SetList(grid, C::kArea, rows, Numbered(areas));
}

void FillInputRow(ui::CSpreadSheet& grid, int row, const INPUTDEV_REC& rec, const InputRowView& view) {
    ui::CSpreadSheet& g = grid;
    g.SetCellText(C::kName, row, NameToCell(rec.SENCER_NAME));
    // The area is clamped to 1 to 64 both ways, so a stored 0 shows "01" and 70 shows "64".
    g.SetCellText(C::kArea, row, text::StrPrintf("%02d", std::clamp(text::AtoI(rec.ERIANO), 1, 64)));
    g.SetCellText(C::kForm, row, ItemAt(kForms, rec.SENCER_KEITAI));
    g.SetCellText(C::kDetect, row, ItemAt(DetectionTimeItems(), rec.KENCHI_JIKAN));
    // Kinds are not stored as their list index, so InputKindToItem picks the item.
    g.SetCellText(C::kKind, row, ItemAt(kKinds, InputKindToItem(rec.INPUT_KIND)));
    g.SetCellText(C::kRecovery, row, ItemAt(kNoYes, rec.HASSEIFUKKYU_UMU));
    const std::uint8_t dests[] = {rec.TUHOSAKI_A, rec.TUHOSAKI_B, rec.TUHOSAKI_C, rec.TUHOSAKI_E};
    for (int k = 0; k < 4; ++k)
        g.SetCellText(C::kDestA + k, row, Box(dests[k]));
    g.SetCellText(C::kEndForm, row, ItemAt(kEndForms, rec.ENDFORM));
    g.SetCellText(C::kOnce, row, ItemAt(kNoYes, rec.HAPPO));
    g.SetCellText(C::kTalk, row, ItemAt(kNoYes, rec.TUWA_USEN));
    // The mail columns are clamped to 0 to kMailSend. Columns past `mails` keep whatever they
    // already showed.
    const int mails = std::clamp(view.mailColumns, 0, static_cast<int>(INPUTDEV_REC::kMailSend));
    for (int k = 0; k < mails; ++k)
        g.SetCellText(C::kMail1 + k, row, Box(rec.MAIL_SEND[static_cast<std::size_t>(k)]));
    g.SetCellText(C::kNonActivity, row,
                  ItemAt(NonActivityItems(), NonActivityToItem(rec.MIDOSA_KIND, rec.MIDOSA_JIKAN)));
    const std::pair<const std::string*, std::uint8_t> outs[] = {{&rec.KEIHO_OUT1, rec.KEIHO_STOP1},
                                                                {&rec.KEIHO_OUT2, rec.KEIHO_STOP2}};
    for (int n = 0; n < 2; ++n) {
        const int first = n == 0 ? C::kOut1Device : C::kOut2Device;
        const auto [device, channel] = AlarmOutToCells(*outs[n].first);
        g.SetCellText(first, row, device.empty() ? "  " : device);
        g.SetCellText(first + 1, row, channel);
        g.SetCellText(first + 2, row, Box(outs[n].second));
    }
    // When showSignals is off, the signal cells keep their current text.
    if (view.showSignals) {
        g.SetCellText(C::kSignalOn, row, StoredSignal(rec.HASSEI_SINGO, C::kSignalOn, view.trimSignals));
        g.SetCellText(C::kSignalOff, row, StoredSignal(rec.FUKKYU_SINGO, C::kSignalOff, view.trimSignals));
        g.SetCellText(C::kSensorId, row, StoredSignal(rec.SUB_SINGO, C::kSensorId, view.trimSignals));
    }
}

void ReadInputRow(const ui::CSpreadSheet& grid, int row, INPUTDEV_REC& rec, bool signalsEditable) {
    const ui::CSpreadSheet& g = grid;
    rec.SENCER_NAME = NameFromCell(g.GetCellText(C::kName, row), INPUTDEV_REC::SENCER_NAME_LEN);
    // The area is clamped again on the way back, matching FillInputRow.
    rec.ERIANO = text::StrPrintf("%02d", std::clamp(text::AtoI(g.GetCellText(C::kArea, row)), 1, 64));
    rec.SENCER_KEITAI = static_cast<std::uint8_t>(ItemOf(kForms, g.GetCellText(C::kForm, row)));
    rec.KENCHI_JIKAN =
        static_cast<std::uint8_t>(ItemOf(DetectionTimeItems(), g.GetCellText(C::kDetect, row)));
    // InputKindFromItem reverses InputKindToItem, turning the list index back into the stored
    // kind.
    rec.INPUT_KIND = InputKindFromItem(ItemOf(kKinds, g.GetCellText(C::kKind, row)));
    rec.HASSEIFUKKYU_UMU = static_cast<std::uint8_t>(ItemOf(kNoYes, g.GetCellText(C::kRecovery, row)));
    std::uint8_t* dests[] = {&rec.TUHOSAKI_A, &rec.TUHOSAKI_B, &rec.TUHOSAKI_C, &rec.TUHOSAKI_E};
    for (int k = 0; k < 4; ++k)
        *dests[k] = g.GetCellText(C::kDestA + k, row) == "1" ? 1 : 0;
    rec.ENDFORM = static_cast<std::uint8_t>(ItemOf(kEndForms, g.GetCellText(C::kEndForm, row)));
    rec.HAPPO = static_cast<std::uint8_t>(ItemOf(kNoYes, g.GetCellText(C::kOnce, row)));
    rec.TUWA_USEN = static_cast<std::uint8_t>(ItemOf(kNoYes, g.GetCellText(C::kTalk, row)));
    // Every kMailSend column is read here, whatever view.mailColumns was when the row was filled.
    for (int k = 0; k < static_cast<int>(INPUTDEV_REC::kMailSend); ++k)
        rec.MAIL_SEND[static_cast<std::size_t>(k)] = g.GetCellText(C::kMail1 + k, row) == "1" ? 1 : 0;
    // One non-activity item splits back into the kind and the time.
    std::tie(rec.MIDOSA_KIND, rec.MIDOSA_JIKAN) =
        NonActivityFromItem(ItemOf(NonActivityItems(), g.GetCellText(C::kNonActivity, row)));
    rec.KEIHO_OUT1 =
        AlarmOutFromCells(g.GetCellText(C::kOut1Device, row), g.GetCellText(C::kOut1Device + 1, row));
    rec.KEIHO_STOP1 = g.GetCellText(C::kOut1Device + 2, row) == "1" ? 1 : 0;
    rec.KEIHO_OUT2 =
        AlarmOutFromCells(g.GetCellText(C::kOut2Device, row), g.GetCellText(C::kOut2Device + 1, row));
    rec.KEIHO_STOP2 = g.GetCellText(C::kOut2Device + 2, row) == "1" ? 1 : 0;
    // An empty cell, and every cell while the codes are not editable, is stored as underscores of
    // the column's width: "___", "___", "__".
    const auto code = [&](int col) {
        const std::string cell = signalsEditable ? g.GetCellText(col, row) : "";
        return cell.empty() ? std::string(static_cast<std::size_t>(SignalWidth(col)), '_') : cell;
    };
    rec.HASSEI_SINGO = code(C::kSignalOn);
    rec.FUKKYU_SINGO = code(C::kSignalOff);
    rec.SUB_SINGO = code(C::kSensorId);
}

bool CheckAlarmOutputs(const ui::Window& owner, ui::CSpreadSheet& grid, int rows) {
    grid.SetEditing(false);
    // Rows are checked in order, output 1 before output 2. The first message stops the check and
    // moves the active cell to that row's name.
    for (int row = 1; row <= rows; ++row)
        for (int n = 1; n <= 2; ++n) {
            const int first = n == 1 ? C::kOut1Device : C::kOut2Device;
            const std::string message =
                CheckAlarmOutput(n, grid.GetCellText(first, row), grid.GetCellText(first + 1, row));
            if (message.empty())
                continue;
            ui::MessageBox(&owner, message, "更新", ui::mb::Ok | ui::mb::IconError);
            grid.SetActiveCell(C::kName, row);
            return false;
        }
    return true;
}

void MapInputGridEvents(ui::Window& page, int gridId, int rows, std::function<void(int row)> rowChanged,
                        std::function<bool()> signalsEditable) {
    // Only data rows 1 to `rows` are reported, so edits in header cells never call rowChanged.
    const auto changed = [rows, rowChanged](ui::GridEventArgs& e) {
        if (e.row >= 1 && e.row <= rows)
            rowChanged(e.row);
    };
    page.MapGridEvent(gridId, ui::GridEvent::CellChanged, changed);
    page.MapGridEvent(gridId, ui::GridEvent::ButtonClicked, changed);
    // These handlers keep a reference to `page`, so the page must outlive its grid's event
    // mappings.
    page.MapGridEvent(gridId, ui::GridEvent::EditTextChanged, [&page, gridId, changed](ui::GridEventArgs& e) {
        changed(e);
        if (!IsSignalColumn(e.col))
            return;
        auto& grid = *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(gridId));
        const std::string typed = grid.GetCellText(e.col, e.row);
        const std::string kept = FilterSignalCodeTyping(typed);
        // The cell is rewritten only when the filter dropped something, so text that was already
        // allowed is left untouched.
        if (kept != typed)
            grid.SetCellText(e.col, e.row, kept);
    });
    page.MapGridEvent(
        gridId, ui::GridEvent::LeavingCell, [&page, gridId, signalsEditable](ui::GridEventArgs& e) {
            // The stored form is applied only to signal columns, data rows, and while
            // signalsEditable() is true. A FillGuard on the page is held while the cell is
            // rewritten.
            if (!IsSignalColumn(e.col) || e.row < 1 || !signalsEditable())
                return;
            auto& grid = *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(gridId));
            const ui::FillGuard fill(page);
            grid.SetCellText(e.col, e.row,
                             SignalCellOnLeave(grid.GetCellText(e.col, e.row), SignalWidth(e.col)));
        });
}

}  // namespace editor
