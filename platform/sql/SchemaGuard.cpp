// A connection's check that each database it uses holds exactly the program's own schema: at open, at attach,
// and again before the next statement runs whenever the schema changed.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/sql/OwnSchema.h"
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

// Lets the guard's own reads of the schema table through, and ends that however the read ends.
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
    GuardedSchema guarded{std::move(name), std::move(path), std::move(own), 0};
    CheckSchema(source, guarded);
    guard_->schemas.push_back(std::move(guarded));
    if (guard_->db != db_) {
        guard_->db = db_;
        guard_->denied = false;
        sqlite3_set_authorizer(db_, &OnAuthorize, guard_.get());
    }
}

void Connection::CheckSchema(std::string_view source, GuardedSchema& guarded) {
    const CheckingNow checking(guard_->checking);
    std::string text = "SELECT type, name, tbl_name, sql FROM ";
    AppendQuoted(text, guarded.name);
    text += ".sqlite_master";
    OwnSchema::Comparison comparison(*guarded.own);
    {
        // One read: the rows and the data version are of the same state of the file.
        Statement rows(*this, text, source);
        while (rows.Step()) {
            const std::string_view type = rows.Column(0).value_or("");
            const std::string_view name = rows.Column(1).value_or("");
            if (!comparison.Row(type, name, rows.Column(2).value_or(""), rows.Column(3))) {
                Fail(source, SQLITE_CORRUPT,
                     std::string(type) + " " + std::string(name) + " in " + guarded.path +
                         ": the database holds it otherwise than this program makes it, or the program "
                         "makes no such entry");
            }
        }
    }
    if (const OwnSchema::Entry* missing = comparison.Missing()) {
        Fail(source, SQLITE_CORRUPT,
             missing->type + " " + missing->name + " in " + guarded.path + ": missing beside its table");
    }
    guarded.version = DataVersion(db_, guarded.name);
}

bool Connection::RecheckAfterDenial(std::string_view source) {
    if (!guard_ || !std::exchange(guard_->denied, false)) {
        return false;
    }
    for (GuardedSchema& guarded : guard_->schemas) {
        if (DataVersion(db_, guarded.name) != guarded.version) {
            CheckSchema(source, guarded);
        }
    }
    return true;
}

void Connection::Attach(const std::string& path, std::string_view schema, OwnSchemaRef own) {
    RequireOpen("Attach");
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
    Execute(text);
    if (guard_) {
        std::erase_if(guard_->schemas, [&](const GuardedSchema& g) { return g.name == schema; });
    }
}

}  // namespace sql
