/*
 * Copies a query's result into memory and, for a recordset opened on a table, writes rows back by
 * rowid. Cells are stored row-major (row × field count + field), with their bytes in an arena and
 * NULL marked by length -1. A table recordset also keeps each row's rowid. `AddNew`, `Update` and
 * `Delete` run SQL keyed by that rowid and then mirror the change: `ReadBack` re-reads the stored
 * row into its cells, and `Delete` erases them. `pos_` walks the rows; after a delete,
 * `onDeleted_` makes the next `MoveNext` stay where it is. The free functions build INSERT and
 * UPDATE texts with quoted names and one placeholder per value.
 */
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/Sql.h"
#include "platform/sql/Statement.h"

namespace sql {

namespace {

// The statement texts of a row's writes, built for every row written: one buffer, each name quoted into it.
std::string InsertText(std::string_view table, const std::vector<std::string>& names) {
    std::string text = "INSERT INTO ";
    text.reserve(64 + table.size() + 16 * names.size());
    AppendQuoted(text, table);
    // An empty column list is not valid SQL, so a row with no named values is added with every
    // column at its default.
    if (names.empty()) {
        text += " DEFAULT VALUES";
        return text;
    }
    text += " (";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        AppendQuoted(text, names[i]);
    }
    // One placeholder per name: names {a, b} give "VALUES (?, ?)", bound to the values in the same
    // order.
    text += ") VALUES (?";
    for (std::size_t i = 1; i < names.size(); ++i) {
        text += ", ?";
    }
    text += ')';
    return text;
}

// The caller must give at least one name (`UpdateRow` checks this); the rowid binds the last
// placeholder, after all the values.
std::string UpdateText(std::string_view table, const std::vector<std::string>& names) {
    std::string text = "UPDATE ";
    text.reserve(64 + table.size() + 20 * names.size());
    AppendQuoted(text, table);
    text += " SET ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        AppendQuoted(text, names[i]);
        text += " = ?";
    }
    text += " WHERE rowid = ?";
    return text;
}

}  // namespace

Recordset::Recordset(Connection& conn, std::string_view sqlText, const Params& params) : conn_(&conn) {
    Load(sqlText, params);
}

Recordset::Recordset(Connection& conn, std::string table, TableTag)
    : conn_(&conn), table_(std::move(table)) {}

Recordset::Recordset(const Recordset& other)
    : conn_(other.conn_),
      table_(other.table_),
      names_(other.names_),
      rowCount_(other.rowCount_),
      rowids_(other.rowids_),
      pos_(other.pos_),
      onDeleted_(other.onDeleted_) {
    // The source cells point into the other recordset's arena, so each non-NULL cell's bytes are
    // stored again in this one's; NULL cells carry no pointer and are copied as they are.
    for (const Cell& cell : other.cells_) {
        cells_.push_back(cell.length < 0
                             ? cell
                             : CopyCell(std::string_view(cell.data, static_cast<std::size_t>(cell.length))));
    }
}

Recordset Recordset::OpenTable(Connection& conn, std::string_view table, std::string_view clause,
                               const Params& params) {
    Recordset rs(conn, std::string(table), TableTag{});
    // The rowid comes first so that `Load`, seeing `table_` set, keeps it out of the field names
    // and stores it in `rowids_`.
    std::string text = "SELECT rowid, * FROM " + QuoteIdent(table);
    if (!clause.empty()) {
        text += ' ';
        text += clause;
    }
    rs.Load(text, params);
    return rs;
}

// NULL becomes {nullptr, -1}; otherwise the bytes are stored in the arena and the cell keeps their
// address and length.
Recordset::Cell Recordset::CopyCell(std::optional<std::string_view> value) {
    if (!value) {
        return {nullptr, -1};
    }
    return {arena_.Store(*value).data(), static_cast<std::ptrdiff_t>(value->size())};
}

