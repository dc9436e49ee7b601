// Database access on SQLite files, shaped after the connection / recordset / error-list model the table
// classes use. Values cross as text: numbers are bound as their decimal text and read back as decimal text;
// NULL is std::nullopt and stays distinct from an empty text.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/FieldNames.h"
#include "platform/sql/ValueArena.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class OwnSchema;
struct SchemaTableRow;
// How connections hold the schema a database is expected to have (OwnSchema.h): shared, so that it lives as
// long as the connection whoever made it.
using OwnSchemaRef = std::shared_ptr<const OwnSchema>;

using Value = std::optional<std::string>;
using Params = std::vector<Value>;

// One entry of a connection's error list.
struct ErrorItem {
    long number = 0;          // SQLite extended result code
    std::string description;  // sqlite3_errmsg text
    std::string source;       // what was being done ("Open", "Execute", "Recordset", ...)
    std::string sqlState;     // a five-character state ("HY000", "23000" for constraint violations, ...)
    long nativeError = 0;     // SQLite primary result code
};

// Every failure of this layer is thrown as an Error carrying the error list (also left on the connection).
class Error : public std::runtime_error {
  public:
    explicit Error(std::vector<ErrorItem> items);
    const std::vector<ErrorItem>& Items() const { return items_; }

  private:
    std::vector<ErrorItem> items_;
};

