/*
 * Maps M_TOKMAIL onto TOKMAIL_REC through TokMailDesc. A row holds the key, a trimmed address, one
 * flag per special-data event and the stamps, which are written but not read. Its key is TERM_ID
 * plus MAIL_NO. WriteRecord stores a whole row, WriteSettings stores the same row without its
 * stamps, and ReadAllRecords reads every mail number of one terminal. Each runs inside Guard,
 * whose first argument is the result on a database error.
 */
#include "db/tables/CTokMailTable.h"

#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct TokMailDesc {
    using Rec = TOKMAIL_REC;
    using R = TOKMAIL_REC;
    static constexpr std::string_view kTable = "M_TOKMAIL";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        constexpr ColumnOptions stamp{.writeOnly = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("MAIL_NO", r.MAIL_NO);
        m.Text("MAIL_ADDRESS", r.MAIL_ADDRESS, R::MAIL_ADDRESS_LEN, {.trimOnWrite = true});
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
            m.Number(std::string(SpecialDataEvents[i].stem) + "_TUHOSAKI", r.TUHOSAKI[i]);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN, stamp);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN, stamp);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN, stamp);
    }
};

using Rows = TableRows<TokMailDesc>;

}  // namespace

std::vector<MappedTable> MappedTokMailTables() {
    return {{TokMailDesc::kTable, Rows::ColumnNames()}};
}

void CTokMailTable::InitRecord(TOKMAIL_REC* rec) const {
    *rec = TOKMAIL_REC{};
    rec->MAIL_ADDRESS = std::string(TOKMAIL_REC::MAIL_ADDRESS_LEN, ' ');
}

int CTokMailTable::WriteRecord(const TOKMAIL_REC* rec) const {
    return Guard(0, [&] {
        // Because the key holds both TERM_ID and MAIL_NO, each mail number of a terminal is a
        // separate row. Upsert adds that row when it is missing.
        Rows(Conn()).Write(*rec, "WHERE TERM_ID = ? AND MAIL_NO = ?", {rec->TERM_ID, sql::Num(rec->MAIL_NO)},
                           WriteMode::Upsert);
        return 1;
    });
}

int CTokMailTable::WriteSettings(const TOKMAIL_REC* rec) const {
    return Guard(0, [&] {
        // The selection drops the three stamp columns by name, so the upsert leaves the stamps of
        // an existing row alone.
        const RowWriter values = Rows::Values(*rec).Select([](std::size_t, std::string_view name) {
            return name != "UPDATE" && name != "READDATE" && name != "WRITEDATE";
        });
        Rows(Conn()).Store(values, "WHERE TERM_ID = ? AND MAIL_NO = ?",
                           {rec->TERM_ID, sql::Num(rec->MAIL_NO)}, WriteMode::Upsert);
        return 1;
    });
}

int CTokMailTable::ReadAllRecords(std::span<TOKMAIL_REC> recs) const {
    // With an empty span there is no element 0 to name the terminal, so the function returns 0
    // without running a query.
    if (recs.empty()) {
        return 0;
    }
    // In MAIL_NO order; callers place a row by its MAIL_NO.
    return Guard(0, [&] {
        // The count from ReadAll becomes 1 when any row was read and 0 when none was.
        return Rows(Conn()).ReadAll(recs, "WHERE TERM_ID = ? ORDER BY MAIL_NO", {recs[0].TERM_ID}) > 0 ? 1
                                                                                                       : 0;
    });
}
