#include <sqlite3.h>

#include <string>

#include "platform/sql/Sql.h"
#include "platform/sql/Statement.h"

namespace sql {

namespace {
// The error list names a read of rows the same way, whichever form read them.
constexpr std::string_view kSource = "Recordset";
}  // namespace

Cursor::Cursor(Connection& conn, std::string_view sqlText, const Params& params)
    : conn_(conn),
      params_(params),
      stmt_(std::make_unique<Statement>(conn, sqlText, kSource)),
      handedOut_(std::make_unique<ReadBound>()) {
    stmt_->Bind(params_);
}

Cursor::~Cursor() = default;

bool Cursor::Next() {
    if (done_) {
        return false;
    }
    const bool first = names_.Count() == 0;
    lookup_ = 0;
    onRow_ = stmt_->Step();
    done_ = !onRow_;
    // Named after the first step, as a recordset names them: a kept statement is prepared again by that step
    // when the table changed since.
    if (first) {
        for (int i = 0; i < stmt_->ColumnCount(); ++i) {
            names_.Add(stmt_->ColumnName(i));
        }
    }
    return onRow_;
}

int Cursor::FieldIndex(std::string_view name) const {
    if (!onRow_) {
        conn_.Fail(kSource, SQLITE_NOTFOUND, "there is no current row");
    }
    const std::size_t n = lookup_++;
    if (n < lookups_.size() && lookups_[n].name == name) {
        return lookups_[n].index;
    }
    const int index = names_.Find(name);
    if (index < 0) {
        conn_.Fail(kSource, SQLITE_RANGE, "no field named " + std::string(name));
    }
    if (n < lookups_.size()) {
        lookups_[n].name.assign(name);  // keeps the string's room
        lookups_[n].index = index;
    } else if (n == lookups_.size()) {
        lookups_.push_back({std::string(name), index});
    }
    return index;
}

void Cursor::RequireField(int index) const {
    if (!onRow_) {
        conn_.Fail(kSource, SQLITE_NOTFOUND, "there is no current row");
    }
    if (index < 0 || static_cast<std::size_t>(index) >= names_.Count()) {
        conn_.Fail(kSource, SQLITE_RANGE, "no field at index " + std::to_string(index));
    }
}

std::optional<std::string_view> Cursor::FieldText(int index) const {
    RequireField(index);
    const std::optional<std::string_view> value = stmt_->Column(index);
    if (value) {
        handedOut_->Add(conn_, value->size());
    }
    return value;
}

std::optional<long long> Cursor::FieldInteger(int index) const {
    RequireField(index);
    if (!stmt_->IsInteger(index)) {
        return std::nullopt;
    }
    return stmt_->ColumnInt64(index);
}

}  // namespace sql
