// The notification, schedule and special-data tables against a real terminal database: mail settings,
// entry/exit reporting, weekly schedule, signal codes, special-data line, mail and output, special days.
#include <gtest/gtest.h>

#include <vector>

#include "TermDbFixture.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CSignalTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokMailTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "db/tables/CTokuteibiTable.h"

namespace {

using NotificationTablesTest = TermDbFixture;

// The defaults carry ports 110 and 25. The first write inserts a row, and the empty address is
// stored as empty text rather than NULL, since Scalar gives nothing for NULL.
TEST_F(NotificationTablesTest, MailRowRoundTripsAndAMissingRowIsZero) {
    const CMailTable table;
    MAIL_REC rec;
    table.InitRecord(&rec);
    EXPECT_EQ(rec.RCVSRV_PORTNO, 110);
    EXPECT_EQ(rec.SNDSRV_PORTNO, 25);
    rec.TERM_ID = kTerm;
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT RCVSRV_PORTNO FROM M_MAIL"), "110");
    EXPECT_EQ(Scalar("SELECT MYMAILADDRESS FROM M_MAIL"), "");

    rec.MYMAILADDRESS = std::string(40, 'a');
    rec.DNSADDRESS = {8, 8, 4, 4};
    rec.SNDSRV_PORTNO = 65535;
    rec.SNDSRV_PASSWORD = "secret ";
    // A second write with the same TERM_ID replaces the row instead of adding one, as the count of
    // 1 shows. The password's trailing blank is dropped on the way back.
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Rows("M_MAIL"), 1);
    // A NULL column must leave the caller's value alone, so RCVSRV_NAME is seeded with a marker
    // before the read below.
    Exec("UPDATE M_MAIL SET RCVSRV_NAME = NULL");

    MAIL_REC back{};
    back.TERM_ID = kTerm;
    back.RCVSRV_NAME = "kept";
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(back.MYMAILADDRESS, std::string(40, 'a'));
    EXPECT_EQ(back.DNSADDRESS[3], 4);
    EXPECT_EQ(back.SNDSRV_PORTNO, 65535);
    EXPECT_EQ(back.SNDSRV_PASSWORD, "secret");
    EXPECT_EQ(back.RCVSRV_NAME, "kept");

    MAIL_REC none{};
    none.TERM_ID = "ZZ999999";
    // MAIL_UMU is seeded with 3 so the test can show that a failed read leaves the fields as
    // handed in.
    none.MAIL_UMU = 3;
    EXPECT_EQ(table.ReadRecord(&none), 0) << "no row: the export must not go on";
    EXPECT_EQ(none.MAIL_UMU, 3);
}

class NyutaiTest : public TermDbFixture {
  protected:
    // SetLanLoginSource is static to the class, so a source set by one test would carry into the
    // next. Resetting it to null gives InitRecord its built-in login pair again.
    void TearDown() override {
        CNyutaiTable::SetLanLoginSource(nullptr, nullptr);
        TermDbFixture::TearDown();
    }
    // Seeds LAN_LOGINNAME with a marker so a NULL LAN column shows up as an untouched field. The
    // read must find the row.
    NYUTAI_REC Read() const {
        NYUTAI_REC rec{};
        rec.TERM_ID = kTerm;
        rec.LAN_LOGINNAME = "as handed in";
        EXPECT_EQ(table_.ReadRecord(&rec), 1);
        return rec;
    }
    CNyutaiTable table_;
};

TEST_F(NyutaiTest, DefaultsIncludeTheFactoryLoginUnlessTheSettingsGiveAnother) {
    NYUTAI_REC rec;
    table_.InitRecord(&rec);
    EXPECT_EQ(rec.SEND_TIME, "0000");
    EXPECT_EQ(rec.SEND_ADDRESS, std::string(20, '0'));
    EXPECT_EQ(rec.LAN_PR_ADRS, (std::array<std::uint8_t, 4>{192, 168, 1, 200}));
    EXPECT_EQ(rec.LAN_SC_PORT, 21);
    EXPECT_EQ(rec.LAN_LOGINNAME, "vorn");
    EXPECT_EQ(rec.LAN_PASSWORD, "vorn_QKL");

    // With a source set, InitRecord takes the login name and password from the two callbacks
    // instead of the built-in pair.
    CNyutaiTable::SetLanLoginSource([] { return std::string("site7"); }, [] { return std::string("pw-7"); });
    table_.InitRecord(&rec);
    EXPECT_EQ(rec.LAN_LOGINNAME, "site7");
    EXPECT_EQ(rec.LAN_PASSWORD, "pw-7");
}

