// Import and export against real terminal databases: a full registration image stored and sent back byte
// for byte, the all-or-nothing import, hostile slots, and the export's failures and key order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FullRegImage.h"
#include "GoldenRecord.h"
#include "TermDbFixture.h"
#include "core/AppState.h"
#include "db/CTermConstructTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CardCaches.h"
#include "db/tables/GuardDestCache.h"
#include "db/tables/TableTransaction.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"
#include "tests/support/PlantedFault.h"

namespace {

using C = CRegDataConv;

using regimage::Channel;
using regimage::Contact;
using regimage::Image;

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

    // The rows terminal registration gives every new terminal and that the import and the copy only update.
    void CreateDefaultRows(const char* id = kTerm) {
        TableTransaction transaction(Db());
        TERMCONSTRUCT_REC config;
        config.TERM_ID = id;
        ASSERT_EQ(CTermConstructTable().InsertRecord(config), 1);
        const CKaijyoAnshoTable pins;
        for (int e = 1; e <= 100; ++e) {
            KAIJYOANSHO_REC r;
            pins.InitRecord(&r);
            r.TERM_ID = id;
            r.ERIA_NO = static_cast<std::uint8_t>(e);
            ASSERT_EQ(pins.InsertRecord(&r), 1);
        }
        for (std::size_t c = 0; c < 15; ++c) {
            INPUTDEV_REC in = Channel("T01", c, false);
            in.TERM_ID = id;
            ASSERT_EQ(CInputDevTable().WriteRecord(&in), 1);
            if (c < 3) {
                OUTPUTDEV_REC out = Contact("T01", c, false);
                out.TERM_ID = id;
                ASSERT_EQ(COutputDevTable().WriteRecord(&out), 1);
            }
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

    // The full image of the fixture's terminal.
    static Image FullImage(int mode, regimage::CardCounts cards = {}) {
        return regimage::FullImage(mode, kTerm, cards);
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
    EXPECT_EQ(tally.parsed, static_cast<int>(sent.count) - 4);
    EXPECT_EQ(tally.unknown, 4);  // the display-device records, which the terminal only receives
    EXPECT_EQ(tally.outOfRange + tally.repeated, 0);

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
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID = 'T01'"), "15");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV"), "3");
    EXPECT_EQ(Rows("M_CARDDEV"), 0);
    EXPECT_EQ(Scalar("SELECT SIGNAL_CODE1 FROM M_SIGNAL"), "005");  // the default codes
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_TOKMAIL"), "20");
}

TEST_F(RegImportExportTest, ChannelsOfAPresentDeviceAreCompletedWithDefaults) {
    Image im = FullImage(0);
    // Only channel 7 of I03 arrives; I10's records arrive but the configuration no longer has it.
    for (std::size_t i = 0; i < im.count; ++i) {
        const std::string key = im.Key(i);
        if ((key[0] == 'c' && key != "c006")) {
            im.slots[i].fill(0);
        }
    }
    im.slots[0][23] = '0';  // INDEVICE10_UMU
    ASSERT_EQ(Import(im), 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03'"), "30");
    EXPECT_EQ(Scalar("SELECT SENCER_NAME FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03' AND CHID = 7"), "sensor6");
    EXPECT_EQ(Scalar("SELECT SENCER_NAME FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03' AND CHID = 8"),
              std::string(24, '_'));
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID = 'I10'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'I10'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'O02'"), "15");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_CARDDEV"), "2");
}

