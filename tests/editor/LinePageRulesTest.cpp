/*
 * Tests the line page's rules. CollectLineData checks a LinePageInput, fills a KIHON_REC and
 * returns 0 or a fault code. ShowLineData turns a stored row back into input, and CompareLineData
 * returns the number of the first item in which two rows differ. CopyLineColumns copies only the
 * page's columns between rows. Most cases start from ValidInput and change one or two fields, so
 * each expected code can be traced to the change.
 */
#include "db/tables/CKihonTable.h"
#include "editor/LinePageRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using editor::LinePageInput;

// A complete, valid input: every check passes.
LinePageInput ValidInput() {
    LinePageInput in;
    in.telno = "0312345678";
    in.subaddress = "AB12";
    // A negative ring count stands for no count entered; the cases below set these to -1 to raise
    // codes 403 and 404.
    in.ringsWhileUnset = 10;
    in.ringsWhileSet = 5;
    // The six answer numbers. Empty ones pass and are stored as 24 underscores, as the
    // stored-forms test shows for ANSER_TELNO2.
    in.answers = {"0311112222", "", "", "", "", ""};
    in.firstReportDay = "05";
    // The time is typed as four digits. Underscores mark positions left empty, and both fields
    // empty means no first report is set.
    in.firstReportTime = "0930";
    in.lineChange = 1;
    in.lineChangePin = "1234";
    in.keyboxTenant = 3;
    in.batteryCheck = 1;
    in.batteryDay = "01";
    in.batteryTime = "2359";
    // Selection 2 is stored as CARD_OPEMODE 1, as the stored-forms test expects, and selection 0
    // is refused with 411.
    in.cardModeSelection = 2;
    return in;
}

// One fault case: the change made to the valid input and the code CollectLineData must return, 0
// meaning no fault.
struct CodeCase {
    const char* name;
    std::function<void(LinePageInput&)> change;
    int wantCode;
};

class CollectCodeTest : public testing::TestWithParam<CodeCase> {};

// Each case gets a fresh valid input and a default record, so only the case's own change can
// produce the code.
TEST_P(CollectCodeTest, ReportsTheFault) {
    LinePageInput in = ValidInput();
    GetParam().change(in);
    KIHON_REC rec;
    EXPECT_EQ(editor::CollectLineData(in, rec), GetParam().wantCode);
}

