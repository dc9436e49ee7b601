// Keys 7000-7127 (guard destinations) and 8000-8017 (groups) against records written out from their layouts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "GoldenRecord.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

// A row with every field set: the shared-area flags alternate 0/1, and the four outputs hold two
// references, one "_____" and one empty string.
KEIBISAKI_REC Destination() {
    KEIBISAKI_REC r;
    CKeibisakiTable().InitRecord(&r);
    r.TERM_ID = "AB123456";
    r.TENANTO_ID = "T01";
    r.KEIBISAKI_NO = "02";
    r.KEIBISAKI_KBN = 1;
    r.KEIBISAKI_NAME = "本社ビル";
    r.KEIBISAKI_RNAME = "ホンシャ";
    r.TEIJIKANSI_UMU = 2;
    r.TEIJI_INT_KIND = 0;
    r.TEIJI_INT = "45";
    r.START_GARDTIME = "120";
    r.STOP_GARDTIME = "300";
    for (std::size_t i = 0; i < 64; ++i) {
        r.KYOYU_ERIA[i] = static_cast<std::uint16_t>(i % 2);
    }
    r.KEIBI_OUTPUT = {"T0103", "O0105", "_____", ""};
    return r;
}

TEST(GuardDestRecordTest, BuildsPartAAndPartBByteForByte) {
    const KEIBISAKI_REC row = Destination();
    regrec::Slot a{}, b{};
    C::BuildGuardDestA(7002, row, a.data());
    EXPECT_TRUE(SameRecord(a, Expected({{0, "7002AB123456T01_1"},
                                        {17, Field(text::ToCp932("本社ビル"), 40)},
                                        {57, Field(text::ToCp932("ホンシャ"), 24)},
                                        {81, std::string("1001\x00\x78\x01\x2C", 8)}})));
    ASSERT_TRUE(C::BuildGuardDestB(7003, row, b.data()));
    std::string areas;
    // The alternating flags are expected as the characters '0' and '1', one byte per area.
    for (int i = 0; i < 64; ++i) {
        areas += static_cast<char>('0' + i % 2);
    }
    // The contact number goes out raised by 30 (03 becomes 33). The empty fourth reference writes
    // nothing past offset 82, so it reads as the '_' fill, the same as "_____".
    EXPECT_TRUE(SameRecord(b, Expected({{0, "7003"}, {4, areas}, {68, "T0133O0135_____"}})));
}

TEST(GuardDestRecordTest, AnUnusedPositionTravelsWithTheDefaults) {
    KEIBISAKI_REC row;
    CKeibisakiTable().InitRecord(&row);
    regrec::Slot a{}, b{};
    C::BuildGuardDestA(7000, row, a.data());
    ASSERT_TRUE(C::BuildGuardDestB(7001, row, b.data()));
    EXPECT_TRUE(
        SameRecord(a, Expected({{0, "7000"}, {16, "0"}, {82, std::string("001\x00\x78\x00\x78", 7)}})));
    EXPECT_TRUE(
        SameRecord(b, Expected({{0, "7001"}, {4, std::string(64, '0')}, {68, std::string(20, '_')}})));
}

