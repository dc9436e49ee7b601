/*
 * Shows the terminal's error log, which the CLogViewDlg base reads through a session and then
 * hands to OnReadDone. OnReadDone unpacks the pages into entries_, which the grid, the CSV lines
 * and F9 all read. The kind list only filters what the grid shows. Saving always writes every
 * non-empty entry.
 */
#include "link/CErrorLogViewDlg.h"

#include "platform/text/Text.h"

namespace {

constexpr CLogViewDlg::Column kColumns[] = {
    {"No.", 4.5},
    {"起動時刻", 12.0},
    {"操作元", 16.0},
    {"ログ内容", 20.0},
};

// Each entry's position in this list is the kind index passed to ErrorLogKindLists and to the
// printer.
constexpr const char* kKinds[] = {"全て", "発信・着信LOG", "登録・制御LOG", "エラーLOG", "その他"};

ui::DialogTemplate ErrorLogTemplate() {
    using ui::ControlKind;
    using D = CErrorLogViewDlg;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "ログ表示";
    t.cx = 280;
    t.cy = 345;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    const unsigned field = st::Sunken | st::CenterV;
    t.controls = {
        {ids::IDC_LOGIN_USER, ControlKind::Label, "", 134, 7, 139, 14, field},
        {-1, ControlKind::Label, "物件ＩＤ", 13, 33, 43, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 60, 33, 61, 13, field},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 60, 48, 183, 13, field},
        {-1, ControlKind::GroupBox, "", 7, 25, 266, 43, 0},
        {-1, ControlKind::GroupBox, "ログ種別", 7, 73, 266, 32, 0},
        {D::IDC_KIND, ControlKind::ComboBox, "", 14, 85, 100, 100, 0},
        {-1, ControlKind::GroupBox, "ログ", 7, 109, 266, 205, 0},
        {D::IDC_GRID, ControlKind::Grid, "", 13, 121, 254, 187, 0},
        {ids::IDC_SAVE, ControlKind::Button, "F2:保存", 7, 321, 50, 17, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9:印刷", 60, 321, 50, 17, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 170, 321, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 223, 321, 50, 17, st::Default},
        {D::IDC_HIDDEN_OK, ControlKind::Button, "Button1", 115, 324, 50, 14, st::Hidden | st::Disabled},
    };
    return t;
}

constexpr CLogViewDlg::Profile kProfile = {
    CErrorLogViewDlg::kScreenNo,
    "ログ表示",
    kCommErrorLogRead,
    "エラーログの読込みに失敗しました。",
    "ERR",
    "ERROR.CSV",
    "エラーログを保存しました。",
    "保存異常。エラーログを保存出来ません。",
};

}  // namespace

CErrorLogViewDlg::CErrorLogViewDlg(ui::Window* parent, Printer printer)
    : CLogViewDlg(ErrorLogTemplate(), parent, kProfile, IDC_GRID), printer_(std::move(printer)) {
    // Only a confirmed choice refills the list, not each step through the open list.
    MapCommand(IDC_KIND, ui::Notify::SelEndOk, [this] { OnKindSelected(); });
}

void CErrorLogViewDlg::InitList() {
    for (const char* kind : kKinds) {
        kind_->AddString(kind);
    }
    kind_->SetCurSel(kLogAll);
    SetupGrid(kColumns);
}

void CErrorLogViewDlg::OnKindSelected() {
    FillGrid();
}

// The kind is reset to all before filling, so a fresh read always starts with the full list.
void CErrorLogViewDlg::OnReadDone(const CommJobData& job) {
    kind_->SetCurSel(kLogAll);
    entries_ = UnpackLogPages(job.ErrorLogBuf, job.ErrorLogPages);
    FillGrid();
}

// Rows are renumbered for each filter; the seventh listed entry shows "0007". That number can
// differ from the entry's number in the CSV, which counts every entry.
void CErrorLogViewDlg::FillGrid() {
    ui::CSpreadSheet& grid = Grid();
    const int kind = kind_->GetCurSel();
    grid.SetRowCount(0);
    int row = 0;
    for (const ErrorLogEntry& entry : entries_) {
        // Empty entries are never listed, and neither are entries the chosen kind leaves out.
        if (IsEmptyErrorLogEntry(entry) || !ErrorLogKindLists(kind, entry)) {
            continue;
        }
        ++row;
        grid.SetRowCount(row);
        grid.SetCellText(1, row, text::StrPrintf("%04d", row));
        grid.SetCellText(2, row, LogEntryTime(entry));
        grid.SetCellText(3, row, ErrorLogOperator(entry));
        grid.SetCellText(4, row, ErrorLogContent(entry));
    }
}

std::vector<CsvLine> CErrorLogViewDlg::CsvLines() const {
    // Every entry, whatever kind the list shows, numbered from 1 without zeros in front.
    std::vector<CsvLine> lines;
    int n = 0;
    for (const ErrorLogEntry& entry : entries_) {
        if (IsEmptyErrorLogEntry(entry)) {
            continue;
        }
        ++n;
        lines.push_back(
            {text::StrPrintf("%d", n), LogEntryTime(entry), ErrorLogOperator(entry), ErrorLogContent(entry)});
    }
    return lines;
}

void CErrorLogViewDlg::PrintSelected() {
    // Without a printer, F9 does nothing.
    if (printer_) {
        printer_(*this, kind_->GetCurSel(), Grid());
    }
}