// Read together, the cases give the ranking: when several checks fail, the later fault's code is
// returned. Two exceptions are shown: a PIN that is not all digits returns 406 at once, and an
// unselected card mode returns 411 over everything. The empty own number gives 408 only when
// nothing else fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectCodeTest,
    testing::Values(
        CodeCase{"Valid", [](LinePageInput&) {}, 0},
        CodeCase{"NoOwnNumberOnlyAsks", [](LinePageInput& i) { i.telno.clear(); }, 408},
        CodeCase{"LowerCasePIsRefused", [](LinePageInput& i) { i.telno = "03p1"; }, 401},
        CodeCase{"DoubleByteSubaddress", [](LinePageInput& i) { i.subaddress = "Ａ1"; }, 402},
        CodeCase{"NoRingCount", [](LinePageInput& i) { i.ringsWhileUnset = -1; }, 403},
        CodeCase{"BadAnswerNumber", [](LinePageInput& i) { i.answers[5] = "03x"; }, 405},
        CodeCase{"LaterFaultWins",
                 [](LinePageInput& i) {
                     // The ring count alone would give 404, as the next case shows; the keybox
                     // fault's 407 replaces it.
                     i.ringsWhileSet = -1;
                     i.keyboxTenant = -1;
                 },
                 407},
        CodeCase{"LaterFaultBeatsTheOwnNumberQuestion",
                 [](LinePageInput& i) {
                     // Alone this would give 408, but the later ring-count fault's 404 wins over
                     // it.
                     i.telno.clear();
                     i.ringsWhileSet = -1;
                 },
                 404},
        CodeCase{"DayWithoutTime", [](LinePageInput& i) { i.firstReportTime = "____"; }, 409},
        CodeCase{"TimeWithoutDay", [](LinePageInput& i) { i.firstReportDay = "__"; }, 409},
        CodeCase{"HalfTypedTime", [](LinePageInput& i) { i.firstReportTime = "1_3_"; }, 409},
        CodeCase{"HourThatDoesNotExist", [](LinePageInput& i) { i.firstReportTime = "2400"; }, 409},
        CodeCase{"MinuteThatDoesNotExist", [](LinePageInput& i) { i.firstReportTime = "1260"; }, 409},
        CodeCase{"BothEmptyIsNotSet",
                 [](LinePageInput& i) {
                     i.firstReportDay = "__";
                     i.firstReportTime = "____";
                 },
                 0},
        CodeCase{"BatteryTestNeedsItsTime", [](LinePageInput& i) { i.batteryTime = "____"; }, 410},
        CodeCase{"BatteryTestOffIgnoresTime",
                 [](LinePageInput& i) {
                     // With the battery test off, even a one-character time passes.
                     i.batteryCheck = 0;
                     i.batteryTime = "9";
                 },
                 0},
        CodeCase{"LineChangeNeedsPin", [](LinePageInput& i) { i.lineChangePin.clear(); }, 406},
        CodeCase{"NonDigitPinStopsAtOnce",
                 [](LinePageInput& i) {
                     // The non-digit PIN ends the checks, so the keybox fault, which would
                     // otherwise win with 407, is never reached.
                     i.lineChangePin = "12a";
                     i.keyboxTenant = -1;
                 },
                 406},
        CodeCase{"NoLineChangeAllowsEmptyPin",
                 [](LinePageInput& i) {
                     // With line change off, an empty PIN is accepted.
                     i.lineChange = 0;
                     i.lineChangePin.clear();
                 },
                 0},
        CodeCase{"UnselectedCardModeAlwaysWins",
                 [](LinePageInput& i) {
                     // The keybox fault is later, yet 411 is returned.
                     i.cardModeSelection = 0;
                     i.keyboxTenant = -1;
                 },
                 411}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Code 408 only asks about the missing own number, and the test reads the record after it, so the
// record is filled even when that code comes back.
TEST(LinePageRulesTest, StoredFormsOfEmptyValues) {
    LinePageInput in = ValidInput();
    in.telno.clear();
    in.subaddress.clear();
    in.firstReportDay = "__";
    in.firstReportTime = "____";
    in.lineChange = 0;
    in.lineChangePin.clear();
    in.batteryCheck = 0;
    KIHON_REC rec;
    // A value in a column the page does not own, checked at the end to show collecting leaves it
    // alone.
    rec.TUHOSAKI_COMMFORM_A = 7;
    EXPECT_EQ(editor::CollectLineData(in, rec), 408);
    // Empty text is stored in fixed widths: numbers as 24 underscores, the subaddress as 12
    // blanks, times as 6 underscores and the PIN as 8 underscores.
    EXPECT_EQ(rec.TELNO, std::string(24, '_'));
    EXPECT_EQ(rec.SUBADDRESS, std::string(12, ' '));
    EXPECT_EQ(rec.ANSER_TELNO2, std::string(24, '_'));
    EXPECT_EQ(rec.TEIJI_JIKOKU, "______");
    EXPECT_EQ(rec.BATTERY_CHECK_JIKOKU, "______");
    EXPECT_EQ(rec.LINE_CHANGE_ANSHO, "________");
    EXPECT_EQ(rec.CARD_OPEMODE, 1);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_A, 7) << "columns of other pages stay";
}

// A stored row shown on the page and collected again must compare equal to itself, even when the
// target record held other text in a page column.
TEST(LinePageRulesTest, ShowThenCollectGivesTheStoredRowBack) {
    KIHON_REC stored;
    // InitRecord gives every other column its default, so the round trip is checked against a
    // complete row.
    CKihonTable().InitRecord(&stored);
    stored.TELNO = "0312345678";
    stored.TEIJI_JIKOKU = "150830";
    stored.KEYBOX_ERIA = 12;
    stored.CARD_OPEMODE = 3;
    stored.LINE_CHANGE_ANSHO = "9361";
    KIHON_REC current = stored;
    // The junk number must be overwritten by the collected one rather than kept.
    current.TELNO = "junk";
    const int code = editor::CollectLineData(editor::ShowLineData(stored), current);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(editor::CompareLineData(stored, current), 0);
    EXPECT_EQ(current.TELNO, "0312345678");

    KIHON_REC unset = stored;
    // A stored mode of 4 is shown as selection 0, the unselected state that collecting refuses
    // with 411.
    unset.CARD_OPEMODE = 4;
    EXPECT_EQ(editor::ShowLineData(unset).cardModeSelection, 0);
}

