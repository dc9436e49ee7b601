// The h records: LAN settings (h000), weekly schedule (h001, h002), special days (h003-h006), entry/exit
// reports (h007) and the 3-digit signal codes (h008, h009), which the terminal numbers in an order of its
// own.
#include <array>
#include <string>

#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

using regrec::RecordIn;
using regrec::RecordOut;

namespace {

// A one-character number: the first character of "%d" of the value; read back, a non-digit is 0.
template <class T>
void DigitField(RecordOut& io, std::size_t off, const T& v) {
    io.Put(off, text::StrPrintf("%d", static_cast<int>(v)).substr(0, 1));
}
// This overload has the same name as the writing one, so each shared layout function, such as
// Network, serves both Build and Parse. Overload resolution on RecordOut or RecordIn picks the
// direction: the build side gets a const row, while the parse side writes the field.
template <class T>
void DigitField(RecordIn& io, std::size_t off, T& v) {
    const std::uint8_t c = io.At(off);
    // Only a byte '0'-'9' gives a value, so 'x', a blank, or the '-' written for a negative value
    // all read back as T{}. A value of 12 is written as '1' and so reads back as 1.
    v = (c >= '0' && c <= '9') ? static_cast<T>(c - '0') : T{};
}

// Spare bytes 4-8 and the blank at 9 that open every h record.
template <class Io>
void Opening(Io& io) {
    // Only byte 9 is written here; bytes 4-8 are not touched.
    io.Put(9, " ");
}

// The LAN layout: DHCP digit at 10, '0' at 11, address, mask and gateway at 12-23, two blanks,
// then two 4-byte address, 2-byte port and receive-time digit groups at 26-32 and 34-40. Each
// group is followed by '0', and the last '0' is byte 41.
template <class Io, class Rec>
void Network(Io& io, Rec& r) {
    Opening(io);
    DigitField(io, 10, r.DHCP_UMU);
    io.Put(11, "0");
    io.Quad(12, r.IPADDRESS);
    io.Quad(16, r.SUBMASK);
    io.Quad(20, r.GATEWAY);
    io.Put(24, "  ");
    io.Quad(26, r.KEI_PR_ADRS);
    io.U16(30, r.KEI_PR_PORT);
    DigitField(io, 32, r.KEI_PR_RCVTIME);
    io.Put(33, "0");
    io.Quad(34, r.KEI_SC_ADRS);
    io.U16(38, r.KEI_SC_PORT);
    DigitField(io, 40, r.KEI_SC_RCVTIME);
    io.Put(41, "0");
}

// A pattern takes a 2-digit KEIBI and then 8 bytes per step: the 4-byte time, then the 4-byte
// output. Patterns lie 34 bytes apart (20 and 54, 10/44/78), which is 2 + 8 × 4. These offsets
// therefore hold only while kSteps is 4.
template <class Io, class Pattern>
void SchedulePattern(Io& io, std::size_t off, Pattern& p) {
    io.DecField(off, 2, p.KEIBI);
    for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s) {
        // Step s of the pattern at 20 has its time at 22 + 8s and its output at 26 + 8s. For step
        // 1 these are 30 and 34.
        io.Bytes(off + 2 + 8 * s, 4, p.SC_TIME[s]);
        io.Bytes(off + 6 + 8 * s, 4, p.SC_OUT[s]);
    }
}

template <class Io, class Rec>
void ScheduleA(Io& io, Rec& r) {
    Opening(io);
    DigitField(io, 10, r.SCHEDULE_UMU);
    io.Put(11, "0");
    // The weekday digits start at 12, and the '0' at 19 leaves room for seven of them.
    for (std::size_t d = 0; d < r.YOUBI.size(); ++d) {
        DigitField(io, 12 + d, r.YOUBI[d]);
    }
    io.Put(19, "0");
    SchedulePattern(io, 20, r.PATTERN[0]);
    SchedulePattern(io, 54, r.PATTERN[1]);
}

// h002 carries patterns 2-4, and h001 carries patterns 0-1. Both records are needed for the full
// schedule.
template <class Io, class Rec>
void ScheduleB(Io& io, Rec& r) {
    Opening(io);
    SchedulePattern(io, 10, r.PATTERN[2]);
    SchedulePattern(io, 44, r.PATTERN[3]);
    SchedulePattern(io, 78, r.PATTERN[4]);
}