class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;

    // Opens an existing database file; a missing file fails and creates nothing. With `own`, the database is
    // used only while its schema is exactly that (of the tables made so far): checked at open, and again
    // before the next statement runs whenever the schema changed (another member's change, or the program's
    // own CREATE). Anything else is refused as an Error naming the first entry that differs, and nothing is
    // written. Without it, the schema is not checked: for a database the caller makes itself.
    void Open(const std::string& path, OwnSchemaRef own);
    void Open(const std::string& path);
    // Opens an existing database file for reading only: every write is refused, and the schema is read
    // without what only writes use (CHECK constraints), which makes opening one file after another much
    // cheaper. A file whose last write broke off (its rollback journal left behind) is first rolled back by a
    // writing open, as Open would do, and then opened for reading.
    void OpenReadOnly(const std::string& path, OwnSchemaRef own);
    void OpenReadOnly(const std::string& path);
    // Makes a new empty database file and opens it; fails when the file already exists.
    void Create(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Attaches another database file under the name `schema`, used only while its schema is exactly `own`
    // (checked as the main database's is); when it is not, it is detached again and the Error thrown.
    void Attach(const std::string& path, std::string_view schema, OwnSchemaRef own);
    void Detach(std::string_view schema);

    // Runs one statement with bound parameters (? placeholders); returns the number of rows changed. A text
    // holding a second statement is refused, as is a parameter count that does not match the placeholders.
    int Execute(std::string_view sqlText, const Params& params = {});

    // Transactions; a nested BeginTrans becomes a savepoint, and its Commit/Rollback only ends that level.
    // The outermost BeginTrans takes the write lock at once (BEGIN IMMEDIATE). Once SQLite itself has rolled
    // the transaction back (a statement raised ROLLBACK, a full disk), every statement of the connection is
    // refused until the caller has rolled back each level it began: one run now would commit on its own,
    // outside the transaction the caller believes it is in. A CommitTrans then fails instead of looking done
    // (and ends its level).
    void BeginTrans();
    // A transaction that only reads: the reads until its end see one state of the database and take the
    // file's lock once, not once each. Begun DEFERRED, so it waits for no writer; nested, it is a savepoint
    // like any other. Ended by CommitTrans or RollbackTrans.
    void BeginReadTrans();
    void CommitTrans();
    void RollbackTrans();
    int TransactionDepth() const { return depth_; }

    // The error list of the last failure (cleared by ClearErrors and by each successful Open).
    const std::vector<ErrorItem>& Errors() const { return errors_; }
    void ClearErrors() { errors_.clear(); }

    // The native handle, for the few places that need SQLite itself (benchmarks, catalogue reads).
    sqlite3* Handle() const { return db_; }

    // Records a failure in the error list and throws it. Used by this layer and by Recordset. The first form
    // takes the description from SQLite; the second is for failures this layer finds itself.
    [[noreturn]] void Fail(std::string_view source, int rc);
    [[noreturn]] void Fail(std::string_view source, int rc, std::string_view description);

  private:
    friend class Statement;
    class ReadBound;

    // The work of the statement being stepped, counted by SQLite's progress handler. Kept apart from the
    // connection, so that its address stays when the connection is moved.
    struct WorkMeter {
        std::uint64_t loose = 0;          // work outside a step: the schema read of a prepare, a rollback
        std::uint64_t* running = &loose;  // the count of the statement being stepped
        bool stopped = false;             // the last step was stopped at the bound
        void Reset() {
            loose = 0;
            running = &loose;
            stopped = false;
        }
    };
    static int OnProgress(void* meter);

    // The schemas the connection uses only while they are exactly its own, and how it keeps the schema SQLite
    // runs a statement on the one it checked (SchemaGuard.h). Kept apart from the connection, so that its
    // address stays.
    struct GuardedSchema;
    struct SchemaGuard;
    static int OnAuthorize(void* guard, int action, const char*, const char*, const char*, const char*);
    // True while statements run under the schema guard: a schema is guarded, and the guard's own statements
    // are not under way.
    bool Guarded() const;
    // Checks the named schema against `own` now and guards it from here on; fails as `source`.
    void GuardSchema(std::string_view source, std::string name, std::string path, OwnSchemaRef own);
    // With the lock of every guarded database held: for each database changed since its check (or never
    // checked), makes SQLite read its schema from the file as it is now and checks it. Fails as `source`.
    void CheckChangedSchemas(std::string_view source);
    // Makes SQLite read now what it has not read of any database's schema (under the lock the caller holds).
    void LoadSchemas(std::string_view source);
    void CompareSchema(std::string_view source, const GuardedSchema& guarded,
                       const std::vector<SchemaTableRow>& rows);
    // A second handle on a database file, closed with its read lock when it goes.
    struct LookCloser {
        void operator()(sqlite3* look) const;
    };
    using Look = std::unique_ptr<sqlite3, LookCloser>;
    // Opens `path` through the program's file layer with `flags`; fails as `source` with the reason the layer
    // or SQLite gives, nothing left open.
    sqlite3* OpenThroughLayer(const std::string& path, int flags, std::string_view source);
    // A handle of its own on another database file, opened as this connection opens its files (the same
    // layer and flags, the same wait for a lock), for a look at it before this connection reads it.
    Look OpenLook(const std::string& path, std::string_view source);
    // Before SQLite reads a schema whole: refuses a schema table of more than `most` entries, at `path` (a
    // database about to be attached) or of the main database (an open without a schema of the program's, in
    // the open's read transaction). The look at `path` keeps the file's read lock, so that nothing changes
    // the schema it sized until the attach has read it; what it cannot open or read, or a lock it cannot have
    // in time, fails as `source`.
    [[nodiscard]] Look RefuseLargeSchemaTable(std::string_view source, const std::string& path,
                                              std::size_t most);
    void RefuseLargeMainSchemaTable(std::string_view source);
    // Takes the lock of every guarded database for the transaction under way.
    void LockGuarded(std::string_view source);
    // Checks every changed schema under the locks: in the transaction under way, or in one of its own.
    void CheckSchemasNow(std::string_view source);
    // True when a read of this connection saw a guarded database in another state than its check.
    bool SchemasMoved() const;
    // After a commit of the connection's own that held every guarded database since its check: the file's
    // new state is that check's, plus the rows written.
    void AdoptOwnCommit();
    // An autocommit write's own transaction, and the check under its lock (Statement).
    void BeginStatementWrite(std::string_view source);
    void EndStatementWrite(std::string_view source, bool commit);
    // Rolls the transaction under way back, keeping the error list that ended it.
    void AbandonTransaction();
    // After a prepare or step failed with SQLITE_AUTH: true when the guard refused it, after every changed
    // schema was checked again and found exact (then the caller retries); throws when one is not.
    bool RecheckAfterDenial(std::string_view source);

    void Begin(std::string_view outermost);
    // True while the caller is inside a transaction that SQLite has already rolled back by itself.
    bool TransactionLost() const;
    // Refuses a statement while TransactionLost.
    void RequireLiveTransaction(std::string_view source);

    // A prepared statement kept for the next use of the same text.
    struct CachedStatement {
        std::string text;
        sqlite3_stmt* stmt;
    };

    // Sets what every connection runs with before it reads anything.
    void Configure();
    void OpenHandle(const std::string& path, int flags, std::string_view source, const OwnSchemaRef& own);
    void RequireOpen(std::string_view source);
    // Runs a statement of the connection's own (a transaction's begin or end, a setting) outside the schema
    // guard: it reads no table.
    void RunPlain(std::string_view text, std::string_view source);
    // The kept statement of this text, taken out of the cache (so that a statement is never shared), or
    // nullptr.
    sqlite3_stmt* TakeCached(std::string_view text);
    // Keeps a statement that is done with (reset, bindings cleared) for reuse; the least recently used one
    // is finalised when the cache is full.
    void ReturnCached(std::string text, sqlite3_stmt* stmt);
    void FinalizeCached();

    sqlite3* db_ = nullptr;
    std::unique_ptr<WorkMeter> meter_;
    std::unique_ptr<SchemaGuard> guard_;
    std::string path_;
    int flags_ = 0;  // what the database was opened with
    int depth_ = 0;
    std::vector<ErrorItem> errors_;
    // Writes of many rows run the same few statements again and again; preparing one costs far more than
    // running it (a table's CHECK constraints are compiled into each INSERT and UPDATE).
    std::vector<CachedStatement> cache_;
};