TEST_F(NyutaiTest, TheTwoPartialWritersTouchOnlyTheirHalf) {
    NYUTAI_REC rec;
    table_.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.UPDATE = "20250101000000";
    ASSERT_EQ(table_.WriteRecord(&rec), 1);

    // The send record also changes a LAN field and the stamp. The read-back proves WriteSendPart
    // stores neither: LAN_PR_PORT must still be the default 21.
    NYUTAI_REC send = rec;
    send.INOUT_UMU = 1;
    send.SEND_ADDRESS = "11000000000000000000";
    send.LAN_PR_PORT = 2121;
    send.UPDATE = "20990101000000";
    ASSERT_EQ(table_.WriteSendPart(&send), 1);
    NYUTAI_REC back = Read();
    EXPECT_EQ(back.INOUT_UMU, 1);
    EXPECT_EQ(back.SEND_ADDRESS, "11000000000000000000");
    EXPECT_EQ(back.LAN_PR_PORT, 21) << "the FTP half stays";
    EXPECT_EQ(back.UPDATE, "20250101000000") << "no stamp is written";

    // Starting again from rec, INOUT_UMU is 0 here. WriteLanPart must not store it, so the 1 from
    // the send write survives.
    NYUTAI_REC lan = rec;
    lan.INOUT_UMU = 0;
    lan.LAN_SC_PORT = 65535;
    lan.LAN_PASSWORD = "newpass";
    ASSERT_EQ(table_.WriteLanPart(&lan), 1);
    back = Read();
    EXPECT_EQ(back.LAN_SC_PORT, 65535);
    EXPECT_EQ(back.LAN_PASSWORD, "newpass");
    EXPECT_EQ(back.INOUT_UMU, 1) << "the entry/exit half stays";
}

TEST_F(NyutaiTest, PartialWritesOnATerminalWithoutARow) {
    NYUTAI_REC rec;
    table_.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    // WriteLanPart only updates an existing row, so with none it returns 0 and inserts nothing.
    // WriteSendPart then inserts a new row whose LAN columns stay NULL.
    EXPECT_EQ(table_.WriteLanPart(&rec), 0);
    EXPECT_EQ(Rows("M_NYUTAI"), 0);
    ASSERT_EQ(table_.WriteSendPart(&rec), 1);
    EXPECT_EQ(Scalar("SELECT LAN_LOGINNAME FROM M_NYUTAI"), std::nullopt);
    EXPECT_EQ(Read().LAN_LOGINNAME, "as handed in") << "NULL columns leave the caller's fields";
}

TEST_F(NotificationTablesTest, ScheduleStepsGoToTheirPatternAndStep) {
    const CScheduleTable table;
    SCHEDULE_REC rec;
    table.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    // Unset step times default to four underscores, and step outputs default to 0000.
    EXPECT_EQ(Scalar("SELECT YOUBI3_SC2_TIME FROM M_SCHEDULE"), "____");
    EXPECT_EQ(Scalar("SELECT TOKU2_SC4_OUT FROM M_SCHEDULE"), "0000");
    EXPECT_EQ(Scalar("SELECT YOUBI_SUN FROM M_SCHEDULE"), "0");

    rec.YOUBI[6] = 3;
    rec.PATTERN[4].KEIBI = 5;
    rec.PATTERN[1].SC_TIME[2] = "0930";
    rec.PATTERN[1].SC_OUT[2] = "1200";
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    // Pattern and step indexes are zero-based while columns are one-based: PATTERN[1].SC_TIME[2]
    // lands in YOUBI2_SC3_TIME, and PATTERN[4] lands in the TOKU2 columns.
    EXPECT_EQ(Scalar("SELECT YOUBI2_SC3_TIME FROM M_SCHEDULE"), "0930");
    EXPECT_EQ(Scalar("SELECT TOKU2_KEIBI FROM M_SCHEDULE"), "5");
    // Sets one NULL and one padded value. The NULL must leave the caller's kept marker, and '08  '
    // must come back trimmed to 08.
    Exec("UPDATE M_SCHEDULE SET TOKU2_SC4_OUT = NULL, YOUBI1_SC1_TIME = '08  '");

    SCHEDULE_REC back{};
    back.TERM_ID = kTerm;
    back.PATTERN[4].SC_OUT[3] = "kept";
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(back.YOUBI[6], 3);
    EXPECT_EQ(back.PATTERN[1].SC_OUT[2], "1200");
    EXPECT_EQ(back.PATTERN[0].SC_TIME[0], "08");
    EXPECT_EQ(back.PATTERN[4].SC_OUT[3], "kept");
}