template <class Io, class Rec>
void SpecialDays(Io& io, int part, Rec& r) {
    Opening(io);
    for (std::size_t i = 0; i < 15; ++i) {
        // Part p covers DAY[15p] to DAY[15p + 14], so parts 0-3 (h003-h006) hold 60 days. Each day
        // takes 6 bytes: mode digit, '0', 4-byte date. For part 2, i = 3 is DAY[33] at bytes
        // 28-33.
        auto& day = r.DAY[15 * static_cast<std::size_t>(part) + i];
        DigitField(io, 10 + 6 * i, day.TOKU_MODE);
        io.Put(11 + 6 * i, "0");
        io.Bytes(12 + 6 * i, 4, day.TOKU_DATE);
    }
}

// SEND_TIME comes back only as a valid hour and minute.
std::string ReceivedSendTime(const RecordIn& io) {
    // Underscores are removed after the text is padded to 4 characters. Any underscore therefore
    // shortens t and gives "____", so "12__" becomes "____". "0930" passes, while "2460" fails the
    // range test.
    std::string t = regrec::FieldText(io.Data() + 14, 4);
    t.resize(4, ' ');
    std::erase(t, '_');
    if (t.size() == 4) {
        // -1 is passed as the fallback, so a pair that does not read as a number falls outside
        // 0-23 or 0-59.
        const long long hh = regrec::DecValue(std::string_view(t).substr(0, 2), -1);
        const long long mm = regrec::DecValue(std::string_view(t).substr(2, 2), -1);
        if (t[0] != ' ' && t[2] != ' ' && hh >= 0 && hh <= 23 && mm >= 0 && mm <= 59) {
            return t;
        }
    }
    return "____";
}

template <class Io, class Rec>
void EntryExit(Io& io, Rec& r) {
    Opening(io);
    DigitField(io, 10, r.INOUT_UMU);
    DigitField(io, 11, r.SEND_TYPE);
    // When building, bytes 12-13 hold "11" with a set time and "10" with "____" without one. When
    // parsing, bytes 12-13 are not read, and SEND_TIME depends only on bytes 14-17.
    if constexpr (Io::kBuilding) {
        const bool set = !regrec::IsUnset(r.SEND_TIME);
        io.Put(12, set ? "11" : "10");
        if (set) {
            io.Bytes(14, 4, r.SEND_TIME);
        } else {
            io.Put(14, "____");
        }
    } else {
        r.SEND_TIME = ReceivedSendTime(io);
    }
    // Address 18-37, primary LAN address and port 38-43, secondary 44-49, login name 50-65,
    // password 66-81.
    io.Bytes(18, 20, r.SEND_ADDRESS);
    io.Quad(38, r.LAN_PR_ADRS);
    io.U16(42, r.LAN_PR_PORT);
    io.Quad(44, r.LAN_SC_ADRS);
    io.U16(48, r.LAN_SC_PORT);
    io.Bytes(50, 16, r.LAN_LOGINNAME);
    io.Bytes(66, 16, r.LAN_PASSWORD);
}

// Terminal slot t (1-48) carries the table's SIGNAL_CODE d = kTableOrder[t-1].
constexpr std::array<int, kSignalCodeCount> kTableOrder = {
    41, 40, 43, 42, 45, 44, 47, 46, 48, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 34, 33, 36,
    35, 14, 15, 17, 16, 18, 19, 20, 22, 21, 24, 23, 26, 25, 38, 37, 27, 29, 28, 13, 30, 32, 31, 39};

// h008 carries terminal slots 1-25 and h009 carries slots 26-48.
constexpr int kFirstSlotOfB = 26;

}  // namespace

// Build writes the key with Start before the layout. Parse reads only the layout and never looks
// at the key bytes.
#define REGDATA_H_KEY(Name, Rec)                                                                 \
    void CRegDataConv::Build##Name(std::string_view key, const Rec& row, std::uint8_t* record) { \
        RecordOut io(record);                                                                    \
        io.Start(key);                                                                           \
        Name(io, row);                                                                           \
    }                                                                                            \
    void CRegDataConv::Parse##Name(Rec& row, const std::uint8_t* record) {                       \
        RecordIn io(record);                                                                     \
        Name(io, row);                                                                           \
    }

REGDATA_H_KEY(Network, ADDRESS_REC)
REGDATA_H_KEY(ScheduleA, SCHEDULE_REC)
REGDATA_H_KEY(ScheduleB, SCHEDULE_REC)
REGDATA_H_KEY(EntryExit, NYUTAI_REC)

