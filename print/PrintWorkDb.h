// The print work database and the pieces every report shares: its path, the statement runner, the report
// runner that has QuilmarReport print a macro, and the default-printer check.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/sql/Sql.h"

namespace ui {
class Window;
}

// <data folder>MDB/Prt_Data.mdb — the one spelling of its path.
std::string PrintWorkDbPath();
// <data folder>MDB/.Prt_Data.mdb.lock: the lock of those who may write the print work database, held by
// the program whose report fills the work tables until its report application has finished; every program
// that prints from this folder, whichever user runs it, takes it.
std::string PrintWorkLockPath();

// One statement in a transaction of its own: 1 done (committed), 0 failed (rolled back; nothing shown).
int ExecutePrintStatement(sql::Connection& conn, std::string_view statement, const sql::Params& params = {});
// One row of a work table (its values in column order) added in a transaction of its own, the same way; a
// row the table did not take has failed.
int InsertPrintRow(sql::Connection& conn, std::string_view table, const sql::Params& values);

// Who tells the operator that a report did not reach the printer (the report application failed, or another
// program's report kept the print lock): the report itself with ShowPrintFailure, or its caller, which tells
// it once for all its reports (the batch print, at its end).
enum class PrintErrorTold { ByReport, ByCaller };

// How long the report application may take for one macro, two minutes: far beyond any real print (the longest
// report of a terminal filled to the brim takes about a second), so one still running then never ends (a work
// database that keeps it busy, a print server that keeps it waiting): it is ended, and the report has failed.
// Tests shorten it.
extern std::chrono::milliseconds ReportAppTimeLimit;

// Starts <ProgramFolder>QuilmarReport (the one beside the program file, never one of the data folder) on the
// database with the macro (an argument vector, never a shell) and waits for it to end, up to
// ReportAppTimeLimit; on the UI thread the screens keep painting and show that printing is under way. 1 when
// it printed; 0, after a message box, when it is missing or cannot be started; 0 when it ended in failure or
// was ended at the limit, after the print error where the report tells it. Its exit status goes to the debug
// log with the line it ended with (the print server's reason for a failure).
int RunReportMacro(const std::string& dbPath, const std::string& macro,
                   PrintErrorTold told = PrintErrorTold::ByReport);

// Tells the operator that a report did not reach the printer: "印刷処理でエラーが発生しました。".
void ShowPrintFailure();

// Tells the operator that a report ended in the print work database (it could not be opened or a statement
// failed): "印刷用ＭＤＢがありません。" when the file is gone, else
// "印刷データの作成中にエラーが発生しました。".
void ShowWorkDbFailure(const ui::Window* owner);

// 1 when there is somewhere to print: QUILMAR_PDF_DIR is set (reports become PDF files there) or CUPS has a
// default printer; 0 when the print server answers that it has none; -1 when it cannot be asked (not
// reached, an error answered, no answer in time: the reason goes to the debug log). The print server is asked
// on a thread of its own, for a bounded time, the screens painting meanwhile.
int CheckDefaultPrinter();

// CheckDefaultPrinter, telling the operator when there is nowhere to print:
// "標準のプリンタが設定されていません。" when the print server has no default printer, the print error when
// it cannot be asked. True when printing may go on.
bool ConfirmDefaultPrinter(const ui::Window* owner);

// What the waiting window says while a report is under way.
inline constexpr const char* kPrintingNotice = "印刷中です。しばらくお待ちください。";

// The report application's file name beside the program file.
inline constexpr std::string_view kReportProgram = "QuilmarReport";
