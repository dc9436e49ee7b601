// Keys 4000-4009, 6000-6008 (special data) and the mail settings in 7010-7026 against records written out
// from their layouts.
#include <gtest/gtest.h>

#include "GoldenRecord.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

// Writes the low four bits of v as '0'/'1' text, most significant bit first: for 5, bits 3 to 0
// are 0, 1, 0, 1, which gives "0101".
std::string Pattern(int v) {
    std::string s;
    for (int bit = 3; bit >= 0; --bit) {
        s += (v >> bit & 1) != 0 ? '1' : '0';
    }
    return s;
}

TEST(SpecialRecordTest, LineSpecialDataByTerminalPosition) {
    TOKKAISEN_REC row;
    for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
        // Cycling e through 16 values gives every four-bit pattern. The record carries each
        // pattern as the character '0' plus its value, so 10 shows as ':' and 11 as ';'.
        row.EVENT[e].TUHOSAKI = Pattern(static_cast<int>(e % 16));
        row.EVENT[e].END = static_cast<std::uint8_t>(e % 2);
    }
    regrec::Slot s{};
    C::BuildLineSpecial(row, s.data());
    // Positions 1, 2 are events 1, 2; 3 is unused; 4-28 events 3-27; 29 unused; 30 the last event.
    std::string body;
    const char* expected[] = {"00 ", "11 ", "__ ", "20 ", "31 "};
    for (const char* p : expected) {
        body += p;
    }
    // Each position takes three bytes after the key: the pattern character, the END digit and a
    // blank. Event index 1 has pattern 0001 and END 1, so it gives "11 ".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 19), "6000" + body);
    // Offset 85 is 4 + 3 × 27, which is position 28, event index 26 (26 % 16 = 10, so ':', with
    // END 0). Position 29 is unused, and position 30, event index 27 (';', END 1), ends in '_'
    // instead of a blank.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 85), 9), ":0 __ ;1_");  // positions 28-30
    // Every byte after the last position is a '_' filler.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 93), 19), std::string(19, '_'));

    TOKKAISEN_REC back;
    C::ParseLineSpecial(back, s.data());
    for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
        EXPECT_EQ(back.EVENT[e].TUHOSAKI, row.EVENT[e].TUHOSAKI) << e;
        EXPECT_EQ(back.EVENT[e].END, row.EVENT[e].END) << e;
    }
    // Byte 4 is position 1's pattern character.
    s[4] = '_';  // a received '_' has all four bits set
    C::ParseLineSpecial(back, s.data());
    EXPECT_EQ(back.EVENT[0].TUHOSAKI, "1111");
}

TEST(SpecialRecordTest, MailAddressesAndFlags) {
    std::array<TOKMAIL_REC, 20> rows{};
    rows[0].MAIL_ADDRESS = "a@example.jp";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
            // Flags alternate by both row and event, so an even event reads "0101…" across the 20
            // rows and an odd one reads "1010…".
            rows[r].TUHOSAKI[e] = static_cast<std::uint8_t>((r + e) % 2);
        }
    }
    regrec::Slot s{};
    // The address of row 0 sits at offset 4 in 40 blank-padded bytes. Row 1 has no address, so it
    // reads back as 40 blanks.
    C::BuildMailAddresses(0, 4000, rows.data(), s.data());
    EXPECT_TRUE(SameRecord(s, Expected({{0, "4000"}, {4, Field("a@example.jp", 40)}}, ' ')));
    std::array<TOKMAIL_REC, 20> back{};
    C::ParseMailAddresses(0, back.data(), s.data());
    EXPECT_EQ(back[0].MAIL_ADDRESS, "a@example.jp");
    EXPECT_EQ(back[1].MAIL_ADDRESS, std::string(40, ' '));

    const std::string even = "01010101010101010101";
    const std::string odd = "10101010101010101010";
    // Events KEIBI, KYOSEI, HOLDUP and ANSHOERR have indices even, odd, even, odd. Their 20 flags
    // are separated by blanks, and the unused slot is 20 '_'.
    C::BuildMailEventFlags(1, rows.data(), s.data());  // KEIBI, KYOSEI, unused, HOLDUP, ANSHOERR
    EXPECT_TRUE(SameRecord(
        s, Expected(
               {{0, "6001"}, {4, even + " " + odd + " " + std::string(20, '_') + " " + even + " " + odd}})));
    C::BuildMailEventFlags(6, rows.data(), s.data());  // MEMERR, DOORERR, NAMESND, unused, TELHOOK
    EXPECT_TRUE(SameRecord(
        s, Expected(
               {{0, "6006"}, {4, even + " " + odd + " " + even + " " + std::string(20, '_') + " " + odd}})));
    C::ParseMailEventFlags(6, back.data(), s.data());
    // TELHOOK is index 27: (0 + 27) % 2 is 1 for row 0 and (1 + 27) % 2 is 0 for row 1. NAMESND,
    // index 26, is 0 for row 0.
    EXPECT_EQ(back[0].TUHOSAKI[27], 1);
    EXPECT_EQ(back[1].TUHOSAKI[27], 0);
    EXPECT_EQ(back[0].TUHOSAKI[26], 0);
}

