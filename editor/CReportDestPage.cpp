/*
 * Edits one terminal's report destinations A to E and its special-data (line) rows, whose contact
 * pattern, end mode, output device and channel are spread over three tables. LoadData reads the
 * stored values into loaded_ and copies them to edited_, and ShowData fills both grids from
 * loaded_. Validate reads the grids back into edited_. SaveAll writes edited_ in one transaction
 * and copies it to loaded_ only on success. OnSave and SaveForClose both run Validate, then
 * AskSave, then SaveAll, so the check flags AskSave uses are always set by the same pass.
 */
#include "editor/CReportDestPage.h"

#include <algorithm>
#include <cctype>

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "db/tables/SpecialDataEvents.h"
#include "editor/CommMethodRules.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/KihonRow.h"
#include "editor/LinePageRules.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

namespace {

using P = CReportDestPage;
// Help topic number handed to the page base class.
constexpr int kHelpNumber = 18;
// Item whose update date OnSave records after a successful save.
constexpr int kItemSpecialLine = 4;
constexpr std::string_view kTelChars = "01234567890#*-()IP";
// Messages the transaction lambda in SaveAll returns, one per table, to name the write that
// failed.
constexpr const char* kWriteDestinations = "特定データ(回線)の書込みでエラーが発生しました[通報先]";
constexpr const char* kWritePatterns = "特定データ(回線)の書込みでエラーが発生しました[連絡先]";
constexpr const char* kWriteOutputs = "特定データ(回線)の書込みでエラーが発生しました[出力先]";
// Columns of the special-data grid.
constexpr int kLabelCol = 1;
// Contact checkboxes fill columns 2 to 5 (headed A, B, C, E); kEndCol is the first column past
// them.
constexpr int kFirstContactCol = 2;
constexpr int kEndCol = 6;
constexpr int kDeviceCol = 7;
constexpr int kChannelCol = 8;
// Marks a destination the read did not reach.
const std::string kNotRead = "\x01";

// The page's columns of M_KIHON by destination.
struct DestColumns {
    // Pointers to members, so that LoadData and SaveAll copy every destination with one loop
    // instead of five blocks.
    std::string KIHON_REC::*telno;
    std::string KIHON_REC::*subaddr;
    std::uint8_t KIHON_REC::*method;
    std::uint8_t KIHON_REC::*periodic;
};
// Indexed 0 to 4 for destinations A to E; D and E have no method or periodic columns, so their
// null pointers make both loops skip those fields.
constexpr std::array<DestColumns, P::kDestinations> kDestColumns{{
    {&KIHON_REC::TUHOSAKI_TELNO_A, &KIHON_REC::TUHOSAKI_SUBADR_A, &KIHON_REC::TUHOSAKI_COMMFORM_A,
     &KIHON_REC::TUHOSAKI_TEIJI_A},
    {&KIHON_REC::TUHOSAKI_TELNO_B, &KIHON_REC::TUHOSAKI_SUBADR_B, &KIHON_REC::TUHOSAKI_COMMFORM_B,
     &KIHON_REC::TUHOSAKI_TEIJI_B},
    {&KIHON_REC::TUHOSAKI_TELNO_C, &KIHON_REC::TUHOSAKI_SUBADR_C, &KIHON_REC::TUHOSAKI_COMMFORM_C,
     &KIHON_REC::TUHOSAKI_TEIJI_C},
    {&KIHON_REC::TUHOSAKI_TELNO_D, &KIHON_REC::TUHOSAKI_SUBADR_D, nullptr, nullptr},
    {&KIHON_REC::TUHOSAKI_TELNO_E, &KIHON_REC::TUHOSAKI_SUBADR_E, nullptr, nullptr},
}};

// Builds the page layout: the grid page base plus a group box and grid for the destinations above
// a taller pair for the special rows.
ui::DialogTemplate ReportDestTemplate() {
    using ui::ControlKind;
    ui::DialogTemplate t = editor::GridPageTemplate(175);
    t.controls.push_back({-1, ControlKind::GroupBox, "通報先", 4, 30, 413, 96, 0});
    t.controls.push_back({P::IDC_DEST_GRID, ControlKind::Grid, "", 12, 42, 397, 78, 0});
    t.controls.push_back({-1, ControlKind::GroupBox, "特定データ（回線）", 4, 128, 413, 236, 0});
    t.controls.push_back({P::IDC_SPECIAL_GRID, ControlKind::Grid, "", 12, 140, 397, 218, 0});
    return t;
}

int Mode() {
    return CurrentTerminal.TUHO_MODE;
}

// Modes 2 and 3 shrink the page: only three channels, only the T-01 device, and the TEST row is
// left as stored on save.
bool NarrowMode() {
    return Mode() == 2 || Mode() == 3;
}

// The event of special-data row k (the line-break row has none).
std::size_t EventOf(int k) {
    return static_cast<std::size_t>(k > P::kLineBreakRow ? k - 1 : k);
}

// List index n stands for channel n: index 0 is the blank item and index 3 is "03".
std::string_view ChannelItems() {
    return NarrowMode() ? "  \t01\t02\t03" : "  \t01\t02\t03\t04\t05\t06\t07\t08\t09\t10\t11\t12\t13\t14\t15";
}

// Selects the cell before reading, as the grid reads the selected cell; callers treat a negative
// result as no choice.
int ListIndex(ui::CSpreadSheet& grid, int col, int row) {
    grid.SelectColumn(col);
    grid.SelectRow(row);
    return grid.GetListIndex();
}

// Turns the cell into a drop-down list that accepts only its tab-separated items and selects the
// given index.
void SetList(ui::CSpreadSheet& grid, int col, int row, std::string_view items, int index) {
    grid.SelectColumn(col);
    grid.SelectRow(row);
    grid.SetCellKind(ui::CellKind::List);
    grid.SetListItems(items);
    grid.SetListEditable(false);
    grid.SetListIndex(index);
}

// Compares stored device codes with the list's, so "t01" matches "T01"; different lengths never
// match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

CReportDestPage::CReportDestPage() : CEditorPage(ReportDestTemplate(), kHelpNumber, PrintKind::SpecialLine) {
    HoldRightButton({IDC_DEST_GRID}, true);
    for (const int id : {IDC_DEST_GRID, IDC_SPECIAL_GRID}) {
        // Any cell edit marks the page changed.
        MapGridEvent(id, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
        MapGridEvent(id, ui::GridEvent::LeavingCell, [this, id](ui::GridEventArgs& e) {
            // Moving into a data column clears both grids' focus marks; lastGrid_ records 1 for
            // the destination grid and 2 for the special grid, for OnLeaveCancelled.
            if (e.newCol > 0)
                for (ui::CSpreadSheet* grid : {&*dests_, &*special_})
                    if (grid->GetFocusMark())
                        grid->SetFocusMark(false);
            lastGrid_ = id == IDC_DEST_GRID ? 1 : 2;
        });
    }
    // Checkbox clicks in the special grid also count as changes.
    MapGridEvent(IDC_SPECIAL_GRID, ui::GridEvent::ButtonClicked, [this](ui::GridEventArgs&) { Changed(); });
    MapGridEvent(IDC_DEST_GRID, ui::GridEvent::EditTextChanged,
                 [this](ui::GridEventArgs& e) { OnDestEditText(e.col, e.row); });
}

bool CReportDestPage::OnInitDialog() {
    // The guard covers the whole fill; the grids must be set up before ShowData puts values in
    // their cells.
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    SetupGrids();
    LoadData();
    ShowData();
    if (IsViewOnly())
        EnableDlgItem(ids::IDC_SAVE, false);
    return false;
}

// Each time the page is shown, the device list is read again and both grids are refilled from
// loaded_, so the grids show the stored values again.
void CReportDestPage::OnShowWindow(bool show) {
    if (!show)
        return;
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    LoadDeviceList();
    ShowData();
}

// Destination grid: phone numbers up to 24 characters in column 1, sub-addresses up to 12 in
// column 2, and the method and periodic lists in columns 3 and 4 for A to C only.
void CReportDestPage::SetupGrids() {
    ui::CSpreadSheet& d = *dests_;
    editor::StandardGridLook(d);
    d.SetColumnCount(4);
    d.SetRowCount(kDestinations);
    d.SetColumnWidth(0, 9.0);
    d.SetColumnWidth(1, 24.0);
    for (const int col : {2, 3, 4})
        d.SetColumnWidth(col, 17.0);
    static const char* const kRowHeads[] = {"通報先A", "通報先B", "通報先C", "通報先D", "通報先E"};
    for (int r = 1; r <= kDestinations; ++r)
        d.SetCellText(0, r, kRowHeads[r - 1]);
    d.SetCellText(1, 0, "電話番号");
    d.SetCellText(2, 0, "サブアドレス");
    d.SetCellText(3, 0, "通信方式");
    d.SetCellText(4, 0, "定時発ID送信");
    d.SelectRow(-1);
    d.SelectColumn(1);
    d.SetMaxTextLength(24);
    d.SelectColumn(2);
    d.SetMaxTextLength(12);
    // The periodic list has two items, and its index is stored as the periodic value.
    for (int r = 1; r <= 3; ++r)
        SetList(d, 4, r, "定時通報標準\t定時通報発ＩＤ", 0);
    // Rows 4 and 5 (D and E) have no method or periodic columns in the table, so those cells are
    // locked.
    for (const int col : {3, 4})
        for (const int r : {4, 5}) {
            d.SelectColumn(col);
            d.SelectRow(r);
            d.SetLocked(true);
        }

    ui::CSpreadSheet& s = *special_;
    editor::StandardGridLook(s);
    s.SetColumnCount(8);
    s.SetHeaderRowCount(2);
    s.SetRowCount(kRows);
    s.SetColumnWidth(kLabelCol, 36.0);
    for (int col = kFirstContactCol; col < kEndCol; ++col)
        s.SetColumnWidth(col, 4.0);
    s.SetColumnWidth(kEndCol, 12.0);
    s.SetColumnWidth(kDeviceCol, 8.8);
    s.SetColumnWidth(kChannelCol, 8.8);
    s.SetCellText(kLabelCol, 0, "特定データ（回線）");
    s.SetCellText(kFirstContactCol, 0, "連絡先");
    s.SetCellText(kDeviceCol, 0, "特定データ出力先");
    static const char* const kSecondRow[] = {"    ", "Ａ", "Ｂ", "Ｃ", "Ｅ", "終了方式", "装置ID", "ﾁｬﾝﾈﾙID"};
    for (int col = 1; col <= 8; ++col)
        s.SetCellText(col, -999, kSecondRow[col - 1]);
    s.JoinCells(-999, -1000, 1, 2);
    s.JoinCells(kFirstContactCol, 0, 5, 1);
    s.JoinCells(kDeviceCol, 0, 2, 1);
    s.SelectRow(-1);
    s.SelectColumn(kLabelCol);
    s.SetLocked(true);
    // The contact columns become checkboxes; ValidateSpecialRows reads a checked cell as the text
    // "1".
    for (int col = kFirstContactCol; col < kEndCol; ++col) {
        s.SelectColumn(col);
        s.SetCellKind(ui::CellKind::CheckBox);
    }
    s.SelectColumn(kChannelCol);
    s.SetMaxTextLength(2);
    // Per row: rows whose entry has second == 1 get device and channel lists, and the other rows
    // lock both cells.
    for (int k = 0; k < kRows; ++k) {
        const SpecialDataLabel& entry = SpecialLineRows[static_cast<std::size_t>(k)];
        const int row = k + 1;
        s.SetCellText(kLabelCol, row, entry.label);
        SetList(s, kEndCol, row, "応答終了\t全通報", 0);
        if (entry.second == 1) {
            SetList(s, kDeviceCol, row, "", 0);
            SetList(s, kChannelCol, row, ChannelItems(), 0);
        } else {
            for (const int col : {kDeviceCol, kChannelCol}) {
                s.SelectColumn(col);
                s.SelectRow(row);
                s.SetLocked(true);
            }
        }
        // Kind 2 rows show their contact and end cells as display-only and locked; LoadData gives
        // them an empty pattern and end 0.
        if (entry.kind == 2) {
            for (int col = kFirstContactCol; col <= kEndCol; ++col) {
                s.SelectColumn(col);
                s.SelectRow(row);
                s.SetCellKind(ui::CellKind::DisplayOnly);
                s.SetLocked(true);
            }
        }
    }
    if (IsViewOnly()) {
        editor::LockWholeGrid(d);
        editor::LockWholeGrid(s);
    }
}

// Defaults first: an empty phone number is held as 24 '_' and an empty sub-address as 12 blanks,
// the same padding ValidateDestinations stores. If a read fails, these defaults stay and an error
// box is shown.
void CReportDestPage::LoadData() {
    loaded_ = Data{};
    for (Destination& d : loaded_.destinations)
        d = Destination{std::string(24, '_'), std::string(12, ' ')};
    for (int k = 0; k < kRows; ++k)
        loaded_.rows[static_cast<std::size_t>(k)].stem = SpecialLineRows[static_cast<std::size_t>(k)].name;

    KIHON_REC kihon;
    if (editor::ReadKihonRow(CurrentTerminal.TERM_ID, kihon)) {
        for (int n = 0; n < kDestinations; ++n) {
            const DestColumns& c = kDestColumns[static_cast<std::size_t>(n)];
            Destination& d = loaded_.destinations[static_cast<std::size_t>(n)];
            d.telno = kihon.*c.telno;
            d.subaddr = kihon.*c.subaddr;
            if (c.method != nullptr) {
                d.method = kihon.*c.method;
                d.periodic = kihon.*c.periodic;
            }
        }
    } else {
        editor::ErrorBox(this, "特定データ(回線)の読込みでエラーが発生しました[通報先]");
    }

    TOKKAISEN_REC line;
    // The first slot is seeded with kNotRead before the read, so a call that returns 1 but fills
    // nothing is still a failure.
    line.TERM_ID = CurrentTerminal.TERM_ID;
    for (auto& slot : line.EVENT)
        slot.TUHOSAKI = kNotRead;
    // Without its row nothing is read: a row of the terminal is missing, as much a failure as an error.
    const bool lineRead = CTokKaisenTable().ReadRecord(&line) == 1 && line.EVENT[0].TUHOSAKI != kNotRead;
    for (int k = 0; k < kRows; ++k) {
        SpecialRow& row = loaded_.rows[static_cast<std::size_t>(k)];
        const SpecialDataLabel& entry = SpecialLineRows[static_cast<std::size_t>(k)];
        row.hasOutput = entry.second == 1;
        if (entry.kind == 2) {
            row.pattern.clear();
            row.end = 0;
        } else if (lineRead) {
            row.pattern = line.EVENT[EventOf(k)].TUHOSAKI;
            row.end = line.EVENT[EventOf(k)].END;
        }
    }
    if (!lineRead)
        editor::ErrorBox(this, "特定データ(回線)の読込みでエラーが発生しました[連絡先]");

    TOKUTEI_OUT_REC out;
    out.TERM_ID = CurrentTerminal.TERM_ID;
    out.TUHOSAKI.fill(kNotRead);
    // Same check for the output table: success needs the first destination overwritten.
    const bool outRead = CTokuteiOutTable().ReadRecord(&out) == 1 && out.TUHOSAKI[0] != kNotRead;
    // TEST's slot holds the line-break row's destination, so the TEST row itself gets no output
    // here.
    if (outRead) {
        for (int k = 0; k < kRows; ++k)
            if (k != kLineBreakRow)
                loaded_.rows[static_cast<std::size_t>(k)].output = out.TUHOSAKI[EventOf(k)];
        // The line-break row's destination is stored as TEST's.
        loaded_.rows[kLineBreakRow].output = out.TUHOSAKI[EventOf(kTestRow)];
    } else {
        editor::ErrorBox(this, "特定データ(回線)の読込みでエラーが発生しました[出力先]");
    }

    LoadDeviceList();
    lineKind_ = CKihonTable().GetLineKind(CurrentTerminal.TERM_ID);
    // Both copies start equal, and the page starts unmodified.
    edited_ = loaded_;
    SetModified(false);
}

// Entry 0 is always the blank item with code "___" (no device), so list index 0 means none. T-01
// is added when TERM_UMU is set. Outside the narrow modes, each nonzero flag adds a numbered
// device; SCHEDULER_UMU[2] nonzero adds display "S-03", code "S03". If the read fails, only the
// blank entry stays.
void CReportDestPage::LoadDeviceList() {
    devices_ = {{"    ", "___"}};
    TERMCONSTRUCT_REC config;
    config.TERM_ID = CurrentTerminal.TERM_ID;
    if (CTermConstructTable().ReadRecord(config) != 1) {
        editor::ErrorBox(this, "機器情報テーブルの読込みでエラーが発生しました");
        return;
    }
    if (config.TERM_UMU != 0)
        devices_.push_back({"T-01", "T01"});
    if (NarrowMode())
        return;
    const auto add = [this](const auto& present, char letter) {
        for (std::size_t n = 0; n < present.size(); ++n)
            if (present[n] != 0)
                devices_.push_back(
                    {text::StrPrintf("%c-%02zu", letter, n + 1), text::StrPrintf("%c%02zu", letter, n + 1)});
    };
    add(config.SCHEDULER_UMU, 'S');
    add(config.INDEVICE_UMU, 'I');
    add(config.OUTDEVICE_UMU, 'O');
}

// The items follow devices_ in order, so a list index is also an index into devices_.
void CReportDestPage::SetDeviceItems(int row) {
    std::string items;
    for (const OutputDevice& device : devices_)
        items += (items.empty() ? "" : "\t") + device.display;
    // The first item is four blanks: an empty join would lose it.
    if (items.empty())
        items = "    ";
    SetList(*special_, kDeviceCol, row, items, 0);
}

// A stored method that had to be replaced leaves the page modified, so the replacement is offered
// for saving.
void CReportDestPage::ShowData() {
    const ui::FillGuard fill(*this);
    FillDestinationGrid();
    FillSpecialGrid();
    SetModified(methodReset_);
}

void CReportDestPage::FillDestinationGrid() {
    ui::CSpreadSheet& d = *dests_;
    methodReset_ = false;
    // The method list depends on the mode and the line kind, so it is rebuilt on every fill.
    const std::string labels(editor::CommMethodLabelList(Mode(), lineKind_));
    for (int r = 1; r <= 3; ++r)
        SetList(d, 3, r, labels, 0);
    for (int r = 1; r <= kDestinations; ++r) {
        const Destination& dest = loaded_.destinations[static_cast<std::size_t>(r - 1)];
        // The stored padding is stripped for display.
        d.SetCellText(1, r, editor::Without(dest.telno, '_'));
        d.SetCellText(2, r, editor::Without(dest.subaddr, ' '));
        if (r > 3)
            continue;
        // A stored method this mode and line kind do not offer gives a negative index.
        const int index = editor::IndexOfCommMethod(Mode(), lineKind_, dest.method);
        d.SelectColumn(3);
        d.SelectRow(r);
        d.SetListIndex(std::max(index, 0));
        if (index < 0) {
            // A method the mode and line do not offer: the first one stands in, and the operator is told once
            // the page is on screen.
            methodReset_ = true;
            SetTimer(kMethodTimer, 100);
        }
        d.SelectColumn(4);
        d.SetListIndex(dest.periodic);
    }
}

// Each pattern character goes to one contact column: "1010" checks A and C. Output is a
// three-character device code plus two channel digits; "I0204" selects device I02 and channel 4.
// An unknown code selects the blank device, and "__" selects the blank channel.
void CReportDestPage::FillSpecialGrid() {
    ui::CSpreadSheet& s = *special_;
    for (int k = 0; k < kRows; ++k) {
        const SpecialRow& row = loaded_.rows[static_cast<std::size_t>(k)];
        const int r = k + 1;
        for (int i = 0; i < 4; ++i)
            s.SetCellText(kFirstContactCol + i, r,
                          static_cast<std::size_t>(i) < row.pattern.size()
                              ? std::string(1, row.pattern[static_cast<std::size_t>(i)])
                              : "");
        s.SelectColumn(kEndCol);
        s.SelectRow(r);
        s.SetListIndex(row.end);
        if (!row.hasOutput)
            continue;
        SetDeviceItems(r);
        const std::string_view code = std::string_view(row.output).substr(0, 3);
        const auto device = std::find_if(devices_.begin(), devices_.end(), [&](const OutputDevice& d) {
            return SameIgnoringCase(d.code, code);
        });
        s.SelectColumn(kDeviceCol);
        s.SelectRow(r);
        s.SetListIndex(device == devices_.end() ? 0 : static_cast<int>(device - devices_.begin()));
        const std::string channel = row.output.size() >= 5 ? row.output.substr(3, 2) : "__";
        s.SelectColumn(kChannelCol);
        s.SetListIndex(channel == "__" ? 0 : text::AtoI(channel));
    }
}

// Every timer is killed first, so the warning appears once per timer set.
void CReportDestPage::OnTimer(unsigned id) {
    KillTimer(id);
    if (id != kMethodTimer)
        return;
    ui::MessageBox(this, "通信方式の設定に誤りがあります。\n初期値に戻しましたので、再度設定してください。",
                   "警告", ui::mb::Ok | ui::mb::IconWarning);
}

void CReportDestPage::OnDestEditText(int col, int row) {
    ui::CSpreadSheet& d = *dests_;
    if (col == 1) {
        const std::string typed = d.GetCellText(col, row);
        std::string upper = typed;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string kept = upper;
        if (upper.starts_with('I')) {
            if (upper.size() > 1)
                kept = upper[1] == 'P' ? "IP" : "I";
        } else {
            kept = editor::LeadingRun(upper, editor::kPhoneChars);
        }
        // The cell is rewritten only when text was cut or an I-number changed, so ordinary typing
        // is left alone.
        if (kept.size() < typed.size() || (upper.starts_with('I') && kept != typed))
            d.SetCellText(col, row, kept);
    } else if (col == 2) {
        const std::string typed = d.GetCellText(col, row);
        const std::string kept = editor::PrintableRun(typed);
        if (kept != typed)
            d.SetCellText(col, row, kept);
    } else {
        return;
    }
    Changed();
}

// Ends editing first, so text still in the editor is read. Empty fields go back to their padding.
// aEmpty_ is set when A has no number, and anyEntry_ when any number or sub-address is filled;
// AskSave uses both. On error it returns at once, and rows already read stay in edited_.
bool CReportDestPage::ValidateDestinations() {
    ui::CSpreadSheet& d = *dests_;
    d.SetEditing(false);
    aEmpty_ = false;
    anyEntry_ = false;
    for (int r = 1; r <= kDestinations; ++r) {
        Destination& dest = edited_.destinations[static_cast<std::size_t>(r - 1)];
        const std::string telno = d.GetCellText(1, r);
        if (!telno.empty()) {
            // "I" alone passes the typing filter but is rejected here; "IP" passes.
            if (telno == "I") {
                editor::ErrorBox(this, "通報先電話番号が不正です。", "更新");
                return false;
            }
            if (telno.find_first_not_of(kTelChars) != std::string::npos) {
                editor::ErrorBox(this, "通報先電話番号に不正な文字が含まれています", "更新");
                return false;
            }
            dest.telno = telno;
            anyEntry_ = true;
        } else {
            dest.telno = std::string(24, '_');
            if (r == 1)
                aEmpty_ = true;
        }
        const std::string subaddr = d.GetCellText(2, r);
        if (!subaddr.empty()) {
            if (editor::HasWideCharacter(subaddr)) {
                editor::ErrorBox(this, "サブアドレスに不正な文字が含まれています", "更新");
                return false;
            }
            dest.subaddr = subaddr;
            anyEntry_ = true;
        } else {
            dest.subaddr = std::string(12, ' ');
        }
        if (r > 3)
            continue;
        const int index = ListIndex(d, 3, r);
        // Maps the list position back to the stored method code; no choice or no matching code is
        // an error.
        const int code = index < 0 ? -1 : editor::CommMethodAt(Mode(), lineKind_, index);
        if (code < 0) {
            editor::ErrorBox(this, "通信方式が不正です。", "更新");
            return false;
        }
        dest.method = code;
        dest.periodic = std::max(0, ListIndex(d, 4, r));
    }
    return true;
}

// Builds each row's pattern as four '1'/'0' characters and its output as device code plus
// two-digit channel, so "O05" with channel 12 gives "O0512". With no device the output is "_____"
// and the channel must be 0. The line-break row keeps its pattern and end and only its output is
// checked. The failing cell goes to errorCol_/errorRow_.
bool CReportDestPage::ValidateSpecialRows() {
    ui::CSpreadSheet& s = *special_;
    s.SetEditing(false);
    for (int k = 0; k < kRows; ++k) {
        SpecialRow& row = edited_.rows[static_cast<std::size_t>(k)];
        const int r = k + 1;
        if (k == kTestRow && NarrowMode())
            continue;  // the stored TEST settings stay
        if (k != kLineBreakRow) {
            row.pattern.clear();
            for (int i = 0; i < 4; ++i)
                row.pattern += s.GetCellText(kFirstContactCol + i, r) == "1" ? '1' : '0';
            row.end = std::max(0, ListIndex(s, kEndCol, r));
        }
        if (!row.hasOutput)
            continue;
        const int deviceIndex = ListIndex(s, kDeviceCol, r);
        // An index outside devices_ counts as no device.
        const std::string code = deviceIndex >= 0 && deviceIndex < static_cast<int>(devices_.size())
                                     ? devices_[static_cast<std::size_t>(deviceIndex)].code
                                     : "___";
        const int channel = std::max(0, ListIndex(s, kChannelCol, r));
        int maxChannel = 0;
        // Largest channel per device letter; any other code leaves 0, so every channel fails
        // unless there is no device.
        switch (code[0]) {
            case 'T':
                maxChannel = 3;
                break;
            case 'S':
                maxChannel = 30;
                break;
            case 'I':
                maxChannel = 6;
                break;
            case 'O':
                maxChannel = 15;
                break;
            default:
                break;
        }
        const bool noDevice = code[0] == '_';
        if ((noDevice && channel != 0) || (!noDevice && (channel < 1 || channel > maxChannel))) {
            editor::ErrorBox(this, noDevice ? "装置ＩＤを選択してください。" : "チャンネルＩＤが不正です。",
                             "更新");
            errorCol_ = noDevice ? kDeviceCol : kChannelCol;
            errorRow_ = r;
            return false;
        }
        row.output = code + (noDevice ? std::string("__") : text::StrPrintf("%02d", channel));
    }
    return true;
}

// Destination errors only show their box; for a row error, focus also moves to the failing cell.
CReportDestPage::Check CReportDestPage::Validate() {
    if (!ValidateDestinations())
        return Check::BadDestination;
    if (!ValidateSpecialRows()) {
        special_->SetFocus();
        special_->SetActiveCell(errorCol_, errorRow_);
        return Check::BadRow;
    }
    return Check::Ok;
}

// A number-free A with other entries always asks first, whatever the caller. Otherwise only a save
// from the key asks for confirmation; a save on close goes ahead.
bool CReportDestPage::AskSave(bool fromKey) {
    if (aEmpty_ && anyEntry_)
        return ui::MessageBox(this, "通報先Ａの電話番号が未入力ですが保存しますか？", "更新",
                              ui::mb::YesNo | ui::mb::IconInformation) == ui::IDYES;
    if (!fromKey)
        return true;
    return ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                          ui::mb::YesNo | ui::mb::IconInformation) == ui::IDYES;
}

bool CReportDestPage::SaveAll() {
    // The lambda works on a snapshot. It returns nullptr on success or the message of the first
    // step that failed.
    const Data edited = edited_;
    const std::string& termId = CurrentTerminal.TERM_ID;
    const bool written = editor::WriteInOneTransaction(this, kWriteDestinations, [&]() -> const char* {
        // The destinations are columns of the row the line page edits too: the rest of it stays as stored.
        KIHON_REC kihon;
        // The whole row is read again, so that only the destination columns change.
        if (!editor::ReadKihonRow(termId, kihon))
            return kWriteDestinations;
        for (int n = 0; n < kDestinations; ++n) {
            const DestColumns& c = kDestColumns[static_cast<std::size_t>(n)];
            const Destination& d = edited.destinations[static_cast<std::size_t>(n)];
            kihon.*c.telno = d.telno;
            kihon.*c.subaddr = d.subaddr;
            if (c.method != nullptr) {
                kihon.*c.method = static_cast<std::uint8_t>(d.method);
                kihon.*c.periodic = static_cast<std::uint8_t>(d.periodic);
            }
        }
        if (CKihonTable().WriteRecord(&kihon) != 1)
            return kWriteDestinations;

        TOKKAISEN_REC line;
        TOKUTEI_OUT_REC out;
        line.TERM_ID = termId;
        out.TERM_ID = termId;
        for (int k = 0; k < kRows; ++k) {
            const SpecialRow& row = edited.rows[static_cast<std::size_t>(k)];
            // The line-break row has no event; its output goes into TEST's slot. The TEST row's
            // own output is not written, so the slot holds only the line-break row's value.
            if (k == kLineBreakRow) {
                out.TUHOSAKI[EventOf(kTestRow)] = row.output;
                continue;
            }
            line.EVENT[EventOf(k)] = {row.pattern, static_cast<std::uint8_t>(row.end)};
            if (k != kTestRow)
                out.TUHOSAKI[EventOf(k)] = row.output;
        }
        if (CTokKaisenTable().UpdateEvents(&line) != 1)
            return kWritePatterns;
        if (CTokuteiOutTable().UpdateDestinations(&out) != 1)
            return kWriteOutputs;
        return nullptr;
    });
    // loaded_ follows only a completed write, so a failed save leaves the stored view as it was.
    if (written)
        loaded_ = edited;
    return written;
}

// Does nothing when unmodified. Any failed step or a No answer leaves the page modified; only a
// full save clears it and records the item's update date.
void CReportDestPage::OnSave() {
    if (!IsModified())
        return;
    if (Validate() != Check::Ok || !AskSave(true) || !SaveAll())
        return;
    SetModified(false);
    SetItemUpdateDate(kItemSpecialLine, CurrentTerminal.TERM_ID);
}

// A row error also marks the special grid, so the operator sees where the close was stopped.
bool CReportDestPage::SaveForClose() {
    const Check check = Validate();
    if (check == Check::BadRow)
        special_->SetFocusMark(true);
    return check == Check::Ok && AskSave(false) && SaveAll();
}

// Marks the grid last left, as recorded by the LeavingCell handler.
void CReportDestPage::OnLeaveCancelled() {
    (lastGrid_ == 1 ? *dests_ : *special_).SetFocusMark(true);
}

// The print request describes the current terminal and this page's print kind.
void CReportDestPage::OnPrint() {
    PrintRequest req;
    req.PRINT_KIND = PrintKind::SpecialLine;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    req.TUHO_MODE = CurrentTerminal.TUHO_MODE;
    PrintByKind(this, req);
}
