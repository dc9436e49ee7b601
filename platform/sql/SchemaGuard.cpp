// A connection's check that each database it uses holds exactly the program's own schema: at open, at attach,
// and again before the next statement runs whenever the schema changed.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/sql/FileDoor.h"
#include "platform/sql/OwnSchema.h"
#include "platform/sql/SchemaGuard.h"
#include "platform/sql/SchemaTable.h"
#include "platform/sql/Sql.h"
#include "platform/sql/Statement.h"

namespace sql {

namespace {

// The version SQLite gives the named database's content: it moves with every change of the file, the
// schema's included, that a read of this connection has seen, its own commits too.
unsigned DataVersion(sqlite3* db, const std::string& schema) {
    unsigned version = 0;
    sqlite3_file_control(db, schema.c_str(), SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

}  // namespace

int Connection::OnAuthorize(void* arg, int action, const char*, const char*, const char*, const char*) {
    if (RefuseTempCode(nullptr, action, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return SQLITE_DENY;
    }
    auto* guard = static_cast<SchemaGuard*>(arg);
    // Ending a transaction or a savepoint, or detaching a database, runs nothing of a schema, and must stay
    // possible once a schema is refused.
    if (guard->checking || action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT ||
        action == SQLITE_DETACH) {
        return SQLITE_OK;
    }
    switch (action) {
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TABLE:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TABLE:
        case SQLITE_ALTER_TABLE:
            // The program's own CREATE: its commit is no state a check has seen.
            guard->ownChange = true;
            break;
        default:
            break;
    }
    // SQLite has read the schema it prepares with in a read that also set the data version: while no version
    // moved, that schema is the one last found exact.
    for (const GuardedSchema& guarded : guard->schemas) {
        if (DataVersion(guard->db, guarded.name) != guarded.version) {
            guard->denied = true;
            return SQLITE_DENY;
        }
    }
    return SQLITE_OK;
}

void Connection::GuardSchema(std::string_view source, std::string name, std::string path, OwnSchemaRef own) {
    if (!guard_) {
        guard_ = std::make_unique<SchemaGuard>();
    }
    if (guard_->db != db_) {
        guard_->db = db_;
        guard_->denied = false;
        guard_->held = false;
        sqlite3_set_authorizer(db_, &OnAuthorize, guard_.get());
    }
    GuardedSchema guarded;
    guarded.name = std::move(name);
    guarded.path = std::move(path);
    guarded.own = std::move(own);
    // An attached database's schema was read by the attach itself, in a state of the file the next lock shows
    // as unchanged or not.
    if (guarded.name != "main") {
        guarded.readUnseenAt = DataVersion(db_, guarded.name);
    }
    guard_->schemas.push_back(std::move(guarded));
    try {
        CheckSchemasNow(source);
    } catch (const Error&) {
        guard_->schemas.pop_back();
        throw;
    }
}

void Connection::LockGuarded(std::string_view source) {
    const CheckingNow checking(guard_->checking);
    for (const GuardedSchema& guarded : guard_->schemas) {
        // Reads only the header: takes the database's lock for the transaction without reading its schema.
        std::string text = "PRAGMA ";
        AppendQuoted(text, guarded.name);
        text += ".schema_version";
        Statement(*this, text, source).Run();
    }
}

void Connection::CheckSchemasNow(std::string_view source) {
    if (sqlite3_get_autocommit(db_) == 0) {
        LockGuarded(source);
        CheckChangedSchemas(source);
        guard_->held = true;
        return;
    }
    RunPlain("BEGIN DEFERRED", source);
    try {
        LockGuarded(source);
        CheckChangedSchemas(source);
    } catch (const Error&) {
        AbandonTransaction();
        throw;
    }
    RunPlain("COMMIT", source);
}

bool Connection::SchemasMoved() const {
    return std::any_of(guard_->schemas.begin(), guard_->schemas.end(), [&](const GuardedSchema& guarded) {
        return DataVersion(db_, guarded.name) != guarded.version;
    });
}

bool Connection::Guarded() const {
    return guard_ && !guard_->checking && !guard_->schemas.empty();
}

void Connection::CheckChangedSchemas(std::string_view source) {
    std::vector<GuardedSchema*> changed;
    for (GuardedSchema& guarded : guard_->schemas) {
        if (!guarded.checked || DataVersion(db_, guarded.name) != guarded.version) {
            changed.push_back(&guarded);
        }
    }
    if (changed.empty()) {
        return;
    }
    const CheckingNow checking(guard_->checking);
    // Each changed schema table is read from its pages before SQLite reads a schema whole: one far beyond the
    // program's is refused unread.
    std::vector<std::vector<SchemaTableRow>> rows;
    bool stale = false;
    bool unread = false;  // SQLite holds no schema of a changed database yet
    for (GuardedSchema* guarded : changed) {
        SchemaTableRead read = ReadSchemaTable(db_, guarded->name, guarded->own->MostEntriesRead());
        if (!read.beyond.empty()) {
            Fail(source, SQLITE_CORRUPT, guarded->path + ": " + read.beyond);
        }
        rows.push_back(std::move(read.rows));
        if (guarded->unknown) {
            stale = true;
        } else if (guarded->readUnseenAt) {
            stale = stale || *guarded->readUnseenAt != DataVersion(db_, guarded->name);
        } else if (guarded->loadedRows) {
            stale = stale || *guarded->loadedRows != rows.back();
        } else {
            unread = true;
        }
    }
    if (stale) {
        // SQLite would keep running the schema it read before (the member may have put the cookie back): it
        // reads it again now, under this lock. Statements of the connection still under way run on the old
        // one, so none may be.
        for (sqlite3_stmt* other = sqlite3_next_stmt(db_, nullptr); other != nullptr;
             other = sqlite3_next_stmt(db_, other)) {
            if (sqlite3_stmt_busy(other) != 0) {
                Fail(source, SQLITE_SCHEMA,
                     "a database changed while a read of this connection was under way: " +
                         changed.front()->path);
            }
        }
        const std::vector<bool> wasChecked = [&] {
            std::vector<bool> checked;
            for (GuardedSchema& guarded : guard_->schemas) {
                checked.push_back(guarded.checked);
                guarded.unknown = true;
                guarded.checked = false;
            }
            return checked;
        }();
        Statement(*this, "PRAGMA writable_schema = RESET", source).Run();
        LoadSchemas(source);
        // A database that did not change is read again as it was found exact.
        for (std::size_t i = 0; i < guard_->schemas.size(); ++i) {
            GuardedSchema& guarded = guard_->schemas[i];
            guarded.loadedRows = guarded.exactRows;
            guarded.readUnseenAt.reset();
            guarded.unknown = false;
            guarded.checked = wasChecked[i];
        }
    } else if (unread) {
        LoadSchemas(source);
    }
    for (std::size_t i = 0; i < changed.size(); ++i) {
        GuardedSchema& guarded = *changed[i];
        guarded.loadedRows = rows[i];
        guarded.readUnseenAt.reset();
        if (!guarded.checked || rows[i] != guarded.exactRows) {
            guarded.checked = false;
            CompareSchema(source, guarded, rows[i]);
            guarded.exactRows = std::move(rows[i]);
        }
        guarded.version = DataVersion(db_, guarded.name);
        guarded.checked = true;
    }
}

void Connection::LoadSchemas(std::string_view source) {
    // The prepare of a statement that needs the schemas reads them; it is not kept, so that the next one
    // is prepared again.
    sqlite3_stmt* load = nullptr;
    const int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &load, nullptr);
    sqlite3_finalize(load);
    if (rc != SQLITE_OK) {
        Fail(source, rc);
    }
}

void Connection::CompareSchema(std::string_view source, const GuardedSchema& guarded,
                               const std::vector<SchemaTableRow>& rows) {
    OwnSchema::Comparison comparison(*guarded.own);
    for (const SchemaTableRow& row : rows) {
        if (!row.rootPage ||
            !comparison.Row(row.type, row.name, row.table, *row.rootPage,
                            row.text ? std::optional<std::string_view>(*row.text) : std::nullopt)) {
            Fail(source, SQLITE_CORRUPT,
                 row.type + " " + row.name + " in " + guarded.path +
                     ": the database holds it otherwise than this program makes it, or the program makes no "
                     "such "
                     "entry");
        }
    }
    if (const OwnSchema::Entry* missing = comparison.Missing()) {
        Fail(source, SQLITE_CORRUPT,
             missing->type + " " + missing->name + " in " + guarded.path + ": missing beside its table");
    }
}

void Connection::AdoptOwnCommit() {
    for (GuardedSchema& guarded : guard_->schemas) {
        const unsigned now = DataVersion(db_, guarded.name);
        if (guard_->ownChange) {
            // SQLite changed its schema with the connection's own CREATEs as it wrote their rows: it holds
            // the schema of this state, which the next statement's check compares with the program's.
            guarded.readUnseenAt = now;
        } else {
            guarded.version = now;
        }
    }
    guard_->ownChange = false;
}

void Connection::BeginStatementWrite(std::string_view source) {
    RunPlain("BEGIN IMMEDIATE", source);
    try {
        CheckChangedSchemas(source);
    } catch (const Error&) {
        AbandonTransaction();
        throw;
    }
}

void Connection::EndStatementWrite(std::string_view source, bool commit) {
    if (sqlite3_get_autocommit(db_) != 0) {
        return;  // SQLite ended it already
    }
    if (!commit) {
        AbandonTransaction();
        return;
    }
    try {
        RunPlain("COMMIT", source);
    } catch (const Error&) {
        // Not committed (another program kept its read): nothing of the write stays.
        AbandonTransaction();
        throw;
    }
    AdoptOwnCommit();
}

void Connection::AbandonTransaction() {
    const std::vector<ErrorItem> told = errors_;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    errors_ = told;
    if (guard_) {
        guard_->RolledBack();
    }
}

bool Connection::RecheckAfterDenial(std::string_view source) {
    if (!guard_ || !std::exchange(guard_->denied, false)) {
        return false;
    }
    CheckSchemasNow(source);
    return true;
}

Connection::Look Connection::RefuseLargeSchemaTable(std::string_view source, const std::string& path,
                                                    std::size_t most) {
    // A look of its own at the file, under its read lock: it waits for the lock as the attach would, and a
    // hot journal is rolled back as the attach's own open would roll it back (or fails, where the connection
    // may not write). The lock stays until the look is closed, after the attach has read the schema sized
    // here.
    Look look = OpenLook(path, source);
    const int rc = sqlite3_exec(look.get(), "BEGIN; PRAGMA main.schema_version", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail(source, rc, path + ": " + sqlite3_errmsg(look.get()));
    }
    const std::string beyond = SchemaTableBeyond(look.get(), "main", most);
    if (!beyond.empty()) {
        Fail(source, SQLITE_CORRUPT, path + ": " + beyond);
    }
    return look;
}

void Connection::RefuseLargeMainSchemaTable(std::string_view source) {
    RunPlain("PRAGMA main.schema_version", source);
    const std::string beyond = SchemaTableBeyond(db_, "main", kLargestSchemaTable);
    if (!beyond.empty()) {
        Fail(source, SQLITE_CORRUPT, path_ + ": " + beyond);
    }
}

void Connection::Attach(const std::string& path, std::string_view schema, OwnSchemaRef own) {
    RequireOpen("Attach");
    // The attach reads the database's schema whole: a schema table far beyond the program's is refused first,
    // and the look keeps the schema it sized until the attach and its check have read it.
    const Look look =
        RefuseLargeSchemaTable("Attach", path, own ? own->MostEntriesRead() : kLargestSchemaTable);
    std::string text = "ATTACH DATABASE ? AS ";
    AppendQuoted(text, schema);
    Execute(text, {path});
    try {
        GuardSchema("Attach", std::string(schema), path, std::move(own));
    } catch (const Error&) {
        const std::vector<ErrorItem> refused = errors_;
        try {
            Detach(schema);
        } catch (const Error&) {
        }
        errors_ = refused;
        throw;
    }
}

void Connection::Detach(std::string_view schema) {
    RequireOpen("Detach");
    std::string text = "DETACH DATABASE ";
    AppendQuoted(text, schema);
    // Reads nothing of any database; the one it detaches is guarded until it is gone.
    RunPlain(text, "Execute");
    if (guard_) {
        std::erase_if(guard_->schemas, [&](const GuardedSchema& g) { return g.name == schema; });
    }
}

}  // namespace sql
