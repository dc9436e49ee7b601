/*
 * Fills a caller's span with every group of one terminal. One method reads the tenant group table
 * and the other the patrol group table, and each is wrapped in Guard so a database failure returns
 * 0.
 */
#include "db/tables/CGroupListTable.h"

#include "db/tables/GroupRows.h"

int CGroupListTable::ReadAllTenantoGroups(std::span<GRP_REC> recs) const {
    // An empty span has no element 0 to name the terminal, so the method returns 1 without
    // querying.
    if (recs.empty()) {
        return 1;
    }
    return Guard(0, [&] {
        GroupDesc::ReadAll(Conn(), GroupDesc::Table(CGroupTable::kTenanto), recs);
        return 1;
    });
}

int CGroupListTable::ReadAllJyunkaiGroups(std::span<GRP_REC> recs) const {
    if (recs.empty()) {
        return 1;
    }
    return Guard(0, [&] {
        GroupDesc::ReadAll(Conn(), GroupDesc::Table(CGroupTable::kJyunkai), recs);
        return 1;
    });
}
