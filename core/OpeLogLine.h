// The byte layout of one operation-log line: every text field ends at a zero byte, the rest of its slot
// blank.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct OpeLogEntry;

class OpeLogLine {
  public:
    static constexpr std::size_t kLineBytes = 168;  // 166 bytes of fields, CR, LF

    struct Slot {
        std::size_t offset;
        std::size_t length;
    };
    static constexpr Slot kTime{0, 19};
    static constexpr Slot kTermId{20, 8};
    static constexpr Slot kKind{30, 32};
    static constexpr Slot kDetail{63, 64};
    static constexpr Slot kResult{128, 4};
    static constexpr Slot kOperator{133, 32};

    // The 168 bytes of one entry written at `when`.
    static std::string Build(const OpeLogEntry& entry, const std::tm& when);

    // The text (UTF-8) of one slot of a line: its bytes up to the first zero byte.
    static std::string Field(std::string_view line, Slot slot);

    // The whole lines of a log, oldest first: the 166 bytes before each CR LF that ends at least a line's
    // length after the previous whole line, when they begin with an entry's time. A line cut short (a write
    // the disk took only part of, the first of a log read from inside a line, one after a hole of zeros) is
    // passed over with the bytes up to the next whole line, so that every entry after it keeps its fields.
    static std::vector<std::string_view> WholeLines(std::string_view log);

    // The operation text of a kind; empty for a kind outside 0 to 7.
    static const char* KindText(unsigned kind);
};