TEST_F(NotificationTablesTest, SignalCodesStartFromTheirDefaultsAndLeaveTheSpareColumns) {
    const CSignalTable table;
    SIGNAL_REC rec;
    table.InitRecord(&rec);
    // Pairs of one-based code number and expected default; codes 7 and 48 default to three
    // underscores. Code 48 still has a default, while column 49 stays NULL after the write below.
    const std::vector<std::pair<std::size_t, const char*>> defaults{{1, "005"}, {2, "006"},  {3, "011"},
                                                                    {4, "898"}, {5, "899"},  {6, "897"},
                                                                    {7, "___"}, {14, "015"}, {48, "___"}};
    for (const auto& [n, code] : defaults) {
        EXPECT_EQ(rec.SIGNAL_CODE[n - 1], code) << n;
    }
    EXPECT_EQ(SignalCodeDefaults[41].name, "センサタンパON");
    rec.TERM_ID = kTerm;
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT SIGNAL_CODE49 FROM M_SIGNAL"), std::nullopt);

    // The spare column 64 is set behind the table's back and must survive a full WriteRecord. That
    // write also overwrites the SIGNAL_CODE20 and SIGNAL_CODE3 changes.
    Exec("UPDATE M_SIGNAL SET SIGNAL_CODE64 = '123', SIGNAL_CODE20 = NULL, SIGNAL_CODE3 = '5 '");
    rec.SIGNAL_CODE[0] = "777";
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT SIGNAL_CODE64 FROM M_SIGNAL"), "123");
    // The rewrite above replaced both values, so they are set again for the read. The NULL keeps
    // kpt, and '5 ' is trimmed to 5.
    Exec("UPDATE M_SIGNAL SET SIGNAL_CODE20 = NULL, SIGNAL_CODE3 = '5 '");

    SIGNAL_REC back{};
    back.TERM_ID = kTerm;
    back.SIGNAL_CODE[19] = "kpt";
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(back.SIGNAL_CODE[0], "777");
    EXPECT_EQ(back.SIGNAL_CODE[2], "5");
    EXPECT_EQ(back.SIGNAL_CODE[19], "kpt");
}

TEST_F(NotificationTablesTest, SpecialDataLineDefaultsAndTheStampsAreNotRead) {
    const CTokKaisenTable table;
    TOKKAISEN_REC rec;
    table.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.UPDATE = "20250101000000";
    // The UPDATE stamp is written with the row, as the check below shows, even though ReadRecord
    // never takes it back.
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    for (const char* stem :
         {"CARDERR", "CARDREADERR", "ELECTRICKEY", "COMMERR", "KANKYO", "HOSYU", "NAMESND"}) {
        // The seven stems share the 0000 default, while TELHOOK starts at 1000 and KEIBI_END at 1.
        EXPECT_EQ(Scalar("SELECT " + std::string(stem) + "_TUHOSAKI FROM M_TOKKAISEN"), "0000") << stem;
    }
    EXPECT_EQ(Scalar("SELECT TELHOOK_TUHOSAKI FROM M_TOKKAISEN"), "1000");
    EXPECT_EQ(Scalar("SELECT KEIBI_END FROM M_TOKKAISEN"), "1");
    EXPECT_EQ(Scalar("SELECT \"UPDATE\" FROM M_TOKKAISEN"), "20250101000000");

    // KEIBI_END is set to 0, away from its default 1, so the read into EVENT[0].END is visible.
    // TEST_TUHOSAKI maps to EVENT[17], and TELHOOK_END maps to EVENT[27].
    Exec("UPDATE M_TOKKAISEN SET TEST_TUHOSAKI = '011 ', KEIBI_END = 0, TELHOOK_END = NULL");
    TOKKAISEN_REC back{};
    back.TERM_ID = kTerm;
    back.UPDATE = "caller";
    // These markers survive only if NULL columns and the stamp are left alone by the read.
    back.EVENT[27].END = 9;
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(back.EVENT[17].TUHOSAKI, "011");
    EXPECT_EQ(back.EVENT[0].END, 0);
    EXPECT_EQ(back.EVENT[27].END, 9);
    EXPECT_EQ(back.UPDATE, "caller");
}

