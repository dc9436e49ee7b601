#include "print/PrintWorkDb.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "platform/os/Process.h"
#include "platform/printserver/PrintServer.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr const char* kCaption = "QN_KR7720RmtPc";

}  // namespace

std::string PrintWorkDbPath() {
    return AppFolder + "MDB/Prt_Data.mdb";
}

std::string PrintWorkLockPath() {
    return AppFolder + "MDB/Prt_Data.lock";
}

int ExecutePrintStatement(sql::Connection& conn, std::string_view statement, const sql::Params& params) {
    const int depth = conn.TransactionDepth();
    try {
        conn.BeginTrans();
        conn.Execute(statement, params);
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

int RunReportMacro(const std::string& dbPath, const std::string& macro) {
    const std::string program = AppFolder + std::string(kReportProgram);
    if (::access(program.c_str(), X_OK) != 0) {
        // The message names the report program this system installs beside itself.
        ui::MessageBox(nullptr, std::string(kReportProgram) + "が見つかりません", kCaption,
                       ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    os::Process process;
    if (!process.Start(program, {dbPath, "/RUNTIME", "/X", macro})) {
        ui::MessageBox(nullptr, "起動失敗", kCaption, ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    ui::BusyWait([&] { return !process.IsRunning(); }, "印刷中です。しばらくお待ちください。");
    const int status = process.ExitCode();
    WriteDebugLog("%s %s exit %d", 3, std::string(kReportProgram).c_str(), macro.c_str(), status);
    if (status != 0) {
        // A report that failed inside the report application is not printed.
        ui::MessageBox(nullptr, "印刷処理でエラーが発生しました。", kCaption,
                       ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    return 1;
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
    // A print server that cannot be asked is no proof that no printer is set: the report then fails with the
    // print error, which says what happened, where "no default printer" would send the operator to set one.
    printserver::PrintServer server;
    return server.FindDefault() == printserver::Lookup::NotSet ? 0 : 1;
}
