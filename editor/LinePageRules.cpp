/*
 * Turns the line page's controls into the page's M_KIHON columns and back, and compares or copies
 * two rows over those columns only. CollectLineData writes the page's columns into a record while
 * noting faults, and ShowLineData strips the fill characters so a stored row reads as typed text.
 * CompareLineData numbers the page's items in one fixed order and reports the first that differs,
 * and CopyLineColumns moves the same column set. Empty values are stored as fixed-width fills ('_'
 * for numbers, times and the PIN, blanks for the sub-address), which ShowLineData and PhoneNumber
 * remove again.
 */
#include "editor/LinePageRules.h"

#include "db/tables/CKihonTable.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cctype>

namespace editor {
namespace {

using R = KIHON_REC;

// Fill values of each column's full width; ShowLineData appends kNoTime to a stored time so the
// day and time substrings exist even when the stored text is short.
const std::string kNoNumber(R::TELNO_LEN, '_');
const std::string kNoTime(R::JIKOKU_LEN, '_');
const std::string kNoPin(R::LINE_CHANGE_ANSHO_LEN, '_');
const std::string kNoSubaddress(R::SUBADDRESS_LEN, ' ');

// The answer numbers ANSER_TELNO1..6 by index 0-5.
template <typename Rec>
auto& ANSER_TELNO(Rec& r, int n) {
    // Member pointers into KIHON_REC in index order, so n must be 0 to 5; with a const record the
    // result is a const reference.
    static constexpr std::string R::*kNumbers[] = {&R::ANSER_TELNO1, &R::ANSER_TELNO2, &R::ANSER_TELNO3,
                                                   &R::ANSER_TELNO4, &R::ANSER_TELNO5, &R::ANSER_TELNO6};
    return r.*kNumbers[n];
}

// Drops c wherever it stands, not only at the ends: "03__12" without '_' gives "0312".
std::string Without(std::string_view text, char c) {
    std::string out;
    for (const char ch : text)
        if (ch != c)
            out += ch;
    return out;
}

int DigitCount(std::string_view text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }));
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A day and time pair typed in full: two day digits and an hour and minute that exist. A half-typed time
// ("1_3_") is refused rather than read as some other time.
bool FullDayTime(std::string_view day, std::string_view time) {
    // Example: "05" with "0930" passes; day 31 is taken whatever the month; day "00" or hour "24"
    // is refused.
    if (day.size() != 2 || time.size() != 4 || !AllDigits(day) || !AllDigits(time))
        return false;
    const int d = text::AtoI(day);
    const int hour = text::AtoI(time.substr(0, 2));
    const int minute = text::AtoI(time.substr(2, 2));
    return d >= 1 && d <= 31 && hour <= 23 && minute <= 59;
}

// A pair counts as empty only when neither field holds a digit, so "0_" with "____" is not empty
// and goes on to FullDayTime, which refuses it.
bool Empty(std::string_view day, std::string_view time) {
    return DigitCount(day) == 0 && DigitCount(time) == 0;
}

// Example: -1 from an empty number edit becomes 0 and 300 becomes 255; the fault for an empty
// field is raised separately.
std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

std::string TrimRightBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// A telephone number as the page shows it: the '_' of unused positions (as a terminal sends them) do not
// make a number differ from the same number typed.
std::string PhoneNumber(std::string_view s) {
    // Blanks are trimmed only at the right end, but underscores go everywhere, so "03_12" and
    // "0312" compare equal.
    return Without(TrimRightBlanks(s), '_');
}

}  // namespace

const char* LineInputErrorText(int code) {
    switch (code) {
        case kBadOwnNumber:
            return "端末電話番号に不正な文字が含まれています";
        case kBadSubaddress:
            return "サブアドレスに不正な文字が含まれています";
        case kNoRingsWhileUnset:
            return "解除中着信回数を入力して下さい";
        case kNoRingsWhileSet:
            return "開始中着信回数を入力して下さい";
        case kBadAnswerNumber:
            return "着信応答電話番号に不正な文字が含まれています";
        case kNoLineChangePin:
            return "回線切替暗証番号を入力して下さい";
        case kNoTenant:
            return "対応テナントを入力して下さい";
        case kNoOwnNumber:
            return "自己電話番号が未入力ですが保存しますか？";
        case kBadFirstReportTime:
            return "初回定時時刻を入力してください";
        case kBadBatteryTestTime:
            return "電池自動チェック開始時刻を入力してください";
        case kNoCardMode:
            return "カード運用モードを選択してください";
        default:
            return nullptr;
    }
}

