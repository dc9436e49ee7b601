// Keys 9000-9014, b-f, g, i, j (contacts), k, l, m, n, o (devices) and the h records against records written
// out from their layouts.
#include <gtest/gtest.h>

#include "GoldenRecord.h"
#include "core/AppState.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

// Saves the global session mode before each test and restores it after, because several builds
// here depend on it.
class DeviceRecordTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = Settings.PcMode; }
    void TearDown() override { Settings.PcMode = saved_; }
    int saved_ = 0;
};

INPUTDEV_REC Input() {
    INPUTDEV_REC r;
    CInputDevTable().InitRecord(&r);
    r.SOUCHI_ID = "I03";
    r.CHID = 7;
    r.ERIANO = "12";
    // The '_' inside the name shows that an underscore within a text survives the round trip.
    r.SENCER_NAME = "玄関_センサ";
    r.SENCER_KEITAI = 1;
    // Byte 35 is the detection time code; 13 is sent as 'Q' in the expected record.
    r.KENCHI_JIKAN = 13;
    r.INPUT_KIND = 4;
    r.TUHOSAKI_B = 0;
    r.TUHOSAKI_C = 1;
    // MAIL_SEND appears as 20 digit flags from byte 42, so only the last is '1'.
    r.MAIL_SEND[19] = 1;
    r.MIDOSA_KIND = 2;
    r.MIDOSA_JIKAN = 45;
    r.KEIHO_OUT1 = "O0103";
    // Only the low byte 0x34 is sent at 81, so the value parses back as 0x34.
    r.ANSER_WAITTIME = 0x1234;
    r.KEIHO_STOP2 = 1;
    r.HASSEI_SINGO = "123";
    r.FUKKYU_SINGO = "45";
    r.SUB_SINGO = "67";
    return r;
}

// Mode 3 sends the signal codes from byte 85. The record starts with key c030, id I03, channel
// "07" and area 12 as byte 0x0C.
TEST_F(DeviceRecordTest, InputChannelByteForByte) {
    Settings.PcMode = 3;
    regrec::Slot s{};
    ASSERT_TRUE(C::BuildExpansionInput("c030", Input(), s.data()));
    EXPECT_TRUE(SameRecord(s, Expected({{0, "c030I0307\x0C"},
                                        {10, Field(text::ToCp932("玄関_センサ"), 24)},
                                        {34, "1Q41:101"},
                                        {42, std::string(19, '0') + "1"},
                                        {62, "145O0133_____"},
                                        {81,
                                         "\x34"
                                         "01"},
                                        {85, "12345_67"}})));
    Settings.PcMode = 2;  // the signal codes travel in modes 1 and 3 only
    ASSERT_TRUE(C::BuildExpansionInput("c030", Input(), s.data()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 85), 8), "________");

    INPUTDEV_REC back;
    C::ParseInputChannel(back, s.data());
    EXPECT_EQ(back.SOUCHI_ID, "I03");
    EXPECT_EQ(back.CHID, 7);
    EXPECT_EQ(back.ERIANO, "12");
    EXPECT_EQ(back.SENCER_NAME, "玄関_センサ");
    EXPECT_EQ(back.KENCHI_JIKAN, 13);
    EXPECT_EQ(back.TUHOSAKI_A, 1);
    EXPECT_EQ(back.TUHOSAKI_B, 0);
    EXPECT_EQ(back.TUHOSAKI_C, 1);
    EXPECT_EQ(back.MIDOSA_KIND, 2);
    EXPECT_EQ(back.MIDOSA_JIKAN, 45);
    EXPECT_EQ(back.KEIHO_OUT1, "O0103");
    EXPECT_EQ(back.KEIHO_OUT2, "_____");
    EXPECT_EQ(back.ANSER_OUT, "_____");
    EXPECT_EQ(back.ANSER_WAITTIME, 0x34);
    EXPECT_EQ(back.HASSEI_SINGO, "___");  // taken as received in every mode
}

