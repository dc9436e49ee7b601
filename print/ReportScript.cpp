#include "print/ReportScript.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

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

ReportFailure RunSteps(const ReportScript& script) {
    const std::string path = PrintWorkDbPath();
    sql::Connection conn;
    try {
        conn.Open(path);
    } catch (const sql::Error&) {
        return ReportFailure::WorkDb;
    }
    for (const ReportStep& step : script.Steps()) {
        if (!step.macro.empty()) {
            if (RunReportMacro(path, step.macro) != 1) {
                return ReportFailure::Macro;
            }
            continue;
        }
        if (ExecutePrintStatement(conn, "delete from " + sql::QuoteIdent(step.table)) != 1) {
            return ReportFailure::WorkDb;
        }
        for (const ReportRow& row : step.rows) {
            const sql::Params params(row.begin(), row.end());
            if (ExecutePrintStatement(conn, InsertStatement(step.table, row.size()), params) != 1) {
                return ReportFailure::WorkDb;
            }
        }
    }
    return ReportFailure::None;
}

// Another program on this machine (an operator's second instance with a runtime folder of its own) prints
// through the same work tables: takes the print lock beside them, waiting while that program's report runs,
// the screens painting meanwhile. The kernel hands the lock on when its holder ends, however it ends. False
// when no lock file can be had: the print work database's folder is not usable either.
bool TakePrintLock(os::FileLock& lock) {
    if (lock.TryLock()) {
        return true;
    }
    if (!lock.IsOpen()) {
        return false;
    }
    // Waiting in the kernel, not in turns of trying: the lock goes to this program the moment it is free.
    std::future<bool> taken;
    try {
        taken = std::async(std::launch::async, [&lock] { return lock.Lock(-1); });
    } catch (const std::system_error&) {
        ui::BusyWait([&] { return lock.TryLock(); }, kPrintingNotice);  // no thread to spare: try in turns
        return true;
    }
    ui::BusyWait([&] { return taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                 kPrintingNotice);
    return taken.get();
}

}  // namespace

int RunReportScript(const ReportScript& script, ReportFailure* failure) {
    std::unique_lock lock(RunLock(), std::try_to_lock);
    if (!lock.owns_lock()) {
        if (holder.load() == std::this_thread::get_id()) {
            return 0;
        }
        ui::BusyWait([&] { return lock.try_lock(); }, kPrintingNotice);
    }
    holder = std::this_thread::get_id();
    ReportFailure failed = ReportFailure::WorkDb;
    {
        // Held from the first statement until the last macro's report application has ended.
        os::FileLock machine(PrintWorkLockPath(), os::FileLock::Sharing::AllUsers);
        if (TakePrintLock(machine)) {
            failed = RunSteps(script);
        }
    }
    holder = std::thread::id();
    if (failure != nullptr) {
        *failure = failed;
    }
    return failed == ReportFailure::None ? 1 : 0;
}
