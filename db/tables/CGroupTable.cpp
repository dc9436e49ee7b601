/*
 * Sets default values for group records, upserts them and reads them all back for either group
 * table. GroupDesc::Table turns a selector into a table name, and one GRP_REC layout serves both
 * tables.
 */
#include "db/tables/CGroupTable.h"

#include "db/tables/GroupRows.h"
#include "db/tables/MappedTables.h"

// Both tables are listed with the same column names, because patrol and tenant groups share one
// record layout.
std::vector<MappedTable> MappedGroupTables() {
    return {{GroupDesc::kTable, TableRows<GroupDesc>::ColumnNames()},
            {GroupDesc::kTenantoTable, TableRows<GroupDesc>::ColumnNames()}};
}

void CGroupTable::InitRecord(GRP_REC* rec) const {
    *rec = GRP_REC{};
    rec->GRP_NAME = std::string(GRP_REC::GRP_NAME_LEN, '_');
    // All eight member places start as "00", the empty place.
    rec->GRP_ERIA.fill("00");
}

int CGroupTable::WriteRecord(int selector, const GRP_REC* rec) const {
    return Guard(0, [&] {
        // The key is TERM_ID plus GRP_NO. Upsert adds a missing group or changes an existing one,
        // and its outcome is not checked, so any run without a database error returns 1.
        TableRows<GroupDesc>(Conn(), GroupDesc::Table(selector))
            .Write(*rec, "WHERE TERM_ID = ? AND GRP_NO = ?", {rec->TERM_ID, sql::Num(rec->GRP_NO)},
                   WriteMode::Upsert);
        return 1;
    });
}

int CGroupTable::ReadAllRecords(int selector, std::span<GRP_REC> recs) const {
    // Without an element there is no TERM_ID to query by, so 1 is returned and nothing is read.
    if (recs.empty()) {
        return 1;
    }
    return Guard(0, [&] {
        GroupDesc::ReadAll(Conn(), GroupDesc::Table(selector), recs);
        return 1;
    });
}