TEST_F(DeviceRecordTest, UnnamedChannelsAndDetectionCodes) {
    INPUTDEV_REC r;
    CInputDevTable().InitRecord(&r);
    r.SOUCHI_ID = "T01";
    r.CHID = 1;
    regrec::Slot s{};
    // An own-terminal channel under numeric key 9000 sends fill at 4-8 instead of a device id and
    // channel number.
    ASSERT_TRUE(C::BuildOwnInput(9000, r, s.data()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 10), "9000_____\x01");
    EXPECT_EQ(s[35], '#');  // the default detection time 2
    r.SOUCHI_ID = "I01";
    ASSERT_TRUE(C::BuildExpansionInput("b000", r, s.data()));
    EXPECT_EQ(s[9], 1);  // an expansion channel keeps its area byte
    INPUTDEV_REC back;
    C::ParseInputChannel(back, s.data());
    EXPECT_EQ(back.SOUCHI_ID, "___");
    EXPECT_EQ(back.CHID, 0);
    // The detection code table maps 0 and 1 to raw bytes, 3 to '1', 12 to 'A' and 15 to 'a'. The
    // default 2 gives '#', and 16, past the table, gives 0x00.
    for (const auto& [value, code] :
         {std::pair{0, 0x00}, {1, 0x01}, {3, '1'}, {12, 'A'}, {15, 'a'}, {16, 0x00}}) {
        r.KENCHI_JIKAN = static_cast<std::uint8_t>(value);
        ASSERT_TRUE(C::BuildExpansionInput("b000", r, s.data()));
        EXPECT_EQ(s[35], code) << value;
    }
    s[35] = 'Z';  // not in the table
    C::ParseInputChannel(back, s.data());
    EXPECT_EQ(back.KENCHI_JIKAN, 0);
    // With this output value the build reports failure by returning false.
    r.KEIHO_OUT2 = "T0170";
    EXPECT_FALSE(C::BuildExpansionInput("b000", r, s.data()));
}

TEST_F(DeviceRecordTest, OutputContactByteForByte) {
    OUTPUTDEV_REC r;
    COutputDevTable().InitRecord(&r);
    r.SOUCHI_ID = "O02";
    r.CHID = 15;
    r.SETTEN_NAME = "シャッタ";
    r.OUTPUT_METHOD = 9;
    r.PALSTIME_KIND = 1;
    r.PALSTIME = 5;
    r.OUTPUT_STOP_FACTOR = 0;
    r.OUTPUT_TIME = "20261214120000";
    regrec::Slot s{};
    // Expected: id O02 and channel 15 at 4-8, the 24-byte name from 9, and at 33 the output method
    // byte 9. Byte 34 (0x85) carries pulse settings that parse back as kind 1 and time 5.
    C::BuildOutputContact(2, "j029", r, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "j029O0215"},
                                        {9, Field(text::ToCp932("シャッタ"), 24)},
                                        {33, std::string("\x09\x85"
                                                         "10_",
                                                         5) +
                                                 Z(28)}})));
    OUTPUTDEV_REC back;
    C::ParseOutputContact(back, s.data());
    EXPECT_EQ(back.SOUCHI_ID, "O02");
    EXPECT_EQ(back.CHID, 15);
    EXPECT_EQ(back.PALSTIME_KIND, 1);
    EXPECT_EQ(back.PALSTIME, 5);
    EXPECT_EQ(back.OUTPUT_FACTOR, 1);
    EXPECT_EQ(back.OUTPUT_STOP_FACTOR, 0);
    EXPECT_EQ(back.OUTPUT_TIME, "");  // output times never travel
}

