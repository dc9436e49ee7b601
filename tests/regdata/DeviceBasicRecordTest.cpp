// Keys 0000-0002 and 1000, 2000, 2001, 3000, 3001, 5000 against records written out from their layouts.
#include <gtest/gtest.h>

#include "GoldenRecord.h"
#include "core/AppState.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

// Turns a UTF-8 literal into the CP932 bytes that the record text fields hold, so expected fields
// can be built from readable text.
std::string Cp(const char* utf8) {
    return text::ToCp932(utf8);
}

// Every digit field of a device configuration a distinct pattern.
TERMCONSTRUCT_REC Config() {
    TERMCONSTRUCT_REC r;
    r.TERM_ID = "AB123456";
    // Input and output flags alternate out of phase, and the kinds run 0-9 one way and 9-0 the
    // other. A swapped or reversed field therefore cannot match by chance.
    for (std::size_t i = 0; i < 10; ++i) {
        r.INDEVICE_UMU[i] = static_cast<std::uint16_t>(i % 2);
        r.INDEVICE_KIND[i] = static_cast<std::uint16_t>(i);
        r.OUTDEVICE_UMU[i] = static_cast<std::uint16_t>((i + 1) % 2);
        r.OUTDEVICE_KIND[i] = static_cast<std::uint16_t>(9 - i);
    }
    r.IMGDEVICE_UMU = {1, 0, 0, 1};
    r.IMGDEVICE_KIND = {2, 3, 4, 5};
    for (std::size_t i = 0; i < 30; ++i) {
        r.DSPDEVICE_UMU[i] = static_cast<std::uint16_t>(i % 3);
    }
    r.ELECTRICKEY_UMU = {1, 1, 0, 0, 1, 0, 1, 0};
    r.ELECTRICKEY_KIND = {1, 2, 3, 4, 5, 6, 7, 8};
    // The 64 card reader flags feed record B and the kinds (0-6, repeating) feed record C, so both
    // records are covered by one loop.
    for (std::size_t i = 0; i < 64; ++i) {
        r.CARDREADER_UMU[i] = static_cast<std::uint16_t>(i % 2);
        r.CARDREADER_KIND[i] = static_cast<std::uint16_t>(i % 7);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        r.KEYBOX_UMU[i] = static_cast<std::uint16_t>((i / 2) % 2);
    }
    // These are set so the parse test can show they come back cleared.
    r.SCHEDULER_UMU = {1, 1, 1, 1};
    return r;
}

// Builds n ASCII digits, one from f(i) per position; for example Pattern(4, i%3) gives "0120". f
// must return 0-9, or the character is not a digit.
std::string Pattern(std::size_t n, int (*f)(std::size_t)) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>('0' + f(i));
    }
    return s;
}

// Records A, B and C are built from one row and checked byte for byte, so a field written at the
// wrong offset or in the wrong order shows as a mismatch.
TEST(DeviceConfigRecordTest, BuildsTheThreeRecordsByteForByte) {
    const TERMCONSTRUCT_REC row = Config();
    regrec::Slot a{}, b{}, c{};
    C::BuildDeviceConfigA(row, a.data());
    C::BuildDeviceConfigB(row, b.data());
    C::BuildDeviceConfigC(row, c.data());
    // Record A holds the input flags at 14, input kinds at 24, output flags at 36 and output kinds
    // at 46. The camera flags {1,0,0,1} and kinds {2,3,4,5} follow the V at 57 as "1001" and
    // "2345". The 30 display flags start at 68.
    EXPECT_TRUE(
        SameRecord(a, Expected({{0, "0000T1 S0000 I"},
                                {14, "0101010101"},
                                {24, "0123456789"},
                                {34, " O"},
                                {36, "1010101010"},
                                {46, "9876543210"},
                                {56, " V10012345 D"},
                                {68, Pattern(30, [](std::size_t i) { return static_cast<int>(i % 3); })}})));
    // Record B reads as key 0001, then E, then the eight electric key flags "11001010" and kinds
    // "12345678" (bytes 5-20), then " C" at 21-22. The 64 card reader flags start at 23.
    EXPECT_TRUE(SameRecord(b, Expected({{0, "0001E1100101012345678 C"}, {23, Pattern(64, [](std::size_t i) {
                                                                             return static_cast<int>(i % 2);
                                                                         })}})));
    // Record C holds the 64 card reader kinds at 5-68. Then " K" sits at 69-70, and the keybox
    // flags (i/2)%2 give "0011..." from 71.
    EXPECT_TRUE(
        SameRecord(c, Expected({{0, "0002C"},
                                {5, Pattern(64, [](std::size_t i) { return static_cast<int>(i % 7); })},
                                {69, " K0011001100110011"}})));
}

