/*
 * Prints the rows selected in a log viewer's grid as the alarm-history or error-log report. Each
 * public printer first confirms there is a printer. It then turns each selection block into one
 * ReportRow that starts with a running number and the current terminal's displayed ID and name.
 * Print puts those rows into the report's work table and runs its macro. The viewers' F9 entry
 * points build a request from CurrentTerminal and discard the result.
 */
#include "db/TermList.h"
#include "print/Fillers.h"
#include "print/PrintWorkDb.h"
#include "print/ReportScript.h"
#include "print/ReportText.h"

using namespace report_text;

namespace {

// One row per selection block, from the block's first grid row.
template <class MakeRow>
std::vector<ReportRow> SelectedRows(const ui::CSpreadSheet& grid, MakeRow makeRow) {
    std::vector<ReportRow> rows;
    const int blocks = grid.GetSelectionCount();
    for (int i = 0; i < blocks; ++i) {
        // Only the block's first row counts: a block over grid rows 3 to 5 gives one report line,
        // from row 3.
        const int gridRow = grid.GetSelection(i).row1;
        // The running number follows the block order, not the grid row: the third block is
        // numbered 3 wherever it sits.
        rows.push_back(
            makeRow(static_cast<long>(i) + 1, [&](int col) { return grid.GetCellText(col, gridRow); }));
    }
    return rows;
}

int Print(const ui::Window* owner, const char* table, const char* macro, std::vector<ReportRow> rows) {
    ReportScript script;
    // Taken before the rows are moved into the table. With nothing selected the table is still
    // given, but no macro runs, so nothing reaches the printer.
    const bool any = !rows.empty();
    script.Table(table, std::move(rows));
    if (any) {
        script.Macro(macro);
    }
    ReportFailure failed = ReportFailure::None;
    const int result = RunReportScript(script, &failed);
    // Only the work database failure is told here.
    if (failed == ReportFailure::WorkDb) {
        ShowWorkDbFailure(owner);
    }
    return result;
}

}  // namespace

int PrintAlarmHistory(const ui::Window* owner, const PrintRequest& /*req*/, const ui::CSpreadSheet& grid) {
    if (!ConfirmDefaultPrinter(owner)) {
        return 0;
    }
    const std::string id = DisplayTermId(CurrentTerminal.TERM_ID);
    auto rows = SelectedRows(grid, [&](long n, auto cell) {
        ReportRow row{Num(n), id, CurrentTerminal.TERM_NAME};
        // Grid columns 2 to 8 are copied as text, and column 9 is reduced to its leading number,
        // giving 11 fields a line.
        for (int col = 2; col <= 8; ++col) {
            row.push_back(cell(col));
        }
        row.push_back(Num(LeadingNumber(cell(9))));
        return row;
    });
    return Print(owner, "T_HAPPORIREKI", "M_HRIREKI", std::move(rows));
}

int PrintErrorLog(const ui::Window* owner, int category, const PrintRequest& /*req*/,
                  const ui::CSpreadSheet& grid) {
    if (!ConfirmDefaultPrinter(owner)) {
        return 0;
    }
    const std::string label =
        Label({"全て", "発信・着信LOG", "登録・制御LOG", "エラーLOG", "その他"}, category);
    const std::string id = DisplayTermId(CurrentTerminal.TERM_ID);
    auto rows = SelectedRows(grid, [&](long n, auto cell) {
        return ReportRow{Num(n), label, id, CurrentTerminal.TERM_NAME, cell(2), cell(3), cell(4)};
    });
    return Print(owner, "T_ERRORLOG", "M_ERRORLOG", std::move(rows));
}

void PrintAlarmHistoryRows(const ui::Window& owner, const ui::CSpreadSheet& grid) {
    PrintRequest req;
    req.PRINT_KIND = PrintKind::AlarmHistory;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    PrintAlarmHistory(&owner, req, grid);
}

void PrintErrorLogRows(const ui::Window& owner, int category, const ui::CSpreadSheet& grid) {
    PrintRequest req;
    req.PRINT_KIND = PrintKind::ErrorLog;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    PrintErrorLog(&owner, category, req, grid);
}