// Callers compare its length with the text's: "03-12x4" gives "03-12", which is shorter, so the
// text holds a character outside `allowed`.
std::string LeadingRun(std::string_view text, std::string_view allowed) {
    std::size_t n = 0;
    while (n < text.size() && allowed.find(text[n]) != std::string_view::npos)
        ++n;
    return std::string(text.substr(0, n));
}

// Each later fault overwrites an earlier one in code; only a non-digit PIN returns at once,
// leaving the PIN and every column after LINE_CHANGE as they were in cur.
int CollectLineData(const LinePageInput& in, KIHON_REC& cur) {
    int code = kLineInputOk;
    cur.LINE_KIND = Byte(in.lineKind);

    // An empty own number stores the '_' fill and sets 408; any later real fault replaces it.
    if (in.telno.empty()) {
        cur.TELNO = kNoNumber;
        code = kNoOwnNumber;
    } else {
        // The number is stored truncated to the column width even when it holds a bad character,
        // so the row is filled whatever the fault.
        if (LeadingRun(in.telno, kPhoneChars).size() < in.telno.size())
            code = kBadOwnNumber;
        cur.TELNO = text::Cp932Truncate(in.telno, R::TELNO_LEN);
    }

    // A sub-address is single-byte text: any character taking two bytes in CP932 is refused.
    // An empty sub-address is stored as blanks, as every new terminal's row holds it.
    cur.SUBADDRESS =
        in.subaddress.empty() ? kNoSubaddress : text::Cp932Truncate(in.subaddress, R::SUBADDRESS_LEN);
    // The test reads the bytes as typed, before truncation.
    if (std::any_of(in.subaddress.begin(), in.subaddress.end(), [](unsigned char c) { return c >= 0x80; }))
        code = kBadSubaddress;

    cur.PACKET_DBIT_UMU = Byte(in.packetDbit);
    cur.PACKET_KAKIN_UMU = Byte(in.packetCharge);

    cur.KAIJO_CYAKUSIN_CNT = Byte(in.ringsWhileUnset);
    // -1 means the number edit was empty; Byte stores it as 0 alongside the fault.
    if (in.ringsWhileUnset < 0)
        code = kNoRingsWhileUnset;
    cur.KAISHI_CYAKUSIN_CNT = Byte(in.ringsWhileSet);
    if (in.ringsWhileSet < 0)
        code = kNoRingsWhileSet;

    cur.NUMBER_DISPLAY_UMU = Byte(in.numberDisplay);
    cur.CALLPRIORITY = Byte(in.callPriority);
    cur.DIAL_AUTOCHANGE_UMU = Byte(in.dialAutoChange);

    // An empty answer gets the '_' fill; a typed one is checked like the own number, and any bad
    // one sets 405.
    for (int n = 0; n < kAnswerNumbers; ++n) {
        const std::string& typed = in.answers[static_cast<std::size_t>(n)];
        if (typed.empty()) {
            ANSER_TELNO(cur, n) = kNoNumber;
            continue;
        }
        if (LeadingRun(typed, kPhoneChars).size() < typed.size())
            code = kBadAnswerNumber;
        ANSER_TELNO(cur, n) = text::Cp932Truncate(typed, R::TELNO_LEN);
    }

    // Both fields untyped store the '_' fill; otherwise day and time are joined into six
    // characters and stored even when FullDayTime refuses them.
    if (Empty(in.firstReportDay, in.firstReportTime)) {
        cur.TEIJI_JIKOKU = kNoTime;
    } else {
        if (!FullDayTime(in.firstReportDay, in.firstReportTime))
            code = kBadFirstReportTime;
        cur.TEIJI_JIKOKU = text::Cp932Truncate(in.firstReportDay + in.firstReportTime, R::JIKOKU_LEN);
    }

    cur.TEIJI_TUHO = Byte(in.reportPerDestination);
    cur.LINE_CHANGE = Byte(in.lineChange);

    // With line change on, an empty PIN sets 406 and keeps whatever PIN cur already held, and a
    // digit PIN is stored; with it off, the PIN is stored as typed or filled, unchecked.
    if (in.lineChange == 1) {
        if (in.lineChangePin.empty()) {
            code = kNoLineChangePin;
        } else if (!AllDigits(in.lineChangePin)) {
            return kNoLineChangePin;
        } else {
            cur.LINE_CHANGE_ANSHO = text::Cp932Truncate(in.lineChangePin, R::LINE_CHANGE_ANSHO_LEN);
        }
    } else {
        cur.LINE_CHANGE_ANSHO = in.lineChangePin.empty()
                                    ? kNoPin
                                    : text::Cp932Truncate(in.lineChangePin, R::LINE_CHANGE_ANSHO_LEN);
    }

    cur.KEYBOX_KIND = Byte(in.keyboxKind);
    cur.KEYBOX_ERIA = Byte(in.keyboxTenant);
    if (in.keyboxTenant < 0)
        code = kNoTenant;

    cur.LP_SET = Byte(in.lpSet);
    cur.MK_SET = Byte(in.mkSet);
    cur._24SETMISS_UMU = Byte(in.setMiss24h);
    cur.BATTERY_CHECK_UMU = Byte(in.batteryCheck);

    // The battery time is checked only when the check is on; with it off the '_' fill replaces
    // whatever was typed.
    if (in.batteryCheck == 1) {
        if (!FullDayTime(in.batteryDay, in.batteryTime))
            code = kBadBatteryTestTime;
        cur.BATTERY_CHECK_JIKOKU = text::Cp932Truncate(in.batteryDay + in.batteryTime, R::JIKOKU_LEN);
    } else {
        cur.BATTERY_CHECK_JIKOKU = kNoTime;
    }

    cur.DANSEN_SET_UMU = Byte(in.lineCutSetLimit);
    // Being the last check, an unselected mode makes 411 the result whatever came before and
    // stores 4; selection s stores s - 1, so selection 1 stores 0.
    if (in.cardModeSelection <= 0) {
        cur.CARD_OPEMODE = 4;
        code = kNoCardMode;
    } else {
        cur.CARD_OPEMODE = Byte(in.cardModeSelection - 1);
    }
    cur.AUTO_UPLOAD = Byte(in.autoUpload);
    return code;
}

