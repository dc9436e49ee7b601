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
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/tables/RowReader.h"
#include "db/tables/RowWriter.h"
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

    void MapRow(const sql::Recordset& rs, Rec& rec) const {
        RowReader reader(conn_, rs);
        Desc::Map(rec, reader);
    }

    static RowWriter Values(const Rec& rec) {
        RowWriter writer;
        Desc::Map(rec, writer);
        return writer;
    }

    // Reads the first row the clause selects into the record; false (the record untouched) when there is
    // none.
    bool ReadOne(Rec& rec, std::string_view clause, const sql::Params& params) const {
        const sql::Recordset rs = Open(clause, params);
        if (rs.RecordCount() == 0) {
            return false;
        }
        MapRow(rs, rec);
        return true;
    }

    // Reads the rows into consecutive elements from the first and returns how many were filled. The caller's
    // span is the limit: rows beyond it are not read, so no element past the caller's array is ever written.
    std::size_t ReadAll(std::span<Rec> out, std::string_view clause, const sql::Params& params) const {
        sql::Recordset rs = Open(clause, params);
        std::size_t filled = 0;
        for (rs.MoveFirst(); !rs.IsEOF() && filled < out.size(); rs.MoveNext()) {
            MapRow(rs, out[filled]);
            ++filled;
        }
        return filled;
    }

    // Adds or changes the row the clause selects with the writer's columns, in one statement, as the mode
    // allows.
    WriteOutcome Store(const RowWriter& values, std::string_view clause, const sql::Params& key,
                       WriteMode mode) const {
        sql::Recordset rs = Open(clause, key);
        if (rs.RecordCount() == 0) {
            if (mode == WriteMode::UpdateOnly) {
                return WriteOutcome::Refused;
            }
            rs.AddNew(values.Names(), values.Values());
            return WriteOutcome::Added;
        }
        if (mode == WriteMode::InsertOnly) {
            return WriteOutcome::Refused;
        }
        rs.MoveFirst();
        rs.Update(values.Names(), values.Values());
        return WriteOutcome::Updated;
    }

    WriteOutcome Write(const Rec& rec, std::string_view clause, const sql::Params& key,
                       WriteMode mode) const {
        return Store(Values(rec), clause, key, mode);
    }

    // Deletes the rows the condition selects; returns how many were removed.
    int Delete(std::string_view where, const sql::Params& params) const {
        return conn_.Execute("DELETE FROM " + sql::QuoteIdent(table_) + " " + std::string(where), params);
    }

    // The C `atoi` of one column of the first row selected, or nothing without a row or for a NULL.
    std::optional<std::int32_t> Single(std::string_view column, std::string_view clause,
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
        return text::AtoI(text::Trim(*value));
    }

    sql::Connection& Conn() const { return conn_; }

  private:
    sql::Connection& conn_;
    std::string table_;
};
