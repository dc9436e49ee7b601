#include "print/PrintWorkDb.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <system_error>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "platform/os/Process.h"
#include "platform/printserver/PrintServer.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr const char* kCaption = "QN_KR7720RmtPc";
// A report application ended at its limit is given this long to be gone.
constexpr int kKilledReapMs = 10000;

// The last line a program wrote, without its line end.
std::string LastLine(const std::string& output) {
    const std::size_t end = output.find_last_not_of("\r\n");
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t newline = output.find_last_of('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return output.substr(start, end + 1 - start);
}

// Asks the print server for its default destination; a failure's reason goes to the debug log.
printserver::Lookup LookUpDefaultPrinter() {
    printserver::PrintServer server;
    const printserver::Lookup found = server.FindDefault();
    if (found != printserver::Lookup::Found) {
        WriteDebugLog("CheckDefaultPrinter %s", 1, server.Reason().c_str());
    }
    return found;
}

// Runs `write` in a transaction of its own: 1 done (committed), 0 failed (rolled back).
template <class Write>
int InTransactionOfItsOwn(sql::Connection& conn, Write&& write) {
    const int depth = conn.TransactionDepth();
    try {
        conn.BeginTrans();
        write();
        conn.CommitTrans();
        return 1;
    } catch (const sql::Error&) {
        try {
            while (conn.TransactionDepth() > depth) {
                conn.RollbackTrans();
            }
        } catch (const sql::Error&) {
            // The statement has failed either way; a rollback SQLite already did needs nothing more.
        }
        return 0;
    }
}

}  // namespace

// The longest report of a terminal filled to the brim takes under a second to make (as PDF, in a build with
// the sanitizers); the print server's own time-outs are 5 s a call.
std::chrono::milliseconds ReportAppTimeLimit = std::chrono::minutes(2);

std::string PrintWorkDbPath() {
    return AppFolder + "MDB/Prt_Data.mdb";
}

std::string PrintWorkLockPath() {
    return AppFolder + "MDB/.Prt_Data.mdb.lock";
}

int ExecutePrintStatement(sql::Connection& conn, std::string_view statement, const sql::Params& params) {
    return InTransactionOfItsOwn(conn, [&] { conn.Execute(statement, params); });
}

int InsertPrintRow(sql::Connection& conn, std::string_view table, const sql::Params& values) {
    std::string text = "insert into " + sql::QuoteIdent(table) + " values (";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += i == 0 ? "?" : ", ?";
    }
    text += ')';
    return InTransactionOfItsOwn(conn, [&] { sql::InsertOne(conn, text, values); });
}

int RunReportMacro(const std::string& dbPath, const std::string& macro, PrintErrorTold told) {
    const std::string program = ProgramFolder + std::string(kReportProgram);
    if (::access(program.c_str(), X_OK) != 0) {
        // The message names the report program this system installs beside itself.
        ui::MessageBox(nullptr, std::string(kReportProgram) + "が見つかりません", kCaption,
                       ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    os::Process process;
    // Its standard error is kept: the line it ends with says why it failed, for the debug log.
    if (!process.Start(program, {dbPath, "/RUNTIME", "/X", macro}, os::Process::Errors::Keep)) {
        ui::MessageBox(nullptr, "起動失敗", kCaption, ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + ReportAppTimeLimit;
    bool overran = false;
    ui::BusyWait(
        [&] {
            overran = process.IsRunning() && std::chrono::steady_clock::now() >= deadline;
            return overran || !process.IsRunning();
        },
        kPrintingNotice);
    if (overran) {
        process.Kill(SIGKILL);
        process.Wait(kKilledReapMs);
    }
    const int status = overran ? -1 : process.ExitCode();
    // Passed on to this program's standard error, where the report application's lines always went.
    std::fputs(process.ErrorOutput().c_str(), stderr);
    WriteDebugLog("%s %s exit %d %s", 4, std::string(kReportProgram).c_str(), macro.c_str(), status,
                  overran ? "ended: it ran past its time limit" : LastLine(process.ErrorOutput()).c_str());
    if (status != 0) {
        // A report that failed inside the report application is not printed.
        if (told == PrintErrorTold::ByReport) {
            ShowPrintFailure();
        }
        return 0;
    }
    return 1;
}

void ShowPrintFailure() {
    ui::MessageBox(nullptr, "印刷処理でエラーが発生しました。", kCaption, ui::mb::Ok | ui::mb::IconWarning);
}

void ShowWorkDbFailure(const ui::Window* owner) {
    std::error_code ec;
    const bool missing = !std::filesystem::exists(PrintWorkDbPath(), ec);
    ui::MessageBox(owner,
                   missing ? "印刷用ＭＤＢがありません。" : "印刷データの作成中にエラーが発生しました。",
                   "エラー", ui::mb::Ok | ui::mb::IconError);
}

int CheckDefaultPrinter() {
    const char* pdfDir = std::getenv("QUILMAR_PDF_DIR");
    if (pdfDir != nullptr && *pdfDir != '\0') {
        return 1;
    }
    // The server may keep the lookup waiting up to its time-outs: the screens paint meanwhile.
    printserver::Lookup found = printserver::Lookup::Unreachable;
    try {
        std::future<printserver::Lookup> asked = std::async(std::launch::async, LookUpDefaultPrinter);
        ui::BusyWait([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                     kPrintingNotice);
        found = asked.get();
    } catch (const std::system_error&) {
        found = LookUpDefaultPrinter();  // no thread to spare: the wait is bounded all the same
    }
    switch (found) {
        case printserver::Lookup::Found:
            return 1;
        case printserver::Lookup::NotSet:
            return 0;
        case printserver::Lookup::Unreachable:
            break;
    }
    // A print server that cannot be asked is no proof that no printer is set: "no default printer" would send
    // the operator to set one.
    return -1;
}

bool ConfirmDefaultPrinter(const ui::Window* owner) {
    switch (CheckDefaultPrinter()) {
        case 1:
            return true;
        case 0:
            ui::MessageBox(owner, "標準のプリンタが設定されていません。", "エラー",
                           ui::mb::Ok | ui::mb::IconError);
            return false;
        default:
            ui::MessageBox(owner, "印刷処理でエラーが発生しました。", "エラー",
                           ui::mb::Ok | ui::mb::IconError);
            return false;
    }
}