TEST_F(NotificationTablesTest, SpecialDataLabelTablesCarryTheLineBreakRowAfterTest) {
    // Line row 18 is the kind 2 TEST_DMY row between TEST and HOSYU, so later rows sit one index
    // above the record's EVENT index. For example, TELHOOK is EVENT[27] in the record but index 28
    // in the mail columns. Index 29 ends both tables with kind 255.
    EXPECT_EQ(SpecialLineRows[18].kind, 2);
    EXPECT_EQ(SpecialLineRows[18].name, "TEST_DMY");
    EXPECT_EQ(SpecialLineRows[18].label, "断線／断線復旧");
    EXPECT_EQ(SpecialLineRows[17].name, "TEST");
    EXPECT_EQ(SpecialLineRows[19].name, "HOSYU");
    EXPECT_EQ(SpecialLineRows[19].second, 1);
    EXPECT_EQ(SpecialLineRows[29].kind, 255);
    EXPECT_EQ(SpecialLineRows[29].name, "END");
    EXPECT_EQ(SpecialMailColumns[18].kind, 0);
    EXPECT_EQ(SpecialMailColumns[28].name, "TELHOOK_TUHOSAKI");
    EXPECT_EQ(SpecialMailColumns[28].label, "電話機フック外れ発生／復旧");
    EXPECT_EQ(SpecialMailColumns[29].label, "終端");
    EXPECT_EQ(SpecialMailColumns[29].kind, 255);
}

TEST_F(NotificationTablesTest, SpecialDataMailRowsPerMailNumberInNumberOrder) {
    const CTokMailTable table;
    // Writing numbers 20 down to 1 lets the read below prove the rows come back sorted by MAIL_NO,
    // not in insertion order.
    for (int n = 20; n >= 1; --n) {
        TOKMAIL_REC rec;
        table.InitRecord(&rec);
        EXPECT_EQ(rec.MAIL_ADDRESS, std::string(40, ' '));
        rec.TERM_ID = kTerm;
        rec.MAIL_NO = static_cast<std::uint8_t>(n);
        rec.UPDATE = "20250101000000";
        ASSERT_EQ(table.WriteRecord(&rec), 1);
    }
    // The default address of 40 blanks is stored as empty text.
    EXPECT_EQ(Scalar("SELECT MAIL_ADDRESS FROM M_TOKMAIL WHERE MAIL_NO = 1"), "");

    TOKMAIL_REC rec{};
    rec.TERM_ID = kTerm;
    rec.MAIL_NO = 3;
    rec.MAIL_ADDRESS = "  guard@example.jp ";
    rec.TUHOSAKI[27] = 1;
    // Rewriting MAIL_NO 3 updates its existing row, so the count stays 20. Its padded address is
    // stored trimmed.
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Rows("M_TOKMAIL"), 20);
    rec.MAIL_ADDRESS = std::string(41, 'x');
    // An over-long text makes the write fail with 0 rather than being cut to fit.
    EXPECT_EQ(table.WriteRecord(&rec), 0) << "the column holds 40 characters";

    // Only the first element carries TERM_ID. The read fills every slot in MAIL_NO order and
    // returns 1 when the terminal has rows.
    std::vector<TOKMAIL_REC> recs(CTokMailTable::kMaxRecords);
    recs[0].TERM_ID = kTerm;
    recs[5].UPDATE = "caller";
    ASSERT_EQ(table.ReadAllRecords(recs), 1);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].MAIL_NO, i + 1);
    }
    EXPECT_EQ(recs[2].MAIL_ADDRESS, "guard@example.jp");
    EXPECT_EQ(recs[2].TUHOSAKI[27], 1);
    EXPECT_EQ(recs[5].UPDATE, "caller") << "stamps are not read";

    std::vector<TOKMAIL_REC> none(CTokMailTable::kMaxRecords);
    none[0].TERM_ID = "ZZ999999";
    // A terminal with no rows gives 0.
    EXPECT_EQ(table.ReadAllRecords(none), 0);
}

