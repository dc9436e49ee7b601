// Golden records: the expected 128 bytes of a slot written out by hand from a layout, as the fill with the
// listed byte ranges laid over it, compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/text/Text.h"
#include "regdata/RegRecord.h"

// A byte offset in the slot and the raw bytes expected there; building bytes with an explicit
// length lets them include NUL bytes.
struct Range {
    std::size_t off;
    std::string bytes;
};

// The first kRecordBytes bytes take the fill, then the ranges are laid over it in order, so a
// later range overwrites an earlier one where they overlap. Each off plus length must fit in the
// slot, because nothing checks it.
inline regrec::Slot Expected(std::initializer_list<Range> ranges, char fill = '_') {
    regrec::Slot s{};
    for (std::size_t i = 0; i < regrec::kRecordBytes; ++i) {
        s[i] = static_cast<std::uint8_t>(fill);
    }
    for (const Range& r : ranges) {
        for (std::size_t i = 0; i < r.bytes.size(); ++i) {
            s[r.off + i] = static_cast<std::uint8_t>(r.bytes[i]);
        }
    }
    return s;
}

// Printable ASCII shows as it is, and every other byte, including double-byte text and binary
// fields, shows as '.'.
inline std::string Dump(const regrec::Slot& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += (s[i] >= 0x20 && s[i] < 0x7F) ? static_cast<char>(s[i]) : '.';
    }
    return out;
}

// Lists every differing offset with both hex values, then both dumps, so one failure shows all the
// differences in the record.
inline ::testing::AssertionResult SameRecord(const regrec::Slot& actual, const regrec::Slot& expected) {
    std::string diffs;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            diffs += text::StrPrintf(" [%zu] %02X want %02X", i, actual[i], expected[i]);
        }
    }
    if (diffs.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "differs at" << diffs << "\n got  " << Dump(actual) << "\n want " << Dump(expected);
}

inline std::string Z(std::size_t n) {
    return std::string(n, '\0');
}

// Pads text with NUL bytes up to width; text must not be longer than width.
inline std::string Field(const std::string& text, std::size_t width) {
    return text + Z(width - text.size());
}
