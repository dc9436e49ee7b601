/*
 * Maps the M_KEIBISAKI columns onto KEIBISAKI_REC and provides single and bulk reads, writes,
 * deletes and look-ups for a terminal's guard destinations. Rows are keyed by TERM_ID plus the
 * two-character text KEIBISAKI_NO. DeleteRecord runs inside a TableTransaction so that removing
 * the row and clearing the shared-area flags that point to it are committed together.
 * GetFreeNumber and TenantIdExists query the table directly instead of going through the column
 * map.
 */
#include "db/tables/CKeibisakiTable.h"

#include "db/TableRows.h"
#include "db/TableTransaction.h"
#include "db/tables/MappedTables.h"
#include "platform/text/Text.h"

namespace {

using R = KEIBISAKI_REC;

struct KeibisakiDesc {
    using Rec = KEIBISAKI_REC;
    static constexpr std::string_view kTable = "M_KEIBISAKI";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        // Both the shared-area flags and the output columns are mapped with nullIsError, so a NULL
        // in any of them fails the read.
        constexpr ColumnOptions run{.nullIsError = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Text("TENANTO_ID", r.TENANTO_ID, R::TENANTO_ID_LEN);
        m.Text("KEIBISAKI_NO", r.KEIBISAKI_NO, R::KEIBISAKI_NO_LEN);
        m.Number("KEIBISAKI_KBN", r.KEIBISAKI_KBN);
        m.Text("KEIBISAKI_NAME", r.KEIBISAKI_NAME, R::KEIBISAKI_NAME_LEN);
        m.Text("KEIBISAKI_RNAME", r.KEIBISAKI_RNAME, R::KEIBISAKI_RNAME_LEN);
        m.Number("TEIJIKANSI_UMU", r.TEIJIKANSI_UMU);
        m.Number("TEIJI_INT_KIND", r.TEIJI_INT_KIND);
        m.Text("TEIJI_INT", r.TEIJI_INT, R::TEIJI_INT_LEN);
        m.Text("START_GARDTIME", r.START_GARDTIME, R::GARDTIME_LEN);
        m.Text("STOP_GARDTIME", r.STOP_GARDTIME, R::GARDTIME_LEN);
        for (std::size_t i = 0; i < R::kKyoyuEria; ++i) {
            // Maps KYOYU_ERIA1 to KYOYU_ERIA64. Index i holds destination i+1.
            m.Number("KYOYU_ERIA" + std::to_string(i + 1), r.KYOYU_ERIA[i], run);
        }
        for (std::size_t i = 0; i < R::kKeibiOutputs; ++i) {
            m.Text("KEIBI_OUTPUT" + std::to_string(i + 1), r.KEIBI_OUTPUT[i], R::KEIBI_OUTPUT_LEN, run);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<KeibisakiDesc>;

constexpr std::string_view kByKey = "WHERE TERM_ID = ? AND KEIBISAKI_NO = ?";
constexpr std::string_view kByTermId = "WHERE TERM_ID = ? ORDER BY KEIBISAKI_NO";

// KEIBISAKI_NO is bound as text, such as "07", not as a number.
sql::Params Key(const KEIBISAKI_REC& rec) {
    return {rec.TERM_ID, rec.KEIBISAKI_NO};
}

}  // namespace

std::vector<MappedTable> MappedKeibisakiTables() {
    return {{KeibisakiDesc::kTable, Rows::ColumnNames()}};
}

void CKeibisakiTable::InitRecord(KEIBISAKI_REC* rec) const {
    *rec = KEIBISAKI_REC{};
    rec->TEIJI_INT = "30";
    rec->START_GARDTIME = "120";
    rec->STOP_GARDTIME = "120";
    rec->KEIBI_OUTPUT.fill(std::string(R::KEIBI_OUTPUT_LEN, '_'));
    rec->KEIBISAKI_NAME = std::string(R::KEIBISAKI_NAME_LEN, '_');
    rec->KEIBISAKI_RNAME = std::string(R::KEIBISAKI_RNAME_LEN, '_');
}

int CKeibisakiTable::ReadAllRecords(std::span<KEIBISAKI_REC> recs) const {
    if (recs.empty()) {
        // An empty span returns 0, the same result as a terminal with no rows.
        return 0;
    }
    // ReadAll gives the number of rows placed, and Guard turns a database failure into -1.
    return Guard(-1,
                 [&] { return static_cast<int>(Rows(Conn()).ReadAll(recs, kByTermId, {recs[0].TERM_ID})); });
}

int CKeibisakiTable::ReadRecord(KEIBISAKI_REC* rec) const {
    // ReadOne reports whether a row matched. If none matched, the record is left as the caller
    // passed it.
    return Guard(-1, [&] { return Rows(Conn()).ReadOne(*rec, kByKey, Key(*rec)) ? 1 : 0; });
}

int CKeibisakiTable::WriteRecord(KEIBISAKI_REC* rec) const {
    // An exclusive destination shares nothing; the caller's record is made to say so too.
    if (rec->KEIBISAKI_KBN == 0) {
        rec->KYOYU_ERIA.fill(0);
    }
    // The Upsert outcome is not checked, so any run without a database error returns 1.
    return Guard(0, [&] {
        Rows(Conn()).Write(*rec, kByKey, Key(*rec), WriteMode::Upsert);
        return 1;
    });
}

int CKeibisakiTable::InsertRecord(const KEIBISAKI_REC* rec) const {
    // The names are trimmed in a copy, so the caller's record keeps its padding. WriteRecord does
    // no such trimming.
    KEIBISAKI_REC trimmed = *rec;
    trimmed.KEIBISAKI_NAME = text::Trim(rec->KEIBISAKI_NAME);
    trimmed.KEIBISAKI_RNAME = text::Trim(rec->KEIBISAKI_RNAME);
    return Guard(0, [&] {
        return Rows(Conn()).Write(trimmed, kByKey, Key(trimmed), WriteMode::InsertOnly) == WriteOutcome::Added
                   ? 1
                   : 0;
    });
}

int CKeibisakiTable::DeleteRecord(const KEIBISAKI_REC* rec) const {
    // The row and the references to it go together: a destination that stays while the flags naming it are
    // cleared (or the reverse) would lose the sharing set-up without the caller knowing.
    const int number = text::AtoI(rec->KEIBISAKI_NO);
    // For example, "07" gives 7 and so clears KYOYU_ERIA7. A number that parses to 0 or to more
    // than 64 only deletes the row.
    const bool hasColumn = number >= 1 && number <= static_cast<int>(R::kKyoyuEria);
    return Guard(0, [&] {
        sql::Connection& conn = Conn();
        // Commit is reached only after both statements have run.
        TableTransaction transaction(conn);
        Rows(conn).Delete("WHERE TERM_ID = ? AND KEIBISAKI_NO = ?", Key(*rec));
        if (hasColumn) {
            // A column name cannot be bound as a parameter, so it is built from the number and
            // quoted.
            const std::string column = sql::QuoteIdent("KYOYU_ERIA" + std::to_string(number));
            conn.Execute("UPDATE M_KEIBISAKI SET " + column + " = 0");
        }
        transaction.Commit();
        return 1;
    });
}

int CKeibisakiTable::DeleteAll() const {
    return Guard(0, [&] {
        // There is no TERM_ID filter, so the rows of every terminal are removed.
        Conn().Execute("DELETE FROM M_KEIBISAKI");
        return 1;
    });
}

int CKeibisakiTable::GetFreeNumber(std::string_view termId) const {
    int candidate = 1;
    Guard(0, [&] {
        sql::Recordset rs(Conn(),
                          "SELECT KEIBISAKI_NO FROM M_KEIBISAKI WHERE TERM_ID = ? ORDER BY KEIBISAKI_NO",
                          {std::string(termId)});
        // Numbers arrive in ascending order, so the first gap stops the loop. For example, "01",
        // "02", "04" match 1 and 2, then 4 differs from 3, so 3 is returned. With no rows, 1 is
        // returned.
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            const sql::Value number = rs.Field("KEIBISAKI_NO");
            // A NULL number also ends the search at the current candidate.
            if (!number || text::AtoI(text::Trim(*number)) != candidate) {
                break;
            }
            ++candidate;
        }
        return 1;
    });
    return candidate;
}

int CKeibisakiTable::TenantIdExists(const KEIBISAKI_REC* rec) const {
    return Guard(0, [&] {
        const sql::Recordset rs(Conn(),
                                "SELECT TERM_ID FROM M_KEIBISAKI WHERE TERM_ID = ? AND TENANTO_ID = ?",
                                {rec->TERM_ID, rec->TENANTO_ID});
        // Any matching row gives 1, and a database failure gives 0 through Guard.
        return rs.RecordCount() > 0 ? 1 : 0;
    });
}