TEST_F(DeviceRecordTest, AccessControllerCameraAndDisplay) {
    CARDDEV_REC r;
    r.MYERIA_NO = 3;
    r.TAIO_ERIANO[0] = 1;
    r.TAIO_ERIANO[63] = 1;
    r.START_BTN_NAME = "開  始";  // six bytes: no zero byte
    r.STOP_BTN_NAME = "終了";
    r.RETURN_BTN_NAME = "______";
    r.IDLE_NAME = "待機";
    r.KEY_OFF_SEND = 1;
    r.HOLDUP_NUMBER = "1234";
    r.SETMISS_MEIDO = 200;
    r.CARDERR_TUHO_UMU = 1;
    r.TAIO_LEVEL = 7;
    r.WAITDSP_UMU[1] = 1;
    regrec::Slot k{}, l{}, m{};
    C::BuildAccessCtrlK("k002", r, k.data());
    C::BuildAccessCtrlL("l002", r, l.data());
    C::BuildAccessCtrlM("m002", r, m.data());
    // Record k holds MYERIA_NO 3 at 4. The 64 area flags are raw 0/1 bytes from 5, so flag 0 sits
    // at 5 and flag 63 at 68. The 6-byte start and stop button names follow from 69.
    EXPECT_TRUE(SameRecord(
        k, Expected({{0, "k002\x03\x01"},
                     {6, Z(62) + "\x01" + text::ToCp932("開  始") + Field(text::ToCp932("終了"), 6)}})));
    // Record l puts the idle name in 24 bytes at 4. From 76 come digit flags, the 8-byte holdup
    // number, SETMISS_MEIDO 200 as 0xC8, and TAIO_LEVEL 7 as a raw byte.
    EXPECT_TRUE(SameRecord(l, Expected({{0, "l002"},
                                        {4, Field(text::ToCp932("待機"), 24)},
                                        {76, "000000000001" + Field("1234", 8) + "\xC8 1\x07"}})));
    // Record m sends WAITDSP_UMU as 64 digits, so index 1 set gives "01" then zeros.
    EXPECT_TRUE(SameRecord(m, Expected({{0, "m002"}, {4, "01" + std::string(62, '0')}})));
    CARDDEV_REC back;
    C::ParseAccessCtrlK(back, k.data());
    C::ParseAccessCtrlL(back, l.data());
    C::ParseAccessCtrlM(back, m.data());
    EXPECT_EQ(back.START_BTN_NAME, "開  始");
    EXPECT_EQ(back.RETURN_BTN_NAME, "______");
    EXPECT_EQ(back.HOLDUP_NUMBER, "1234");
    EXPECT_EQ(back.SETMISS_MEIDO, 200);
    EXPECT_EQ(back.TAIO_LEVEL, 7);
    EXPECT_EQ(back.WAITDSP_UMU, r.WAITDSP_UMU);
    EXPECT_EQ(back.TAIO_ERIANO, r.TAIO_ERIANO);

    CAMERA_DEVINFO_REC cam;
    // Channel numbers travel as one byte each at 4 + 4*camera + channel. "12" is 0x0C, "99" is
    // 0x63 and an empty one is 0x00. CAM[3].CH[3] "64" lands at 19 as 0x40.
    cam.CAM[0].CH = {"12", "", "01", "99"};
    cam.CAM[3].CH[3] = "64";
    regrec::Slot o{};
    C::BuildCameras(cam, o.data());
    EXPECT_TRUE(SameRecord(o, Expected({{0, std::string("o000\x0C\x00\x01\x63", 8) + Z(11) + "\x40"}})));
    CAMERA_DEVINFO_REC camBack;
    C::ParseCameras(camBack, o.data());
    EXPECT_EQ(camBack.CAM[0].CH[0], "12");
    // An empty channel is sent as 0 and so parses back as "00".
    EXPECT_EQ(camBack.CAM[0].CH[1], "00");
    // A camera number is given back for a camera that was never set; CAM[2] gets 3.
    EXPECT_EQ(camBack.CAM[2].CAMNO, 3);

    DSPDEV_REC dsp;
    dsp.DEVNO = 2;
    regrec::Slot n{};
    C::BuildDisplayDevHigh("n001", dsp, n.data());
    std::string slots;
    for (int i = 0; i < 10; ++i) {
        // Each of the 10 display slots is 7 bytes: a zero byte, five fill characters, a zero byte.
        slots += std::string(1, '\0') + "_____" + std::string(1, '\0');
    }
    EXPECT_TRUE(SameRecord(n, Expected({{0, "n001"}, {4, slots}})));
}

