/*
 * Builds the alarm history screen on top of CLogViewDlg. The constructor hands the base a dialog
 * template, a column list and a profile of texts and file names. This class turns a finished read
 * into entries, fills the grid without the empty ones, supplies the rows for the CSV file and
 * passes F9 to an injected printer. Entries and grid rows can differ in count, because the grid
 * skips entries.
 */
#include "link/CAlarmHistoryViewDlg.h"

#include "platform/text/Text.h"

namespace {

// Titles and relative widths of the grid columns, left to right.
constexpr CLogViewDlg::Column kColumns[] = {
    // The state holds a sensor name of 24 bytes between the key and the longest event text.
    {"No.", 4.5},   {"起動時刻", 11.0}, {"エリア番号", 10.0}, {"装置", 5.0},     {"CH", 4.0},
    {"状態", 37.5}, {"シリアル№", 9.5}, {"発報状況", 12.0},   {"再呼回数", 8.5},
};

ui::DialogTemplate AlarmHistoryTemplate() {
    using ui::ControlKind;
    using D = CAlarmHistoryViewDlg;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "発報履歴表示";
    t.cx = 477;
    t.cy = 330;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    // Shared style of the sunken boxes that show values, as opposed to their captions.
    const unsigned field = st::Sunken | st::CenterV;
    t.controls = {
        {ids::IDC_LOGIN_USER, ControlKind::Label, "", 331, 7, 139, 14, field},
        {-1, ControlKind::Label, "物件ＩＤ", 13, 33, 43, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 60, 33, 61, 13, field},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 60, 48, 183, 13, field},
        {-1, ControlKind::GroupBox, "", 7, 25, 463, 43, 0},
        {D::IDC_GRID, ControlKind::Grid, "", 7, 75, 463, 224, 0},
        {ids::IDC_SAVE, ControlKind::Button, "F2:保存", 7, 306, 50, 17, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9:印刷", 60, 306, 50, 17, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 367, 306, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 420, 306, 50, 17, st::Default},
    };
    return t;
}

constexpr CLogViewDlg::Profile kProfile = {
    CAlarmHistoryViewDlg::kScreenNo,
    "発報履歴表示",
    kCommHistoryRead,
    "発報履歴の読込みに失敗しました。",
    "RIREKI",
    "RIREKI.CSV",
    "発報履歴を保存しました。",
    "保存異常。発報履歴を保存出来ません。",
};

}  // namespace

CAlarmHistoryViewDlg::CAlarmHistoryViewDlg(ui::Window* parent, Printer printer)
    : CLogViewDlg(AlarmHistoryTemplate(), parent, kProfile, IDC_GRID), printer_(std::move(printer)) {}

void CAlarmHistoryViewDlg::InitList() {
    SetupGrid(kColumns);
}

void CAlarmHistoryViewDlg::OnReadDone(const CommJobData& job) {
    // Every unpacked entry is kept, empty ones included, so an entry's index is its position in
    // the read pages.
    entries_ = UnpackLogPages(job.HistoryBuf, job.HistoryPages);
    FillGrid();
}

void CAlarmHistoryViewDlg::FillGrid() {
    ui::CSpreadSheet& grid = Grid();
    int row = 0;
    // Rows are counted only for shown entries, but the number passed is the entry's position i +
    // 1. With entry 2 empty, entry 3 lands on row 2 and shows number 3.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (IsEmptyHistoryEntry(entries_[i])) {
            continue;
        }
        ++row;
        // The grid grows by one row just before that row's cells are set.
        grid.SetRowCount(row);
        const auto texts = HistoryRowTexts(entries_[i], static_cast<int>(i) + 1);
        for (int col = 1; col <= kHistoryColumns; ++col) {
            grid.SetCellText(col, row, texts[static_cast<std::size_t>(col - 1)]);
        }
    }
}

std::vector<CsvLine> CAlarmHistoryViewDlg::CsvLines() const {
    // The grid's row number, then columns 2 to 9 as they stand: the "No." column is not saved.
    const ui::CSpreadSheet& grid = Grid();
    std::vector<CsvLine> lines;
    for (int row = 1; row <= grid.GetRowCount(); ++row) {
        // The saved number is the grid row, not the shown number: in the example above, the row
        // showing 3 is saved as 2.
        CsvLine line{text::StrPrintf("%d", row)};
        for (int col = 2; col <= kHistoryColumns; ++col) {
            line.push_back(grid.GetCellText(col, row));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void CAlarmHistoryViewDlg::PrintSelected() {
    // With no printer given, F9 does nothing.
    if (printer_) {
        printer_(*this, Grid());
    }
}
