#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/sql/FileDoor.h"
#include "platform/sql/SchemaGuard.h"
#include "platform/sql/Sql.h"
#include "platform/sql/Statement.h"

namespace sql {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Enough for the SELECT, INSERT, UPDATE and read-back of every table of a terminal database, which a
// registration import writes one after another.
constexpr std::size_t kCachedStatements = 128;
constexpr const char* kTransactionLost = "the transaction was rolled back after an earlier error";

// SQLite calls the progress handler after about this many steps of its virtual machine.
constexpr int kProgressPeriod = 1000;
// About 120 times the most any statement of the program does: the start's read of the largest terminal list
// (30000 terminals) takes 840 thousand steps, a terminal of full size at most 15 thousand a statement. A
// statement stopped here has run for a second or so.
constexpr std::uint64_t kDefaultWorkBound = 100'000'000;
std::atomic<std::uint64_t> workBound{kDefaultWorkBound};
std::atomic<std::uint64_t> mostWork{0};

// The five-character state a caller can test without knowing SQLite's numbers.
std::string SqlStateOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            return "23000";
        case SQLITE_TOOBIG:
            return "22001";
        case SQLITE_MISMATCH:
            return "22018";
        case SQLITE_RANGE:
            return "07009";
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
            return "08001";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "HYT00";
        case SQLITE_ERROR:
            return "42000";
        case SQLITE_ABORT:
            return "40000";
        default:
            return "HY000";
    }
}

ErrorItem MakeItem(std::string_view source, int rc, std::string description) {
    ErrorItem item;
    item.number = rc;
    item.description = std::move(description);
    item.source = std::string(source);
    item.sqlState = SqlStateOf(rc);
    item.nativeError = rc & 0xff;
    return item;
}

// The item for the handle's own last error when it is the one reported, else the generic text of the code.
ErrorItem ItemFromHandle(sqlite3* db, std::string_view source, int rc) {
    if (db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
        return MakeItem(source, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    }
    return MakeItem(source, rc, sqlite3_errstr(rc));
}

// SQLite's allocations of the whole process stay under kSqliteHeapLimit from the first open on.
void LimitSqliteHeap() {
    static const bool limited = [] {
        sqlite3_hard_heap_limit64(kSqliteHeapLimit);
        return true;
    }();
    static_cast<void>(limited);
}

// True when SQLite syncs a database fully (the program's setting) unless told otherwise: its default, where
// its build did not change it.
bool SyncsFullByDefault() {
    static const bool full = sqlite3_compileoption_used("DEFAULT_SYNCHRONOUS=2") != 0 ||
                             sqlite3_compileoption_used("DEFAULT_SYNCHRONOUS") == 0;
    return full;
}

}  // namespace

int RefuseTempCode(void*, int action, const char*, const char*, const char*, const char*) {
    return action == SQLITE_CREATE_TEMP_TRIGGER || action == SQLITE_CREATE_TEMP_VIEW ? SQLITE_DENY
                                                                                     : SQLITE_OK;
}

Connection::Connection() = default;

Connection::~Connection() {
    Close();
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      meter_(std::move(other.meter_)),
      guard_(std::move(other.guard_)),
      path_(std::move(other.path_)),
      flags_(other.flags_),
      depth_(std::exchange(other.depth_, 0)),
      errors_(std::move(other.errors_)),
      cache_(std::move(other.cache_)) {
    other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
        meter_ = std::move(other.meter_);
        guard_ = std::move(other.guard_);
        path_ = std::move(other.path_);
        flags_ = other.flags_;
        depth_ = std::exchange(other.depth_, 0);
        errors_ = std::move(other.errors_);
        cache_ = std::move(other.cache_);
        other.cache_.clear();
    }
    return *this;
}

void Connection::Open(const std::string& path, OwnSchemaRef own) {
    // Without SQLITE_OPEN_CREATE a missing file fails here and nothing appears on disk.
    OpenHandle(path, SQLITE_OPEN_READWRITE, "Open", own);
}

void Connection::Open(const std::string& path) {
    Open(path, nullptr);
}

void Connection::OpenReadOnly(const std::string& path) {
    OpenReadOnly(path, nullptr);
}