// A channel record of an expansion device whose device and channel bytes (4-8) name no channel of that
// device is no channel: the device keeps exactly its channels, the one that did not arrive with its default.
TEST_F(RegImportExportTest, AChannelRecordNamingNoChannelOfItsDeviceIsPassedOver) {
    for (const char* id : {"00000", "99999", "     ", "I0300", "I0331", "I0507", "O0216"}) {
        SCOPED_TRACE(id);
        Image im = FullImage(0);
        // Input channel 7 of I03 (c006), and contact 1 of O02 (j015), which has 15.
        for (const char* key : {"c006", "j015"}) {
            std::copy_n(id, 5, im.slots[static_cast<std::size_t>(im.Find(key))].begin() + 4);
        }
        ASSERT_EQ(Import(im), 1);
        const std::string inputs =
            "SELECT group_concat(CHID) FROM (SELECT CHID FROM M_INPUTDEV WHERE SOUCHI_ID = "
            "'I03' ORDER BY CHID)";
        std::string all;
        for (int c = 1; c <= 30; ++c) {
            all += (c == 1 ? "" : ",") + std::to_string(c);
        }
        EXPECT_EQ(Scalar(inputs), all);
        EXPECT_EQ(Scalar("SELECT SENCER_NAME FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03' AND CHID = 7"),
                  std::string(24, '_'));
        EXPECT_EQ(
            Scalar("SELECT count(*) FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'O02' AND CHID BETWEEN 1 AND 15"),
            "15");
        EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID NOT IN ('T01', 'I03', 'I10')"),
                  "0");
        EXPECT_EQ(
            Scalar("SELECT count(*) FROM M_OUTPUTDEV WHERE SOUCHI_ID NOT IN ('T01', 'I03', 'I10', 'O02')"),
            "0");
        EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV"), "30");
    }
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
        faults_.clear();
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
    EXPECT_EQ(tally.parsed, static_cast<int>(n) - 4 + 1);
    EXPECT_EQ(tally.outOfRange, 5);
    EXPECT_EQ(tally.unknown, 4 + 3);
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
    EXPECT_EQ(out.Key(38), "7010");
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

// The terminal copy: a second terminal database beside the fixture's, made as terminal registration makes it.
class TermCopyTest : public RegImportExportTest {
  protected:
    static constexpr const char* kDest = "CD000123";

    void SetUp() override {
        RegImportExportTest::SetUp();
        Image im = FullImage(3);
        ASSERT_EQ(Import(im), 1);
        Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0");
        CDbAccess::DisconnectTermDb();
        AddDestination(kDest);
    }

