/*
 * Tests CKeibisakiTable, which stores destinations in M_KEIBISAKI keyed by terminal and
 * KEIBISAKI_NO. Each destination carries a KEIBISAKI_KBN and a run of KYOYU_ERIA flags, where
 * number n uses column KYOYU_ERIAn. WriteRecord adds or changes a row and clears every flag of a
 * destination whose KBN is 0. InsertRecord refuses existing keys and trims the names. Deleting a
 * destination also clears its number's flag column in every row, and the row stays if that
 * clearing fails. Reads return the number of rows found and -1 on a NULL in a numbered column.
 * GetFreeNumber returns the first unused number counting from 1.
 */
#include "db/tables/CKeibisakiTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "TermDbFixture.h"
#include "platform/text/Text.h"

namespace {

class CKeibisakiTableTest : public TermDbFixture {
  protected:
    // Builds a record with the InitRecord defaults and a tenant ID made from the number, so "01"
    // gets "T01" and reads can be matched to their rows.
    KEIBISAKI_REC Destination(const std::string& number) {
        KEIBISAKI_REC rec;
        table_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.KEIBISAKI_NO = number;
        rec.TENANTO_ID = "T" + number;
        return rec;
    }

    void Insert(const std::string& number, std::uint16_t kbn = 0) {
        KEIBISAKI_REC rec = Destination(number);
        rec.KEIBISAKI_KBN = kbn;
        // Only shared destinations (KBN 1) get all their area flags set, which the delete test
        // counts on.
        if (kbn == 1) {
            rec.KYOYU_ERIA.fill(1);
        }
        ASSERT_EQ(table_.InsertRecord(&rec), 1) << number;
    }

    std::vector<KEIBISAKI_REC> ReadAll(int* result) {
        std::vector<KEIBISAKI_REC> recs(CKeibisakiTable::kMaxRecords);
        recs[0].TERM_ID = kTerm;
        *result = table_.ReadAllRecords(recs);
        return recs;
    }

