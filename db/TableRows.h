// The operations every table class is made of, written once: a table class describes its row record with a
// `Map` function and calls these. A description is a struct with
//   using Rec = <row record>;
//   static constexpr std::string_view kTable = "M_...";
//   template <class R, class M> static void Map(R& rec, M& m);   // R is Rec or const Rec
// `Map` names every column once, in the table's reading order, with the field it belongs to; RowReader walks
// it to read a row, RowWriter to build a write. Errors are thrown as sql::Error and caught by
// TableBase::Guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/RowReader.h"
#include "db/RowWriter.h"
#include "db/TableTransaction.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

enum class WriteMode {
    Upsert,      // add the row, or change it when the key exists
    InsertOnly,  // refuse when the key exists
    UpdateOnly,  // refuse when the key is absent
};

enum class WriteOutcome { Added, Updated, Refused };

template <class Desc>
class TableRows {
  public:
    using Rec = typename Desc::Rec;

    explicit TableRows(sql::Connection& conn, std::string_view table = Desc::kTable)
        : conn_(conn), table_(table) {}

    // The writable recordset of every column of the rows the clause selects ("WHERE ... ORDER BY ...").
    sql::Recordset Open(std::string_view clause, const sql::Params& params) const {
        return sql::Recordset::OpenTable(conn_, table_, clause, params);
    }

    void MapRow(const sql::CurrentRow& row, Rec& rec) const {
        RowReader reader(conn_, row);
        Desc::Map(rec, reader);
    }

    // The rows the clause selects, read one after another and copied only into the records they are mapped
    // into.
    sql::Cursor Read(std::string_view clause, const sql::Params& params) const {
        std::string text = "SELECT * FROM " + sql::QuoteIdent(table_);
        if (!clause.empty()) {
            text += ' ';
            text += clause;
        }
        return sql::Cursor(conn_, text, params);
    }

    // The column names the description maps, in its order (the schema check of every table class).
    static std::vector<std::string> ColumnNames() {
        Rec rec{};
        RowWriter writer;
        Desc::Map(static_cast<const Rec&>(rec), writer);
        return writer.Names();
    }

    static RowWriter Values(const Rec& rec) {
        RowWriter writer;
        Desc::Map(rec, writer);
        return writer;
    }

    // Reads the first row the clause selects into the record; false (the record untouched) when there is
    // none.
    bool ReadOne(Rec& rec, std::string_view clause, const sql::Params& params) const {
        sql::Cursor rows = Read(clause, params);
        if (!rows.Next()) {
            return false;
        }
        MapRow(rows, rec);
        return true;
    }

    // Reads the rows into consecutive elements from the first and returns how many were filled. The caller's
    // span is the limit: rows beyond it are not read, so no element past the caller's array is ever written.
    // `onRow(rec)` runs after each row has been mapped into its element (a debug line per row, say).
    template <class OnRow>
    std::size_t ReadAll(std::span<Rec> out, std::string_view clause, const sql::Params& params,
                        OnRow&& onRow) const {
        sql::Cursor rows = Read(clause, params);
        std::size_t filled = 0;
        while (filled < out.size() && rows.Next()) {
            MapRow(rows, out[filled]);
            onRow(static_cast<const Rec&>(out[filled]));
            ++filled;
        }
        return filled;
    }

    std::size_t ReadAll(std::span<Rec> out, std::string_view clause, const sql::Params& params) const {
        return ReadAll(out, clause, params, [](const Rec&) {});
    }

    // Adds or changes the row the clause selects with the writer's columns, in one statement, as the mode
    // allows.
    WriteOutcome Store(const RowWriter& values, std::string_view clause, const sql::Params& key,
                       WriteMode mode) const {
        return StoreInPasses(std::span<const RowWriter>(&values, 1), clause, key, mode);
    }