void Connection::OpenReadOnly(const std::string& path, OwnSchemaRef own) {
    try {
        OpenHandle(path, SQLITE_OPEN_READONLY, "Open", own);
        return;
    } catch (const Error& e) {
        if (e.Items().empty() || e.Items().front().number != SQLITE_READONLY_ROLLBACK) {
            throw;
        }
    }
    // A hot journal: the writing open rolls it back at its first read (the lock its schema check takes).
    OpenHandle(path, SQLITE_OPEN_READWRITE, "Open", own);
    OpenHandle(path, SQLITE_OPEN_READONLY, "Open", own);
}

void Connection::Create(const std::string& path) {
    Close();
    if (path.empty()) {
        Fail("Create", SQLITE_CANTOPEN, "no file name given");
    }
    // O_EXCL makes "the file already exists" and "someone else created it meanwhile" the same refusal. An
    // empty file is a valid empty database. Made here rather than by SQLite (which would make it 0644) so
    // that it takes the folder's permissions as every new file of the program does (os::kNewFileMode): the
    // umask and the folder's default ACL narrow it, and the team sharing the folder may write it.
    const int fd = os::OpenInPlace(path, O_WRONLY | O_CREAT | O_EXCL, os::kNewFileMode);
    if (fd < 0) {
        const int err = errno;
        Fail("Create", SQLITE_CANTOPEN, path + ": " + std::strerror(err));
    }
    ::close(fd);
    try {
        OpenHandle(path, SQLITE_OPEN_READWRITE, "Create", nullptr);
        // Write the header now so that the file is a database even before its first table.
        Execute("PRAGMA user_version = 0");
    } catch (const Error&) {
        Close();
        RemoveFile(path);
        throw;
    }
}

sqlite3* Connection::OpenThroughLayer(const std::string& path, int flags, std::string_view source) {
    const char* const layer = FileLayer();
    if (layer == nullptr) {
        Fail(source, SQLITE_CANTOPEN, path + ": the database file layer could not be set up");
    }
    LimitSqliteHeap();
    // SQLite opens the database, its journal and its folder through the program's file layer (FileDoor.h),
    // which walks the database's folder with the door. A database reached through another user's link (at its
    // name or at a folder on the way), or anything but a regular file at its name, is refused there and told
    // as a file that cannot be opened, with the reason. A missing file is told as SQLite tells it.
    TakeRefusal();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, layer);
    if (rc != SQLITE_OK) {
        const int refusal = TakeRefusal();
        ErrorItem item = ItemFromHandle(db, source, rc);
        if ((rc & 0xff) == SQLITE_CANTOPEN && refusal != 0 && refusal != ENOENT) {
            item = MakeItem(source, SQLITE_CANTOPEN, path + ": " + std::strerror(refusal));
        } else {
            item.description += ": " + path;
        }
        sqlite3_close_v2(db);
        errors_ = {item};
        throw Error(errors_);
    }
    return db;
}

Connection::Look Connection::OpenLook(const std::string& path, std::string_view source) {
    Look look(OpenThroughLayer(path, flags_, source));
    sqlite3_extended_result_codes(look.get(), 1);
    sqlite3_busy_timeout(look.get(), kBusyTimeoutMs);
    return look;
}

void Connection::LookCloser::operator()(sqlite3* look) const {
    sqlite3_close_v2(look);
}

void Connection::OpenHandle(const std::string& path, int flags, std::string_view source,
                            const OwnSchemaRef& own) {
    Close();
    if (path.empty()) {
        Fail(source, SQLITE_CANTOPEN, "no file name given");
    }
    // A connection belongs to one thread (a worker opens connections of its own), so SQLite need not lock
    // around each call on it.
    flags |= SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    db_ = OpenThroughLayer(path, flags, source);
    path_ = path;
    flags_ = flags;
    depth_ = 0;
    errors_.clear();
    try {
        Configure();
        // Before anything reads the schema: checked, under the database's lock, as SQLite reads it, in one
        // read transaction, so that the open takes the lock and reads the file once. A rollback journal keeps
        // each database one file that can be copied or deleted: SQLite's own mode for every file it opens
        // through the program's layer, which refuses WAL mode.
        RunPlain("BEGIN DEFERRED", source);
        if (own) {
            GuardSchema(source, "main", path, own);
            guard_->held = false;
        } else {
            RefuseLargeMainSchemaTable(source);
            // SQLite reads the schema under the lock it was sized under.
            LoadSchemas(source);
        }
        RunPlain("COMMIT", source);
        // Outside a transaction, as SQLite sets it (on the schema read above); a statement only where SQLite
        // was built to sync less by default.
        if (!SyncsFullByDefault()) {
            RunPlain("PRAGMA synchronous = FULL", "Open");
        }
    } catch (const Error&) {
        FinalizeCached();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        path_.clear();
        throw;
    }
}

