/*
 * Maps M_TOKUTEI_OUT onto TOKUTEI_OUT_REC through TokuteiOutDesc. The columns are TERM_ID, one
 * destination per special-data event, then the stamps. The shared term-row helpers write, update
 * and read the row using this map.
 */
#include "db/tables/CTokuteiOutTable.h"

#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct TokuteiOutDesc {
    using Rec = TOKUTEI_OUT_REC;
    using R = TOKUTEI_OUT_REC;
    static constexpr std::string_view kTable = "M_TOKUTEI_OUT";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        // TERM_ID and the stamps are write-only, so a read fills in just the destinations and
        // keeps the TERM_ID the caller passed.
        constexpr ColumnOptions notRead{.writeOnly = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN, notRead);
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
            m.Text(std::string(SpecialDataEvents[i].stem) + "_TUHOSAKI", r.TUHOSAKI[i], R::TUHOSAKI_LEN);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN, notRead);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN, notRead);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN, notRead);
    }
};

}  // namespace

std::vector<MappedTable> MappedTokuteiOutTables() {
    return {{TokuteiOutDesc::kTable, TableRows<TokuteiOutDesc>::ColumnNames()}};
}

void CTokuteiOutTable::InitRecord(TOKUTEI_OUT_REC* rec) const {
    *rec = TOKUTEI_OUT_REC{};
    // Each destination starts as "____", and because it begins with "_" it drives no output.
    rec->TUHOSAKI.fill("____");
}

int CTokuteiOutTable::WriteRecord(const TOKUTEI_OUT_REC* rec) const {
    return WriteTermRow<TokuteiOutDesc>(*rec);
}

int CTokuteiOutTable::UpdateDestinations(const TOKUTEI_OUT_REC* rec) const {
    // Only the _TUHOSAKI columns pass this filter, so TERM_ID and the stamps keep their stored
    // values.
    return UpdateTermColumns<TokuteiOutDesc>(
        *rec, [](std::string_view name) { return name.ends_with("_TUHOSAKI"); });
}

int CTokuteiOutTable::ReadRecord(TOKUTEI_OUT_REC* rec) const {
    return ReadTermRow<TokuteiOutDesc>(*rec);
}

int CTokuteiOutTable::ReadStoredRecord(TOKUTEI_OUT_REC* rec) const {
    return ReadStoredTermRow<TokuteiOutDesc>(*rec);
}