TEST(DeviceConfigRecordTest, ParsesBackWhatTheTerminalSends) {
    const TERMCONSTRUCT_REC row = Config();
    regrec::Slot a{}, b{}, c{};
    C::BuildDeviceConfigA(row, a.data());
    C::BuildDeviceConfigB(row, b.data());
    C::BuildDeviceConfigC(row, c.data());
    TERMCONSTRUCT_REC back;
    // Set by hand so the equality below compares only what the three records carry.
    back.TERM_ID = row.TERM_ID;
    C::ParseDeviceConfigC(back, c.data());  // any order
    C::ParseDeviceConfigA(back, a.data());
    C::ParseDeviceConfigB(back, b.data());
    TERMCONSTRUCT_REC want = row;
    want.TERM_UMU = 1;  // always sent present, the schedulers always absent
    want.SCHEDULER_UMU = {};
    EXPECT_EQ(back, want);

    a[14] = '_';  // a flag position holding the fill stores 0x5F - 0x30
    a[15] = ' ';  // below '0' no flag can hold: 0
    C::ParseDeviceConfigA(back, a.data());
    // '_' is 95 and '0' is 48, so 95 - 48 gives 47.
    EXPECT_EQ(back.INDEVICE_UMU[0], 47);
    EXPECT_EQ(back.INDEVICE_UMU[1], 0);
}

// Settings.PcMode is global session state that BuildBasicData reads, so each test saves it in
// SetUp and restores it in TearDown to keep tests independent.
class BasicDataRecordTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = Settings.PcMode; }
    void TearDown() override { Settings.PcMode = saved_; }

    // Fields left unset here (SUBADDRESS, TUHOSAKI_TELNO_B, ANSER_TELNO2) show what the parsers
    // give back for an empty field.
    static KIHON_REC Row() {
        KIHON_REC r;
        r.TERM_ID = "AB123456";
        r.TENANTO_ID = "T001";
        r.BUKKEN_NAME = "警備ビル";
        r.LINE_KIND = 2;
        r.TELNO = "0312345678";
        r.PACKET_DBIT_UMU = 1;
        r.CARD_OPEMODE = 3;
        r.PD_UMU = 1;  // not what travels
        r.AUTO_UPLOAD = 1;
        r.TUHOSAKI_TELNO_A = "0311112222";
        r.TUHOSAKI_SUBADR_A = "12345";
        // This number is 24 characters and the sub-address below is 12, so both fill their fields
        // exactly. Key 2000 then shows them back to back from 76 with no padding.
        r.TUHOSAKI_TELNO_C = "012345678901234567890123";
        r.TUHOSAKI_SUBADR_C = "987654321098";
        r.TUHOSAKI_TELNO_D = "04";
        r.TUHOSAKI_SUBADR_D = "1";
        r.TUHOSAKI_TELNO_E = "05";
        r.TUHOSAKI_COMMFORM_A = 5;
        r.TUHOSAKI_COMMFORM_B = 4;
        r.TUHOSAKI_COMMFORM_C = 3;
        r.TUHOSAKI_TEIJI_A = 1;
        r.TUHOSAKI_TEIJI_C = 1;
        r.DIAL_AUTOCHANGE_UMU = 1;
        r.CALLPRIORITY = 2;
        // The counts 30 and 5 travel as the binary bytes 0x1E and 0x05 at 4 and 5 of key 3000.
        r.KAIJO_CYAKUSIN_CNT = 30;
        r.KAISHI_CYAKUSIN_CNT = 5;
        r.NUMBER_DISPLAY_UMU = 2;
        r.ANSER_TELNO1 = "111";
        r.ANSER_TELNO3 = "333";
        r.ANSER_TELNO4 = "444";
        r.ANSER_TELNO6 = "666";
        // "150830" travels as three binary bytes 15, 8 and 30 (0x0F 0x08 0x1E) at 4-6 of key 5000.
        r.TEIJI_JIKOKU = "150830";
        r.TEIJI_TUHO = 1;
        r.LINE_CHANGE = 1;
        r.LINE_CHANGE_ANSHO = "1234";
        r.KEYBOX_KIND = 2;
        // The value 200 travels as the single byte 0xC8 in key 5000.
        r.KEYBOX_ERIA = 200;
        r.LP_SET = 1;
        r._24SETMISS_UMU = 1;
        r.BATTERY_CHECK_UMU = 1;
        r.BATTERY_CHECK_JIKOKU = "010203";
        r.DANSEN_SET_UMU = 1;
        return r;
    }

    int saved_ = 0;
};

