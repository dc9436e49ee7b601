#include "print/ReportScript.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "db/PrintDbSchema.h"
#include "platform/os/Clock.h"
#include "platform/os/FileLock.h"
#include "platform/sql/Sql.h"
#include "platform/ui/BusyWait.h"
#include "print/PrintWorkDb.h"

namespace {

// The work tables are shared by every report: one run at a time, whichever thread it runs on.
std::mutex& RunLock() {
    static std::mutex lock;
    return lock;
}
// The thread whose run holds the lock: a run started from inside that run's own wait (a timer or posted
// message handled meanwhile) would wait for itself.
std::atomic<std::thread::id> holder{};

std::string InsertStatement(const std::string& table, std::size_t values) {
    std::string s = "insert into " + sql::QuoteIdent(table) + " values (";
    for (std::size_t i = 0; i < values; ++i) {
        s += i == 0 ? "?" : ", ?";
    }
    return s + ")";
}

// Empties the step's work table and writes its rows, in order; run in one transaction, so that a fill that
// fails half way leaves the table as it was. (A transaction of each row's own makes, syncs and removes the
// journal at every row: minutes for a list of 30000 terminals, the print lock held all that time.)
void FillWorkTable(sql::Connection& conn, const ReportStep& step) {
    conn.Execute("delete from " + sql::QuoteIdent(step.table));
    // The statement and the values' buffers are made once and used for row after row.
    std::string insert;
    sql::Params params;
    for (const ReportRow& row : step.rows) {
        if (insert.empty() || row.size() != params.size()) {
            insert = InsertStatement(step.table, row.size());
        }
        params.assign(row.begin(), row.end());
        // A row the table did not take (a conflict it ignores) fails the fill.
        if (conn.Execute(insert, params) != 1) {
            throw sql::Error({sql::ErrorItem{SQLITE_CONSTRAINT, "the row was not added: the table ignored it",
                                             "Execute", "23000", SQLITE_CONSTRAINT}});
        }
    }
}

ReportFailure RunSteps(const ReportScript& script, PrintErrorTold told) {
    const std::string path = PrintWorkDbPath();
    sql::Connection conn;
    try {
        conn.Open(path, install::PrintDbOwnSchema());
    } catch (const sql::Error&) {
        return ReportFailure::WorkDb;
    }
    for (const ReportStep& step : script.Steps()) {
        if (!step.macro.empty()) {
            if (RunReportMacro(path, step.macro, told) != 1) {
                return ReportFailure::Macro;
            }
            continue;
        }
        if (ExecutePrintStatements(conn, [&] { FillWorkTable(conn, step); }) != 1) {
            return ReportFailure::WorkDb;
        }
    }
    return ReportFailure::None;
}

// How long a report waits for another program's report that holds the print lock. A report holds it for its
// statements and its report application, whose print server is bounded by time-outs of its own; one held
// longer is stuck, and the waiting report ends with the print error rather than waiting for ever.
constexpr int kPrintLockWaitMs = 30000;

// Another program printing from this data folder (another operator's, or a second instance with a runtime
// folder of its own) prints through the same work tables: takes the print lock of those who may write them,
// waiting while that program's report runs, the screens painting meanwhile. The kernel hands the lock on when
// its holder ends, however it ends.
ReportFailure TakePrintLock(os::FileLock& lock) {
    if (lock.TryLock()) {
        return ReportFailure::None;
    }
    if (!lock.IsOpen()) {
        return ReportFailure::WorkDb;  // no lock file can be had: the work database cannot be written either
    }
    const std::uint32_t deadline = os::TickCount() + kPrintLockWaitMs;
    ui::BusyWait([&] { return lock.TryLock() || os::TickReached(os::TickCount(), deadline); },
                 kPrintingNotice);
    return lock.IsLocked() ? ReportFailure::None : ReportFailure::Lock;
}

}  // namespace

int RunReportScript(const ReportScript& script, ReportFailure* failure, PrintErrorTold told) {
    std::unique_lock lock(RunLock(), std::try_to_lock);
    if (!lock.owns_lock()) {
        if (holder.load() == std::this_thread::get_id()) {
            return 0;
        }
        ui::BusyWait([&] { return lock.try_lock(); }, kPrintingNotice);
    }
    holder = std::this_thread::get_id();
    ReportFailure failed = ReportFailure::None;
    {
        // Held from the first statement until the last macro's report application has ended.
        os::FileLock writers(PrintWorkLockPath(), PrintWorkDbPath());
        failed = TakePrintLock(writers);
        if (failed == ReportFailure::None) {
            failed = RunSteps(script, told);
        }
    }
    holder = std::thread::id();
    lock.unlock();
    if (failed == ReportFailure::Lock && told == PrintErrorTold::ByReport) {
        ShowPrintFailure();
    }
    if (failure != nullptr) {
        *failure = failed;
    }
    return failed == ReportFailure::None ? 1 : 0;
}