    CKeibisakiTable table_;
};

TEST_F(CKeibisakiTableTest, InitRecordIsAnExclusiveDestinationWithPlaceholders) {
    KEIBISAKI_REC rec;
    // A flag set before InitRecord must come back cleared, so InitRecord resets the whole flag
    // array and not only the placeholder texts.
    rec.KYOYU_ERIA[3] = 1;
    table_.InitRecord(&rec);
    EXPECT_EQ(rec.TEIJI_INT, "30");
    EXPECT_EQ(rec.START_GARDTIME, "120");
    EXPECT_EQ(rec.STOP_GARDTIME, "120");
    EXPECT_EQ(rec.KEIBI_OUTPUT[3], "_____");
    EXPECT_EQ(rec.KEIBISAKI_NAME, std::string(40, '_'));
    EXPECT_EQ(rec.KEIBISAKI_RNAME, std::string(24, '_'));
    EXPECT_EQ(rec.KYOYU_ERIA[3], 0);
    EXPECT_EQ(rec.KEIBISAKI_KBN, 0);
}

TEST_F(CKeibisakiTableTest, RoundTripInNumberOrder) {
    // The numbers are inserted out of order to show that ReadAllRecords sorts by number.
    for (const char* number : {"03", "01", "02"}) {
        KEIBISAKI_REC rec = Destination(number);
        rec.KEIBISAKI_KBN = 1;
        rec.KYOYU_ERIA[63] = 1;
        rec.KEIBI_OUTPUT[0] = "T0101";
        rec.UPDATE = "20240101120000";
        ASSERT_EQ(table_.InsertRecord(&rec), 1);
    }
    int result = 0;
    const std::vector<KEIBISAKI_REC> recs = ReadAll(&result);
    // The read returns the number of rows copied, here 3, and element 3 is left untouched, so its
    // TERM_ID stays empty.
    ASSERT_EQ(result, 3);
    EXPECT_EQ(recs[0].KEIBISAKI_NO, "01");
    EXPECT_EQ(recs[2].KEIBISAKI_NO, "03");
    EXPECT_EQ(recs[1].TENANTO_ID, "T02");
    EXPECT_EQ(recs[1].KYOYU_ERIA[63], 1);
    EXPECT_EQ(recs[1].KEIBI_OUTPUT[0], "T0101");
    // Outputs that were not set keep the five-underscore placeholder through the round trip.
    EXPECT_EQ(recs[1].KEIBI_OUTPUT[1], "_____");
    EXPECT_EQ(recs[1].TEIJI_INT, "30");
    EXPECT_EQ(recs[1].UPDATE, "20240101120000");
    EXPECT_TRUE(recs[3].TERM_ID.empty());

    KEIBISAKI_REC one;
    one.TERM_ID = kTerm;
    one.KEIBISAKI_NO = "02";
    EXPECT_EQ(table_.ReadRecord(&one), 1);
    EXPECT_EQ(one.TENANTO_ID, "T02");
    KEIBISAKI_REC missing = one;
    missing.KEIBISAKI_NO = "09";
    missing.TENANTO_ID = "as handed in";
    // A missing key returns 0 and leaves the caller's record as it was.
    EXPECT_EQ(table_.ReadRecord(&missing), 0);
    EXPECT_EQ(missing.TENANTO_ID, "as handed in");
}

TEST_F(CKeibisakiTableTest, WriteClearsTheFlagsOfAnExclusiveDestination) {
    KEIBISAKI_REC exclusive = Destination("01");
    // Index 4 is stored in column KYOYU_ERIA5, and KBN is still 0 from InitRecord, so this
    // destination is exclusive.
    exclusive.KYOYU_ERIA[4] = 1;
    exclusive.KEIBISAKI_NAME = " 名前 ";
    ASSERT_EQ(table_.WriteRecord(&exclusive), 1);
    EXPECT_EQ(exclusive.KYOYU_ERIA[4], 0) << "the caller's record too";
    EXPECT_EQ(Scalar("SELECT KYOYU_ERIA5 FROM M_KEIBISAKI"), "0");
    EXPECT_EQ(Scalar("SELECT KEIBISAKI_NAME FROM M_KEIBISAKI"), " 名前 ") << "the write does not trim";

    // Same key again, now shared, so the write changes the existing row and keeps its flags.
    KEIBISAKI_REC shared = Destination("01");
    shared.KEIBISAKI_KBN = 1;
    shared.KYOYU_ERIA[4] = 1;
    ASSERT_EQ(table_.WriteRecord(&shared), 1);
    EXPECT_EQ(shared.KYOYU_ERIA[4], 1);
    EXPECT_EQ(Scalar("SELECT KYOYU_ERIA5 FROM M_KEIBISAKI"), "1");
    EXPECT_EQ(Rows("M_KEIBISAKI"), 1);
}

TEST_F(CKeibisakiTableTest, InsertRefusesAnExistingKeyAndTrimsTheNames) {
    KEIBISAKI_REC rec = Destination("01");
    rec.KEIBISAKI_NAME = "  本館 ";
    rec.KEIBISAKI_RNAME = " 本 ";
    ASSERT_EQ(table_.InsertRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT KEIBISAKI_NAME || '|' || KEIBISAKI_RNAME FROM M_KEIBISAKI"), "本館|本");

    rec.KEIBISAKI_NAME = "other";
    // A second insert of key 01 returns 0 and leaves the stored name unchanged.
    EXPECT_EQ(table_.InsertRecord(&rec), 0);
    EXPECT_EQ(Scalar("SELECT KEIBISAKI_NAME FROM M_KEIBISAKI"), "本館");
}

TEST_F(CKeibisakiTableTest, FreeNumberIsTheFirstGap) {
    // Each case lists the numbers in use and the expected free number, so {2, 3} gives 1 and the
    // full run 1-3 gives the next number, 4.
    const struct {
        std::vector<int> used;
        int expected;
    } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3}, 4}};
    for (const auto& c : cases) {
        Exec("DELETE FROM M_KEIBISAKI");
        for (const int n : c.used) {
            Insert(text::StrPrintf("%02d", n));
        }
        EXPECT_EQ(table_.GetFreeNumber(kTerm), c.expected) << c.used.size() << " numbers used";
    }
    Exec("DELETE FROM M_KEIBISAKI");
    Db().BeginTrans();  // one sync for the 64 rows
    for (int n = 1; n <= 64; ++n) {
        Insert(text::StrPrintf("%02d", n));
    }
    Db().CommitTrans();
    // With every number from 01 to 64 taken, the answer is 65, one past the run.
    EXPECT_EQ(table_.GetFreeNumber(kTerm), 65);
}

