/*
 * Maps an M_TOKKAISEN row onto TOKKAISEN_REC with one description, TokKaisenDesc. Its Map lists
 * TERM_ID, then two columns for each special-data event, then the stamps. The shared term-row
 * helpers walk that list for the whole-row write, the event-only update and both reads.
 * MappedTokKaisenTables hands the same column names to the schema test.
 */
#include "db/tables/CTokKaisenTable.h"

#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct TokKaisenDesc {
    using Rec = TOKKAISEN_REC;
    using R = TOKKAISEN_REC;
    static constexpr std::string_view kTable = "M_TOKKAISEN";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        // The stamps are written but never read back, so a read leaves the caller's stamp values
        // in place.
        constexpr ColumnOptions stamp{.writeOnly = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
            const std::string stem(SpecialDataEvents[i].stem);
            m.Text(stem + "_TUHOSAKI", r.EVENT[i].TUHOSAKI, R::TUHOSAKI_LEN);
            m.Number(stem + "_END", r.EVENT[i].END);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN, stamp);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN, stamp);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN, stamp);
    }
};

}  // namespace

std::vector<MappedTable> MappedTokKaisenTables() {
    return {{TokKaisenDesc::kTable, TableRows<TokKaisenDesc>::ColumnNames()}};
}

void CTokKaisenTable::InitRecord(TOKKAISEN_REC* rec) const {
    *rec = TOKKAISEN_REC{};
    for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
        // Each event's pattern starts as that event's default from SpecialDataEvents, and END
        // starts as 1, report to all.
        rec->EVENT[i].TUHOSAKI = std::string(SpecialDataEvents[i].defaultPattern);
        rec->EVENT[i].END = 1;
    }
}

int CTokKaisenTable::WriteRecord(const TOKKAISEN_REC* rec) const {
    return WriteTermRow<TokKaisenDesc>(*rec);
}

int CTokKaisenTable::UpdateEvents(const TOKKAISEN_REC* rec) const {
    // Only columns whose names end in _TUHOSAKI or _END pass this filter, so the update leaves
    // TERM_ID and the stamps as they are stored.
    return UpdateTermColumns<TokKaisenDesc>(
        *rec, [](std::string_view name) { return name.ends_with("_TUHOSAKI") || name.ends_with("_END"); });
}

int CTokKaisenTable::ReadRecord(TOKKAISEN_REC* rec) const {
    return ReadTermRow<TokKaisenDesc>(*rec);
}

int CTokKaisenTable::ReadStoredRecord(TOKKAISEN_REC* rec) const {
    return ReadStoredTermRow<TokKaisenDesc>(*rec);
}
