/*
 * Maps the M_KAIJYOANSHO columns onto KAIJYOANSHO_REC and offers insert, update and read-all for a
 * terminal's disarm-PIN entries. Rows are keyed by TERM_ID plus the numeric ERIA_NO. Insert and
 * update check the write outcome, so a key that exists (or is missing) returns 0 instead of
 * overwriting.
 */
#include "db/tables/CKaijyoAnshoTable.h"

#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct KaijyoAnshoDesc {
    using Rec = KAIJYOANSHO_REC;
    using R = KAIJYOANSHO_REC;
    static constexpr std::string_view kTable = "M_KAIJYOANSHO";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        // The PIN and the name are trimmed on write. The numeric and stamp columns are written as
        // they are.
        constexpr ColumnOptions trimmed{.trimOnWrite = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("ERIA_NO", r.ERIA_NO);
        m.Text("ANSHO_NO", r.ANSHO_NO, R::ANSHO_NO_LEN, trimmed);
        m.Text("NAME", r.NAME, R::NAME_LEN, trimmed);
        for (std::size_t i = 0; i < R::kDevices; ++i) {
            // Maps DEVICE1 to DEVICE64. A NULL in any of them is an error, not a zero.
            m.Number("DEVICE" + std::to_string(i + 1), r.DEVICE[i], {.nullIsError = true});
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<KaijyoAnshoDesc>;

constexpr std::string_view kByKey = "WHERE TERM_ID = ? AND ERIA_NO = ?";

// ERIA_NO is bound as a number, and TERM_ID as text.
sql::Params Key(const KAIJYOANSHO_REC& rec) {
    return {rec.TERM_ID, sql::Num(rec.ERIA_NO)};
}

}  // namespace

std::vector<MappedTable> MappedKaijyoAnshoTables() {
    return {{KaijyoAnshoDesc::kTable, Rows::ColumnNames()}};
}

void CKaijyoAnshoTable::InitRecord(KAIJYOANSHO_REC* rec) const {
    *rec = KAIJYOANSHO_REC{};
    rec->ANSHO_NO = std::string(KAIJYOANSHO_REC::ANSHO_NO_LEN, '_');
    rec->NAME = std::string(KAIJYOANSHO_REC::NAME_LEN, '_');
}

int CKaijyoAnshoTable::InsertRecord(const KAIJYOANSHO_REC* rec) const {
    return Guard(0, [&] {
        // InsertOnly leaves an existing row alone. Any outcome other than Added, such as an
        // existing key, gives 0.
        return Rows(Conn()).Write(*rec, kByKey, Key(*rec), WriteMode::InsertOnly) == WriteOutcome::Added ? 1
                                                                                                         : 0;
    });
}

int CKaijyoAnshoTable::UpdateRecord(const KAIJYOANSHO_REC* rec) const {
    return Guard(0, [&] {
        // Only the Updated outcome counts, so a key with no row gives 0 and nothing is written.
        return Rows(Conn()).Write(*rec, kByKey, Key(*rec), WriteMode::UpdateOnly) == WriteOutcome::Updated
                   ? 1
                   : 0;
    });
}

int CKaijyoAnshoTable::ReadAllRecords(std::span<KAIJYOANSHO_REC> recs) const {
    // An empty span offers no TERM_ID, so 1 is returned without a query.
    if (recs.empty()) {
        return 1;
    }
    return Guard(0, [&] {
        Rows(Conn()).ReadAll(recs, "WHERE TERM_ID = ? ORDER BY ERIA_NO", {recs[0].TERM_ID});
        return 1;
    });
}