TEST(GuardDestRecordTest, ParsesBackAsTheTerminalMeansIt) {
    const KEIBISAKI_REC row = Destination();
    regrec::Slot a{}, b{};
    C::BuildGuardDestA(7002, row, a.data());
    ASSERT_TRUE(C::BuildGuardDestB(7003, row, b.data()));
    KEIBISAKI_REC back;
    C::ParseGuardDestA(back, a.data());
    C::ParseGuardDestB(back, b.data());
    EXPECT_EQ(back.TERM_ID, "AB123456");
    // The tenant comes back padded to four bytes with the fill.
    EXPECT_EQ(back.TENANTO_ID, "T01_");
    EXPECT_EQ(back.KEIBISAKI_KBN, 1);
    EXPECT_EQ(back.KEIBISAKI_NAME, "本社ビル");
    EXPECT_EQ(back.KEIBISAKI_RNAME, "ホンシャ");
    EXPECT_EQ(back.TEIJIKANSI_UMU, 2);
    EXPECT_EQ(back.TEIJI_INT, "30");  // 45 minutes travel as one half hour
    EXPECT_EQ(back.START_GARDTIME, "120");
    EXPECT_EQ(back.STOP_GARDTIME, "300");
    EXPECT_EQ(back.KYOYU_ERIA, row.KYOYU_ERIA);
    EXPECT_EQ(back.KEIBI_OUTPUT[0], "T0103");
    EXPECT_EQ(back.KEIBI_OUTPUT[1], "O0105");
    EXPECT_EQ(back.KEIBI_OUTPUT[2], "_____");
    // An empty reference comes back as the unset "_____".
    EXPECT_EQ(back.KEIBI_OUTPUT[3], "_____");
}

TEST(GuardDestRecordTest, TimesAndIntervalsByKind) {
    struct Case {
        std::uint16_t kind;
        const char* interval;
        const char* sent;
        const char* back;
    };
    // Each kind changes both the two interval bytes at offset 83 and the value parsed back; kind 2
    // sends the fill and reads back "00".
    for (const Case& c : {Case{0, "45", "01", "30"}, Case{1, "120", "12", "12"}, Case{2, "7", "__", "00"}}) {
        KEIBISAKI_REC row = Destination();
        row.TEIJI_INT_KIND = c.kind;
        row.TEIJI_INT = c.interval;
        regrec::Slot a{};
        C::BuildGuardDestA(7000, row, a.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 83), 2), c.sent);
        KEIBISAKI_REC back;
        C::ParseGuardDestA(back, a.data());
        EXPECT_EQ(back.TEIJI_INT, c.back);
    }
    regrec::Slot a{};
    C::BuildGuardDestA(7000, Destination(), a.data());
    // The four time bytes at 85-88 are overwritten with zero and fill bytes; both times then read
    // back as the unset "___".
    a[85] = 0;
    a[86] = 0;
    a[87] = '_';
    a[88] = 0;
    KEIBISAKI_REC back;
    C::ParseGuardDestA(back, a.data());
    EXPECT_EQ(back.START_GARDTIME, "___");
    EXPECT_EQ(back.STOP_GARDTIME, "___");
}

TEST(GuardDestRecordTest, OutputReferenceOutsideTwoDigitsIsRefused) {
    KEIBISAKI_REC row = Destination();
    // The fourth reference starts at offset 83.
    row.KEIBI_OUTPUT[3] = "T0175";  // 75 + 30 needs three digits
    regrec::Slot b{};
    EXPECT_FALSE(C::BuildGuardDestB(7001, row, b.data()));
    row.KEIBI_OUTPUT[3] = "T0169";
    ASSERT_TRUE(C::BuildGuardDestB(7001, row, b.data()));
    // 69 plus 30 gives 99, the largest value that fits, and offset 88 keeps the fill.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 83), 6), "T0199_");
}

// A received reference is either one the export sends back as the same five bytes, or unset.
TEST(GuardDestRecordTest, ReceivedOutputReferenceGoesBackAsReceivedOrIsUnset) {
    const struct {
        std::string received;
        std::string stored;
    } cases[] = {
        {"O0135", "O0105"},
        {"T0199", "T0169"},
        {"_____", "_____"},
        {"I0129", "_____"},                        // contact number below the raise
        {"I01x5", "_____"},                        // not a number
        {"\3779685", "_____"},                     // a byte that is no character of the device code
        {"\2610135", "_____"},                     // a half-width katakana
        {"\202\240135", "_____"},                  // a double-byte character
        {std::string("T\000\00035", 5), "_____"},  // zero bytes
        {"T 135", "_____"},
    };
    // The output buffer starts as underscores, so an unset value must also be accepted. Every
    // value that is not unset must come back as exactly the received five bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.received.data());
        const std::string stored = C::GetOutputRef(bytes);
        EXPECT_EQ(stored, c.stored);
        std::array<std::uint8_t, 5> sent{};
        sent.fill('_');
        const bool put = C::PutOutputRef(sent.data(), stored);
        EXPECT_TRUE(put);
        if (put && stored != "_____") {
            EXPECT_EQ(std::string(sent.begin(), sent.end()), c.received);
        }
    }
}