TEST(SpecialRecordTest, OutputDestinationsRaisedByThirty) {
    TOKUTEI_OUT_REC row;
    row.TUHOSAKI.fill("____");
    row.TUHOSAKI[0] = "T0105";
    row.TUHOSAKI[2] = "I0312";
    row.TUHOSAKI[3] = "";
    row.TUHOSAKI[27] = "O0212";
    regrec::Slot low{}, high{};
    ASSERT_TRUE(C::BuildOutputDestsLow(row, low.data()));
    ASSERT_TRUE(C::BuildOutputDestsHigh(row, high.data()));
    // The last two digits go up by 30 in the record, so "T0105" travels as "T0135" and "O0212" as
    // "O0242".
    EXPECT_TRUE(SameRecord(low, Expected({{0, "6007T0135"}, {19, "I0342"}})));
    EXPECT_TRUE(SameRecord(high, Expected({{0, "6008"}, {69, "O0242"}})));
    TOKUTEI_OUT_REC back;
    C::ParseOutputDestsLow(back, low.data());
    C::ParseOutputDestsHigh(back, high.data());
    EXPECT_EQ(back.TUHOSAKI[0], "T0105");
    // The four-byte "____" filler reads back as the five-byte "_____".
    EXPECT_EQ(back.TUHOSAKI[1], "_____");
    EXPECT_EQ(back.TUHOSAKI[2], "I0312");
    EXPECT_EQ(back.TUHOSAKI[27], "O0212");
    // The record would need 70 + 30 = 100 here.
    row.TUHOSAKI[5] = "O0170";  // 100 does not fit two digits: the record is refused
    EXPECT_FALSE(C::BuildOutputDestsLow(row, low.data()));
}

TEST(SpecialRecordTest, MailSettingsRideInGuardDestinationRecords) {
    MAIL_REC mail;
    mail.MAIL_UMU = 1;
    mail.DNSADDRESS = {192, 168, 0, 1};
    mail.SMTP_CRAM = 1;
    mail.RCVSRV_PORTNO = 110;
    mail.SNDSRV_PORTNO = 50000;
    mail.MYMAILADDRESS = "terminal-0001@example.co.jp";  // 27 characters: 20 and 7
    regrec::Slot s = Expected({{0, "7010"}});
    C::BuildMailFlags(mail, s.data());
    // The 20 bytes are "10", the four DNS bytes raw, ten flag digits, then each port as two bytes,
    // high byte first: 110 is 00 6E and 50000 is C3 50. The length is given because the text holds
    // zero bytes.
    EXPECT_TRUE(SameRecord(s, Expected({{0, "7010"},
                                        {92, std::string("10\xC0\xA8\x00\x01"
                                                         "0000100000\x00\x6E\xC3\x50",
                                                         20)}})));
    MAIL_REC back;
    // The record is set up by InitRecord before the flags are parsed into it.
    CMailTable().InitRecord(&back);
    C::ParseMailFlags(back, s.data());
    EXPECT_EQ(back.DNSADDRESS, mail.DNSADDRESS);
    EXPECT_EQ(back.SNDSRV_PORTNO, 50000);
    EXPECT_EQ(back.SMTP_CRAM, 1);

    regrec::Slot first = Expected({{0, "7011"}}), second = Expected({{0, "7012"}}),
                 empty = Expected({{0, "7013"}});
    C::BuildMailText(0, mail, first.data());
    C::BuildMailText(1, mail, second.data());
    C::BuildMailText(2, mail, empty.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data() + 92), 20), "terminal-0001@exampl");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data() + 92), 20), Field("e.co.jp", 20));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.data() + 92), 20), std::string(20, ' '));
    // The pieces may arrive in any order. The address is compared only after FinishMailTexts has
    // run.
    C::ParseMailText(1, back, second.data());  // in any order
    C::ParseMailText(0, back, first.data());
    C::ParseMailText(2, back, empty.data());
    C::FinishMailTexts(back);
    EXPECT_EQ(back.MYMAILADDRESS, mail.MYMAILADDRESS);
    EXPECT_EQ(back.DIGEST_STR, "");

    // A text of 20 bytes or less: its second piece has no text and travels as blanks, not zero bytes.
    for (const std::string& shortText : {std::string("pop.example.jp"), std::string(20, 'a')}) {
        mail.RCVSRV_NAME = shortText;
        regrec::Slot head = Expected({{0, "7015"}}), tail = Expected({{0, "7016"}});
        C::BuildMailText(4, mail, head.data());
        C::BuildMailText(5, mail, tail.data());
        // A 20-character text exactly fills the head, and a shorter one is padded with blanks.
        EXPECT_TRUE(SameRecord(head, Expected({{0, "7015"}, {92, Field(shortText, 20)}}))) << shortText;
        EXPECT_TRUE(SameRecord(tail, Expected({{0, "7016"}, {92, std::string(20, ' ')}}))) << shortText;
        C::ParseMailText(5, back, tail.data());
        C::ParseMailText(4, back, head.data());
        C::FinishMailTexts(back);
        EXPECT_EQ(back.RCVSRV_NAME, shortText);
    }

    regrec::Slot unset = Expected({{0, "7010"}});  // modes 0 and 1 send '_': nothing changes
    C::ParseMailFlags(back, unset.data());
    // The port parsed earlier from the full 7010 record is still 110.
    EXPECT_EQ(back.RCVSRV_PORTNO, 110);
}

}  // namespace