// The bound on the work of one statement, from its first step to its end (however many rows it reads):
// SQLite's virtual-machine steps. Far above what any statement of the program does on the largest terminal,
// it keeps a database another member changed (a view or trigger that never ends, a costly default) from
// holding up the program: the statement fails as an Error instead. Tests may lower it (SetStatementWorkBound
// returns the bound it replaces); MostStatementWork is the most work any statement of this process has done
// so far.
std::uint64_t StatementWorkBound();
std::uint64_t SetStatementWorkBound(std::uint64_t steps);
std::uint64_t MostStatementWork();

// A seam for tests that need a write to fail where no real database can be made to fail on demand: before
// each step of every statement, the hook set here (none in the program) is shown the connection's handle, the
// statement and its parameters. A description it returns fails that step before it runs, with
// SQLITE_CONSTRAINT_TRIGGER and that text, its transaction left to the caller, as a constraint of the table
// would. SetStepFault returns the hook it replaces.
using StepFault = const char* (*)(sqlite3* db, sqlite3_stmt* stmt, const Params& params);
StepFault SetStepFault(StepFault fault);

// The largest value (text or blob) or row a connection reads or writes, in bytes, and the longest statement
// text it prepares: far above what the program stores (a report layout, the widest row of the print work
// tables), so that a value another member made huge fails as an Error instead of exhausting memory.
inline constexpr int kLargestValue = 1 << 20;

// The most bytes one read may hand out over its whole run: the values a Recordset keeps (with the room of
// each cell) or a Cursor hands over. The largest read of the program, the start's read of 30000 terminals'
// M_TERMINFO into a Recordset, holds about 22 MB (26 MB with every name at its full width); a terminal's
// largest table (1000 customer cards) and a card search hold far less. A read past this bound, rows another
// member made huge, fails as an Error (SQLITE_TOOBIG) instead of exhausting memory.
inline constexpr std::size_t kLargestRead = std::size_t{256} << 20;

// What SQLite itself may allocate in this process, page caches, schemas and statements of every connection
// together: set once, when the first connection opens. The start's read of 30000 terminals takes 2.1 MB of
// it; each connection holds at most its 2 MB page cache besides its schema and kept statements, so the
// program's few connections at once (a card search opens one terminal database at a time) stay far below. A
// schema another member made huge fails the open as an Error (SQLITE_NOMEM) within seconds instead of taking
// the machine's memory.
inline constexpr std::int64_t kSqliteHeapLimit = std::int64_t{256} << 20;

