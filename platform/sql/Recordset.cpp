#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/sql/Sql.h"
#include "platform/sql/Statement.h"

namespace sql {

namespace {

// Field names compare without case, as the original field lookup did.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string ColumnList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += list.empty() ? "" : ", ";
        list += QuoteIdent(name);
    }
    return list;
}

}  // namespace

Recordset::Recordset(Connection& conn, std::string_view sqlText, const Params& params) : conn_(&conn) {
    Load(sqlText, params);
}

Recordset::Recordset(Connection& conn, std::string table, TableTag)
    : conn_(&conn), table_(std::move(table)) {}

Recordset Recordset::OpenTable(Connection& conn, std::string_view table, std::string_view clause,
                               const Params& params) {
    Recordset rs(conn, std::string(table), TableTag{});
    std::string text = "SELECT rowid, * FROM " + QuoteIdent(table);
    if (!clause.empty()) {
        text += ' ';
        text += clause;
    }
    rs.Load(text, params);
    return rs;
}

void Recordset::Load(std::string_view sqlText, const Params& params) {
    Statement stmt(*conn_, sqlText, "Recordset");
    stmt.Bind(params);
    // A table recordset carries each row's rowid in a hidden first column, the key of its writes.
    const int first = table_.empty() ? 0 : 1;
    const int count = stmt.ColumnCount();
    for (int i = first; i < count; ++i) {
        names_.emplace_back(stmt.ColumnName(i));
    }
    while (stmt.Step()) {
        std::vector<Value> row;
        row.reserve(names_.size());
        for (int i = first; i < count; ++i) {
            row.push_back(stmt.Column(i));
        }
        rows_.push_back(std::move(row));
        if (first == 1) {
            rowids_.push_back(stmt.ColumnInt64(0));
        }
    }
}

void Recordset::MoveNext() {
    if (onDeleted_) {
        onDeleted_ = false;  // the removed row's successor already stands at pos_
        return;
    }
    if (pos_ < rows_.size()) {
        ++pos_;
    }
}

const std::string& Recordset::FieldName(int index) const {
    if (index < 0 || index >= FieldCount()) {
        conn_->Fail("Recordset", SQLITE_RANGE, "no field at index " + std::to_string(index));
    }
    return names_[static_cast<std::size_t>(index)];
}

int Recordset::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (SameName(names_[i], name)) {
            return static_cast<int>(i);
        }
    }
    conn_->Fail("Recordset", SQLITE_RANGE, "no field named " + std::string(name));
}

const std::vector<Value>& Recordset::Current() const {
    if (onDeleted_) {
        conn_->Fail("Recordset", SQLITE_NOTFOUND, "the current row has been deleted");
    }
    if (IsEOF()) {
        conn_->Fail("Recordset", SQLITE_NOTFOUND, "there is no current row");
    }
    return rows_[pos_];
}

Value Recordset::Field(std::string_view name) const {
    return Current()[static_cast<std::size_t>(IndexOf(name))];
}

Value Recordset::Field(int index) const {
    const std::vector<Value>& row = Current();
    if (index < 0 || index >= FieldCount()) {
        conn_->Fail("Recordset", SQLITE_RANGE, "no field at index " + std::to_string(index));
    }
    return row[static_cast<std::size_t>(index)];
}

void Recordset::RequireTable(std::string_view source) const {
    if (table_.empty()) {
        conn_->Fail(source, SQLITE_READONLY, "the recordset is read-only");
    }
}

void Recordset::AddNew(const std::vector<std::string>& names, const std::vector<Value>& values) {
    RequireTable("AddNew");
    if (names.size() != values.size()) {
        conn_->Fail("AddNew", SQLITE_MISUSE, "names and values differ in count");
    }
    std::string text = "INSERT INTO " + QuoteIdent(table_);
    if (names.empty()) {
        text += " DEFAULT VALUES";
    } else {
        text += " (" + ColumnList(names) + ") VALUES (?";
        for (std::size_t i = 1; i < names.size(); ++i) {
            text += ", ?";
        }
        text += ')';
    }
    conn_->Execute(text, values);
    const long long rowid = sqlite3_last_insert_rowid(conn_->Handle());
    rows_.emplace_back();
    rowids_.push_back(rowid);
    pos_ = rows_.size() - 1;
    onDeleted_ = false;
    ReadBack("AddNew", rowid, pos_);
}

void Recordset::Update(const std::vector<std::string>& names, const std::vector<Value>& values) {
    RequireTable("Update");
    if (names.size() != values.size() || names.empty()) {
        conn_->Fail("Update", SQLITE_MISUSE, "names and values differ in count or are empty");
    }
    Current();
    std::string text = "UPDATE " + QuoteIdent(table_) + " SET ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + QuoteIdent(names[i]) + " = ?";
    }
    text += " WHERE rowid = ?";
    Params params = values;
    params.push_back(Num(rowids_[pos_]));
    if (conn_->Execute(text, params) == 0) {
        conn_->Fail("Update", SQLITE_NOTFOUND, "the current row no longer exists");
    }
    ReadBack("Update", rowids_[pos_], pos_);
}

void Recordset::Delete() {
    RequireTable("Delete");
    Current();
    const std::string text = "DELETE FROM " + QuoteIdent(table_) + " WHERE rowid = ?";
    if (conn_->Execute(text, {Num(rowids_[pos_])}) == 0) {
        conn_->Fail("Delete", SQLITE_NOTFOUND, "the current row no longer exists");
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos_));
    rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(pos_));
    onDeleted_ = true;
}

// The stored form of a written row (numbers given as text come back as the integers SQLite kept).
void Recordset::ReadBack(std::string_view source, long long rowid, std::size_t at) {
    Statement stmt(*conn_, "SELECT * FROM " + QuoteIdent(table_) + " WHERE rowid = ?", source);
    stmt.Bind({Num(rowid)});
    if (!stmt.Step()) {
        conn_->Fail(source, SQLITE_NOTFOUND, "the written row cannot be read back");
    }
    std::vector<Value> row;
    for (int i = 0; i < stmt.ColumnCount(); ++i) {
        row.push_back(stmt.Column(i));
    }
    rows_[at] = std::move(row);
}

}  // namespace sql