// Compare returns 0 when the rows match and otherwise the number of the first differing item:
// TELNO is 2, KEYBOX_ERIA 22 and LINE_KIND 1. With both LINE_KIND and KEYBOX_ERIA changed, it
// returns 1.
TEST(LinePageRulesTest, CompareNamesTheFirstChangedItem) {
    KIHON_REC a;
    CKihonTable().InitRecord(&a);
    KIHON_REC b = a;
    EXPECT_EQ(editor::CompareLineData(a, b), 0);
    b.SUBADDRESS = "";  // trailing blanks do not count
    a.TELNO = "0312345678______________";
    b.TELNO = "0312345678";  // nor the unused positions of a number
    EXPECT_EQ(editor::CompareLineData(a, b), 0);
    b.TELNO = "0312345679";
    EXPECT_EQ(editor::CompareLineData(a, b), 2);
    b.TELNO = a.TELNO;
    EXPECT_EQ(editor::CompareLineData(a, b), 0);
    b.KEYBOX_ERIA = 5;
    EXPECT_EQ(editor::CompareLineData(a, b), 22);
    b.LINE_KIND = 3;
    EXPECT_EQ(editor::CompareLineData(a, b), 1);

    KIHON_REC c = a;
    c.LINE_CHANGE = 0;
    KIHON_REC d = c;
    d.LINE_CHANGE_ANSHO = "1111";
    EXPECT_EQ(editor::CompareLineData(c, d), 0) << "the PIN counts only while line change is on";
    c.BATTERY_CHECK_UMU = d.BATTERY_CHECK_UMU = 0;
    d.BATTERY_CHECK_JIKOKU = "010000";
    EXPECT_EQ(editor::CompareLineData(c, d), 0) << "the battery time counts only while the test is on";
}

}  // namespace

