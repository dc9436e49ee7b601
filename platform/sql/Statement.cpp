#include "platform/sql/Statement.h"

#include <atomic>
#include <cctype>
#include <utility>

#include "platform/sql/SchemaGuard.h"

namespace sql {

namespace {

// How often one statement is prepared again after the schema was found to have changed and checked again.
constexpr int kSchemaRechecks = 5;
const Params kNoParams;
std::atomic<StepFault> stepFault{nullptr};

}  // namespace

StepFault SetStepFault(StepFault fault) {
    return stepFault.exchange(fault);
}

Statement::Statement(Connection& conn, std::string_view sqlText, std::string_view source)
    : conn_(conn), source_(source), params_(&kNoParams) {
    if (!conn.IsOpen()) {
        conn.Fail(source, SQLITE_MISUSE, "the connection is not open");
    }
    // What a prepare reads of the schema is counted apart from any statement's steps.
    conn.meter_->Reset();
    // A kept statement of the same text passed the checks below when it was first prepared.
    stmt_ = conn.TakeCached(sqlText);
    if (stmt_ != nullptr) {
        text_ = sqlText;
        return;
    }
    // SQLite stops reading a statement at a NUL byte; text after it would be dropped silently.
    if (sqlText.find('\0') != std::string_view::npos) {
        conn.Fail(source, SQLITE_MISUSE, "the statement text contains a NUL byte");
    }
    const char* tail = nullptr;
    int rc =
        sqlite3_prepare_v2(conn.Handle(), sqlText.data(), static_cast<int>(sqlText.size()), &stmt_, &tail);
    // Refused because a database changed since its schema was checked: prepared again once the schema is
    // found exact (a schema that keeps changing is refused after a few rounds).
    for (int round = 0; rc == SQLITE_AUTH && round < kSchemaRechecks && conn.RecheckAfterDenial(source);
         ++round) {
        rc = sqlite3_prepare_v2(conn.Handle(), sqlText.data(), static_cast<int>(sqlText.size()), &stmt_,
                                &tail);
    }
    if (rc != SQLITE_OK) {
        conn.Fail(source, rc);
    }
    if (stmt_ == nullptr) {
        conn.Fail(source, SQLITE_MISUSE, "the statement text is empty");
    }
    // One statement per call: a second one would run without the caller's parameters and outside its checks.
    for (const char* p = tail; p != nullptr && p < sqlText.data() + sqlText.size(); ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)) == 0 && *p != ';') {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            conn.Fail(source, SQLITE_MISUSE, "the text holds more than one statement");
        }
    }
    text_ = sqlText;
}

Statement::~Statement() {
    NoteStatementWork(work_);
    // A reset ends the statement's read of the database; the error it repeats was reported by Step.
    sqlite3_reset(stmt_);
    if (ownsWrite_) {
        // A write left before its end is kept as SQLite keeps an autocommit write reset half-way.
        try {
            conn_.EndStatementWrite(source_, true);
        } catch (const Error&) {
        }
    }
    sqlite3_clear_bindings(stmt_);
    conn_.ReturnCached(std::move(text_), stmt_);
}

void Statement::Bind(const Params& params) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (expected != static_cast<int>(params.size())) {
        conn_.Fail(source_, SQLITE_RANGE, "the number of parameters does not match the statement");
    }
    for (int i = 0; i < expected; ++i) {
        const Value& v = params[static_cast<std::size_t>(i)];
        const int rc = v ? sqlite3_bind_text64(stmt_, i + 1, v->data(), v->size(), SQLITE_STATIC, SQLITE_UTF8)
                         : sqlite3_bind_null(stmt_, i + 1);
        if (rc != SQLITE_OK) {
            conn_.Fail(source_, rc);
        }
    }
    params_ = &params;
}

bool Statement::Step() {
    // After SQLite ended the caller's transaction by itself, the statement would run and commit alone.
    conn_.RequireLiveTransaction(source_);
    if (const StepFault fault = stepFault.load(std::memory_order_relaxed); fault != nullptr) {
        if (const char* const description = fault(conn_.Handle(), stmt_, *params_); description != nullptr) {
            conn_.Fail(source_, SQLITE_CONSTRAINT_TRIGGER, description);
        }
    }
    const bool first = sqlite3_stmt_busy(stmt_) == 0;
    if (first && conn_.Guarded() && sqlite3_stmt_readonly(stmt_) != 0) {
        return GuardedRead();
    }
    try {
        if (first && conn_.Guarded()) {
            GuardWrite();
        }
        const bool row = Done(StepOnce());
        if (!row && ownsWrite_) {
            ownsWrite_ = false;
            conn_.EndStatementWrite(source_, true);
        }
        return row;
    } catch (const Error&) {
        if (std::exchange(ownsWrite_, false)) {
            sqlite3_reset(stmt_);
            conn_.EndStatementWrite(source_, false);
        }
        throw;
    }
}

void Statement::GuardWrite() {
    // The check and the write under one hold of the lock: nothing may change the file between them.
    if (sqlite3_get_autocommit(conn_.Handle()) != 0) {
        conn_.BeginStatementWrite(source_);
        ownsWrite_ = true;
    } else if (!conn_.guard_->held) {
        conn_.CheckSchemasNow(source_);
    }
}

bool Statement::GuardedRead() {
    // The first step took the lock of what the statement reads, and nothing is handed out yet: a read of a
    // state other than the one checked runs again once SQLite's schema is the file's and found exact.
    int rc = StepOnce();
    for (int round = 0; (rc == SQLITE_ROW || rc == SQLITE_DONE) && conn_.SchemasMoved(); ++round) {
        sqlite3_reset(stmt_);
        if (round == kSchemaRechecks) {
            conn_.Fail(source_, SQLITE_SCHEMA, "the database kept changing while it was read");
        }
        conn_.CheckSchemasNow(source_);
        work_ = 0;
        rc = StepOnce();
    }
    return Done(rc);
}

int Statement::StepOnce() {
    // Every step of this run counts against one bound, whatever other statement runs between them.
    Connection::WorkMeter& meter = *conn_.meter_;
    std::uint64_t* const outer = std::exchange(meter.running, &work_);
    int rc = sqlite3_step(stmt_);
    meter.running = outer;
    // SQLite prepares a statement again before its first step when the schema changed since it was prepared;
    // refused then, it has run nothing yet, and runs once the schema is found exact.
    for (int round = 0; rc == SQLITE_AUTH && round < kSchemaRechecks && conn_.RecheckAfterDenial(source_);
         ++round) {
        sqlite3_reset(stmt_);
        meter.running = &work_;
        rc = sqlite3_step(stmt_);
        meter.running = outer;
    }
    return rc;
}

bool Statement::Done(int rc) {
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    if (rc == SQLITE_INTERRUPT && std::exchange(conn_.meter_->stopped, false)) {
        conn_.Fail(source_, rc, "the statement was stopped: it did far more work than any of this program's");
    }
    conn_.Fail(source_, rc);
}

void Statement::Run() {
    while (Step()) {
    }
}

void ReadBound::Exceeded(Connection& conn) {
    conn.Fail("Recordset", SQLITE_TOOBIG,
              "the rows read are larger than any read of this program (" +
                  std::to_string(kLargestRead >> 20) + " MiB)");
}

std::string_view Statement::ColumnName(int index) const {
    // A column of the statement always has a name: SQLite gives none only when it had no memory to make it.
    const char* name = sqlite3_column_name(stmt_, index);
    if (name == nullptr) {
        conn_.Fail(source_, SQLITE_NOMEM);
    }
    return name;
}

}  // namespace sql
