/*
 * Tests group records kept in two tables, with patrol groups in M_JYUNKAI_GRP and tenant groups in
 * M_TENANTO_GRP, picked by a selector. CGroupTable writes single groups and reads all groups of a
 * terminal, and CGroupListTable offers the same whole-table reads for each kind. Both fill the
 * caller's array in GRP_NO order. The helpers set the terminal key only on the first element
 * before a read. A read that finds no rows returns 1 and leaves the array as it was.
 */
#include "db/tables/CGroupTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "TermDbFixture.h"
#include "db/tables/CGroupListTable.h"

namespace {

class CGroupTableTest : public TermDbFixture {
  protected:
    // Writes one group per number with the InitRecord placeholders and area 1 set to 10 plus the
    // number, so group 64 gets "74" and a later read shows which row filled which element.
    void WriteGroups(int selector, std::initializer_list<int> numbers) {
        GRP_REC rec;
        groups_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        for (const int n : numbers) {
            rec.GRP_NO = static_cast<std::uint8_t>(n);
            rec.GRP_ERIA[0] = std::to_string(10 + n);
            ASSERT_EQ(groups_.WriteRecord(selector, &rec), 1);
        }
    }

    // Returns size empty records with only the first one carrying the terminal key, which is the
    // form a whole-table read is handed.
    std::vector<GRP_REC> Array(std::size_t size) {
        std::vector<GRP_REC> recs(size);
        recs[0].TERM_ID = kTerm;
        return recs;
    }

    CGroupTable groups_;
    CGroupListTable lists_;
};

TEST_F(CGroupTableTest, InitRecordHasPlaceholders) {
    GRP_REC rec;
    rec.GRP_NO = 3;
    groups_.InitRecord(&rec);
    EXPECT_EQ(rec.GRP_NO, 0);
    EXPECT_EQ(rec.GRP_NAME, std::string(16, '_'));
    for (const std::string& member : rec.GRP_ERIA) {
        EXPECT_EQ(member, "00");
    }
}

TEST_F(CGroupTableTest, SelectorPicksTheTable) {
    WriteGroups(CGroupTable::kJyunkai, {1, 2});
    WriteGroups(CGroupTable::kTenanto, {1});
    // Selector 5 is neither named constant, so the tenant table ends up with group 1 from the
    // kTenanto write and group 2 from this one.
    WriteGroups(5, {2});
    EXPECT_EQ(Rows("M_JYUNKAI_GRP"), 2);
    EXPECT_EQ(Rows("M_TENANTO_GRP"), 2) << "any non-zero selector means tenant groups";
}

TEST_F(CGroupTableTest, WriteAddsOrChangesAndTrimsTheName) {
    WriteGroups(CGroupTable::kTenanto, {4});
    GRP_REC rec;
    groups_.InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.GRP_NO = 4;
    // The name has blanks on both sides and the stored value checked below is "東棟" without them;
    // area index 7 is stored in column GRP_ERIA8.
    rec.GRP_NAME = "  東棟 ";
    rec.GRP_ERIA[7] = "64";
    ASSERT_EQ(groups_.WriteRecord(CGroupTable::kTenanto, &rec), 1);
    // Still one row, because writing an existing group number changes that row instead of adding
    // one.
    EXPECT_EQ(Rows("M_TENANTO_GRP"), 1);
    EXPECT_EQ(Scalar("SELECT GRP_NAME || '|' || GRP_ERIA8 FROM M_TENANTO_GRP"), "東棟|64");
}

// Every read of all groups comes in GRP_NO order, whatever order the rows were stored in.
TEST_F(CGroupTableTest, AllReadsComeInGroupNumberOrder) {
    WriteGroups(CGroupTable::kTenanto, {64, 3, 1, 2});
    WriteGroups(CGroupTable::kJyunkai, {8, 1});

    std::vector<GRP_REC> tenants = Array(CGroupTable::kMaxTenantoGroups);
    ASSERT_EQ(groups_.ReadAllRecords(CGroupTable::kTenanto, tenants), 1);
    EXPECT_EQ(tenants[0].GRP_NO, 1);
    // The rows were stored as 64, 3, 1, 2 and come back sorted, so group 64 lands in the fourth
    // element with its area 1 value of 10 + 64 = 74.
    EXPECT_EQ(tenants[3].GRP_NO, 64);
    EXPECT_EQ(tenants[3].GRP_ERIA[0], "74");
    EXPECT_EQ(tenants[4].GRP_NO, 0) << "elements after the last row stay";

    tenants = Array(CGroupTable::kMaxTenantoGroups);
    ASSERT_EQ(lists_.ReadAllTenantoGroups(tenants), 1);
    EXPECT_EQ(tenants[0].GRP_NO, 1);
    EXPECT_EQ(tenants[2].GRP_NO, 3);

    std::vector<GRP_REC> patrols = Array(CGroupTable::kMaxJyunkaiGroups);
    ASSERT_EQ(lists_.ReadAllJyunkaiGroups(patrols), 1);
    EXPECT_EQ(patrols[0].GRP_NO, 1);
    EXPECT_EQ(patrols[1].GRP_NO, 8);
    // Group 8 was written without a name, so it reads back as the 16-underscore placeholder from
    // InitRecord.
    EXPECT_EQ(patrols[1].GRP_NAME, std::string(16, '_'));
}

TEST_F(CGroupTableTest, ReadsStayWithinTheArray) {
    WriteGroups(CGroupTable::kJyunkai, {1, 2, 3});
    std::vector<GRP_REC> recs = Array(3);
    recs[2].GRP_NAME = "untouched";
    // Only the first two elements are handed in, and the read stops there although three rows
    // exist.
    ASSERT_EQ(groups_.ReadAllRecords(CGroupTable::kJyunkai, std::span(recs).first(2)), 1);
    EXPECT_EQ(recs[1].GRP_NO, 2);
    EXPECT_EQ(recs[2].GRP_NAME, "untouched");
}

TEST_F(CGroupTableTest, ReadWithoutRowsLeavesTheArray) {
    std::vector<GRP_REC> recs = Array(8);
    recs[0].GRP_NAME = "mine";
    // With no rows, both reads still return 1 and leave the caller's array as it was.
    EXPECT_EQ(groups_.ReadAllRecords(CGroupTable::kJyunkai, recs), 1);
    EXPECT_EQ(lists_.ReadAllJyunkaiGroups(recs), 1);
    EXPECT_EQ(recs[0].GRP_NAME, "mine");
}

}  // namespace