int Connection::OnProgress(void* arg) {
    auto* meter = static_cast<WorkMeter*>(arg);
    *meter->running += kProgressPeriod;
    meter->stopped = *meter->running > workBound.load(std::memory_order_relaxed);
    return meter->stopped ? 1 : 0;
}

void Connection::Configure() {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Every database of the data folder is a file any member of the team may change: it is opened as one from
    // elsewhere. Its schema may not write what SQLite keeps for itself, nor call any function with side
    // effects (only SQLite's harmless built-in functions run in a view, a trigger, a default or a CHECK); no
    // value grows past what the program stores, and no statement works without end. No view or trigger ever
    // runs, in this file or one attached later, whenever it was put there; the switches leave those of the
    // connection's own TEMP schema, so none may be made there.
    int defensive = 0;
    int trusted = 1;
    int triggers = 1;
    int views = 1;
    if (sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1 ||
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted) != SQLITE_OK || trusted != 0 ||
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &triggers) != SQLITE_OK || triggers != 0 ||
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &views) != SQLITE_OK || views != 0 ||
        sqlite3_set_authorizer(db_, &RefuseTempCode, nullptr) != SQLITE_OK) {
        Fail("Open", SQLITE_ERROR, "the database could not be opened as a file from elsewhere");
    }
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kLargestValue);
    sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, kLargestValue);
    if (!meter_) {
        meter_ = std::make_unique<WorkMeter>();
    }
    meter_->Reset();
    sqlite3_progress_handler(db_, kProgressPeriod, &OnProgress, meter_.get());
}

void Connection::Close() {
    if (db_ == nullptr) {
        return;
    }
    // Work left in an open transaction is not kept.
    if (meter_) {
        meter_->Reset();
    }
    if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Every statement is finalised first, or the handle would stay open (and the file held) after close.
    FinalizeCached();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    depth_ = 0;
    if (guard_) {
        guard_->schemas.clear();
        guard_->db = nullptr;
    }
}

int Connection::Execute(std::string_view sqlText, const Params& params) {
    Statement stmt(*this, sqlText, "Execute");
    stmt.Bind(params);
    stmt.Run();
    return sqlite3_changes(db_);
}

sqlite3_stmt* Connection::TakeCached(std::string_view text) {
    // Newest first: a write of many rows asks again for what it has just returned.
    for (auto it = cache_.rbegin(); it != cache_.rend(); ++it) {
        if (it->text == text) {
            sqlite3_stmt* const stmt = it->stmt;
            cache_.erase(std::next(it).base());
            return stmt;
        }
    }
    return nullptr;
}

void Connection::ReturnCached(std::string text, sqlite3_stmt* stmt) {
    if (stmt == nullptr) {
        return;
    }
    // A statement of a handle since closed, or a second one of a text already kept, is not kept.
    const bool kept =
        std::any_of(cache_.begin(), cache_.end(), [&](const CachedStatement& c) { return c.text == text; });
    if (db_ == nullptr || sqlite3_db_handle(stmt) != db_ || kept) {
        sqlite3_finalize(stmt);
        return;
    }
    if (cache_.size() == kCachedStatements) {
        sqlite3_finalize(cache_.front().stmt);
        cache_.erase(cache_.begin());
    }
    cache_.push_back({std::move(text), stmt});
}

void Connection::FinalizeCached() {
    for (const CachedStatement& c : cache_) {
        sqlite3_finalize(c.stmt);
    }
    cache_.clear();
}

void Connection::RunPlain(std::string_view text, std::string_view source) {
    bool unguarded = false;
    const CheckingNow plain(guard_ ? guard_->checking : unguarded);
    Statement(*this, text, source).Run();
}

void Connection::RequireOpen(std::string_view source) {
    if (db_ == nullptr) {
        Fail(source, SQLITE_MISUSE, "the connection is not open");
    }
}

void Connection::BeginTrans() {
    // IMMEDIATE takes the write lock now (waiting up to the busy time-out), so a transaction never fails
    // half-way because another connection started writing first.
    Begin("BEGIN IMMEDIATE");
}