void Recordset::Load(std::string_view sqlText, const Params& params) {
    Statement stmt(*conn_, sqlText, "Recordset");
    stmt.Bind(params);
    // A table recordset carries each row's rowid in a hidden first column, the key of its writes.
    const int first = table_.empty() ? 0 : 1;
    // The columns are named after the first step: a statement kept from before a change of the table is
    // prepared again by that step, and only then lists the table's columns as they are now.
    bool row = stmt.Step();
    const int count = stmt.ColumnCount();
    for (int i = first; i < count; ++i) {
        names_.Add(stmt.ColumnName(i));
    }
    ReadBound bound;
    for (; row; row = stmt.Step()) {
        for (int i = first; i < count; ++i) {
            const std::optional<std::string_view> value = stmt.Column(i);
            // Each cell's size (the Cell plus its bytes) is added to the bound before the cell is
            // copied.
            bound.Add(*conn_, sizeof(Cell) + (value ? value->size() : 0));
            cells_.push_back(CopyCell(value));
        }
        if (first == 1) {
            rowids_.push_back(stmt.ColumnInt64(0));
        }
        ++rowCount_;
    }
}

void Recordset::MoveNext() {
    if (onDeleted_) {
        onDeleted_ = false;  // the removed row's successor already stands at pos_
        return;
    }
    // `pos_` stops at `rowCount_`, one past the last row, which counts as having no current row.
    if (pos_ < rowCount_) {
        ++pos_;
    }
}

const std::string& Recordset::FieldName(int index) const {
    if (index < 0 || index >= FieldCount()) {
        FailNoField(index);
    }
    return names_[static_cast<std::size_t>(index)];
}

int Recordset::IndexOf(std::string_view name) const {
    const int index = names_.Find(name);
    if (index < 0) {
        conn_->Fail("Recordset", SQLITE_RANGE, "no field named " + std::string(name));
    }
    return index;
}

void Recordset::FailNoCurrentRow() const {
    // Separates a current row removed by `Delete` from having moved past the end.
    if (onDeleted_) {
        conn_->Fail("Recordset", SQLITE_NOTFOUND, "the current row has been deleted");
    }
    conn_->Fail("Recordset", SQLITE_NOTFOUND, "there is no current row");
}

void Recordset::FailNoField(int index) const {
    conn_->Fail("Recordset", SQLITE_RANGE, "no field at index " + std::to_string(index));
}

std::optional<std::string_view> Recordset::FieldView(std::string_view name) const {
    const std::size_t row = Current();
    return CellView(row, static_cast<std::size_t>(IndexOf(name)));
}

Value Recordset::Field(std::string_view name) const {
    const auto view = FieldView(name);
    // A NULL cell gives an empty Value.
    return view ? Value(std::string(*view)) : std::nullopt;
}

Value Recordset::Field(int index) const {
    const auto view = FieldView(index);
    return view ? Value(std::string(*view)) : std::nullopt;
}

void Recordset::RequireTable(std::string_view source) const {
    if (table_.empty()) {
        conn_->Fail(source, SQLITE_READONLY, "the recordset is read-only");
    }
}

void Recordset::AddNew(const std::vector<std::string>& names, const std::vector<Value>& values) {
    RequireTable("AddNew");
    const long long rowid = InsertRow(*conn_, table_, names, values);
    // Appends a row of NULL cells for `ReadBack` to fill and makes it current: with 3 rows, `pos_`
    // becomes 3 and `rowCount_` 4.
    cells_.resize(cells_.size() + names_.Count(), Cell{nullptr, -1});
    rowids_.push_back(rowid);
    pos_ = rowCount_++;
    // Cleared so the next `MoveNext` advances from the new row instead of staying on it.
    onDeleted_ = false;
    ReadBack("AddNew", rowid, pos_);
}

void Recordset::Update(const std::vector<std::string>& names, const std::vector<Value>& values) {
    RequireTable("Update");
    const std::size_t row = Current();
    // Writes by the row's rowid, then refreshes only that row's cells from the stored row.
    UpdateRow(*conn_, table_, rowids_[row], names, values);
    ReadBack("Update", rowids_[row], row);
}

