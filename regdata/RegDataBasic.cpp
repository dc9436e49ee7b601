// Keys 0000-0002 (device configuration) and 1000, 2000, 2001, 3000, 3001, 5000 (basic data). Each layout is
// written once, as a template over RecordOut (the builder) and RecordIn (the parser).
#include <string>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

using regrec::Empty;
using regrec::RecordIn;
using regrec::RecordOut;

namespace {

template <class Io, class A>
void Digits(Io& io, std::size_t off, A& values) {
    // Writes or reads one digit per element at consecutive offsets, so an array of n flags takes
    // bytes off to off + n − 1.
    for (std::size_t i = 0; i < values.size(); ++i) {
        io.Digit(off + i, values[i]);
    }
}

// The presence of the terminal itself and of its schedulers is always sent as "present" and "none".
template <class Io, class Rec>
void DeviceConfigA(Io& io, Rec& r) {
    io.Put(4, "T");
    // Building ignores TERM_UMU and SCHEDULER_UMU, but parsing still stores whatever the terminal
    // sent into them. A row read back can therefore differ from what will be sent.
    if constexpr (Io::kBuilding) {
        io.Put(5, "1");
        io.Put(8, "0000");
    } else {
        io.Digit(5, r.TERM_UMU);
        Digits(io, 8, r.SCHEDULER_UMU);
    }
    // Each separator is two characters, a blank and a letter, so the digits after " I" at 12 start
    // at 14.
    io.Put(6, " S");
    io.Put(12, " I");
    Digits(io, 14, r.INDEVICE_UMU);
    Digits(io, 24, r.INDEVICE_KIND);
    io.Put(34, " O");
    Digits(io, 36, r.OUTDEVICE_UMU);
    Digits(io, 46, r.OUTDEVICE_KIND);
    io.Put(56, " V");
    Digits(io, 58, r.IMGDEVICE_UMU);
    Digits(io, 62, r.IMGDEVICE_KIND);
    io.Put(66, " D");
    Digits(io, 68, r.DSPDEVICE_UMU);
}

template <class Io, class Rec>
void DeviceConfigB(Io& io, Rec& r) {
    io.Put(4, "E");
    Digits(io, 5, r.ELECTRICKEY_UMU);
    Digits(io, 13, r.ELECTRICKEY_KIND);
    io.Put(21, " C");
    Digits(io, 23, r.CARDREADER_UMU);
}

template <class Io, class Rec>
void DeviceConfigC(Io& io, Rec& r) {
    io.Put(4, "C");
    Digits(io, 5, r.CARDREADER_KIND);
    io.Put(69, " K");
    Digits(io, 71, r.KEYBOX_UMU);
}

// A digit whose '_' means 0.
template <class T>
void DigitOrFill(RecordOut& io, std::size_t off, const T& v) {
    io.Digit(off, v);
}
// The overload is chosen by the io type, so BasicData calls one name in both directions. Only
// reading gives '_' a meaning; building writes the value as it is.
template <class T>
void DigitOrFill(RecordIn& io, std::size_t off, T& v) {
    if (io.At(off) == regrec::kFill) {
        v = 0;
    } else {
        io.Digit(off, v);
    }
}

template <class Io, class Rec>
void BasicData(Io& io, Rec& r) {
    io.Text(4, 8, r.TERM_ID);
    io.Text(12, 4, r.TENANTO_ID);
    io.Text(16, 40, r.BUKKEN_NAME);
    io.Digit(56, r.LINE_KIND);
    io.Text(57, 24, r.TELNO);
    io.Text(81, 12, r.SUBADDRESS, Empty::Blanks);
    io.Digit(93, r.PACKET_DBIT_UMU);
    io.Digit(94, r.PACKET_KAKIN_UMU);
    io.Put(95, " ");
    DigitOrFill(io, 96, r.CARD_OPEMODE);
    io.Put(97, " ");
    // The terminal mode travels as the session's mode, whatever the row holds.
    if constexpr (Io::kBuilding) {
        // PD_UMU in the row is never sent. Mode 0 goes out as '_' and any other mode as its first
        // decimal character, so 12 would go as "1".
        const int mode = Settings.PcMode;
        io.Put(98, mode == 0 ? std::string("_") : text::StrPrintf("%d", mode).substr(0, 1));
    } else {
        const std::uint8_t b = io.At(98);
        // A received '_' or any other non-digit reads as 0.
        r.PD_UMU = (b >= '0' && b <= '9') ? static_cast<std::uint8_t>(b - '0') : 0;
    }
    io.Put(99, " ");
    DigitOrFill(io, 100, r.AUTO_UPLOAD);
}

template <class Io, class Rec>
void ReportDestAC(Io& io, Rec& r) {
    // Three destinations, each with 24 characters of number and 12 of subaddress, fill bytes 4 to
    // 111 without separators.
    io.Text(4, 24, r.TUHOSAKI_TELNO_A);
    io.Text(28, 12, r.TUHOSAKI_SUBADR_A, Empty::Blanks);
    io.Text(40, 24, r.TUHOSAKI_TELNO_B);
    io.Text(64, 12, r.TUHOSAKI_SUBADR_B, Empty::Blanks);
    io.Text(76, 24, r.TUHOSAKI_TELNO_C);
    io.Text(100, 12, r.TUHOSAKI_SUBADR_C, Empty::Blanks);
}

template <class Io, class Rec>
void ReportDestDE(Io& io, Rec& r) {
    io.Text(4, 24, r.TUHOSAKI_TELNO_D);
    io.Text(28, 12, r.TUHOSAKI_SUBADR_D, Empty::Blanks);
    io.Put(40, " ");
    io.Text(41, 24, r.TUHOSAKI_TELNO_E);
    io.Text(65, 12, r.TUHOSAKI_SUBADR_E, Empty::Blanks);
    io.Put(77, " ");
    // Bytes 78-83 hold the communication forms, then the periodic flags, of destinations A, B and
    // C only; D and E have none in this record.
    io.Digit(78, r.TUHOSAKI_COMMFORM_A);
    io.Digit(79, r.TUHOSAKI_COMMFORM_B);
    io.Digit(80, r.TUHOSAKI_COMMFORM_C);
    io.Digit(81, r.TUHOSAKI_TEIJI_A);
    io.Digit(82, r.TUHOSAKI_TEIJI_B);
    io.Digit(83, r.TUHOSAKI_TEIJI_C);
    io.Digit(84, r.DIAL_AUTOCHANGE_UMU);
    io.Digit(85, r.CALLPRIORITY);
}

template <class Io, class Rec>
void AnswerNumbersA(Io& io, Rec& r) {
    // The two counts are single binary bytes, not digit characters.
    io.Byte(4, r.KAIJO_CYAKUSIN_CNT);
    io.Byte(5, r.KAISHI_CYAKUSIN_CNT);
    io.Digit(6, r.NUMBER_DISPLAY_UMU);
    io.Put(7, " ");
    io.Text(8, 24, r.ANSER_TELNO1);
    io.Put(32, " ");
    io.Text(33, 24, r.ANSER_TELNO2);
    io.Put(57, " ");
    io.Text(58, 24, r.ANSER_TELNO3);
}

template <class Io, class Rec>
void AnswerNumbersB(Io& io, Rec& r) {
    io.Text(4, 24, r.ANSER_TELNO4);
    io.Put(28, " ");
    io.Text(29, 24, r.ANSER_TELNO5);
    io.Put(53, " ");
    io.Text(54, 24, r.ANSER_TELNO6);
}

// Day timer "DDHHMM" as three binary bytes. The periodic-report time: unset ("______" or empty) keeps '_'.
void PutDayTimer(RecordOut& io, std::size_t off, std::string_view dhm) {
    // Each pair of characters becomes one byte, so "011230" gives bytes 1, 12 and 30. A text
    // shorter than six characters yields empty pairs for the missing positions.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string_view pair = dhm.size() > 2 * i ? dhm.substr(2 * i, 2) : std::string_view();
        io.Byte(off + i, text::WrapU8(text::AtoI(pair)));
    }
}