// Numeric columns are copied as stored, so rings stored as 0 show 0, not the -1 of an empty edit;
// blanks are removed from anywhere in the sub-address.
LinePageInput ShowLineData(const KIHON_REC& s) {
    LinePageInput in;
    in.lineKind = s.LINE_KIND;
    in.telno = Without(s.TELNO, '_');
    in.subaddress = Without(s.SUBADDRESS, ' ');
    in.packetDbit = s.PACKET_DBIT_UMU;
    in.packetCharge = s.PACKET_KAKIN_UMU;
    in.ringsWhileUnset = s.KAIJO_CYAKUSIN_CNT;
    in.ringsWhileSet = s.KAISHI_CYAKUSIN_CNT;
    in.numberDisplay = s.NUMBER_DISPLAY_UMU;
    in.callPriority = s.CALLPRIORITY;
    in.dialAutoChange = s.DIAL_AUTOCHANGE_UMU;
    for (int n = 0; n < kAnswerNumbers; ++n)
        in.answers[static_cast<std::size_t>(n)] = Without(ANSER_TELNO(s, n), '_');
    // Appending the fill guarantees at least six characters: a stored "05" becomes "05______",
    // giving day "05" and time "____".
    const std::string teiji = s.TEIJI_JIKOKU + kNoTime;
    in.firstReportDay = teiji.substr(0, 2);
    in.firstReportTime = teiji.substr(2, 4);
    in.reportPerDestination = s.TEIJI_TUHO;
    in.lineChange = s.LINE_CHANGE;
    in.lineChangePin = Without(s.LINE_CHANGE_ANSHO, '_');
    in.keyboxKind = s.KEYBOX_KIND;
    in.keyboxTenant = s.KEYBOX_ERIA;
    in.lpSet = s.LP_SET;
    in.mkSet = s.MK_SET;
    in.setMiss24h = s._24SETMISS_UMU;
    in.batteryCheck = s.BATTERY_CHECK_UMU;
    const std::string battery = s.BATTERY_CHECK_JIKOKU + kNoTime;
    in.batteryDay = battery.substr(0, 2);
    in.batteryTime = battery.substr(2, 4);
    in.lineCutSetLimit = s.DANSEN_SET_UMU;
    // Stored 4 or more shows the blank item; stored m shows item m + 1, the inverse of
    // CollectLineData.
    in.cardModeSelection = s.CARD_OPEMODE >= 4 ? 0 : s.CARD_OPEMODE + 1;
    in.autoUpload = s.AUTO_UPLOAD;
    return in;
}

