/*
 * Checks and compares the schedule and special-day records behind the schedule pages. Times and
 * dates are four-character masked texts with "____" for empty, which Classify sorts into empty,
 * valid or invalid. Weekday ticks become one pattern number per day, and time check codes carry
 * the kind in the units and the pattern in the hundreds, which ScheduleCheckText turns back into a
 * message. The compare functions look only at the first four characters of each time, output and
 * date, so anything stored beyond them never makes a record count as changed.
 */
#include "editor/ScheduleRules.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace editor {

namespace {

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two fields of two digits each, within [min1, max1] and [min2, max2] by the first field.
template <class DayLimit>
Masked Classify(std::string_view value, int min1, int max1, int min2, DayLimit max2) {
    // Only exactly "____" counts as empty; a partly typed "12__" is invalid.
    if (value == "____")
        return Masked::Empty;
    if (value.size() != 4 || !AllDigits(value))
        return Masked::Invalid;
    const int first = text::AtoI(value.substr(0, 2));
    const int second = text::AtoI(value.substr(2, 2));
    // The second field's upper limit depends on the first: "0431" is refused because April has 30
    // days.
    if (first < min1 || first > max1 || second < min2 || second > max2(first))
        return Masked::Invalid;
    return Masked::Valid;
}

// February allows 29, so "0229" is valid in any year.
int DaysIn(int month) {
    switch (month) {
        case 2:
            return 29;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

const char* const kPatternNames[] = {"曜日パターン１", "曜日パターン２", "曜日パターン３", "特定パターン１",
                                     "特定パターン２"};

}  // namespace

Masked ClassifyTime(std::string_view hhmm) {
    return Classify(hhmm, 0, 23, 0, [](int) { return 59; });
}

Masked ClassifyDate(std::string_view mmdd) {
    return Classify(mmdd, 1, 12, 1, DaysIn);
}

// Stored 2 shows index 1 and stored 1 index 2; any other value shows index 0. ScheduleIndexToUse
// is the inverse for indexes 0 to 2.
int ScheduleUseToIndex(int scheduleUmu) {
    switch (scheduleUmu) {
        case 2:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

std::uint8_t ScheduleIndexToUse(int index) {
    switch (index) {
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

int CheckStepTimes(const std::array<std::string, SCHEDULE_REC::kSteps>& times) {
    // Sentinels above any valid hhmm (at most 2359), distinct and ascending, so unused slots
    // neither collide nor break the order test. Valid times fill slots from the front and empty
    // steps are skipped: "0800", "____", "1200", "____" gives 800, 1200, 9998, 9999, which passes.
    std::array<int, SCHEDULE_REC::kSteps> slots{9996, 9997, 9998, 9999};
    std::size_t filled = 0;
    for (const std::string& time : times) {
        const Masked kind = ClassifyTime(time);
        // An invalid step returns at once, before duplicates or order are looked at.
        if (kind == Masked::Invalid)
            return kTimeInvalid;
        if (kind == Masked::Valid)
            slots[filled++] = text::AtoI(time);
    }
    for (std::size_t i = 0; i < slots.size(); ++i)
        for (std::size_t j = i + 1; j < slots.size(); ++j)
            if (slots[i] == slots[j])
                return kTimeTwice;
    for (std::size_t i = 1; i < slots.size(); ++i)
        if (slots[i - 1] >= slots[i])
            return kTimeNotAscending;
    return 0;
}

int AssignWeekdays(const std::array<std::array<bool, 7>, 3>& ticked, std::array<std::uint8_t, 7>& days) {
    int code = 0;
    for (std::size_t day = 0; day < days.size(); ++day) {
        std::uint8_t value = 0;
        for (std::size_t pattern = 0; pattern < ticked.size(); ++pattern) {
            if (!ticked[pattern][day])
                continue;
            // A day ticked in more than one pattern keeps the last pattern's number and sets 101 +
            // day; with several such days the latest day's code wins. Example: Tuesday (index 1)
            // in patterns 1 and 3 gives days[1] = 3 and code 102.
            if (value != 0)
                code = 101 + static_cast<int>(day);
            value = static_cast<std::uint8_t>(pattern + 1);
        }
        days[day] = value;
    }
    return code;
}

int CheckSchedule(const SCHEDULE_REC& rec, int weekdayCode) {
    if (weekdayCode != 0)
        return weekdayCode;
    // The first failing pattern decides, its code raised by 100 per pattern index.
    for (std::size_t p = 0; p < rec.PATTERN.size(); ++p)
        if (const int code = CheckStepTimes(rec.PATTERN[p].SC_TIME); code != 0)
            return code + 100 * static_cast<int>(p);
    return 0;
}

const char* ScheduleCheckText(int code) {
    static const char* const kDays[] = {
        "曜日が重複しています。（月曜日）", "曜日が重複しています。（火曜日）",
        "曜日が重複しています。（水曜日）", "曜日が重複しています。（木曜日）",
        "曜日が重複しています。（金曜日）", "曜日が重複しています。（土曜日）",
        "曜日が重複しています。（日曜日）"};
    if (code >= 101 && code <= 107)
        return kDays[code - 101];
    // Built once on first use; the returned pointers stay valid because the array is static.
    static const auto kTexts = [] {
        std::array<std::array<std::string, 3>, 5> texts;
        for (std::size_t p = 0; p < texts.size(); ++p) {
            const std::string name = kPatternNames[p];
            texts[p] = {"設定時刻が重複してます。(" + name + "）",
                        "設定時刻が昇順ではありません。(" + name + "）",
                        "設定時刻が正しくありません。(" + name + "）"};
        }
        return texts;
    }();
    // Hundreds 2 to 6 pick the pattern name and units 1 to 3 the kind: 301 is the second pattern's
    // duplicate message, 203 the first pattern's invalid-time message.
    const int pattern = code / 100 - 2;
    const int kind = code % 100 - 1;
    if (pattern < 0 || pattern >= 5 || kind < 0 || kind >= 3)
        return nullptr;
    return kTexts[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(kind)].c_str();
}

bool ScheduleDiffers(const SCHEDULE_REC& a, const SCHEDULE_REC& b) {
    if (a.SCHEDULE_UMU != b.SCHEDULE_UMU || a.YOUBI != b.YOUBI)
        return true;
    for (std::size_t p = 0; p < a.PATTERN.size(); ++p) {
        const auto& x = a.PATTERN[p];
        const auto& y = b.PATTERN[p];
        if (x.KEIBI != y.KEIBI)
            return true;
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s)
            if (x.SC_TIME[s].substr(0, 4) != y.SC_TIME[s].substr(0, 4) ||
                x.SC_OUT[s].substr(0, 4) != y.SC_OUT[s].substr(0, 4))
                return true;
    }
    return false;
}

std::string StepOutput(int out1, int out2) {
    // Each index becomes one digit clamped to 0-9, followed by "00": (3, 12) gives "3900".
    // OutputIndex reads a digit back, 0 for a missing or non-digit position.
    const auto digit = [](int index) { return static_cast<char>('0' + std::clamp(index, 0, 9)); };
    return std::string{digit(out1), digit(out2), '0', '0'};
}

int OutputIndex(const std::string& out, std::size_t position) {
    if (position >= out.size() || out[position] < '0' || out[position] > '9')
        return 0;
    return out[position] - '0';
}

DayFinding CheckSpecialDays(const TOKUTEIBI_REC& rec) {
    DayFinding finding;
    for (std::size_t n = 0; n < rec.DAY.size(); ++n) {
        const auto& day = rec.DAY[n];
        const std::string date = day.TOKU_DATE.substr(0, 4);
        const bool empty = date == "____";
        const int row = static_cast<int>(n + 1);
        // Every row is checked and a later finding replaces an earlier one, so the last faulty row
        // is reported; within a row a bad date (103) outranks a missing mode (101).
        if (!empty && day.TOKU_MODE == 0)
            finding = {101, row};
        if (day.TOKU_MODE != 0 && empty)
            finding = {102, row};
        if (!empty && ClassifyDate(date) != Masked::Valid)
            finding = {103, row};
    }
    return finding;
}

bool SpecialDaysDiffer(const TOKUTEIBI_REC& a, const TOKUTEIBI_REC& b) {
    for (std::size_t n = 0; n < a.DAY.size(); ++n)
        if (a.DAY[n].TOKU_MODE != b.DAY[n].TOKU_MODE ||
            a.DAY[n].TOKU_DATE.substr(0, 4) != b.DAY[n].TOKU_DATE.substr(0, 4))
            return true;
    return false;
}

std::string SpecialDayCheckText(const DayFinding& finding) {
    switch (finding.code) {
        case 101:
            return text::StrPrintf("モードが入力されていません。No:[ %d ]", finding.row);
        case 102:
            return text::StrPrintf("日付が入力されていません。No:[ %d ]", finding.row);
        case 103:
            return text::StrPrintf("不正な日付入力があります。No:[ %d ]", finding.row);
        default:
            return {};
    }
}

}  // namespace editor
