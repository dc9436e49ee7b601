// Keys p000, q-t, u, v and w against records written out from their layouts.
#include <gtest/gtest.h>

#include "GoldenRecord.h"
#include "core/AppState.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

// Settings.PcMode is shared state that the record builders and parsers read. It is saved and
// restored around each test so that a mode set here does not carry over into other tests.
class CardRecordTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = Settings.PcMode; }
    void TearDown() override { Settings.PcMode = saved_; }
    int saved_ = 0;
};

// Area 63 holds 7 and not 1, to show that any non-zero area goes out as '1' and comes back as 1.
// The registration number 12 goes out as "0012".
KOKYAKU_CARD_REC Customer() {
    KOKYAKU_CARD_REC c;
    c.CARDREG_NO = 12;
    c.SERIAL_NO = "1A2B3C4D";
    c.CARD_NAME = "山田";
    c.ANSHO_NO = "1234";
    c.ERIA_CH[0] = 1;
    c.ERIA_CH[63] = 7;
    c.PERSONAL_CODE = "AB";
    c.ID_18KETA = "0123456789ABCDEF01";
    return c;
}

// Layout traced here: key at 0, the 4 serial bytes at 4, the CP932 name in 16 bytes at 8, the PIN
// in 8 at 24, 64 area characters at 32, the personal code at 96, the 9 ID bytes at 99 and the
// four-digit registration number at 108.
TEST_F(CardRecordTest, CustomerCardByteForByte) {
    Settings.PcMode = 3;
    regrec::Slot s{};
    C::BuildCustomerCard("r004", Customer(), s.data());
    std::string areas = "1" + std::string(62, '0') + "1";
    EXPECT_TRUE(SameRecord(s, Expected({{0, "r004\x1A\x2B\x3C\x4D"},
                                        {8, Field(text::ToCp932("山田"), 16)},
                                        {24, Field("1234", 8)},
                                        {32, areas},
                                        {96, "AB"},
                                        {99, "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01"},
                                        {108, "0012"}})));
    Settings.PcMode = 1;  // the registration number travels in modes 2 and 3 only
    C::BuildCustomerCard("q000", Customer(), s.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 108), 4), "____");
}

// The areas parse back only as 0 or 1, so area 63 returns 1 even though it was built from 7.
TEST_F(CardRecordTest, CustomerCardParsesBack) {
    Settings.PcMode = 2;
    regrec::Slot s{};
    C::BuildCustomerCard("q000", Customer(), s.data());
    KOKYAKU_CARD_REC back;
    C::ParseCustomerCard(back, s.data());
    const KOKYAKU_CARD_REC want = Customer();
    EXPECT_EQ(back.SERIAL_NO, want.SERIAL_NO);
    EXPECT_EQ(back.CARD_NAME, "山田");
    EXPECT_EQ(back.ANSHO_NO, "1234");
    EXPECT_EQ(back.ERIA_CH[63], 1);
    EXPECT_EQ(back.ERIA_CH[1], 0);
    EXPECT_EQ(back.PERSONAL_CODE, "AB_");  // written without zero padding: the fill stays
    EXPECT_EQ(back.ID_18KETA, want.ID_18KETA);
    EXPECT_EQ(back.CARDREG_NO, 12);
    s[108] = '_';
    s[109] = '_';
    C::ParseCustomerCard(back, s.data());
    EXPECT_EQ(back.CARDREG_NO, 12);  // '_' removed: "12"
    // In mode 0 the number is not read. It is set to 0 and does not keep the 12 from the previous
    // parse.
    Settings.PcMode = 0;
    C::ParseCustomerCard(back, s.data());
    EXPECT_EQ(back.CARDREG_NO, 0);
}

// An unset serial goes out as four zero bytes and unset areas as 64 '0's. A name of "________"
// comes back empty. Zero bytes, 0xFF bytes and "____" in the serial all read back as the unset
// serial "________".
TEST_F(CardRecordTest, EmptyNumbersAndTextsTravelAsTheirUnsetForms) {
    KOKYAKU_CARD_REC c;
    c.CARD_NAME = "________";
    regrec::Slot s{};
    C::BuildCustomerCard("q001", c, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "q001"}, {4, Z(4)}, {32, std::string(64, '0')}})));
    KOKYAKU_CARD_REC back;
    C::ParseCustomerCard(back, s.data());
    EXPECT_EQ(back.SERIAL_NO, "________");  // 00000000 means no serial number
    EXPECT_EQ(back.ID_18KETA, std::string(18, '_'));
    EXPECT_EQ(back.CARD_NAME, "");
    for (const char* none : {"\xFF\xFF\xFF\xFF", "____"}) {
        std::copy(none, none + 4, s.begin() + 4);
        C::ParseCustomerCard(back, s.data());
        EXPECT_EQ(back.SERIAL_NO, "________");
    }
}

