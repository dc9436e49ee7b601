// One prepared statement of a connection: prepared in the constructor (or taken from the connection's cache
// of statements of the same text), reset and handed back to that cache in the destructor. Every failure goes
// through the connection's error list. Internal to platform/sql.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sql/Sql.h"

namespace sql {

class Statement {
  public:
    Statement(Connection& conn, std::string_view sqlText, std::string_view source);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values to the ? placeholders in order; each text goes with its explicit length so that
    // quotes, wildcards and NUL bytes stay part of the value. The texts are not copied: `params` must stay
    // as they are until the statement is destroyed.
    void Bind(const Params& params);
    // One step; true while a row is ready.
    bool Step();
    // Runs the statement to its end.
    void Run();

    int ColumnCount() const { return sqlite3_column_count(stmt_); }
    std::string_view ColumnName(int index) const;
    // A column of the current row as text, or nothing for NULL; the view lasts until the next Step. Text form
    // of whatever is stored (integers as decimal text); the byte count keeps embedded NULs. Only a NULL has
    // no text, so the type is asked for just then (each column call takes the connection's lock); a text
    // SQLite had no memory to make fails.
    std::optional<std::string_view> Column(int index) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        if (data == nullptr) {
            if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) {
                return std::nullopt;
            }
            if (sqlite3_errcode(sqlite3_db_handle(stmt_)) == SQLITE_NOMEM) {
                conn_.Fail(source_, SQLITE_NOMEM);
            }
            return std::string_view();
        }
        return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
    }
    long long ColumnInt64(int index) const { return sqlite3_column_int64(stmt_, index); }
    bool IsInteger(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_INTEGER; }

  private:
    // One step, prepared again as often as the schema guard asks; SQLite's result.
    int StepOnce();
    // The step's result as Step tells it.
    bool Done(int rc);
    // The first step of a statement on a connection that guards its schemas.
    bool GuardedRead();
    void GuardWrite();

    Connection& conn_;
    std::string_view source_;
    std::string text_;
    sqlite3_stmt* stmt_ = nullptr;
    const Params* params_;  // the parameters bound, for a step fault
    // The work of this run of the statement, all its steps together (see StatementWorkBound).
    std::uint64_t work_ = 0;
    // The autocommit write runs in a transaction of its own, ended at its last step.
    bool ownsWrite_ = false;
};

// The bytes one read has handed out so far, against kLargestRead.
class ReadBound {
  public:
    void Add(Connection& conn, std::size_t bytes) {
        total_ += bytes;
        if (total_ > kLargestRead) {
            Exceeded(conn);
        }
    }

  private:
    [[noreturn]] static void Exceeded(Connection& conn);
    std::size_t total_ = 0;
};

// Lets the schema guard's own statements (and the connection's settings) run unguarded, and ends that however
// they end.
class CheckingNow {
  public:
    explicit CheckingNow(bool& checking) : checking_(checking), was_(std::exchange(checking, true)) {}
    ~CheckingNow() { checking_ = was_; }
    CheckingNow(const CheckingNow&) = delete;
    CheckingNow& operator=(const CheckingNow&) = delete;

  private:
    bool& checking_;
    const bool was_;
};

// Keeps the highest work of a statement run for MostStatementWork.
void NoteStatementWork(std::uint64_t steps);

// The authorizer of every connection (and the first look of a schema-guarded one's): a TEMP trigger or view
// would run although the database's own never do, so none may be made.
int RefuseTempCode(void*, int action, const char*, const char*, const char*, const char*);

}  // namespace sql