TEST_F(BasicDataRecordTest, BuildsEveryKeyByteForByte) {
    // Mode 2 puts '2' at byte 98 of key 1000. Bytes 96 and 100 carry CARD_OPEMODE 3 and
    // AUTO_UPLOAD 1, as the next test shows.
    Settings.PcMode = 2;
    const KIHON_REC row = Row();
    regrec::Slot s{};
    C::BuildBasicData(row, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "1000AB123456T001"},
                                        {16, Field(Cp("警備ビル"), 40)},
                                        {56, "2"},
                                        {57, Field("0312345678", 24)},
                                        {81, std::string(12, ' ')},
                                        {93, "10 3 2 1"}})));
    C::BuildReportDestAC(row, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "2000"},
                                        {4, Field("0311112222", 24)},
                                        {28, Field("12345", 12)},
                                        {64, std::string(12, ' ')},
                                        {76, "012345678901234567890123987654321098"}})));
    C::BuildReportDestDE(row, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "2001"},
                                        {4, Field("04", 24)},
                                        {28, Field("1", 12)},
                                        {40, " "},
                                        {41, Field("05", 24)},
                                        {65, std::string(12, ' ')},
                                        {77, " 54310112"}})));
    C::BuildAnswerNumbersA(row, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0,
                                         "3000\x1E\x05"
                                         "2 "},
                                        {8, Field("111", 24)},
                                        {32, " "},
                                        {57, " "},
                                        {58, Field("333", 24)}})));
    C::BuildAnswerNumbersB(row, s.data());
    EXPECT_TRUE(SameRecord(
        s, Expected({{0, "3001"}, {4, Field("444", 24)}, {28, " "}, {53, " "}, {54, Field("666", 24)}})));
    C::BuildLineOptions(row, s.data());
    // Key 5000 holds the regular report time bytes at 4-6, the answer code in an 8-byte field at
    // 10, KEYBOX_ERIA as 0xC8, and the battery check time as 01 02 03.
    EXPECT_TRUE(SameRecord(s, Expected({{0,
                                         "5000\x0F\x08\x1E"
                                         "1 1"},
                                        {10, Field("1234", 8)},
                                        {18,
                                         " 2\xC8"
                                         "10 1 1\x01\x02\x03 1"}})));
}

TEST_F(BasicDataRecordTest, TerminalModeTravelsFromTheSessionNotTheRow) {
    const KIHON_REC row = Row();
    regrec::Slot s{};
    // Byte 98 comes from the session mode, not the row's PD_UMU of 1. Mode 0 is sent as the fill
    // '_', and parsing gives the mode back as PD_UMU.
    for (const auto& [mode, byte] : {std::pair{0, '_'}, {1, '1'}, {2, '2'}, {3, '3'}}) {
        Settings.PcMode = static_cast<std::int16_t>(mode);
        C::BuildBasicData(row, s.data());
        EXPECT_EQ(s[98], byte) << mode;
        KIHON_REC back;
        C::ParseBasicData(back, s.data());
        EXPECT_EQ(back.PD_UMU, mode);
    }
    // Fill at the card mode and auto upload bytes parses as 0. CARD_OPEMODE is preset to 9 to show
    // that the parser overwrites it.
    s[96] = '_';
    s[100] = '_';
    KIHON_REC back;
    back.CARD_OPEMODE = 9;
    C::ParseBasicData(back, s.data());
    EXPECT_EQ(back.CARD_OPEMODE, 0);
    EXPECT_EQ(back.AUTO_UPLOAD, 0);
}

TEST_F(BasicDataRecordTest, ParsersGiveBackTheRowsTexts) {
    Settings.PcMode = 2;
    const KIHON_REC row = Row();
    KIHON_REC back;
    regrec::Slot s{};
    C::BuildBasicData(row, s.data());
    C::ParseBasicData(back, s.data());
    C::BuildReportDestAC(row, s.data());
    C::ParseReportDestAC(back, s.data());
    C::BuildReportDestDE(row, s.data());
    C::ParseReportDestDE(back, s.data());
    C::BuildAnswerNumbersA(row, s.data());
    C::ParseAnswerNumbersA(back, s.data());
    C::BuildLineOptions(row, s.data());
    C::ParseLineOptions(back, s.data());
    EXPECT_EQ(back.BUKKEN_NAME, "警備ビル");
    EXPECT_EQ(back.TELNO, "0312345678");
    EXPECT_EQ(back.SUBADDRESS, std::string(12, ' '));  // an empty sub-address comes back as its blanks
    // An unset number comes back as 24 fill characters, not as an empty string.
    EXPECT_EQ(back.TUHOSAKI_TELNO_B, std::string(24, '_'));
    EXPECT_EQ(back.TUHOSAKI_TELNO_C, row.TUHOSAKI_TELNO_C);
    EXPECT_EQ(back.TUHOSAKI_SUBADR_A, "12345");
    EXPECT_EQ(back.CALLPRIORITY, 2);
    EXPECT_EQ(back.KAIJO_CYAKUSIN_CNT, 30);
    EXPECT_EQ(back.ANSER_TELNO2, std::string(24, '_'));
    EXPECT_EQ(back.TEIJI_JIKOKU, "150830");
    EXPECT_EQ(back.LINE_CHANGE_ANSHO, "1234");
    EXPECT_EQ(back.KEYBOX_ERIA, 200);
    EXPECT_EQ(back.BATTERY_CHECK_JIKOKU, "010203");
    EXPECT_EQ(back.DANSEN_SET_UMU, 1);
}