// Group i has number i+1, and its area numbers are (i+m)%65, so group index 63 gets "64" at m=1
// and "00" at m=2.
std::array<GRP_REC, 64> Groups() {
    std::array<GRP_REC, 64> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].GRP_NO = static_cast<std::uint8_t>(i + 1);
        rows[i].GRP_NAME = "グループ" + std::to_string(i + 1);
        for (std::size_t m = 0; m < 8; ++m) {
            rows[i].GRP_ERIA[m] = text::StrPrintf("%02zu", (i + m) % 65);
        }
    }
    // Index 5 has an empty name and an empty third area, to show how empty values travel.
    rows[5].GRP_NAME = "";
    rows[5].GRP_ERIA[2] = "";
    return rows;
}

TEST(GroupRecordTest, FourGroupsARecord) {
    const auto rows = Groups();
    regrec::Slot s{};
    C::BuildTenantGroups(8003, 4, rows.data(), s.data());
    const auto name = [](const char* n) { return Field(text::ToCp932(n), 16); };
    // The expected bytes have no range for index 5's name, so those name bytes stay at the '_'
    // fill.
    EXPECT_TRUE(SameRecord(s, Expected({{0, "8003"},
                                        {4, name("グループ5")},
                                        {20, "\x04\x05\x06\x07\x08\x09\x0A\x0B "},
                                        {45, std::string("\x05\x06\x00\x08\x09\x0A\x0B\x0C ", 9)},
                                        {54, name("グループ7")},
                                        {70, "\x06\x07\x08\x09\x0A\x0B\x0C\x0D "},
                                        {79, name("グループ8")},
                                        {95, "\x07\x08\x09\x0A\x0B\x0C\x0D\x0E"}})));
    C::BuildPatrolGroupsHigh(rows.data(), s.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 4), "8001");
    // Nine bytes: four double-byte characters and one digit in CP932.
    EXPECT_EQ(text::FromCp932(std::string(reinterpret_cast<const char*>(s.data() + 4), 9)), "グループ5");
}

TEST(GroupRecordTest, ParsesIntoTheGroupsOfItsKey) {
    const auto rows = Groups();
    regrec::Slot s{};
    C::BuildTenantGroups(8017, 60, rows.data(), s.data());
    std::array<GRP_REC, 64> back{};
    // Only indexes 60-63 are written, so index 59 keeps its zeroed value.
    C::ParseTenantGroups(60, back.data(), s.data());
    EXPECT_EQ(back[60].GRP_NO, 61);
    EXPECT_EQ(back[63].GRP_NO, 64);
    EXPECT_EQ(back[63].GRP_NAME, "グループ64");
    EXPECT_EQ(back[63].GRP_ERIA[1], "64");
    // (63+2)%65 is 0, which is stored as "00".
    EXPECT_EQ(back[63].GRP_ERIA[2], "00");
    EXPECT_EQ(back[59].GRP_NO, 0);  // untouched

    C::BuildPatrolGroupsHigh(rows.data(), s.data());
    std::array<GRP_REC, 8> patrol{};
    // The high patrol record fills indexes 4-7 of the eight, so index 0 stays zero.
    C::ParsePatrolGroups(1, patrol.data(), s.data());
    EXPECT_EQ(patrol[4].GRP_NO, 5);
    EXPECT_EQ(patrol[5].GRP_NAME, std::string(16, '_'));  // an empty name travels as the fill
    // An empty area comes back as "00".
    EXPECT_EQ(patrol[5].GRP_ERIA[2], "00");
    EXPECT_EQ(patrol[0].GRP_NO, 0);
}

}  // namespace