    // The same in one statement per pass, for rows a table writes in column batches: the first pass adds or
    // changes the row, every later one changes it. Several passes run in one transaction (a savepoint inside
    // a caller's), so a pass that fails leaves the row as it was before the first, or leaves no row.
    WriteOutcome StoreInPasses(std::span<const RowWriter> passes, std::string_view clause,
                               const sql::Params& key, WriteMode mode) const {
        std::optional<TableTransaction> transaction;
        if (passes.size() > 1) {
            transaction.emplace(conn_);
        }
        // The row is found by its rowid alone and written without being read: a table written row after row
        // (a registration import) costs one small query and one statement a row.
        const std::optional<long long> found = sql::FindRowid(conn_, table_, clause, key);
        if ((!found && mode == WriteMode::UpdateOnly) || (found && mode == WriteMode::InsertOnly)) {
            return WriteOutcome::Refused;
        }
        long long rowid = found.value_or(0);
        for (std::size_t i = 0; i < passes.size(); ++i) {
            if (i == 0 && !found) {
                rowid = sql::InsertRow(conn_, table_, passes[i].Names(), passes[i].Values());
            } else {
                sql::UpdateRow(conn_, table_, rowid, passes[i].Names(), passes[i].Values());
            }
        }
        if (transaction) {
            transaction->Commit();
        }
        return found ? WriteOutcome::Updated : WriteOutcome::Added;
    }

    WriteOutcome Write(const Rec& rec, std::string_view clause, const sql::Params& key,
                       WriteMode mode) const {
        return Store(Values(rec), clause, key, mode);
    }

    // Tables with one row per terminal, keyed by TERM_ID alone.
    static constexpr std::string_view kByTermId = "WHERE TERM_ID = ?";
    bool ReadTermRow(Rec& rec) const { return ReadOne(rec, kByTermId, {rec.TERM_ID}); }
    WriteOutcome StoreTermRow(const Rec& rec, const RowWriter& values,
                              WriteMode mode = WriteMode::Upsert) const {
        return Store(values, kByTermId, {rec.TERM_ID}, mode);
    }
    WriteOutcome WriteTermRow(const Rec& rec) const { return StoreTermRow(rec, Values(rec)); }
    // Changes the columns `keep(name)` accepts in the existing row; false when there is none.
    template <class Keep>
    bool UpdateTermColumns(const Rec& rec, Keep&& keep) const {
        const RowWriter values =
            Values(rec).Select([&](std::size_t, std::string_view name) { return keep(name); });
        return StoreTermRow(rec, values, WriteMode::UpdateOnly) == WriteOutcome::Updated;
    }

    // Deletes the rows the condition selects; returns how many were removed.
    int Delete(std::string_view where, const sql::Params& params) const {
        return conn_.Execute("DELETE FROM " + sql::QuoteIdent(table_) + " " + std::string(where), params);
    }

    // The C `atoi` of one column of the first row selected, or nothing without a row or for a NULL.
    std::optional<std::int32_t> Single(std::string_view column, std::string_view clause,
                                       const sql::Params& params) const {
        const sql::Value value = SingleValue(column, clause, params);
        if (!value) {
            return std::nullopt;
        }
        return text::AtoI(*value);
    }

    // One text column of the first row selected, trimmed and kept within its CP932 byte limit as a read of
    // the whole row keeps it; nothing without a row or for a NULL.
    std::optional<std::string> SingleText(std::string_view column, std::size_t maxBytes,
                                          std::string_view clause, const sql::Params& params) const {
        const sql::Value value = SingleValue(column, clause, params);
        if (!value) {
            return std::nullopt;
        }
        return RowReader::KeepWithin(*value, maxBytes);
    }

    sql::Connection& Conn() const { return conn_; }

  private:
    // The trimmed value of one column of the first row the clause selects.
    sql::Value SingleValue(std::string_view column, std::string_view clause,
                           const sql::Params& params) const {
        const sql::Recordset rs(conn_,
                                "SELECT " + sql::QuoteIdent(column) + " FROM " + sql::QuoteIdent(table_) +
                                    " " + std::string(clause),
                                params);
        if (rs.RecordCount() == 0) {
            return std::nullopt;
        }
        const sql::Value value = rs.Field(column);
        if (!value) {
            return std::nullopt;
        }
        return std::string(text::Trim(*value));
    }

    sql::Connection& conn_;
    std::string table_;
};