// differs counts every item checked, so the result is the item's place in this order: 1 line kind,
// 2 own number, 3 sub-address, 4-10 the seven flags and counts, 11-16 the answers, 17 first report
// time, 18 and 19, 20 PIN, 21-26, 27 battery time, 28-30. Example: only CALLPRIORITY differs,
// result 9.
int CompareLineData(const KIHON_REC& a, const KIHON_REC& b) {
    int item = 0;
    auto differs = [&item](bool d) {
        ++item;
        return d;
    };
    if (differs(a.LINE_KIND != b.LINE_KIND))
        return item;
    if (differs(PhoneNumber(a.TELNO) != PhoneNumber(b.TELNO)))
        return item;
    if (differs(TrimRightBlanks(a.SUBADDRESS) != TrimRightBlanks(b.SUBADDRESS)))
        return item;
    for (const auto field :
         {&R::PACKET_DBIT_UMU, &R::PACKET_KAKIN_UMU, &R::KAIJO_CYAKUSIN_CNT, &R::KAISHI_CYAKUSIN_CNT,
          &R::NUMBER_DISPLAY_UMU, &R::CALLPRIORITY, &R::DIAL_AUTOCHANGE_UMU})
        if (differs(a.*field != b.*field))
            return item;
    // Each answer is cut to the number width before trailing blanks and underscores are removed.
    for (int n = 0; n < kAnswerNumbers; ++n)
        if (differs(PhoneNumber(ANSER_TELNO(a, n).substr(0, R::TELNO_LEN)) !=
                    PhoneNumber(ANSER_TELNO(b, n).substr(0, R::TELNO_LEN))))
            return item;
    // Only day and time, the first six characters, count.
    if (differs(a.TEIJI_JIKOKU.substr(0, 6) != b.TEIJI_JIKOKU.substr(0, 6)))
        return item;
    if (differs(a.TEIJI_TUHO != b.TEIJI_TUHO))
        return item;
    if (differs(a.LINE_CHANGE != b.LINE_CHANGE))
        return item;
    // The PIN counts only when the second record has line change on, and trailing blanks are
    // ignored.
    if (differs(b.LINE_CHANGE == 1 &&
                TrimRightBlanks(a.LINE_CHANGE_ANSHO) != TrimRightBlanks(b.LINE_CHANGE_ANSHO)))
        return item;
    for (const auto field : {&R::KEYBOX_KIND, &R::KEYBOX_ERIA, &R::LP_SET, &R::MK_SET, &R::_24SETMISS_UMU,
                             &R::BATTERY_CHECK_UMU})
        if (differs(a.*field != b.*field))
            return item;
    // Likewise the battery time counts only when the second record has the check on.
    if (differs(b.BATTERY_CHECK_UMU == 1 &&
                a.BATTERY_CHECK_JIKOKU.substr(0, 6) != b.BATTERY_CHECK_JIKOKU.substr(0, 6)))
        return item;
    for (const auto field : {&R::DANSEN_SET_UMU, &R::CARD_OPEMODE, &R::AUTO_UPLOAD})
        if (differs(a.*field != b.*field))
            return item;
    return 0;
}

// Copies the same columns CompareLineData compares, whole, with no trimming or cutting.
void CopyLineColumns(const KIHON_REC& from, KIHON_REC& to) {
    to.LINE_KIND = from.LINE_KIND;
    to.TELNO = from.TELNO;
    to.SUBADDRESS = from.SUBADDRESS;
    to.PACKET_DBIT_UMU = from.PACKET_DBIT_UMU;
    to.PACKET_KAKIN_UMU = from.PACKET_KAKIN_UMU;
    to.KAIJO_CYAKUSIN_CNT = from.KAIJO_CYAKUSIN_CNT;
    to.KAISHI_CYAKUSIN_CNT = from.KAISHI_CYAKUSIN_CNT;
    to.NUMBER_DISPLAY_UMU = from.NUMBER_DISPLAY_UMU;
    to.CALLPRIORITY = from.CALLPRIORITY;
    to.DIAL_AUTOCHANGE_UMU = from.DIAL_AUTOCHANGE_UMU;
    for (int n = 0; n < kAnswerNumbers; ++n)
        ANSER_TELNO(to, n) = ANSER_TELNO(from, n);
    to.TEIJI_JIKOKU = from.TEIJI_JIKOKU;
    to.TEIJI_TUHO = from.TEIJI_TUHO;
    to.LINE_CHANGE = from.LINE_CHANGE;
    to.LINE_CHANGE_ANSHO = from.LINE_CHANGE_ANSHO;
    to.KEYBOX_KIND = from.KEYBOX_KIND;
    to.KEYBOX_ERIA = from.KEYBOX_ERIA;
    to.LP_SET = from.LP_SET;
    to.MK_SET = from.MK_SET;
    to._24SETMISS_UMU = from._24SETMISS_UMU;
    to.BATTERY_CHECK_UMU = from.BATTERY_CHECK_UMU;
    to.BATTERY_CHECK_JIKOKU = from.BATTERY_CHECK_JIKOKU;
    to.DANSEN_SET_UMU = from.DANSEN_SET_UMU;
    to.CARD_OPEMODE = from.CARD_OPEMODE;
    to.AUTO_UPLOAD = from.AUTO_UPLOAD;
}

}  // namespace editor