void Recordset::Delete() {
    RequireTable("Delete");
    const std::size_t row = Current();
    const std::string text = "DELETE FROM " + QuoteIdent(table_) + " WHERE rowid = ?";
    // A delete that changed no rows means another writer removed the row.
    if (conn_->Execute(text, {Num(rowids_[row])}) == 0) {
        conn_->Fail("Delete", SQLITE_NOTFOUND, "the current row no longer exists");
    }
    // With 3 fields, deleting row 2 erases cells 6 to 8.
    const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(row * names_.Count());
    cells_.erase(begin, begin + static_cast<std::ptrdiff_t>(names_.Count()));
    rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(row));
    --rowCount_;
    // `pos_` is left alone: the following row has moved down to it.
    onDeleted_ = true;
}

// The stored form of a written row (numbers given as text come back as the integers SQLite kept). The new
// bytes go to the arena; the row's old bytes are simply no longer referenced.
void Recordset::ReadBack(std::string_view source, long long rowid, std::size_t at) {
    const Params key = {Num(rowid)};
    // Plain `*` without the rowid, so that column i lines up with field i as `Load` named them.
    Statement stmt(*conn_, "SELECT * FROM " + QuoteIdent(table_) + " WHERE rowid = ?", source);
    stmt.Bind(key);
    if (!stmt.Step()) {
        conn_->Fail(source, SQLITE_NOTFOUND, "the written row cannot be read back");
    }
    for (std::size_t i = 0; i < names_.Count(); ++i) {
        cells_[at * names_.Count() + i] = CopyCell(stmt.Column(static_cast<int>(i)));
    }
}

std::optional<long long> FindRowid(Connection& conn, std::string_view table, std::string_view clause,
                                   const Params& params) {
    std::string text = "SELECT rowid FROM " + QuoteIdent(table);
    if (!clause.empty()) {
        text += ' ';
        text += clause;
    }
    // Only the first matching row is read; `nullopt` when no row matches.
    text += " LIMIT 1";
    Statement stmt(conn, text, "Recordset");
    stmt.Bind(params);
    if (!stmt.Step()) {
        return std::nullopt;
    }
    return stmt.ColumnInt64(0);
}

long long InsertRow(Connection& conn, std::string_view table, const std::vector<std::string>& names,
                    const std::vector<Value>& values) {
    if (names.size() != values.size()) {
        conn.Fail("AddNew", SQLITE_MISUSE, "names and values differ in count");
    }
    return InsertOne(conn, InsertText(table, names), values);
}

long long InsertOne(Connection& conn, std::string_view insertText, const Params& params) {
    // The statement itself hands back the rowid of the row it added, and nothing when it added none: the
    // connection's last inserted rowid would still name the row of an earlier insert.
    std::string text(insertText);
    text += " RETURNING rowid";
    Statement stmt(conn, text, "AddNew");
    stmt.Bind(params);
    if (!stmt.Step()) {
        conn.Fail("AddNew", SQLITE_CONSTRAINT, "the row was not added: the table ignored it");
    }
    const long long rowid = stmt.ColumnInt64(0);
    // A second returned row means more than one row was added.
    if (stmt.Step()) {
        conn.Fail("AddNew", SQLITE_CONSTRAINT, "the statement added more than one row");
    }
    return rowid;
}

void UpdateRow(Connection& conn, std::string_view table, long long rowid,
               const std::vector<std::string>& names, const std::vector<Value>& values) {
    if (names.size() != values.size() || names.empty()) {
        conn.Fail("Update", SQLITE_MISUSE, "names and values differ in count or are empty");
    }
    // The rowid goes last to bind the WHERE placeholder of `UpdateText`.
    Params params = values;
    params.push_back(Num(rowid));
    // Zero changed rows means the rowid names no row any longer.
    if (conn.Execute(UpdateText(table, names), params) == 0) {
        conn.Fail("Update", SQLITE_NOTFOUND, "the current row no longer exists");
    }
}

}  // namespace sql