TEST_F(CKeibisakiTableTest, DeleteRemovesTheDestinationAndEveryReferenceToIt) {
    // Destinations 01 and 07 are shared and have every flag set, while 05 is exclusive.
    Insert("01", 1);
    Insert("05");
    Insert("07", 1);
    KEIBISAKI_REC rec;
    rec.TERM_ID = kTerm;
    rec.KEIBISAKI_NO = "05";
    // Deleting 05 removes its row and zeroes column KYOYU_ERIA5 in both remaining rows, while
    // KYOYU_ERIA6 keeps its sum of 2.
    EXPECT_EQ(table_.DeleteRecord(&rec), 1);
    EXPECT_EQ(Rows("M_KEIBISAKI"), 2);
    EXPECT_EQ(Scalar("SELECT sum(KYOYU_ERIA5) FROM M_KEIBISAKI"), "0");
    EXPECT_EQ(Scalar("SELECT sum(KYOYU_ERIA6) FROM M_KEIBISAKI"), "2");

    rec.KEIBISAKI_NO = "06";
    EXPECT_EQ(table_.DeleteRecord(&rec), 1) << "a number without a row still loses its references";
    EXPECT_EQ(Scalar("SELECT sum(KYOYU_ERIA6) FROM M_KEIBISAKI"), "0");

    rec.KEIBISAKI_NO = "99";
    EXPECT_EQ(table_.DeleteRecord(&rec), 1) << "no shared-area column to clear, the delete ran";
}

TEST_F(CKeibisakiTableTest, DeleteStandsOrFallsAsAWhole) {
    Insert("01", 1);
    Insert("02", 1);
    // Makes every UPDATE on M_KEIBISAKI fail, so clearing the flags of 02 fails and the delete
    // returns 0.
    FailOn("UPDATE", "M_KEIBISAKI");
    KEIBISAKI_REC rec;
    rec.TERM_ID = kTerm;
    rec.KEIBISAKI_NO = "02";
    EXPECT_EQ(table_.DeleteRecord(&rec), 0);
    EXPECT_EQ(Rows("M_KEIBISAKI"), 2) << "the destination stays while its references could not be cleared";
}

TEST_F(CKeibisakiTableTest, DeleteAllEmptiesTheTable) {
    EXPECT_EQ(table_.DeleteAll(), 1);
    Insert("01");
    // A row written directly with SQL and empty texts is removed by DeleteAll as well.
    Exec(
        "INSERT INTO M_KEIBISAKI (TERM_ID, KEIBISAKI_NO, TENANTO_ID, KEIBISAKI_NAME, KEIBISAKI_RNAME, "
        "TEIJI_INT, "
        "START_GARDTIME, STOP_GARDTIME, KEIBI_OUTPUT1, KEIBI_OUTPUT2, KEIBI_OUTPUT3, KEIBI_OUTPUT4) VALUES "
        "('XX000001', '01', '', '', '', '', '', '', '', '', '', '')");
    EXPECT_EQ(table_.DeleteAll(), 1);
    EXPECT_EQ(Rows("M_KEIBISAKI"), 0);
}

TEST_F(CKeibisakiTableTest, TenantIdExistsAlsoForTheDestinationItself) {
    KEIBISAKI_REC rec = Destination("01");
    // TenantIdExists checks the stored rows. It returns 0 before the insert and 1 once destination
    // 01 holds T01, even when the record asked about is that same destination.
    EXPECT_EQ(table_.TenantIdExists(&rec), 0);
    Insert("01");
    EXPECT_EQ(table_.TenantIdExists(&rec), 1);
    rec.TENANTO_ID = "T99";
    EXPECT_EQ(table_.TenantIdExists(&rec), 0);
}

TEST_F(CKeibisakiTableTest, NullsInTheNumberedRunsFailTheReadOthersAreSkipped) {
    Insert("01");
    Insert("02");
    // KEIBISAKI_KBN is not a numbered column, so its NULL is skipped and the read still counts
    // both rows.
    Exec("UPDATE M_KEIBISAKI SET KEIBISAKI_KBN = NULL WHERE KEIBISAKI_NO = '01'");
    int result = 0;
    std::vector<KEIBISAKI_REC> recs = ReadAll(&result);
    EXPECT_EQ(result, 2);

    // A NULL in a numbered flag column fails the read with -1, both in ReadAllRecords and in
    // ReadRecord.
    Exec("UPDATE M_KEIBISAKI SET KYOYU_ERIA7 = NULL WHERE KEIBISAKI_NO = '02'");
    recs = ReadAll(&result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(recs[0].TENANTO_ID, "T01") << "rows before the fault are filled";
    KEIBISAKI_REC rec;
    rec.TERM_ID = kTerm;
    rec.KEIBISAKI_NO = "02";
    EXPECT_EQ(table_.ReadRecord(&rec), -1);
}

}  // namespace