    // A newly registered terminal with a guard destination of its own; TermConn is left closed.
    void AddDestination(const std::string& id) {
        CDbAccess::DisconnectTermDb();
        ASSERT_EQ(TermDbCreator::CreateTermDb(id, TermDbSchema::Tables()), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
        CreateDefaultRows(id.c_str());
        KEIBISAKI_REC own;
        CKeibisakiTable().InitRecord(&own);
        own.TERM_ID = id;
        own.TENANTO_ID = "OWN1";
        own.KEIBISAKI_NO = "05";
        ASSERT_EQ(CKeibisakiTable().InsertRecord(&own), 1);
        CDbAccess::DisconnectTermDb();
    }

    // Runs `change` on the terminal's database.
    template <class Change>
    void On(const std::string& id, Change&& change) {
        ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
        change();
        CDbAccess::DisconnectTermDb();
    }

    // The terminal's cards of each kind without their serial numbers, in the order a copy numbers them
    // (patrol cards before master cards), and its counts beside the rows its card tables hold.
    struct CardRows {
        std::string cards;
        std::string counts;
        std::string rows;
    };
    CardRows CardsOf(const std::string& id) {
        CardRows r;
        On(id, [&] {
            for (
                const char* query :
                {"SELECT CARDREG_NO, CARD_NAME, ANSHO_NO, ERIA_CH, PERSONAL_CODE, ID_18KETA FROM "
                 "M_KOKYAKU_CARD "
                 "ORDER BY SERIAL_NO",
                 "SELECT CARD_KIND, CARD_NAME, ANSHO_NO, ERIA_GRP1, ERIA_GRP8, PERSONAL_CODE, ID_18KETA FROM "
                 "M_JYUNKAI_CARD ORDER BY CARD_KIND DESC, SERIAL_NO",
                 "SELECT CARD_NAME, ANSHO_NO, ERIA_GRP1, PERSONAL_CODE, ID_18KETA FROM M_HOSYU_CARD ORDER BY "
                 "SERIAL_NO"}) {
                for (sql::Recordset rs(Db(), query); !rs.IsEOF(); rs.MoveNext()) {
                    for (int i = 0; i < rs.FieldCount(); ++i) {
                        r.cards += rs.Field(i).value_or("NULL") + "|";
                    }
                    r.cards += "\n";
                }
                r.cards += "--\n";
            }
            r.counts = Scalar("SELECT KOKYAKU_CNT || '/' || JYUNKAI_CNT || '/' || HOSYU_CNT FROM M_CARDCOUNT")
                           .value_or("no row");
            r.rows = std::to_string(Rows("M_KOKYAKU_CARD")) + "/" + std::to_string(Rows("M_JYUNKAI_CARD")) +
                     "/" + std::to_string(Rows("M_HOSYU_CARD"));
        });
        return r;
    }

    // Every table of a terminal without its stamps, the terminal's own ID written as "*".
    std::string TablesOf(const char* id) {
        EXPECT_EQ(CDbAccess::ConnectTermDb(id), 1);
        std::string all;
        for (const sql::TableDef& t : TermDbSchema::Tables()) {
            std::string cols;
            for (const sql::ColumnDef& c : t.columns) {
                if (c.name != "UPDATE" && c.name != "READDATE" && c.name != "WRITEDATE") {
                    cols += (cols.empty() ? "" : ", ") + std::string("replace(") + sql::QuoteIdent(c.name) +
                            ", '" + id + "', '*')";
                }
            }
            const sql::Recordset rs(
                Db(), "SELECT " + cols + " FROM " + sql::QuoteIdent(t.name) + " ORDER BY 1, 2, 3");
            all += t.name + "\n";
            for (sql::Recordset r = rs; !r.IsEOF(); r.MoveNext()) {
                for (int i = 0; i < r.FieldCount(); ++i) {
                    const sql::Value v = r.Field(i);
                    all += v ? *v + "|" : "NULL|";
                }
                all += "\n";
            }
        }
        CDbAccess::DisconnectTermDb();
        return all;
    }

    int Copy(const char* from, const char* to, const char* tenant, int* flag) {
        return C().CopyTermData(from, to, tenant, "警備対象物件名称警備対象物件名称警備対象", 2, flag);
    }
};

TEST_F(TermCopyTest, EveryTableEqualsTheSourcesAfterTheCopy) {
    int flag = 0;
    ASSERT_EQ(Copy(kTerm, kDest, "T001", &flag), 1);  // the source has a guard destination of tenant T001
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(TermConn.IsEmpty() || !TermConn->IsOpen());
    // The mode travels as the new terminal's; the source was imported in mode 3.
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    Exec("UPDATE M_KIHON SET PD_UMU = 2");
    CDbAccess::DisconnectTermDb();
    EXPECT_EQ(TablesOf(kDest), TablesOf(kTerm));
}

// The heaviest statements the program runs on one terminal: a registration of full size (every card the
// terminal holds) imported, exported and copied into another terminal. Each runs with the bound on one
// statement's work cut to a tenth, and the most work a statement did stays below a hundredth of the bound.
TEST_F(TermCopyTest, NoStatementOfAFullSizeTerminalComesNearTheBoundOnOneStatementsWork) {
    const std::uint64_t bound = sql::SetStatementWorkBound(sql::StatementWorkBound() / 10);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    Image full = FullImage(
        3, {static_cast<int>(CCardTable::kMaxKokyakuCards), static_cast<int>(CCardTable::kMaxJyunkaiCards),
            static_cast<int>(CCardTable::kMaxHosyuCards)});
    EXPECT_EQ(Import(full), 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_KOKYAKU_CARD"), std::to_string(CCardTable::kMaxKokyakuCards));
    Image back;
    int count = 0;
    EXPECT_EQ(C().ExportRegRecords(kTerm, back.Span(), &count), 1);
    EXPECT_EQ(count, static_cast<int>(full.count));
    CDbAccess::DisconnectTermDb();
    int flag = 0;
    EXPECT_EQ(Copy(kTerm, kDest, "T001", &flag), 1);
    sql::SetStatementWorkBound(bound);
    std::printf("the most work of one statement: %llu of %llu\n",
                static_cast<unsigned long long>(sql::MostStatementWork()),
                static_cast<unsigned long long>(bound));
    EXPECT_LT(sql::MostStatementWork(), bound / 100);
}

TEST_F(TermCopyTest, WithoutItsTenantTheDestinationKeepsItsGuardDestinationUnderAFreeNumber) {
    int flag = 0;
    ASSERT_EQ(Copy(kTerm, kDest, "ZZZZ", &flag), 1);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    EXPECT_EQ(
        Scalar("SELECT group_concat(KEIBISAKI_NO) FROM (SELECT KEIBISAKI_NO FROM M_KEIBISAKI ORDER BY 1)"),
        "01,02,03,64");
    EXPECT_EQ(Scalar("SELECT TENANTO_ID FROM M_KEIBISAKI WHERE KEIBISAKI_NO = '03'"), "OWN1");
    EXPECT_EQ(Scalar("SELECT TENANTO_ID FROM M_KIHON"), "ZZZZ") << "the basic data takes the new tenant";
}

TEST_F(TermCopyTest, AFailedCopyLeavesTheDestinationAsItWas) {
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    const std::string before = Snapshot();
    CDbAccess::DisconnectTermDb();
    // The access controllers come after most tables; in each connection the copy opens on the destination
    // (a database holding a trigger is refused at open).
    const PlantedFault fault = PlantedFault::FailOn(std::string("T") + kDest + ".mdb", "INSERT", "M_CARDDEV");
    int flag = 0;
    EXPECT_EQ(Copy(kTerm, kDest, "T001", &flag), 0);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TermCopyTest, RefusesItselfAndIdsThatCannotNameATerminal) {
    int flag = 0;
    for (const auto& [from, to] : {std::pair{kTerm, kTerm},
                                   {"ab123456", kTerm},
                                   {"../x1234", kDest},
                                   {kTerm, "CD/00123"},
                                   {kTerm, ""}}) {
        EXPECT_EQ(C().CopyTermData(from, to, "T001", "name", 0, &flag), 0) << from << " " << to;
    }
    EXPECT_EQ(TablesOf(kDest).find("T001"), std::string::npos);
}

TEST_F(TermCopyTest, GeneralCardModesGiveTheNewTerminalsSerialNumbers) {
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 2");
    CDbAccess::DisconnectTermDb();
    int flag = 0;
    ASSERT_EQ(Copy(kTerm, kDest, "T001", &flag), 1);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    // 123 is 0007B: customer cards from code 1, patrol cards first from 1001 (3E9), then master cards.
    EXPECT_EQ(Scalar("SELECT group_concat(SERIAL_NO) FROM (SELECT SERIAL_NO FROM M_KOKYAKU_CARD ORDER BY 1)"),
              "0007B001,0007B002,0007B003");
    EXPECT_EQ(
        Scalar("SELECT group_concat(SERIAL_NO || CARD_KIND) FROM (SELECT * FROM M_JYUNKAI_CARD ORDER BY "
               "SERIAL_NO)"),
        "0007B3E91,0007B3EA1,0007B3EB0");
    EXPECT_EQ(Scalar("SELECT SERIAL_NO FROM M_HOSYU_CARD"), "0007B44D");
    EXPECT_EQ(Scalar("SELECT KOKYAKU_CNT || JYUNKAI_CNT || HOSYU_CNT FROM M_CARDCOUNT"), "331");
}

// Cards that arrive without a serial number, or with one an earlier card of their kind has, are not stored:
// the counts are the cards stored, whatever the card-count record said, and a copy carries exactly those
// cards and counts over, in the card mode that keeps the serial numbers and in one that gives new ones.
TEST_F(TermCopyTest, ImportCountsTheCardsItStoresAndTheCopyMakesNoneUp) {
    const auto serial = [](Image& im, const char* key, std::size_t at) {
        const int i = im.Find(key);
        EXPECT_GE(i, 0) << key;
        return im.slots[static_cast<std::size_t>(i)].begin() + static_cast<std::ptrdiff_t>(at);
    };
    const auto blank = [&](const char* key, std::size_t at) {
        return [=](Image& im) { std::fill_n(serial(im, key, at), 4, '_'); };
    };
    const auto repeat = [&](const char* key, std::size_t at, const char* earlier) {
        return [=](Image& im) { std::copy_n(serial(im, earlier, 4), 4, serial(im, key, at)); };
    };
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
        const char* stored;  // customer, patrol and master, maintenance cards
    };
    const Case cases[] = {
        {"blank customer serial", blank("q001", 4), "2/3/1"},
        {"repeated customer serial", repeat("q002", 4, "q000"), "2/3/1"},
        {"blank master serial", blank("u000", 44), "3/2/1"},
        {"repeated patrol serial", repeat("u001", 4, "u000"), "3/2/1"},
        {"blank maintenance serial", blank("v000", 4), "3/3/0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const int cardMode : {0, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", card mode " + std::to_string(cardMode));
            Image im = FullImage(3);
            c.change(im);
            On(kTerm, [&] { ASSERT_EQ(Import(im), 1); });
            // The mode travels as the new terminal's, so that the source compares whole with the copy.
            On(kTerm, [&] { Exec("UPDATE M_KIHON SET PD_UMU = 2, CARD_OPEMODE = ?", {sql::Num(cardMode)}); });
            const CardRows source = CardsOf(kTerm);
            EXPECT_EQ(source.rows, c.stored);
            EXPECT_EQ(source.counts, c.stored);

            const std::string dest = text::StrPrintf("CD%06d", 200 + n++);
            AddDestination(dest);
            int flag = 0;
            ASSERT_EQ(Copy(kTerm, dest.c_str(), "T001", &flag), 1);
            const CardRows copied = CardsOf(dest);
            EXPECT_EQ(copied.cards, source.cards);
            EXPECT_EQ(copied.rows, c.stored);
            EXPECT_EQ(copied.counts, c.stored);
            if (cardMode == 0) {
                EXPECT_EQ(TablesOf(dest.c_str()), TablesOf(kTerm));
            }
        }
    }
}

// A source whose counts are out of step with its cards (a database changed behind the program's back): the
// copy carries the cards there are and counts them; a kind counted without a single card fails the copy.
TEST_F(TermCopyTest, TheCopyTakesTheSourcesCardsWhateverItsCountsSay) {
    const CardRows source = CardsOf(kTerm);
    ASSERT_EQ(source.rows, "3/3/1");
    struct Case {
        const char* drift;
        int copied;
    };
    const Case cases[] = {
        {"UPDATE M_CARDCOUNT SET KOKYAKU_CNT = 5, JYUNKAI_CNT = 1, HOSYU_CNT = 0", 1},
        {"UPDATE M_CARDCOUNT SET KOKYAKU_CNT = 0, JYUNKAI_CNT = 0, HOSYU_CNT = 9", 1},
        {"DELETE FROM M_HOSYU_CARD", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drift);
        On(kTerm, [&] { Exec(c.drift); });
        const std::string dest = text::StrPrintf("CD%06d", 300 + n++);
        AddDestination(dest);
        const CardRows before = CardsOf(dest);
        int flag = 0;
        EXPECT_EQ(Copy(kTerm, dest.c_str(), "T001", &flag), c.copied);
        const CardRows copied = CardsOf(dest);
        if (c.copied == 1) {
            EXPECT_EQ(copied.cards, source.cards);
            EXPECT_EQ(copied.counts, "3/3/1");
        } else {
            EXPECT_EQ(copied.rows, before.rows);
            EXPECT_EQ(copied.counts, before.counts);
        }
    }
}

// Counts that run the other way round from the other images' (more maintenance than patrol cards, more
// patrol than customer cards): a count taken from the wrong kind loses cards of the kind that has more.
TEST_F(TermCopyTest, EveryKindKeepsItsCardsWhenTheCountsRunTheOtherWay) {
    Image sent = FullImage(3, {.customer = 2, .patrol = 4, .maint = 7});
    On(kTerm, [&] { ASSERT_EQ(Import(sent), 1); });
    const CardRows source = CardsOf(kTerm);
    EXPECT_EQ(source.rows, "2/4/7");
    EXPECT_EQ(source.counts, "2/4/7");
    Image back;
    int count = 0;
    On(kTerm, [&] { ASSERT_EQ(C().ExportRegRecords(kTerm, back.Span(), &count), 1); });
    ASSERT_EQ(count, static_cast<int>(sent.count));
    for (std::size_t i = 0; i < sent.count; ++i) {
        ASSERT_TRUE(SameRecord(back.slots[i], sent.slots[i])) << "slot " << i << " key " << sent.Key(i);
    }
    for (const int cardMode : {0, 2}) {
        SCOPED_TRACE("card mode " + std::to_string(cardMode));
        On(kTerm, [&] { Exec("UPDATE M_KIHON SET CARD_OPEMODE = ?", {sql::Num(cardMode)}); });
        const std::string dest = text::StrPrintf("CD%06d", 400 + cardMode);
        AddDestination(dest);
        int flag = 0;
        ASSERT_EQ(Copy(kTerm, dest.c_str(), "T001", &flag), 1);
        const CardRows copied = CardsOf(dest);
        EXPECT_EQ(copied.cards, source.cards);
        EXPECT_EQ(copied.rows, "2/4/7");
        EXPECT_EQ(copied.counts, "2/4/7");
    }
}

}  // namespace