std::string DayTimerText(const RecordIn& io, std::size_t off) {
    // This is the reverse of PutDayTimer: bytes 1, 12 and 30 read back as "011230", cut to
    // JIKOKU_LEN characters.
    return text::StrPrintf("%02d%02d%02d", io.At(off), io.At(off + 1), io.At(off + 2))
        .substr(0, KIHON_REC::JIKOKU_LEN);
}

template <class Io, class Rec>
void LineOptions(Io& io, Rec& r) {
    if constexpr (Io::kBuilding) {
        const std::string_view teiji = text::Trim(r.TEIJI_JIKOKU);
        // An unset time writes nothing at bytes 4-6, so they keep what Start put there. Reading
        // treats a '_' at byte 4 as unset.
        if (!teiji.empty() && teiji.front() != '_') {
            PutDayTimer(io, 4, teiji);
        }
    } else {
        r.TEIJI_JIKOKU =
            io.At(4) == regrec::kFill ? std::string(KIHON_REC::JIKOKU_LEN, '_') : DayTimerText(io, 4);
    }
    io.Digit(7, r.TEIJI_TUHO);
    io.Put(8, " ");
    io.Digit(9, r.LINE_CHANGE);
    if constexpr (Io::kBuilding) {
        // The PIN is trimmed before sending. Bytes 10-17 are the field RecordSecrets lists for key
        // 5000, so moving it means changing that table too.
        io.Text(10, 8, std::string(text::Trim(r.LINE_CHANGE_ANSHO)));
    } else {
        io.Text(10, 8, r.LINE_CHANGE_ANSHO);
    }
    io.Put(18, " ");
    io.Digit(19, r.KEYBOX_KIND);
    io.Byte(20, r.KEYBOX_ERIA);
    io.Digit(21, r.LP_SET);
    io.Digit(22, r.MK_SET);
    io.Put(23, " ");
    io.Digit(24, r._24SETMISS_UMU);
    io.Put(25, " ");
    if constexpr (Io::kBuilding) {
        const std::string_view battery = text::Trim(r.BATTERY_CHECK_JIKOKU);
        // When the flag is 0 or the time is blank, the check goes out as digit 0 and three zero
        // bytes. A blank time forces the flag to 0 whatever the row says.
        const bool off = r.BATTERY_CHECK_UMU == 0 || battery.empty();
        io.Digit(26, battery.empty() ? 0 : r.BATTERY_CHECK_UMU);
        if (off) {
            io.Put(27, std::string_view("\0\0\0", 3));
        } else {
            PutDayTimer(io, 27, battery);
        }
    } else {
        io.Digit(26, r.BATTERY_CHECK_UMU);
        const std::uint8_t day = io.At(27);
        // Reading treats a day byte of '_' or 0 as unset; the zero form is what the builder writes
        // when the check is off.
        r.BATTERY_CHECK_JIKOKU = (day == regrec::kFill || day == 0) ? std::string(KIHON_REC::JIKOKU_LEN, '_')
                                                                    : DayTimerText(io, 27);
    }
    io.Put(30, " ");
    io.Digit(31, r.DANSEN_SET_UMU);
}