// Each card takes 40 bytes from offset 4: serial, name, 8 area-group bytes at 32 and the kind
// digit at 40. The second card starts at 44, so its area groups and kind sit at 72 and 80, and its
// personal code at 84.
TEST_F(CardRecordTest, StaffCardsTwoARecord) {
    JYUNKAI_CARD_REC cards[2];
    cards[0].SERIAL_NO = "000003E9";
    cards[0].CARD_NAME = "巡回1";
    cards[0].ERIA_GRP.fill(255);
    cards[0].CARD_KIND = 1;
    cards[0].PERSONAL_CODE = "XYZ";
    cards[0].ID_18KETA = "";
    regrec::Slot s{};
    C::BuildPatrolCards("u001", cards, s.data(), 1);  // one card: the second half from an empty card
    EXPECT_TRUE(SameRecord(s, Expected({{0, std::string("u001\x00\x00\x03\xE9", 8)},
                                        {8, Field(text::ToCp932("巡回1"), 16)},
                                        {32, std::string(8, '\xFF') + "1"},
                                        {44, Z(4)},
                                        {72, Z(8) + "0"},
                                        {84, "XYZ"}})));
    // The maintenance record leaves '_' where the patrol record puts the kind digit. So the slot
    // is rewritten as a whole, even though it still held '1' and '0' from the patrol build.
    C::BuildMaintCards("v000", cards, s.data(), 1);
    EXPECT_EQ(s[40], '_');
    EXPECT_EQ(s[80], '_');

    cards[1] = cards[0];
    cards[1].SERIAL_NO = "000003EA";
    cards[1].CARD_KIND = 0;
    cards[1].ID_18KETA = "123";
    C::BuildPatrolCards("u000", cards, s.data(), 2);
    JYUNKAI_CARD_REC back[2];
    C::ParseStaffCards(back, s.data());
    EXPECT_EQ(back[0].SERIAL_NO, "000003E9");
    EXPECT_EQ(back[0].CARD_KIND, 1);
    EXPECT_EQ(back[0].ERIA_GRP[7], 255);
    EXPECT_EQ(back[0].PERSONAL_CODE, "XYZ");
    EXPECT_EQ(back[0].ID_18KETA, std::string(18, '_'));
    EXPECT_EQ(back[1].SERIAL_NO, "000003EA");
    EXPECT_EQ(back[1].CARD_KIND, 0);
    // A short ID is zero-padded on the left to 18 digits. An empty ID reads back as 18 '_'.
    EXPECT_EQ(back[1].ID_18KETA, "000000000000000123");
}

// "p000" is followed by a four-digit customer count, a four-character staff count and a two-digit
// maintenance count. A zero count travels as "____" and parses back to 0, overwriting the 9 set
// beforehand.
TEST_F(CardRecordTest, CardCountsAndUnlockPins) {
    CARDCOUNT_REC counts;
    counts.KOKYAKU_CNT = 257;
    counts.JYUNKAI_CNT = 0;
    counts.HOSYU_CNT = 3;
    regrec::Slot s{};
    C::BuildCardCount(counts, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "p0000257____03"}})));
    CARDCOUNT_REC back;
    back.JYUNKAI_CNT = 9;
    C::ParseCardCount(back, s.data());
    EXPECT_EQ(back.KOKYAKU_CNT, 257);
    EXPECT_EQ(back.JYUNKAI_CNT, 0);
    EXPECT_EQ(back.HOSYU_CNT, 3);
    s[4] = '1';
    s[5] = 'x';  // not a number: no count rather than a part of one
    C::ParseCardCount(back, s.data());
    EXPECT_EQ(back.KOKYAKU_CNT, 0);

    KAIJYOANSHO_REC pin;
    pin.ERIA_NO = 3;
    pin.ANSHO_NO = "9876";
    pin.NAME = "正面玄関";
    pin.DEVICE[0] = 1;
    pin.DEVICE[63] = 1;
    // Key at 0, the PIN in 8 bytes at 4, the CP932 name in 16 at 12 and 64 device flags from 28.
    C::BuildUnlockPins("w002", pin, s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "w002"},
                                        {4, Field("9876", 8)},
                                        {12, Field(text::ToCp932("正面玄関"), 16)},
                                        {28, "1" + std::string(62, '0') + "1"}})));
    KAIJYOANSHO_REC pinBack;
    C::ParseUnlockPins(pinBack, s.data());
    EXPECT_EQ(pinBack.ANSHO_NO, "9876");
    EXPECT_EQ(pinBack.NAME, "正面玄関");
    EXPECT_EQ(pinBack.DEVICE, pin.DEVICE);
}

}  // namespace
