// M_SCHEDULE, the simple weekly schedule of a terminal: which weekday pattern applies on each day and five
// patterns (three weekday, two special-day) of a guard linkage and four timed output steps. One row per
// terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/TableBase.h"

struct SCHEDULE_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t SC_LEN = 4;  // every step time and output
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kSteps = 4;
    static constexpr std::size_t kPatterns = 5;

    // The day columns YOUBI_<day>, Monday first; and the patterns' column prefixes, in the record's order.
    static constexpr std::array<std::string_view, 7> kDayNames{"MON", "TUE", "WED", "THU",
                                                               "FRI", "SAT", "SUN"};
    static constexpr std::array<std::string_view, kPatterns> kPatternNames{"YOUBI1", "YOUBI2", "YOUBI3",
                                                                           "TOKU1", "TOKU2"};

    // One pattern: <prefix>_KEIBI, then per step n <prefix>_SCn_TIME and <prefix>_SCn_OUT.
    struct Pattern {
        std::uint8_t KEIBI = 0;                   // 0 not linked, 1-5 area 1-5
        std::array<std::string, kSteps> SC_TIME;  // HHMM, "____" not set
        std::array<std::string, kSteps> SC_OUT;   // one character per output: "0" left, "1" on, "2" off
    };

    std::string TERM_ID;
    std::uint8_t SCHEDULE_UMU = 0;           // 0 "なし", 1 "ＯＲ１", 2 "ＯＲ１・２"
    std::array<std::uint8_t, 7> YOUBI{};     // YOUBI[0] is YOUBI_MON: weekday pattern 1-3 of the day, 0 none
    std::array<Pattern, kPatterns> PATTERN;  // YOUBI1, YOUBI2, YOUBI3, TOKU1, TOKU2
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CScheduleTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every number 0, every step time "____" and every step output "0000".
    void InitRecord(SCHEDULE_REC* rec) const;
    // The whole row, added or replaced. 1 done, 0 database error.
    int WriteRecord(const SCHEDULE_REC* rec) const;
    // 1 the query ran (without a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(SCHEDULE_REC* rec) const;
};
