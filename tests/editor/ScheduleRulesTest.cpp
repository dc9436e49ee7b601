/*
 * Tests the editor's schedule rules as plain functions, with no window or database. They cover
 * masked four-character times and month-day dates, the check of a pattern's four step times,
 * assigning weekdays to patterns, the combined schedule check and its message codes, the use-list
 * and output mappings, and the special-day check. Each table is run case by case, with the input
 * streamed into any failure.
 */
#include <gtest/gtest.h>

#include "editor/ScheduleRules.h"

namespace {

using editor::Masked;

// An all-underscore value is Empty. A partly typed value, or any length other than 4, is Invalid.
// A time needs hours 00 to 23 and minutes 00 to 59. A date is checked against the month's length,
// with February allowing 29, and day 00 or month 13 fails.
TEST(ScheduleRules, MaskedTimesAndDates) {
    struct Case {
        const char* value;
        Masked time;
        Masked date;
    };
    const Case cases[] = {
        {"____", Masked::Empty, Masked::Empty},     {"0000", Masked::Valid, Masked::Invalid},
        {"2359", Masked::Valid, Masked::Invalid},   {"2400", Masked::Invalid, Masked::Invalid},
        {"1260", Masked::Invalid, Masked::Invalid}, {"1_3_", Masked::Invalid, Masked::Invalid},
        {"1_2_", Masked::Invalid, Masked::Invalid}, {"0229", Masked::Valid, Masked::Valid},
        {"0230", Masked::Valid, Masked::Invalid},   {"0431", Masked::Valid, Masked::Invalid},
        {"0430", Masked::Valid, Masked::Valid},     {"1301", Masked::Valid, Masked::Invalid},
        {"1231", Masked::Valid, Masked::Valid},     {"0100", Masked::Valid, Masked::Invalid},
        {"12", Masked::Invalid, Masked::Invalid},   {"", Masked::Invalid, Masked::Invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::ClassifyTime(c.value), c.time) << c.value;
        EXPECT_EQ(editor::ClassifyDate(c.value), c.date) << c.value;
    }
}

// Blank steps are skipped. The filled steps must rise in order, a time may appear only once, and
// any badly formed step is reported as invalid.
TEST(ScheduleRules, StepTimes) {
    struct Case {
        std::array<std::string, 4> times;
        int code;
    };
    const Case cases[] = {
        {{"____", "____", "____", "____"}, 0},
        {{"0800", "____", "1700", "____"}, 0},
        {{"____", "0000", "____", "2359"}, 0},
        {{"1700", "____", "0800", "____"}, editor::kTimeNotAscending},
        {{"0800", "0800", "____", "____"}, editor::kTimeTwice},
        {{"0800", "____", "____", "0800"}, editor::kTimeTwice},
        {{"1_3_", "____", "____", "____"}, editor::kTimeInvalid},  // half typed: not read as 13
        {{"0800", "2460", "____", "____"}, editor::kTimeInvalid},
    };
    // The first two times are enough to tell the failing case apart.
    for (const Case& c : cases)
        EXPECT_EQ(editor::CheckStepTimes(c.times), c.code) << c.times[0] << " " << c.times[1];
}

// Each day gets the highest pattern number that ticks it, and an unticked day gets 0. The return
// value names the last day ticked twice: Friday is day 5, giving 105, and no duplicate returns 0.
TEST(ScheduleRules, WeekdaysTakeTheHighestPatternAndNameTheLastDuplicate) {
    std::array<std::array<bool, 7>, 3> ticked{};
    ticked[0][0] = ticked[2][0] = true;  // Monday in patterns 1 and 3
    ticked[1][4] = ticked[2][4] = true;  // Friday in patterns 2 and 3
    ticked[1][6] = true;                 // Sunday in pattern 2
    // Starting every day at 9 shows that the call overwrites each one, including the unticked
    // days.
    std::array<std::uint8_t, 7> days{9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(editor::AssignWeekdays(ticked, days), 105);
    EXPECT_EQ(days, (std::array<std::uint8_t, 7>{3, 0, 0, 0, 3, 0, 2}));
    ticked = {};
    EXPECT_EQ(editor::AssignWeekdays(ticked, days), 0);
}

// A nonzero weekday code is returned before any time check. Otherwise the first pattern in error
// wins. The hundreds grow with the pattern index (index 1 gives 3xx, index 4 gives 6xx) and the
// units carry the rule.
TEST(ScheduleRules, ScheduleCodeNamesTheFirstPatternInErrorAfterTheWeekdays) {
    SCHEDULE_REC rec;
    for (auto& p : rec.PATTERN)
        p.SC_TIME = {"____", "____", "____", "____"};
    EXPECT_EQ(editor::CheckSchedule(rec, 0), 0);
    rec.PATTERN[4].SC_TIME = {"1700", "0800", "____", "____"};
    EXPECT_EQ(editor::CheckSchedule(rec, 0), 602);
    EXPECT_STREQ(editor::ScheduleCheckText(602), "設定時刻が昇順ではありません。(特定パターン２）");
    rec.PATTERN[1].SC_TIME = {"0900", "0900", "____", "____"};
    // Once pattern index 1 also fails, its 301 is returned ahead of index 4's 602.
    EXPECT_EQ(editor::CheckSchedule(rec, 0), 301);
    EXPECT_STREQ(editor::ScheduleCheckText(301), "設定時刻が重複してます。(曜日パターン２）");
    EXPECT_EQ(editor::CheckSchedule(rec, 107), 107) << "a weekday duplicate comes first";
    EXPECT_STREQ(editor::ScheduleCheckText(107), "曜日が重複しています。（日曜日）");
    // Codes without a message return nullptr.
    EXPECT_EQ(editor::ScheduleCheckText(108), nullptr);
    EXPECT_EQ(editor::ScheduleCheckText(604), nullptr);
}

// The use value maps 0 to 0, 2 to 1 and 1 to 2, and any unknown value falls back to index 0.
// OutputIndex reads one digit of an output code and gives 0 when that position is not a digit.
// StepOutput builds the four-character code from two indexes.
TEST(ScheduleRules, UseListAndOutputs) {
    for (const auto& [umu, index] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{1, 2}, std::pair{7, 0}})
        EXPECT_EQ(editor::ScheduleUseToIndex(umu), index) << umu;
    EXPECT_EQ(editor::ScheduleIndexToUse(1), 2);
    EXPECT_EQ(editor::ScheduleIndexToUse(2), 1);
    EXPECT_EQ(editor::OutputIndex("1210", 0), 1);
    EXPECT_EQ(editor::OutputIndex("1210", 1), 2);
    EXPECT_EQ(editor::OutputIndex("x", 0), 0);
    EXPECT_EQ(editor::StepOutput(1, 2), "1200");
}

// The check returns the last row with a finding, numbered from 1. A date without a kind is 101, a
// kind without a date is 102, and a bad date is 103. The same date on two rows is allowed.
TEST(ScheduleRules, SpecialDaysReportTheLastRowWithAFinding) {
    TOKUTEIBI_REC rec;
    for (auto& d : rec.DAY)
        d.TOKU_DATE = "____";
    EXPECT_EQ(editor::CheckSpecialDays(rec).code, 0) << "60 empty rows are valid";
    rec.DAY[2].TOKU_DATE = "0101";  // row 3: a date and no kind
    rec.DAY[9].TOKU_MODE = 1;       // row 10: a kind and no date
    auto f = editor::CheckSpecialDays(rec);
    EXPECT_EQ(f.code, 102);
    EXPECT_EQ(f.row, 10);
    EXPECT_EQ(editor::SpecialDayCheckText(f), "日付が入力されていません。No:[ 10 ]");
    rec.DAY[9].TOKU_DATE = "0101";  // the same date twice is fine
    f = editor::CheckSpecialDays(rec);
    EXPECT_EQ(f.code, 101);
    // With row 10 fixed, row 3 is now the last finding.
    EXPECT_EQ(f.row, 3);
    rec.DAY[2].TOKU_MODE = 2;
    // Each bad date on row 21 is reported as 103 while row 3 is valid again.
    for (const char* bad : {"0230", "0431", "1301", "1_2_"}) {
        rec.DAY[20].TOKU_MODE = 1;
        rec.DAY[20].TOKU_DATE = bad;
        f = editor::CheckSpecialDays(rec);
        EXPECT_EQ(f.code, 103) << bad;
        EXPECT_EQ(f.row, 21) << bad;
    }
    rec.DAY[20].TOKU_DATE = "0229";
    EXPECT_EQ(editor::CheckSpecialDays(rec).code, 0);
}

}  // namespace
