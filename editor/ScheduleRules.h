// The rules of the weekly schedule and special-day pages apart from any screen: what a masked time or date
// holds, the check of a pattern's four step times, the weekday assignment from the pattern boxes, the check
// of the special-day list, and their messages.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "db/tables/CScheduleTable.h"
#include "db/tables/CTokuteibiTable.h"

namespace editor {

// A four-character value of a masked time or date field: empty ("____"), complete and within range, or
// anything else (a half-typed entry such as "1_3_", an hour 24, a 31st of April).
enum class Masked { Empty, Valid, Invalid };
Masked ClassifyTime(std::string_view hhmm);
Masked ClassifyDate(std::string_view mmdd);

// The "スケジュール機能有無" list and SCHEDULE_UMU: "なし" 0, "ＯＲ１" 2, "ＯＲ１・２" 1.
int ScheduleUseToIndex(int scheduleUmu);
std::uint8_t ScheduleIndexToUse(int index);

// The check of one pattern's step times: 0 good; 201 a time twice; 202 the times not ascending; 203 a time
// that is not a whole valid time. Empty steps may lie anywhere.
inline constexpr int kTimeTwice = 201;
inline constexpr int kTimeNotAscending = 202;
inline constexpr int kTimeInvalid = 203;
int CheckStepTimes(const std::array<std::string, SCHEDULE_REC::kSteps>& times);

// The weekday bytes from the pattern boxes (`ticked[pattern][day]`, day 0 Monday): the highest ticked
// pattern wins; the code names the last day (Monday 101 ... Sunday 107) ticked in more than one pattern, 0
// when none is.
int AssignWeekdays(const std::array<std::array<bool, 7>, 3>& ticked, std::array<std::uint8_t, 7>& days);

// The whole schedule check: a weekday code first, then the first pattern whose times fail, its code raised by
// 100 per pattern (YOUBI1 201-203, ..., TOKU2 601-603). 0 good.
int CheckSchedule(const SCHEDULE_REC& rec, int weekdayCode);
// The message of a schedule code; nullptr for any other code.
const char* ScheduleCheckText(int code);
// Whether the page's fields differ (not TERM_ID nor the stamps).
bool ScheduleDiffers(const SCHEDULE_REC& a, const SCHEDULE_REC& b);
// The output text of a step from its two lists: "<out1><out2>00".
std::string StepOutput(int out1, int out2);
// The list index a step output's character shows (a character that is no digit counts as 0).
int OutputIndex(const std::string& out, std::size_t position);

// The special-day list: 101 a date without a kind, 102 a kind without a date, 103 a date that is not a
// whole valid month and day. Every row is checked; the result is the last row with a finding (1-60) and that
// row's last finding.
struct DayFinding {
    int code = 0;
    int row = 0;
};
DayFinding CheckSpecialDays(const TOKUTEIBI_REC& rec);
bool SpecialDaysDiffer(const TOKUTEIBI_REC& a, const TOKUTEIBI_REC& b);
// The message of a finding, with its row number; empty for code 0.
std::string SpecialDayCheckText(const DayFinding& finding);

}  // namespace editor