TEST_F(BasicDataRecordTest, DayTimersAndTheirUnsetForms) {
    struct Case {
        const char* teiji;
        std::uint8_t batteryOn;
        const char* battery;
        std::string bytes4to6;
        std::string bytes26to29;
        const char* teijiBack;
        std::uint8_t batteryOnBack;
        const char* batteryBack;
    };
    // Case 1: a time that is all fill, or a missing battery time, gives fill bytes and flag '0'.
    // Case 2: battery flag 0 sends zeros even when a time is given. Case 3: spaces around a time
    // are ignored. Case 4: "15" is sent as hour 15 with zero minutes and seconds, and flag 2 is
    // kept.
    const Case cases[] = {
        {"______", 1, "", "___", std::string("0") + Z(3), "______", 0, "______"},
        {"", 0, "010203", "___", std::string("0") + Z(3), "______", 0, "______"},
        {" 150830 ", 1, "000930", "\x0F\x08\x1E", std::string("1\0\x09\x1E", 4), "150830", 1, "______"},
        {"15", 2, "______", std::string("\x0F\0\0", 3), std::string("2") + Z(3), "150000", 2, "______"},
    };
    for (const Case& c : cases) {
        KIHON_REC row;
        row.TEIJI_JIKOKU = c.teiji;
        row.BATTERY_CHECK_UMU = c.batteryOn;
        row.BATTERY_CHECK_JIKOKU = c.battery;
        regrec::Slot s{};
        C::BuildLineOptions(row, s.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 4), 3), c.bytes4to6) << c.teiji;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 26), 4), c.bytes26to29) << c.battery;
        KIHON_REC back;
        C::ParseLineOptions(back, s.data());
        EXPECT_EQ(back.TEIJI_JIKOKU, c.teijiBack);
        EXPECT_EQ(back.BATTERY_CHECK_UMU, c.batteryOnBack);
        EXPECT_EQ(back.BATTERY_CHECK_JIKOKU, c.batteryBack);
    }
}

TEST_F(BasicDataRecordTest, TextsAreCutToTheirBytesAtACharacterBoundary) {
    KIHON_REC row;
    // "A" plus twenty 2-byte characters is 41 bytes against a 40-byte field at 16-55.
    row.BUKKEN_NAME = "A";
    for (int i = 0; i < 20; ++i) {
        row.BUKKEN_NAME += "警";  // 41 bytes: the last character does not fit whole
    }
    regrec::Slot s{};
    C::BuildBasicData(row, s.data());
    EXPECT_EQ(s[16], 'A');
    EXPECT_EQ(s[55], 0);  // the 20th character is left out, not cut in two
    KIHON_REC back;
    C::ParseBasicData(back, s.data());
    // One byte for 'A' plus 19 whole characters gives 1 + 38 = 39.
    EXPECT_EQ(text::Cp932Length(back.BUKKEN_NAME), 39u);

    // A received name whose last byte is the first half of a character: that half is dropped.
    const std::string kanji = Cp("警");
    s[16] = 'B';  // then 19 characters and a lead byte at 55 whose trail byte lies outside the field
    // Pairs start at 17, 19, ... 55, so bytes 17-54 hold 19 characters. The lead byte lands at 55
    // and its trail byte at 56, just past the field.
    for (std::size_t i = 17; i < 56; i += 2) {
        s[i] = static_cast<std::uint8_t>(kanji[0]);
        s[i + 1] = static_cast<std::uint8_t>(kanji[1]);
    }
    C::ParseBasicData(back, s.data());
    EXPECT_EQ(text::Cp932Length(back.BUKKEN_NAME), 39u);
    EXPECT_EQ(back.BUKKEN_NAME.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement mark
}

}  // namespace
