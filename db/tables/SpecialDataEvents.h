// The special-data event list: the 28 terminal events whose reporting M_TOKKAISEN (line), M_TOKMAIL (mail)
// and M_TOKUTEI_OUT (output) set up, one column per event in this order, named after the event's stem. The
// two label tables give the screens their rows and columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct SpecialDataEvent {
    std::string_view stem;            // columns <stem>_TUHOSAKI (and <stem>_END in M_TOKKAISEN)
    std::string_view lineLabel;       // row text of the report-destination page
    std::string_view mailLabel;       // column heading of the mail-list page
    bool output;                      // the report-destination page offers an output destination
    std::string_view defaultPattern;  // the contact pattern a new terminal starts with
};

inline constexpr std::size_t kSpecialDataEventCount = 28;
extern const std::array<SpecialDataEvent, kSpecialDataEventCount> SpecialDataEvents;

// One entry of the screens' label tables: 29 rows (the events with the line-break row "断線／断線復旧" after
// TEST) and an end entry.
struct SpecialDataLabel {
    std::int16_t kind;
    std::int16_t second;
    std::string_view label;
    std::string_view name;
};

inline constexpr std::size_t kSpecialDataLabelCount = 30;
// Report-destination page: kind 1 event, 2 line-break row, 255 end; second = the output flag (1 for the
// line-break row, 255 at the end); name = the stem ("TEST_DMY", "END").
extern const std::array<SpecialDataLabel, kSpecialDataLabelCount> SpecialLineRows;
// Mail-list page: kind 1 a column shown, 0 the line-break row (left out), 255 end; second 0 (255 at the end);
// name = the column <stem>_TUHOSAKI (empty for the line-break row and the end).
extern const std::array<SpecialDataLabel, kSpecialDataLabelCount> SpecialMailColumns;