template <class Rec, class Fn>
void Build(const char* key, const Rec& row, std::uint8_t* record, Fn layout) {
    RecordOut io(record);
    // Every layout here begins at byte 4, after the four-character key given to Start.
    io.Start(key);
    layout(io, row);
}

template <class Rec, class Fn>
void Parse(Rec& row, const std::uint8_t* record, Fn layout) {
    // Parsing never looks at the key, so the caller has to pick the parser that matches it.
    RecordIn io(record);
    layout(io, row);
}

}  // namespace

// Each line below defines BuildName and ParseName as members of CRegDataConv, both running the
// layout template Name. The lambdas are needed because a function template can't be passed as Fn
// without its arguments fixed.
#define REGDATA_KEY(Name, Key, Rec)                                                \
    void CRegDataConv::Build##Name(const Rec& row, std::uint8_t* record) {         \
        Build(Key, row, record, [](RecordOut& io, const Rec& r) { Name(io, r); }); \
    }                                                                              \
    void CRegDataConv::Parse##Name(Rec& row, const std::uint8_t* record) {         \
        Parse(row, record, [](RecordIn& io, Rec& r) { Name(io, r); });             \
    }

REGDATA_KEY(DeviceConfigA, "0000", TERMCONSTRUCT_REC)
REGDATA_KEY(DeviceConfigB, "0001", TERMCONSTRUCT_REC)
REGDATA_KEY(DeviceConfigC, "0002", TERMCONSTRUCT_REC)
REGDATA_KEY(ReportDestAC, "2000", KIHON_REC)
REGDATA_KEY(ReportDestDE, "2001", KIHON_REC)
REGDATA_KEY(AnswerNumbersA, "3000", KIHON_REC)
REGDATA_KEY(AnswerNumbersB, "3001", KIHON_REC)
REGDATA_KEY(LineOptions, "5000", KIHON_REC)

#undef REGDATA_KEY

void CRegDataConv::BuildBasicData(const KIHON_REC& row, std::uint8_t* record) {
    // Basic data is written out here rather than through REGDATA_KEY so that building it also logs
    // TERM_ID and BUKKEN_NAME.
    Build("1000", row, record, [](RecordOut& io, const KIHON_REC& r) { BasicData(io, r); });
    WriteDebugLog("送信データ作成 基本データ ID:%s NAME:%s", 2, row.TERM_ID.c_str(), row.BUKKEN_NAME.c_str());
}

void CRegDataConv::ParseBasicData(KIHON_REC& row, const std::uint8_t* record) {
    Parse(row, record, [](RecordIn& io, KIHON_REC& r) { BasicData(io, r); });
}