void Connection::BeginReadTrans() {
    Begin("BEGIN DEFERRED");
}

void Connection::Begin(std::string_view outermost) {
    RequireOpen("BeginTrans");
    if (depth_ == 0) {
        RunPlain(outermost, "BeginTrans");
        if (Guarded()) {
            guard_->held = false;
            // A write transaction holds every database's lock from here on: checked now, it stays so.
            if (outermost == "BEGIN IMMEDIATE") {
                try {
                    CheckChangedSchemas("BeginTrans");
                } catch (const Error&) {
                    AbandonTransaction();
                    throw;
                }
                guard_->held = true;
            }
        }
    } else {
        RunPlain("SAVEPOINT sp" + std::to_string(depth_), "BeginTrans");
    }
    ++depth_;
}

void Connection::CommitTrans() {
    RequireOpen("CommitTrans");
    if (depth_ == 0) {
        Fail("CommitTrans", SQLITE_MISUSE, "no transaction is active");
    }
    if (TransactionLost()) {
        // The work is gone, and committing must not look like success.
        --depth_;
        Fail("CommitTrans", SQLITE_ABORT, kTransactionLost);
    }
    if (depth_ == 1) {
        const bool held = Guarded() && std::exchange(guard_->held, false);
        RunPlain("COMMIT", "CommitTrans");
        if (held) {
            AdoptOwnCommit();
        }
    } else {
        RunPlain("RELEASE sp" + std::to_string(depth_ - 1), "CommitTrans");
    }
    --depth_;
}

void Connection::RollbackTrans() {
    RequireOpen("RollbackTrans");
    if (depth_ == 0) {
        Fail("RollbackTrans", SQLITE_MISUSE, "no transaction is active");
    }
    --depth_;
    if (depth_ == 0 && guard_) {
        guard_->held = false;
        guard_->RolledBack();
    }
    if (sqlite3_get_autocommit(db_) != 0) {
        return;  // already rolled back by SQLite
    }
    if (depth_ == 0) {
        RunPlain("ROLLBACK", "RollbackTrans");
        return;
    }
    const std::string name = "sp" + std::to_string(depth_);
    RunPlain("ROLLBACK TO " + name, "RollbackTrans");
    RunPlain("RELEASE " + name, "RollbackTrans");
}

bool Connection::TransactionLost() const {
    // Inside a transaction SQLite is out of autocommit mode; back in it, SQLite ended the transaction itself.
    return depth_ > 0 && sqlite3_get_autocommit(db_) != 0;
}

void Connection::RequireLiveTransaction(std::string_view source) {
    if (TransactionLost()) {
        Fail(source, SQLITE_ABORT, kTransactionLost);
    }
}

void Connection::Fail(std::string_view source, int rc) {
    // The program never sets WAL mode; SQLite cannot open a database another program left in it through the
    // program's file layer, and says only that it cannot open it.
    std::string wal;
    if ((rc & 0xff) == SQLITE_CANTOPEN && db_ != nullptr) {
        wal = InWalMode(db_);
    }
    errors_ = {wal.empty() ? ItemFromHandle(db_, source, rc)
                           : MakeItem(source, rc,
                                      wal + ": the database is in WAL mode (set by another program), which "
                                            "this program does not open")};
    throw Error(errors_);
}

void Connection::Fail(std::string_view source, int rc, std::string_view description) {
    errors_ = {MakeItem(source, rc, std::string(description))};
    throw Error(errors_);
}

std::uint64_t StatementWorkBound() {
    return workBound.load();
}

std::uint64_t SetStatementWorkBound(std::uint64_t steps) {
    return workBound.exchange(steps);
}

std::uint64_t MostStatementWork() {
    return mostWork.load();
}

void NoteStatementWork(std::uint64_t steps) {
    std::uint64_t most = mostWork.load(std::memory_order_relaxed);
    while (steps > most && !mostWork.compare_exchange_weak(most, steps, std::memory_order_relaxed)) {
    }
}

bool RemoveFile(const std::string& path) {
    const char* const layer = FileLayer();
    sqlite3_vfs* const vfs = layer != nullptr ? sqlite3_vfs_find(layer) : nullptr;
    if (vfs == nullptr) {
        return false;
    }
    const int rc = vfs->xDelete(vfs, path.c_str(), 1);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_DELETE_NOENT;
}

}  // namespace sql
