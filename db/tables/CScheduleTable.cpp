/*
 * Describes M_SCHEDULE as one flat row, built by loops over the day-name and pattern-name tables,
 * and uses the shared terminal-row helpers for the whole-row write and read.
 */
#include "db/tables/CScheduleTable.h"

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct ScheduleDesc {
    using Rec = SCHEDULE_REC;
    using R = SCHEDULE_REC;
    static constexpr std::string_view kTable = "M_SCHEDULE";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("SCHEDULE_UMU", r.SCHEDULE_UMU);
        // Seven day columns, YOUBI_MON to YOUBI_SUN, in the order of YOUBI.
        for (std::size_t d = 0; d < R::kDayNames.size(); ++d) {
            m.Number("YOUBI_" + std::string(R::kDayNames[d]), r.YOUBI[d]);
        }
        for (std::size_t p = 0; p < R::kPatterns; ++p) {
            const std::string prefix(R::kPatternNames[p]);
            auto& pattern = r.PATTERN[p];
            m.Number(prefix + "_KEIBI", pattern.KEIBI);
            // Steps count from 1 in the column names and from 0 in the arrays. For p 3 and n 2,
            // the columns are TOKU1_SC2_TIME and TOKU1_SC2_OUT, read into element 1. With these
            // loops the table has 57 columns: TERM_ID, SCHEDULE_UMU, 7 days, 5 patterns of 9, and
            // 3 stamps.
            for (std::size_t n = 1; n <= R::kSteps; ++n) {
                m.Text(NumberedColumn(prefix + "_SC", n, R::kSteps, 1, "_TIME"), pattern.SC_TIME[n - 1],
                       R::SC_LEN);
                m.Text(NumberedColumn(prefix + "_SC", n, R::kSteps, 1, "_OUT"), pattern.SC_OUT[n - 1],
                       R::SC_LEN);
            }
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

}  // namespace

std::vector<MappedTable> MappedScheduleTables() {
    return {{ScheduleDesc::kTable, TableRows<ScheduleDesc>::ColumnNames()}};
}

void CScheduleTable::InitRecord(SCHEDULE_REC* rec) const {
    *rec = SCHEDULE_REC{};
    for (auto& pattern : rec->PATTERN) {
        pattern.SC_TIME.fill("____");
        pattern.SC_OUT.fill("0000");
    }
}

int CScheduleTable::WriteRecord(const SCHEDULE_REC* rec) const {
    return WriteTermRow<ScheduleDesc>(*rec);
}

int CScheduleTable::ReadRecord(SCHEDULE_REC* rec) const {
    return ReadTermRow<ScheduleDesc>(*rec);
}
