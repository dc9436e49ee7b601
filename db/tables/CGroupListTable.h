// Reads all groups of a terminal from one group table, for the registration editor's group caches and the
// group reports. Rows come in GRP_NO order; callers place a group by its GRP_NO.
#pragma once

#include <span>

#include "db/TableBase.h"
#include "db/tables/CGroupTable.h"

class CGroupListTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Element 0's TERM_ID names the terminal; never more rows than the span holds. 1 the query ran, 0 error.
    int ReadAllTenantoGroups(std::span<GRP_REC> recs) const;
    int ReadAllJyunkaiGroups(std::span<GRP_REC> recs) const;
};
