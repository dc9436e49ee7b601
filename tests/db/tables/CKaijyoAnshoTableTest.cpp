/*
 * Tests CKaijyoAnshoTable, whose rows in M_KAIJYOANSHO are keyed by terminal and ERIA_NO.
 * InsertRecord adds only missing entries and UpdateRecord changes only existing ones, each
 * returning 1 or 0. ReadAllRecords fills the caller's array in ERIA_NO order and returns 0 when a
 * stored device mark is NULL.
 */
#include "db/tables/CKaijyoAnshoTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "TermDbFixture.h"

namespace {

class CKaijyoAnshoTableTest : public TermDbFixture {
  protected:
    // The rows a new terminal gets: entries 1-100 with their defaults, here written in reverse order.
    void CreateEntries() {
        KAIJYOANSHO_REC rec;
        table_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        // A fixed stamp, so the read test can check that UPDATE is stored and read back exactly as
        // given.
        rec.UPDATE = "20240101000000";
        for (int n = 100; n >= 1; --n) {
            rec.ERIA_NO = static_cast<std::uint8_t>(n);
            ASSERT_EQ(table_.InsertRecord(&rec), 1) << n;
        }
    }

    // Reads into a full-size array keyed on its first element and passes the read's return value
    // back through result.
    std::vector<KAIJYOANSHO_REC> ReadAll(int* result) {
        std::vector<KAIJYOANSHO_REC> recs(CKaijyoAnshoTable::kMaxRecords);
        recs[0].TERM_ID = kTerm;
        *result = table_.ReadAllRecords(recs);
        return recs;
    }

    CKaijyoAnshoTable table_;
};

TEST_F(CKaijyoAnshoTableTest, NewTerminalEntriesComeBackInNumberOrder) {
    CreateEntries();
    int result = 0;
    const std::vector<KAIJYOANSHO_REC> recs = ReadAll(&result);
    ASSERT_EQ(result, 1);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(recs[i].ERIA_NO, i + 1);
    }
    EXPECT_EQ(recs[42].ANSHO_NO, "________");
    EXPECT_EQ(recs[42].NAME, std::string(16, '_'));
    EXPECT_EQ(recs[42].UPDATE, "20240101000000");
    // DEVICE[63] maps to column DEVICE64, which the defaults leave at 0.
    EXPECT_EQ(recs[42].DEVICE[63], 0);
    EXPECT_EQ(recs[42].READDATE, "") << "NULL stamps leave the zeroed field";
}

TEST_F(CKaijyoAnshoTableTest, InsertAndUpdateOnlyAsTheirNamesSay) {
    CreateEntries();
    KAIJYOANSHO_REC rec;
    table_.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.ERIA_NO = 7;
    // The blanks around the number and the name are dropped on update, as the stored "1234|管理人"
    // shows.
    rec.ANSHO_NO = " 1234 ";
    rec.NAME = "  管理人";
    rec.DEVICE[63] = 1;
    EXPECT_EQ(table_.InsertRecord(&rec), 0) << "the entry exists";
    EXPECT_EQ(table_.UpdateRecord(&rec), 1);
    EXPECT_EQ(
        Scalar("SELECT ANSHO_NO || '|' || NAME || '|' || DEVICE64 FROM M_KAIJYOANSHO WHERE ERIA_NO = 7"),
        "1234|管理人|1");
    EXPECT_EQ(Scalar("SELECT sum(DEVICE64) FROM M_KAIJYOANSHO"), "1") << "the other 99 rows keep their marks";

    // Entry 101 has no row, so the update changes nothing and the table keeps its 100 entries.
    rec.ERIA_NO = 101;
    EXPECT_EQ(table_.UpdateRecord(&rec), 0);
    EXPECT_EQ(Rows("M_KAIJYOANSHO"), 100);
}

TEST_F(CKaijyoAnshoTableTest, ReadWithoutRowsAndWithANullMark) {
    int result = 0;
    std::vector<KAIJYOANSHO_REC> recs = ReadAll(&result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(recs[0].ERIA_NO, 0);

    CreateEntries();
    // A NULL in a device column of entry 3 makes the read return 0.
    Exec("UPDATE M_KAIJYOANSHO SET DEVICE3 = NULL WHERE ERIA_NO = 3");
    recs = ReadAll(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(recs[1].ERIA_NO, 2) << "rows before the fault are filled";
}

}  // namespace
