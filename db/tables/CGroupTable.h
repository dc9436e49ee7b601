// M_JYUNKAI_GRP (the 8 patrol groups) and M_TENANTO_GRP (the 64 tenant groups) of a terminal: one row record
// for both. CGroupTable writes a group and reads all groups of one table; CGroupListTable has one read per
// table for the editor's group caches and the reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/TableBase.h"

struct GRP_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t GRP_NAME_LEN = 16;
    static constexpr std::size_t GRP_ERIA_LEN = 2;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kMembers = 8;

    std::string TERM_ID;
    std::uint8_t GRP_NO = 0;  // 1-8 patrol, 1-64 tenant
    std::string GRP_NAME;     // sixteen "_" when not entered
    // GRP_ERIA[n-1] is column GRP_ERIAn: a guard destination "01"-"64", "00" for an empty place.
    std::array<std::string, kMembers> GRP_ERIA;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CGroupTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Table selectors: 0 the patrol groups, any other value the tenant groups.
    static constexpr int kJyunkai = 0;
    static constexpr int kTenanto = 1;
    static constexpr std::size_t kMaxJyunkaiGroups = 8;
    static constexpr std::size_t kMaxTenantoGroups = 64;

    void InitRecord(GRP_REC* rec) const;
    // 1 added or changed, 0 database error.
    int WriteRecord(int selector, const GRP_REC* rec) const;
    // Element 0's TERM_ID names the terminal. Rows ascending by GRP_NO into consecutive elements, never more
    // than the span holds; callers place a group by its GRP_NO. 1 the query ran (rows or none), 0 database
    // error.
    int ReadAllRecords(int selector, std::span<GRP_REC> recs) const;
};