TEST_F(NotificationTablesTest, SpecialDataOutputReadsOnlyTheDestinations) {
    const CTokuteiOutTable table;
    TOKUTEI_OUT_REC rec;
    table.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    // TUHOSAKI[10] maps to the TEIDEN_TUHOSAKI column. Destinations left untouched stay at four
    // underscores.
    rec.TUHOSAKI[10] = "O0103";
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT KEIBI_TUHOSAKI FROM M_TOKUTEI_OUT"), "____");
    EXPECT_EQ(Scalar("SELECT TEIDEN_TUHOSAKI FROM M_TOKUTEI_OUT"), "O0103");

    TOKUTEI_OUT_REC back{};
    back.TERM_ID = kTerm;
    back.UPDATE = "caller";
    // The read fills only the TUHOSAKI array: TERM_ID stays as handed in, and the UPDATE marker is
    // not overwritten.
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(back.TUHOSAKI[10], "O0103");
    EXPECT_EQ(back.TUHOSAKI[0], "____");
    EXPECT_EQ(back.TERM_ID, kTerm);
    EXPECT_EQ(back.UPDATE, "caller");
}

class TokuteibiTest : public TermDbFixture {
  protected:
    TOKUTEIBI_REC Read() const {
        TOKUTEIBI_REC rec{};
        rec.TERM_ID = kTerm;
        EXPECT_EQ(table_.ReadRecord(&rec), 1);
        return rec;
    }
    CTokuteibiTable table_;
};

// DAY[i] maps to the TOKU_MODE and TOKU_DATE columns numbered i+1, so DAY[44] lands in column 45.
// WRITEDATE is read back, unlike the UPDATE stamps of the other tables.
TEST_F(TokuteibiTest, SixtyEntriesRoundTrip) {
    TOKUTEIBI_REC rec;
    table_.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    ASSERT_EQ(table_.WriteRecord(&rec), 1);
    EXPECT_EQ(Rows("M_TOKUTEIBI"), 1);
    EXPECT_EQ(Scalar("SELECT TOKU_DATE60 FROM M_TOKUTEIBI"), "____");

    rec.DAY[44] = {2, "1231"};
    rec.DAY[0] = {1, "0101"};
    rec.WRITEDATE = "20250101000000";
    ASSERT_EQ(table_.WriteRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT TOKU_MODE45 FROM M_TOKUTEIBI"), "2");
    const TOKUTEIBI_REC back = Read();
    EXPECT_EQ(back.DAY[44].TOKU_MODE, 2);
    EXPECT_EQ(back.DAY[44].TOKU_DATE, "1231");
    EXPECT_EQ(back.DAY[0].TOKU_DATE, "0101");
    EXPECT_EQ(back.WRITEDATE, "20250101000000");
}

TEST_F(TokuteibiTest, ARefusedSecondStatementLeavesTheOldRow) {
    TOKUTEIBI_REC rec;
    table_.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    ASSERT_EQ(table_.WriteRecord(&rec), 1);

    rec.DAY[0] = {1, "0505"};
    rec.DAY[40] = {2, "0606"};
    rec.UPDATE = "123456789012345";  // 15 characters: the second statement is refused
    // The write spans two statements. When the second is refused, the whole write returns 0 and
    // the first statement's change to DAY[0] is undone as well.
    EXPECT_EQ(table_.WriteRecord(&rec), 0);
    const TOKUTEIBI_REC back = Read();
    EXPECT_EQ(back.DAY[0].TOKU_DATE, "____") << "the first statement is undone too";
    EXPECT_EQ(back.DAY[40].TOKU_MODE, 0);

    // A new row whose second statement fails is not left half written.
    Exec("DELETE FROM M_TOKUTEIBI");
    EXPECT_EQ(table_.WriteRecord(&rec), 0);
    EXPECT_EQ(Rows("M_TOKUTEIBI"), 0);
    // With the stamp cleared, a TOKU_MODE of 256 is the only fault. It too makes the write return
    // 0 without leaving a row.
    rec.UPDATE.clear();
    rec.DAY[59].TOKU_MODE = 256;  // no byte
    EXPECT_EQ(table_.WriteRecord(&rec), 0);
    EXPECT_EQ(Rows("M_TOKUTEIBI"), 0);
    // Each failed write has closed its transaction, so the connection is back at depth 0.
    EXPECT_EQ(Db().TransactionDepth(), 0);
}

}  // namespace