// Removes a file that belongs to a database (the database file, its journal, a mark kept beside it) through
// SQLite's own file layer, the one every database write goes through, and syncs its folder so that the
// removal lasts. true when the file is gone, also when there was none.
bool RemoveFile(const std::string& path);

// The current row of a recordset or a cursor, field by field: what the code that maps whole rows into records
// reads through.
class CurrentRow {
  public:
    // The index of the named field; throws Error for an unknown name or when there is no current row.
    virtual int FieldIndex(std::string_view name) const = 0;
    // The field's value as text, or nothing for NULL.
    virtual std::optional<std::string_view> FieldText(int index) const = 0;
    // The field's value when the database keeps it as a whole number (its text is then that number in
    // decimal), or nothing, and the text is to be read.
    virtual std::optional<long long> FieldInteger(int index) const = 0;

  protected:
    CurrentRow() = default;
    CurrentRow(const CurrentRow&) = default;
    CurrentRow& operator=(const CurrentRow&) = default;
    ~CurrentRow() = default;
};

// A client-side cursor: all rows are read when it opens, so RecordCount is exact.
class Recordset final : public CurrentRow {
  public:
    // A query with bound parameters. Such a recordset is read-only.
    Recordset(Connection& conn, std::string_view sqlText, const Params& params = {});

    // Every column of one table, optionally narrowed by a clause ("WHERE TERM_ID = ? ORDER BY NO"); such a
    // recordset can also AddNew, Update and Delete.
    static Recordset OpenTable(Connection& conn, std::string_view table, std::string_view clause = {},
                               const Params& params = {});

    // A copy has rows and position of its own; its cells view its own copy of the bytes.
    Recordset(const Recordset& other);
    Recordset& operator=(const Recordset& other) { return *this = Recordset(other); }
    Recordset(Recordset&&) noexcept = default;
    Recordset& operator=(Recordset&&) noexcept = default;

    long RecordCount() const { return static_cast<long>(rowCount_); }
    bool IsEOF() const { return pos_ >= rowCount_; }
    bool IsBOF() const { return rowCount_ == 0; }
    void MoveFirst() { pos_ = 0; }
    void MoveNext();

    int FieldCount() const { return static_cast<int>(names_.Count()); }
    const std::string& FieldName(int index) const;
    // The current row's value; throws Error for an unknown name or when there is no current row.
    Value Field(std::string_view name) const;
    Value Field(int index) const;
    // The same as a view of the recordset's own copy of the row (valid while the recordset lives and is not
    // written): the cheap form for reading whole lists, which copies each value once, into its field.
    std::optional<std::string_view> FieldView(std::string_view name) const;
    std::optional<std::string_view> FieldView(int index) const {
        const std::size_t row = Current();
        if (index < 0 || index >= FieldCount()) {
            FailNoField(index);
        }
        return CellView(row, static_cast<std::size_t>(index));
    }

    // The current row as CurrentRow reads it; the recordset keeps every value as text.
    int FieldIndex(std::string_view name) const override {
        Current();
        return IndexOf(name);
    }
    std::optional<std::string_view> FieldText(int index) const override { return FieldView(index); }
    std::optional<long long> FieldInteger(int) const override { return std::nullopt; }

    // Writes (table recordsets only): one INSERT, one UPDATE of the current row, one DELETE of the current
    // row. Names and values are parallel lists. The recordset's own copy follows the change.
    void AddNew(const std::vector<std::string>& names, const std::vector<Value>& values);
    void Update(const std::vector<std::string>& names, const std::vector<Value>& values);
    void Delete();

  private:
    struct TableTag {};  // keeps this constructor apart from the query one for string literals
    Recordset(Connection& conn, std::string table, TableTag);
    void Load(std::string_view sqlText, const Params& params);
    int IndexOf(std::string_view name) const;
    // The current row; fails when there is none. Inline with the checks of FieldView(int): a whole list reads
    // every field of every row through them.
    std::size_t Current() const {
        if (onDeleted_ || IsEOF()) {
            FailNoCurrentRow();
        }
        return pos_;
    }
    [[noreturn]] void FailNoCurrentRow() const;
    [[noreturn]] void FailNoField(int index) const;
    std::optional<std::string_view> CellView(std::size_t row, std::size_t field) const {
        const Cell& cell = cells_[row * names_.Count() + field];
        if (cell.length < 0) {
            return std::nullopt;
        }
        return std::string_view(cell.data, static_cast<std::size_t>(cell.length));
    }
    void RequireTable(std::string_view source) const;
    void ReadBack(std::string_view source, long long rowid, std::size_t at);