TEST_F(DeviceRecordTest, NetworkScheduleDaysAndEntryExit) {
    ADDRESS_REC a;
    a.DHCP_UMU = 1;
    a.IPADDRESS = {192, 168, 1, 10};
    a.SUBMASK = {255, 255, 255, 0};
    a.KEI_PR_PORT = 17000;
    a.KEI_PR_RCVTIME = 2;
    a.KEI_SC_ADRS = {10, 0, 0, 2};
    regrec::Slot s{};
    C::BuildNetwork("h000", a, s.data());
    // The port 17000 is sent high byte first: 0x42 0x68 = 66*256 + 104. IP address and mask octets
    // are raw bytes.
    EXPECT_TRUE(SameRecord(
        s, Expected({{0, "h000"},
                     {9, std::string(" 10\xC0\xA8\x01\x0A\xFF\xFF\xFF\x00", 11) + Z(4) + "  " + Z(4) +
                             "\x42\x68"
                             "20" +
                             std::string("\x0A\x00\x00\x02\x00\x00", 6) + "00"}})));
    ADDRESS_REC aBack;
    C::ParseNetwork(aBack, s.data());
    EXPECT_EQ(aBack.KEI_PR_PORT, 17000);
    EXPECT_EQ(aBack.KEI_SC_ADRS, a.KEI_SC_ADRS);
    EXPECT_EQ(aBack.DHCP_UMU, 1);

    SCHEDULE_REC sc;
    CScheduleTable().InitRecord(&sc);
    sc.SCHEDULE_UMU = 2;
    sc.YOUBI = {1, 1, 1, 1, 1, 2, 3};
    sc.PATTERN[0].KEIBI = 3;
    sc.PATTERN[0].SC_TIME[0] = "0830";
    sc.PATTERN[0].SC_OUT[0] = "1200";
    C::BuildScheduleA("h001", sc, s.data());
    // Only the first 30 bytes are checked. Fill sits at 4-8 and a blank at 9, then the schedule
    // flag, days and pattern 0 with its times.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 30), "h001_____ 20111112300308301200");
    SCHEDULE_REC scBack;
    C::ParseScheduleA(scBack, s.data());
    EXPECT_EQ(scBack.PATTERN[0].KEIBI, 3);
    // An unset pattern time parses back as four fill characters.
    EXPECT_EQ(scBack.PATTERN[0].SC_TIME[1], "____");
    EXPECT_EQ(scBack.YOUBI[6], 3);

    TOKUTEIBI_REC days;
    CTokuteibiTable().InitRecord(&days);
    days.DAY[15].TOKU_MODE = 2;  // day 16 travels first in h004
    days.DAY[15].TOKU_DATE = "1231";
    C::BuildSpecialDays("h004", 1, days, s.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 9), 13),
              " 201231"
              "00____");
    // Byte 99 lies in a day slot left unset, so it holds the fill.
    EXPECT_EQ(s[99], '_');
    TOKUTEIBI_REC daysBack;
    C::ParseSpecialDays(1, daysBack, s.data());
    EXPECT_EQ(daysBack.DAY[15].TOKU_DATE, "1231");
    EXPECT_EQ(daysBack.DAY[15].TOKU_MODE, 2);

    NYUTAI_REC ny;
    ny.INOUT_UMU = 1;
    ny.SEND_TYPE = 0;
    ny.SEND_TIME = "2300";
    ny.SEND_ADDRESS = "10000000000000000001";
    ny.LAN_PR_PORT = 21;
    ny.LAN_LOGINNAME = "user";
    ny.LAN_PASSWORD = "secret";
    C::BuildEntryExit("h007", ny, s.data());
    EXPECT_TRUE(
        SameRecord(s, Expected({{0, "h007"},
                                {9, " 10112300" + ny.SEND_ADDRESS + Z(4) + std::string("\x00\x15", 2) + Z(6) +
                                        Field("user", 16) + Field("secret", 16)}})));
    // A time with minutes over 59 or with fill in it is stored as "____"; "0000" is a valid time
    // and kept.
    for (const auto& [sent, stored] : {std::pair{"2300", "2300"},
                                       {"2360", "____"},
                                       {"0000", "0000"},
                                       {"____", "____"},
                                       {"1_2_", "____"}}) {
        std::copy(sent, sent + 4, s.begin() + 14);
        NYUTAI_REC back;
        C::ParseEntryExit(back, s.data());
        EXPECT_EQ(back.SEND_TIME, stored) << sent;
        EXPECT_EQ(back.LAN_PASSWORD, "secret");
    }
}

TEST_F(DeviceRecordTest, SignalCodesInTheTerminalsOrder) {
    SIGNAL_REC table;
    CSignalTable().InitRecord(&table);
    table.SIGNAL_CODE[40] = "";  // SIGNAL_CODE41 travels in slot 1
    SIGNAL_REC term;
    // The table is reordered into the terminal's slot order before building; the slot after the
    // key receives SIGNAL_CODE41.
    PermuteSignalCodesToTerm(table, term);
    regrec::Slot a{}, b{};
    C::BuildSignalCodesA(term, a.data());
    C::BuildSignalCodesB(term, b.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()), 8), std::string("h008\0__ ", 8));
    // Each slot is a 3-character code plus a blank, 4 bytes, so code 0 at 40 and code 3 at 52 lie
    // three slots apart.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 40), 4), table.SIGNAL_CODE[0] + " ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 52), 4), table.SIGNAL_CODE[3] + " ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 104), 8), "________");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 4), 4), table.SIGNAL_CODE[13] + " ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 96), 16), std::string(16, '_'));

    SIGNAL_REC termBack, tableBack;
    // The first argument picks which record is parsed: 0 for A, 1 for B.
    C::ParseSignalCodes(0, termBack, a.data());
    C::ParseSignalCodes(1, termBack, b.data());
    PermuteSignalCodesFromTerm(tableBack, termBack);
    // Putting the codes back into table order must give the original table exactly.
    EXPECT_EQ(tableBack.SIGNAL_CODE, table.SIGNAL_CODE);
}

}  // namespace