namespace {

// One column of M_KIHON: how to give it a value of its own in a record and how to read it back.
struct KihonColumn {
    // The field's name, used both as the failure message and as the prefix of its text values.
    const char* name;
    bool page;  // one of the line page's columns
    // Gives the column a value derived from the seed, so each column and each record holds a
    // different one.
    std::function<void(KIHON_REC&, int)> set;
    // Reads the column back as text, so text and byte columns compare the same way.
    std::function<std::string(const KIHON_REC&)> get;
};

// Stores the field name followed by the seed, for example TELNO7 for seed 7, so no two columns can
// hold equal text.
#define TEXT_COLUMN(field, page)                                                                     \
    KihonColumn {                                                                                    \
#field, page,                                                                                \
            [](KIHON_REC & r,                                                                        \
               int seed) { r.field = #field + std::to_string(seed); }, [](const KIHON_REC&           \
                                                                              r) { return r.field; } \
    }
// Stores the seed as a byte. With 53 columns, the seeds run from 1 to 53 and from 101 to 153, all
// below 256, so no byte wraps and the values stay unique.
#define BYTE_COLUMN(field, page)                                                               \
    KihonColumn {                                                                              \
#field, page, [](KIHON_REC& r, int seed) { r.field = static_cast<std::uint8_t>(seed); },     \
            [](const KIHON_REC& r) { return std::to_string(r.field); } \
    }

// The page flag marks the columns the test expects CopyLineColumns to copy; every other column
// must keep the target's value.
std::vector<KihonColumn> KihonColumns() {
    return {TEXT_COLUMN(TERM_ID, false),
            TEXT_COLUMN(TENANTO_ID, false),
            TEXT_COLUMN(BUKKEN_NAME, false),
            BYTE_COLUMN(LINE_KIND, true),
            BYTE_COLUMN(PACKET_DBIT_UMU, true),
            BYTE_COLUMN(PACKET_KAKIN_UMU, true),
            TEXT_COLUMN(TELNO, true),
            TEXT_COLUMN(SUBADDRESS, true),
            TEXT_COLUMN(TUHOSAKI_TELNO_A, false),
            TEXT_COLUMN(TUHOSAKI_SUBADR_A, false),
            TEXT_COLUMN(TUHOSAKI_TELNO_B, false),
            TEXT_COLUMN(TUHOSAKI_SUBADR_B, false),
            TEXT_COLUMN(TUHOSAKI_TELNO_C, false),
            TEXT_COLUMN(TUHOSAKI_SUBADR_C, false),
            TEXT_COLUMN(TUHOSAKI_TELNO_D, false),
            TEXT_COLUMN(TUHOSAKI_SUBADR_D, false),
            TEXT_COLUMN(TUHOSAKI_TELNO_E, false),
            TEXT_COLUMN(TUHOSAKI_SUBADR_E, false),
            BYTE_COLUMN(TUHOSAKI_COMMFORM_A, false),
            BYTE_COLUMN(TUHOSAKI_COMMFORM_B, false),
            BYTE_COLUMN(TUHOSAKI_COMMFORM_C, false),
            BYTE_COLUMN(TUHOSAKI_TEIJI_A, false),
            BYTE_COLUMN(TUHOSAKI_TEIJI_B, false),
            BYTE_COLUMN(TUHOSAKI_TEIJI_C, false),
            BYTE_COLUMN(DIAL_AUTOCHANGE_UMU, true),
            BYTE_COLUMN(CALLPRIORITY, true),
            BYTE_COLUMN(KAIJO_CYAKUSIN_CNT, true),
            BYTE_COLUMN(KAISHI_CYAKUSIN_CNT, true),
            BYTE_COLUMN(NUMBER_DISPLAY_UMU, true),
            TEXT_COLUMN(ANSER_TELNO1, true),
            TEXT_COLUMN(ANSER_TELNO2, true),
            TEXT_COLUMN(ANSER_TELNO3, true),
            TEXT_COLUMN(ANSER_TELNO4, true),
            TEXT_COLUMN(ANSER_TELNO5, true),
            TEXT_COLUMN(ANSER_TELNO6, true),
            TEXT_COLUMN(TEIJI_JIKOKU, true),
            BYTE_COLUMN(TEIJI_TUHO, true),
            BYTE_COLUMN(LINE_CHANGE, true),
            TEXT_COLUMN(LINE_CHANGE_ANSHO, true),
            BYTE_COLUMN(KEYBOX_KIND, true),
            BYTE_COLUMN(KEYBOX_ERIA, true),
            BYTE_COLUMN(LP_SET, true),
            BYTE_COLUMN(MK_SET, true),
            BYTE_COLUMN(_24SETMISS_UMU, true),
            BYTE_COLUMN(BATTERY_CHECK_UMU, true),
            TEXT_COLUMN(BATTERY_CHECK_JIKOKU, true),
            BYTE_COLUMN(DANSEN_SET_UMU, true),
            BYTE_COLUMN(CARD_OPEMODE, true),
            BYTE_COLUMN(PD_UMU, false),
            BYTE_COLUMN(AUTO_UPLOAD, true),
            TEXT_COLUMN(UPDATE, false),
            TEXT_COLUMN(READDATE, false),
            TEXT_COLUMN(WRITEDATE, false)};
}

#undef TEXT_COLUMN
#undef BYTE_COLUMN

// Every column of `from` and `to` holds a value of its own; after the copy each page column holds the value
// of its own column in `from` (not a neighbour's), and every other column keeps `to`'s.
TEST(LinePageRulesTest, CopyLineColumnsCopiesEachPageColumnIntoItselfAndNothingElse) {
    const std::vector<KihonColumn> columns = KihonColumns();
    KIHON_REC from, to;
    // The source gets seed i+1 and the target i+101. LINE_KIND, at index 3, is 4 in the source and
    // 104 in the target, so a column copied from a neighbour or not copied at all shows up.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].set(from, static_cast<int>(i + 1));
        columns[i].set(to, static_cast<int>(i + 101));
    }
    editor::CopyLineColumns(from, to);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The target's original value is rebuilt from the same seed in a fresh record, because the
        // target itself has been overwritten by the copy.
        KIHON_REC before;
        columns[i].set(before, static_cast<int>(i + 101));
        EXPECT_EQ(columns[i].get(to), columns[i].get(columns[i].page ? from : before))
            << columns[i].name << (columns[i].page ? " is the page's" : " is not the page's");
    }
}

}  // namespace