#undef REGDATA_H_KEY

void CRegDataConv::BuildSpecialDays(std::string_view key, int part, const TOKUTEIBI_REC& row,
                                    std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    SpecialDays(io, part, row);
}

// Only the 15 days of this part are filled; other days of the row keep their values.
void CRegDataConv::ParseSpecialDays(int part, TOKUTEIBI_REC& row, const std::uint8_t* record) {
    RecordIn io(record);
    SpecialDays(io, part, row);
}

// Terminal slot t (0-based) takes table code kTableOrder[t] - 1. Slot 0 takes table index 40, and
// slot 9 takes index 0. kTableOrder holds each of 1-48 exactly once, so PermuteSignalCodesFromTerm
// restores the table order exactly.
void PermuteSignalCodesToTerm(const SIGNAL_REC& tableOrder, SIGNAL_REC& termOrder) {
    termOrder.TERM_ID = tableOrder.TERM_ID;
    termOrder.UPDATE = tableOrder.UPDATE;
    termOrder.READDATE = tableOrder.READDATE;
    termOrder.WRITEDATE = tableOrder.WRITEDATE;
    for (std::size_t t = 0; t < kTableOrder.size(); ++t) {
        termOrder.SIGNAL_CODE[t] = tableOrder.SIGNAL_CODE[static_cast<std::size_t>(kTableOrder[t] - 1)];
    }
}

void PermuteSignalCodesFromTerm(SIGNAL_REC& tableOrder, const SIGNAL_REC& termOrder) {
    tableOrder.TERM_ID = termOrder.TERM_ID;
    tableOrder.UPDATE = termOrder.UPDATE;
    tableOrder.READDATE = termOrder.READDATE;
    tableOrder.WRITEDATE = termOrder.WRITEDATE;
    for (std::size_t t = 0; t < kTableOrder.size(); ++t) {
        tableOrder.SIGNAL_CODE[static_cast<std::size_t>(kTableOrder[t] - 1)] = termOrder.SIGNAL_CODE[t];
    }
}

// Slot t takes four bytes: the code and a blank. An empty code travels as a zero byte and "__" in h008,
// as "___" in h009.
void CRegDataConv::BuildSignalCodes(int part, const SIGNAL_REC& termOrder, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(part == 0 ? "h008" : "h009");
    // Any part other than 0 is the h009 half.
    const int first = part == 0 ? 1 : kFirstSlotOfB;
    const int last = part == 0 ? kFirstSlotOfB - 1 : static_cast<int>(kSignalCodeCount);
    for (int t = first; t <= last; ++t) {
        // Slot 26 of h009 sits at 4 and slot 48 at 92. Slot 25 of h008 sits at 100.
        const std::size_t off = 4 + 4 * static_cast<std::size_t>(t - first);
        const std::string& code = termOrder.SIGNAL_CODE[static_cast<std::size_t>(t - 1)];
        if (code.empty()) {
            // The explicit length 3 keeps the leading zero byte; a string_view built from the
            // literal alone would stop at that zero and be empty.
            io.Put(off, part == 0 ? std::string_view("\0__", 3) : std::string_view("___"));
        } else {
            io.Bytes(off, 3, code);
        }
        io.Put(off + 3, " ");
    }
}

void CRegDataConv::BuildSignalCodesA(const SIGNAL_REC& termOrder, std::uint8_t* record) {
    BuildSignalCodes(0, termOrder, record);
}

void CRegDataConv::BuildSignalCodesB(const SIGNAL_REC& termOrder, std::uint8_t* record) {
    BuildSignalCodes(1, termOrder, record);
}

// Fills only this part's slots, in terminal order; PermuteSignalCodesFromTerm is needed to get
// table order. The separator blanks are not read.
void CRegDataConv::ParseSignalCodes(int part, SIGNAL_REC& termOrder, const std::uint8_t* record) {
    RecordIn io(record);
    const int first = part == 0 ? 1 : kFirstSlotOfB;
    const int last = part == 0 ? kFirstSlotOfB - 1 : static_cast<int>(kSignalCodeCount);
    for (int t = first; t <= last; ++t) {
        io.Text(4 + 4 * static_cast<std::size_t>(t - first), 3,
                termOrder.SIGNAL_CODE[static_cast<std::size_t>(t - 1)]);
    }
}
