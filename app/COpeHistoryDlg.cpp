/*
 * Shows the operation log, read-only, in a spreadsheet grid. SetupGrid gives the grid six columns
 * with headers and widths from kColumns, single-row selection and a lock. LoadLog then fills one
 * grid row for each row returned by OpeLogReader, in the order returned. Only the help button and
 * Escape act on the screen.
 */
#include "app/COpeHistoryDlg.h"

#include <array>

#include "app/OpeLogReader.h"
#include "core/AppState.h"
#include "core/HelpPage.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

// Header text and width of one grid column. The width goes unchanged to SetColumnWidth, and the
// array order is the display order.
struct Column {
    const char* header;
    double width;
};

constexpr std::array<Column, 6> kColumns{{
    {"操作日時", 18},
    {"送信機ID", 14},
    {"操作内容", 20},
    {"操作詳細", 32},
    {"操作結果", 8},
    {"操作者", 20},
}};

ui::DialogTemplate OpeHistoryTemplate() {
    using D = COpeHistoryDlg;
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 136;
    t.caption = "02:操作履歴";
    t.cx = 537;
    t.cy = 311;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Label, "ログインユーザ", 370, 8, 60, 12, st::CenterV},
        {D::IDC_LOGIN_USER, ControlKind::Label, "", 432, 7, 98, 14, st::Sunken | st::CenterV},
        {D::IDC_GRID, ControlKind::Grid, "", 7, 27, 523, 248, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 384, 285, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 460, 285, 70, 18, 0},
    };
    return t;
}

}  // namespace

COpeHistoryDlg::COpeHistoryDlg(ui::Window* parent) : ui::Dialog(OpeHistoryTemplate(), parent) {
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    SetKeys({{ui::Key::Escape, ui::IDCANCEL}, {ui::Key::F12, IDC_HELP}});
}

bool COpeHistoryDlg::OnInitDialog() {
    SetWindowText(text::StrPrintf("%02d:操作履歴", kScreen));
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    SetupGrid();
    LoadLog();
    // Returns false, with the focus already moved to the grid by LoadLog.
    return false;
}

void COpeHistoryDlg::SetupGrid() {
    auto& grid = *grid_;
    grid.SetColumnCount(static_cast<int>(kColumns.size()));
    grid.SetRowCount(0);
    grid.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleRow);
    grid.SetSelectionColors(0xFF0000, 0xFFFFFF);
    // No column or row starts selected.
    grid.SelectColumn(-1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        // Row 0 carries the headers, and column indexes start at 1, so kColumns[0] ("操作日時") lands
        // in column 1.
        grid.SetCellText(static_cast<int>(c) + 1, 0, kColumns[c].header);
        grid.SetColumnWidth(static_cast<int>(c) + 1, kColumns[c].width);
    }
}

void COpeHistoryDlg::LoadLog() {
    auto& grid = *grid_;
    const std::vector<OpeLogRow> rows = OpeLogReader::ReadNewestFirst();
    // The row count is set once before filling. Log row r goes to grid row r+1, below the header,
    // so the third row read fills grid row 3.
    grid.SetRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].cells.size(); ++c) {
            grid.SetCellText(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r].cells[c]);
        }
    }
    grid.SetFocus();
}

void COpeHistoryDlg::OnHelp() {
    OpenHelpPage(this, kScreen);
}
