// M_TOKUTEIBI, the special days of a terminal: 60 entries of a day of the year and its kind. One row per
// terminal, written in two statements inside one transaction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/TableBase.h"

struct TOKUTEIBI_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TOKU_DATE_LEN = 4;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kDays = 60;

    // Entry n: columns TOKU_MODEnn and TOKU_DATEnn (two digits).
    struct Day {
        std::int32_t TOKU_MODE = 0;  // 0 empty, 1 "特定日１", 2 "特定日２"
        std::string TOKU_DATE;       // MMDD, "____" empty
    };

    std::string TERM_ID;
    std::array<Day, kDays> DAY;  // DAY[n-1] is entry n
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CTokuteibiTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every kind 0 and every day "____".
    void InitRecord(TOKUTEIBI_REC* rec) const;
    // The whole row, added or replaced: entries 1-30 first, then entries 31-60 with the stamps, in one
    // transaction, so that a refused statement leaves the row (or its absence) as it was. 1 done, 0 error.
    int WriteRecord(const TOKUTEIBI_REC* rec) const;
    // 1 the query ran (without a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(TOKUTEIBI_REC* rec) const;
};