    // One cell of the rows; its bytes lie in arena_. A negative length is NULL.
    struct Cell {
        const char* data;
        std::ptrdiff_t length;
    };
    // A cell for a value read, its bytes copied into arena_.
    Cell CopyCell(std::optional<std::string_view> value);

    Connection* conn_;
    std::string table_;  // empty for a read-only query
    FieldNames names_;
    // Rows are kept as cells row after row over a byte arena, both in blocks that never move: a whole table
    // loads without the copies and the spare room of buffers grown by doubling, so that the pages it takes
    // (each mapped by the system on first touch) hold about what it keeps.
    std::deque<Cell> cells_;
    ValueArena arena_;
    std::size_t rowCount_ = 0;
    std::vector<long long> rowids_;
    std::size_t pos_ = 0;
    // After Delete the cursor stands on the removed row, as on an ADO client-side cursor: Field fails
    // and the next MoveNext lands on the row that followed it.
    bool onDeleted_ = false;
};

class Statement;
class ReadBound;

// A forward-only read of a query's rows, one row at a time, for readers that map each row into a record as it
// comes: nothing is copied, and numbers the database keeps as integers are handed over as such. The current
// row's views last until the next Next. The query stays open (a read of the database) while the cursor lives.
class Cursor final : public CurrentRow {
  public:
    Cursor(Connection& conn, std::string_view sqlText, const Params& params = {});
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Moves to the next row, to the first at the first call; false after the last.
    bool Next();

    int FieldIndex(std::string_view name) const override;
    std::optional<std::string_view> FieldText(int index) const override;
    std::optional<long long> FieldInteger(int index) const override;

  private:
    void RequireField(int index) const;

    Connection& conn_;
    const Params params_;  // bound without a copy, so kept while the query is open
    std::unique_ptr<Statement> stmt_;
    FieldNames names_;
    // A reader asks each row for the same names in the same order: the n-th lookup of a row is first tried
    // against the n-th name of the row before, compared as text (a caller may spell each name in one buffer),
    // and where it was found.
    struct Lookup {
        std::string name;
        int index = -1;
    };
    mutable std::vector<Lookup> lookups_;
    mutable std::size_t lookup_ = 0;
    // The bytes of the texts handed out over the cursor's whole run (kLargestRead).
    std::unique_ptr<ReadBound> handedOut_;
    bool onRow_ = false;
    bool done_ = false;
};

// The rowid of the first row of the table the clause selects ("WHERE ..."), or nothing when it selects none.
std::optional<long long> FindRowid(Connection& conn, std::string_view table, std::string_view clause,
                                   const Params& params);

// The writes of a table recordset, for writers that know the row without reading it: one INSERT (returning
// the new row's rowid), which fails unless it added exactly that row, and one UPDATE of the row with that
// rowid, which fails when the row is gone (it changed no row). Names and values are parallel lists.
long long InsertRow(Connection& conn, std::string_view table, const std::vector<std::string>& names,
                    const std::vector<Value>& values);
// Runs one INSERT of one row (the caller's text, "INSERT INTO ... VALUES (...)" without a RETURNING clause)
// and returns the new row's rowid. An insert that added no row (a conflict the table ignores) fails as an
// Error: it is never taken as done.
long long InsertOne(Connection& conn, std::string_view insertText, const Params& params);
void UpdateRow(Connection& conn, std::string_view table, long long rowid,
               const std::vector<std::string>& names, const std::vector<Value>& values);

// Identifiers are always quoted ("UPDATE", "24SETMISS_UMU").
std::string QuoteIdent(std::string_view name);
// The same appended to a statement text being built.
void AppendQuoted(std::string& text, std::string_view name);

// Number to the decimal text a parameter carries.
inline Value Num(long long v) {
    return std::to_string(v);
}

}  // namespace sql
