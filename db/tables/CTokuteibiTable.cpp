/*
 * Maps M_TOKUTEIBI onto TOKUTEIBI_REC through TokuteibiDesc. The columns are TERM_ID, 60 numbered
 * mode and date pairs, then the stamps. The whole column list is built once and then split at a
 * fixed column count, so a row is written in two statements.
 */
#include "db/tables/CTokuteibiTable.h"

#include <array>

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct TokuteibiDesc {
    using Rec = TOKUTEIBI_REC;
    using R = TOKUTEIBI_REC;
    static constexpr std::string_view kTable = "M_TOKUTEIBI";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        for (std::size_t n = 1; n <= R::kDays; ++n) {
            // Entry n puts its mode column before its date column. The split in WriteRecord counts
            // on this order: each entry takes exactly two columns.
            m.Number(NumberedColumn("TOKU_MODE", n, R::kDays, 2), r.DAY[n - 1].TOKU_MODE);
            m.Text(NumberedColumn("TOKU_DATE", n, R::kDays, 2), r.DAY[n - 1].TOKU_DATE, R::TOKU_DATE_LEN);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<TokuteibiDesc>;

// TERM_ID and entries 1-30 go in the first statement, the rest in the second.
constexpr std::size_t kFirstPassColumns = 1 + 2 * 30;

}  // namespace

std::vector<MappedTable> MappedTokuteibiTables() {
    return {{TokuteibiDesc::kTable, Rows::ColumnNames()}};
}

void CTokuteibiTable::InitRecord(TOKUTEIBI_REC* rec) const {
    *rec = TOKUTEIBI_REC{};
    for (auto& day : rec->DAY) {
        day.TOKU_DATE = "____";
    }
}

int CTokuteibiTable::WriteRecord(const TOKUTEIBI_REC* rec) const {
    const RowWriter values = Rows::Values(*rec);
    // kFirstPassColumns is 1 + 2 × 30 = 61. TERM_ID sits at index 0 and entries 1-30 at indexes
    // 1-60. The second slice runs from index 61 to the last name, which covers entries 31-60 and
    // the three stamps.
    const std::array<RowWriter, 2> passes{values.Slice(0, kFirstPassColumns),
                                          values.Slice(kFirstPassColumns, values.Names().size())};
    return Guard(0, [&] {
        Rows(Conn()).StoreInPasses(passes, Rows::kByTermId, {rec->TERM_ID}, WriteMode::Upsert);
        return 1;
    });
}

int CTokuteibiTable::ReadRecord(TOKUTEIBI_REC* rec) const {
    return ReadTermRow<TokuteibiDesc>(*rec);
}
