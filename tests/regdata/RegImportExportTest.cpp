// Import and export against real terminal databases: a full registration image stored and sent back byte
// for byte, the all-or-nothing import, hostile slots, and the export's failures and key order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GoldenRecord.h"
#include "TermDbFixture.h"
#include "core/AppState.h"
#include "db/CTermConstructTable.h"
#include "db/tables/CardCaches.h"
#include "db/tables/GuardDestCache.h"
#include "db/tables/TableTransaction.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

struct Image {
    std::vector<regrec::Slot> slots = std::vector<regrec::Slot>(regrec::kSlots);
    std::size_t count = 0;

    regrec::Slots Span() { return regrec::Slots(slots.data(), regrec::kSlots); }
    std::uint8_t* Next() { return slots[count++].data(); }
    std::string Key(std::size_t i) const { return std::string(regrec::SlotKey(slots[i])); }
    int Find(std::string_view key) const {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (regrec::SlotKey(slots[i]) == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

class RegImportExportTest : public TermDbFixture {
  protected:
    void SetUp() override {
        TermDbFixture::SetUp();
        savedMode_ = Settings.PcMode;
        CreateDefaultRows();
    }
    void TearDown() override {
        Settings.PcMode = savedMode_;
        TermDbFixture::TearDown();
    }

    // The rows terminal registration gives every new terminal and that the import only updates.
    void CreateDefaultRows() {
        TableTransaction transaction(Db());
        TERMCONSTRUCT_REC config;
        config.TERM_ID = kTerm;
        ASSERT_EQ(CTermConstructTable().InsertRecord(config), 1);
        const CKaijyoAnshoTable pins;
        for (int e = 1; e <= 100; ++e) {
            KAIJYOANSHO_REC r;
            pins.InitRecord(&r);
            r.TERM_ID = kTerm;
            r.ERIA_NO = static_cast<std::uint8_t>(e);
            ASSERT_EQ(pins.InsertRecord(&r), 1);
        }
        transaction.Commit();
    }

    // Every row of every table, in a form that compares whole.
    std::string Snapshot() {
        std::string all;
        for (const sql::TableDef& t : TermDbSchema::Tables()) {
            const sql::Recordset rs(Db(), "SELECT * FROM " + sql::QuoteIdent(t.name) + " ORDER BY rowid");
            all += t.name + "\n";
            for (sql::Recordset r = rs; !r.IsEOF(); r.MoveNext()) {
                for (int i = 0; i < r.FieldCount(); ++i) {
                    const sql::Value v = r.Field(i);
                    all += v ? *v + "|" : "NULL|";
                }
                all += "\n";
            }
        }
        return all;
    }

    // A full registration image in the order the export places it, every field a distinct value and the
    // two-byte texts at their byte limits.
    static Image FullImage(int mode) {
        Settings.PcMode = static_cast<std::int16_t>(mode);
        Image im;
        TERMCONSTRUCT_REC config;
        config.TERM_UMU = 1;
        config.INDEVICE_KIND = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
        config.IMGDEVICE_UMU = {1, 0, 1, 0};
        config.ELECTRICKEY_UMU = {1, 0, 0, 0, 0, 0, 0, 1};
        config.CARDREADER_KIND[5] = 3;
        config.KEYBOX_UMU[15] = 1;
        C::BuildDeviceConfigA(config, im.Next());
        C::BuildDeviceConfigB(config, im.Next());
        C::BuildDeviceConfigC(config, im.Next());

        KIHON_REC basic;
        basic.TERM_ID = kTerm;
        basic.TENANTO_ID = "T001";
        basic.BUKKEN_NAME = "警備対象物件名称警備対象物件名称警備対象";  // 40 bytes
        basic.LINE_KIND = 3;
        basic.TELNO = "0312345678";
        basic.SUBADDRESS = "12";
        basic.TUHOSAKI_TELNO_A = "0120000001";
        basic.TUHOSAKI_TELNO_E = "0120000005";
        basic.TUHOSAKI_SUBADR_E = "5";
        basic.TUHOSAKI_COMMFORM_B = 2;
        basic.CALLPRIORITY = 1;
        basic.KAIJO_CYAKUSIN_CNT = 30;
        basic.KAISHI_CYAKUSIN_CNT = 15;
        basic.ANSER_TELNO6 = "0666";
        basic.TEIJI_JIKOKU = "281745";
        basic.LINE_CHANGE_ANSHO = "5678";
        basic.KEYBOX_ERIA = 64;
        basic.BATTERY_CHECK_UMU = 1;
        basic.BATTERY_CHECK_JIKOKU = "010900";
        basic.CARD_OPEMODE = 2;
        basic.AUTO_UPLOAD = 1;
        C::BuildBasicData(basic, im.Next());
        C::BuildReportDestAC(basic, im.Next());
        C::BuildReportDestDE(basic, im.Next());
        C::BuildAnswerNumbersA(basic, im.Next());
        C::BuildAnswerNumbersB(basic, im.Next());
        C::BuildLineOptions(basic, im.Next());

        for (int p = 0; p < 64; ++p) {
            KEIBISAKI_REC g;
            CKeibisakiTable().InitRecord(&g);
            if (p == 0 || p == 1 || p == 63) {
                g.TERM_ID = kTerm;
                g.TENANTO_ID = text::StrPrintf("T%03d", p);
                g.KEIBISAKI_KBN = p == 1 ? 1 : 0;
                g.KEIBISAKI_NAME = "警備先名称" + std::to_string(p);
                g.KEIBISAKI_RNAME = "ケイビサキメイショウヨミ";  // 24 bytes
                g.TEIJIKANSI_UMU = 1;
                g.TEIJI_INT = "60";
                g.START_GARDTIME = "045";
                if (p == 1) {
                    g.KYOYU_ERIA[0] = 1;
                    g.KYOYU_ERIA[63] = 1;
                }
                g.KEIBI_OUTPUT[0] = "T0102";
                g.KEIBI_OUTPUT[3] = "O1015";
            }
            C::BuildGuardDestA(7000 + 2 * p, g, im.Next());
            EXPECT_TRUE(C::BuildGuardDestB(7001 + 2 * p, g, im.Next()));
        }

        std::array<GRP_REC, 64> groups{};
        for (std::size_t i = 0; i < groups.size(); ++i) {
            groups[i].GRP_NAME = i == 3 ? "グループ名称１２" : "G" + std::to_string(i + 1);
            for (std::size_t m = 0; m < 8; ++m) {
                groups[i].GRP_ERIA[m] = text::StrPrintf("%02zu", (i * 8 + m) % 65);
            }
        }
        C::BuildPatrolGroupsLow(groups.data(), im.Next());
        C::BuildPatrolGroupsHigh(groups.data(), im.Next());
        for (int k = 0; k < 16; ++k) {
            C::BuildTenantGroups(8002 + k, 4 * k, groups.data() + 0, im.Next());
        }

        CARDCOUNT_REC counts;
        counts.KOKYAKU_CNT = 3;
        counts.JYUNKAI_CNT = 3;
        counts.HOSYU_CNT = 1;
        C::BuildCardCount(counts, im.Next());
        for (int j = 0; j < 3; ++j) {
            KOKYAKU_CARD_REC c;
            c.CARDREG_NO = j + 1;
            c.SERIAL_NO = text::StrPrintf("0000100%d", j);
            c.CARD_NAME = "顧客カード名称" + std::to_string(j);
            c.ANSHO_NO = "1111";
            c.ERIA_CH[static_cast<std::size_t>(j)] = 1;
            c.PERSONAL_CODE = "P0" + std::to_string(j);
            c.ID_18KETA = text::StrPrintf("1000000000000000%02d", j);
            C::BuildCustomerCard(text::StrPrintf("q%03d", j), c, im.Next());
        }
        JYUNKAI_CARD_REC staff[3];
        for (int j = 0; j < 3; ++j) {
            staff[j].SERIAL_NO = text::StrPrintf("000003E%d", j);
            staff[j].CARD_NAME = "巡回" + std::to_string(j);
            staff[j].ERIA_GRP.fill(static_cast<std::uint8_t>(j + 1));
            staff[j].CARD_KIND = j == 1 ? 0 : 1;
        }
        C::BuildPatrolCards("u000", staff, im.Next(), 2);
        C::BuildPatrolCards("u001", staff + 2, im.Next(), 1);
        HOSYU_CARD_REC maint;
        maint.SERIAL_NO = "0000044D";
        maint.CARD_NAME = "保守";
        C::BuildMaintCards("v000", &maint, im.Next(), 1);
        for (int e : {0, 5, 99}) {
            KAIJYOANSHO_REC pin;
            pin.ANSHO_NO = "00" + std::to_string(e);
            pin.NAME = "解錠" + std::to_string(e);
            pin.DEVICE[static_cast<std::size_t>(e % 64)] = 1;
            C::BuildUnlockPins(text::StrPrintf("w%03d", e), pin, im.Next());
        }
        return im;
    }

    int Import(Image& im, RegImportTally* tally = nullptr) {
        return C().ImportRegRecords(kTerm, regrec::ConstSlots(im.slots.data(), regrec::kSlots), tally);
    }

    int savedMode_ = 0;
};

class RegRoundTripTest : public RegImportExportTest, public ::testing::WithParamInterface<int> {};

TEST_P(RegRoundTripTest, ImportedImageExportsBackByteForByte) {
    Image sent = FullImage(GetParam());
    RegImportTally tally;
    ASSERT_EQ(Import(sent, &tally), 1);
    EXPECT_EQ(tally.parsed, static_cast<int>(sent.count));
    EXPECT_EQ(tally.unknown + tally.outOfRange + tally.repeated, 0);

    Image back;
    int count = 0;
    ASSERT_EQ(C().ExportRegRecords(kTerm, back.Span(), &count), 1);
    ASSERT_EQ(count, static_cast<int>(sent.count));
    for (std::size_t i = 0; i < regrec::kSlots; ++i) {
        ASSERT_TRUE(SameRecord(back.slots[i], sent.slots[i])) << "slot " << i << " key " << sent.Key(i);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RegRoundTripTest, ::testing::Values(0, 1, 2, 3));

TEST_F(RegImportExportTest, ImportStoresEveryTableUnderTheImportedId) {
    Image sent = FullImage(2);
    sent.slots[3][4] = 'X';  // the record's own terminal ID is replaced by the one imported under
    ASSERT_EQ(Import(sent), 1);
    EXPECT_EQ(Scalar("SELECT TERM_ID FROM M_KIHON"), kTerm);
    EXPECT_EQ(Scalar("SELECT BUKKEN_NAME FROM M_KIHON"), "警備対象物件名称警備対象物件名称警備対象");
    EXPECT_EQ(Scalar("SELECT PD_UMU FROM M_KIHON"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_KEIBISAKI"), "3");
    EXPECT_EQ(Scalar("SELECT KEIBISAKI_NO FROM M_KEIBISAKI WHERE TENANTO_ID = 'T063'"), "64");
    EXPECT_EQ(Scalar("SELECT KEIBI_OUTPUT4 FROM M_KEIBISAKI WHERE KEIBISAKI_NO = '01'"), "O1015");
    EXPECT_EQ(Scalar("SELECT GRP_NAME FROM M_JYUNKAI_GRP WHERE GRP_NO = 4"), "グループ名称１２");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_TENANTO_GRP"), "64");
    EXPECT_EQ(Scalar("SELECT CARDREG_NO FROM M_KOKYAKU_CARD WHERE SERIAL_NO = '00001002'"), "3");
    EXPECT_EQ(Scalar("SELECT KOKYAKU_CNT || JYUNKAI_CNT || HOSYU_CNT FROM M_CARDCOUNT"), "331");
    EXPECT_EQ(Scalar("SELECT NAME FROM M_KAIJYOANSHO WHERE ERIA_NO = 6"), "解錠5");
    EXPECT_EQ(Scalar("SELECT NAME FROM M_KAIJYOANSHO WHERE ERIA_NO = 2"), std::string(16, '_'));
    EXPECT_EQ(Scalar("SELECT INDEVICE3_KIND FROM M_TERMCONSTRUCT"), "3");
    ASSERT_EQ(GuardDestCache[63].KEIBISAKI_NO, "64");
    EXPECT_EQ(GuardDestCache[63].TERM_ID, kTerm);
    EXPECT_EQ(GuardDestCache[2].TERM_ID, "________");  // not stored: what its record carried
}

TEST_F(RegImportExportTest, OnlyBasicDataReceivedLeavesEmptyRows) {
    Image full = FullImage(0);
    ASSERT_EQ(Import(full), 1);
    Image only;
    only.slots[7] = full.slots[3];  // record 1000, anywhere among empty slots
    ASSERT_EQ(Import(only), 1);
    EXPECT_EQ(Scalar("SELECT INDEVICE1_KIND FROM M_TERMCONSTRUCT"), "0");
    EXPECT_EQ(Scalar("SELECT TERM_UMU FROM M_TERMCONSTRUCT"), "0");
    EXPECT_EQ(Rows("M_KEIBISAKI"), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_JYUNKAI_GRP WHERE GRP_NAME = ''"), "8");
    EXPECT_EQ(Scalar("SELECT group_concat(GRP_NO) FROM (SELECT GRP_NO FROM M_TENANTO_GRP ORDER BY GRP_NO "
                     "LIMIT 3)"),
              "1,2,3");
    EXPECT_EQ(Rows("M_KOKYAKU_CARD") + Rows("M_JYUNKAI_CARD") + Rows("M_HOSYU_CARD"), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_KAIJYOANSHO WHERE NAME = '________________'"), "100");
}

// A write failing at the guard destinations (after their delete) or at the last step leaves every table as
// it was before the import.
TEST_F(RegImportExportTest, AFailedImportLeavesTheDatabaseAsItWas) {
    Image first = FullImage(3);
    ASSERT_EQ(Import(first), 1);
    Image second = FullImage(3);
    second.slots[3][20] = 'Z';  // a different name, so a half-done import would show
    for (const auto& [event, table] : {std::pair{"INSERT", "M_KEIBISAKI"}, {"UPDATE", "M_KAIJYOANSHO"}}) {
        const std::string before = Snapshot();
        FailOn(event, table);
        EXPECT_EQ(Import(second), 0) << table;
        Exec(std::string("DROP TRIGGER fail_") + event + "_" + table);
        EXPECT_EQ(Snapshot(), before) << table;
    }
    EXPECT_EQ(Import(second), 1);
}

TEST_F(RegImportExportTest, HostileSlotsAreSkippedAndCounted) {
    Image im = FullImage(0);
    const std::size_t n = im.count;
    const auto put = [&](const char* key) {
        regrec::Slot& s = im.slots[im.count++];
        s.fill('7');
        std::copy(key, key + 4, s.begin());
    };
    put("7128");  // past the 64 guard destinations
    put("7a01");
    put("t232");  // customer card 1000
    put("u050");  // patrol cards 100 and 101
    put("v005");
    put("w100");
    put("X000");
    put("0003");
    im.slots[im.count++] = im.slots[3];  // a second 1000: parsed again, the later wins
    RegImportTally tally;
    ASSERT_EQ(Import(im, &tally), 1);
    EXPECT_EQ(tally.parsed, static_cast<int>(n) + 1);
    EXPECT_EQ(tally.outOfRange, 5);
    EXPECT_EQ(tally.unknown, 3);
    EXPECT_EQ(tally.repeated, 1);
    EXPECT_EQ(Rows("M_KEIBISAKI"), 3);
}

TEST_F(RegImportExportTest, AnIdThatCannotNameATerminalIsRefusedBeforeAnyWrite) {
    Image im = FullImage(0);
    const std::string before = Snapshot();
    for (const std::string& id : {std::string("AB/23456"), std::string("..123456"),
                                  std::string("AB\x01"
                                              "23456"),
                                  std::string("AB1234"), std::string()}) {
        EXPECT_EQ(C().ImportRegRecords(id, regrec::ConstSlots(im.slots.data(), regrec::kSlots)), 0) << id;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(RegImportExportTest, ExportPlacesCardsInSerialOrderAndLeavesThemInTheCaches) {
    Image im = FullImage(0);
    ASSERT_EQ(Import(im), 1);
    const CCardTable cards;
    TableTransaction transaction(Db());
    for (int j = 3; j < 257; ++j) {
        KOKYAKU_CARD_REC c;
        c.TERM_ID = kTerm;
        c.SERIAL_NO = text::StrPrintf("%08X", 0x20000 + j);
        ASSERT_EQ(cards.WriteKokyakuCard(&c), 1);
    }
    transaction.Commit();
    Image out;
    int count = 0;
    ASSERT_EQ(C().ExportRegRecords(kTerm, out.Span(), &count), 1);
    const int q = out.Find("q000");
    ASSERT_GE(q, 0);
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 255)), "q255");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 256)), "r000");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 257)), "u000");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 258)), "u001");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 259)), "v000");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(count - 1)), "w099");
    EXPECT_EQ(out.Find("w001"), -1);  // an unnamed area is not sent
    EXPECT_EQ(out.slots[static_cast<std::size_t>(count)], regrec::Slot{});
    EXPECT_EQ(CustomerCardCache[256].SERIAL_NO, "00020100");
    EXPECT_EQ(PatrolCardCache[2].SERIAL_NO, "000003E2");
    EXPECT_EQ(MaintCardCache[0].SERIAL_NO, "0000044D");
}

TEST_F(RegImportExportTest, AFailedReadSendsNothing) {
    Image im = FullImage(0);
    ASSERT_EQ(Import(im), 1);
    Image out;
    int count = -5;
    Exec("DROP TABLE M_KAIJYOANSHO");  // the last read fails
    EXPECT_EQ(C().ExportRegRecords(kTerm, out.Span(), &count), 0);
    EXPECT_EQ(count, -5);
    for (const regrec::Slot& s : out.slots) {
        ASSERT_EQ(s, regrec::Slot{});
    }
    Exec("DELETE FROM M_TERMCONSTRUCT");  // no device configuration: the first read fails
    EXPECT_EQ(C().ExportRegRecords(kTerm, out.Span(), &count), 0);
}

}  // namespace
