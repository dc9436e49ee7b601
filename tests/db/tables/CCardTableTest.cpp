/*
 * Tests CCardTable on a terminal database from TermDbFixture: three card families (customer,
 * patrol and master, maintenance) and the M_CARDCOUNT row holding one count per family. A card row
 * and its count change together or not at all. Counts are read in 16 bits and never fall below 0,
 * and a table built with CardCountUpkeep::ByCaller leaves the counts alone on card writes. Patrol
 * and master cards share a limit of 100, checked against the rows as well as the count.
 * ClearAllCards empties the families in a fixed order, clears the CardNoTable marks and raises the
 * CardListReload flags for the terminal.
 */
#include "db/tables/CCardTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "TermDbFixture.h"
#include "db/tables/CardNoTable.h"
#include "platform/text/Text.h"

namespace {

class CCardTableTest : public TermDbFixture {
  protected:
    // Every case starts with a count row for kTerm whose three counts are 0.
    void SetUp() override {
        TermDbFixture::SetUp();
        CARDCOUNT_REC count;
        cards_.InitCardCount(&count);
        count.TERM_ID = kTerm;
        count.UPDATE = "20240101000000";
        ASSERT_EQ(cards_.InsertCardCount(&count), 1);
    }

    // Only the serial varies between the customer cards of a case.
    KOKYAKU_CARD_REC Customer(const std::string& serial) {
        KOKYAKU_CARD_REC rec;
        rec.TERM_ID = kTerm;
        rec.SERIAL_NO = serial;
        rec.CARD_NAME = "山田";
        rec.ID_18KETA = std::string(18, '_');
        return rec;
    }

    JYUNKAI_CARD_REC GroupCard(const std::string& serial, std::uint8_t cardKind) {
        JYUNKAI_CARD_REC rec;
        rec.TERM_ID = kTerm;
        rec.SERIAL_NO = serial;
        rec.CARD_KIND = cardKind;
        // All eight group values at 255, so a read that yields 255 shows the group columns came
        // back.
        rec.ERIA_GRP.fill(255);
        return rec;
    }

    // -1 means the count could not be read, or that the kind has no count of its own, as with
    // kCardListMaster.
    int Count(int kind) { return cards_.GetCardCount(kTerm, kind); }

    void SetCounts(int kokyaku, int jyunkai, int hosyu) {
        // Sets all three counts with plain SQL, past CCardTable, so a case can start from chosen
        // numbers or from counts that disagree with the rows.
        Exec("UPDATE M_CARDCOUNT SET KOKYAKU_CNT = ?, JYUNKAI_CNT = ?, HOSYU_CNT = ?",
             {sql::Num(kokyaku), sql::Num(jyunkai), sql::Num(hosyu)});
    }

    CCardTable cards_;
};

TEST_F(CCardTableTest, NewTerminalCountsAreZero) {
    CARDCOUNT_REC rec;
    rec.TERM_ID = kTerm;
    ASSERT_EQ(cards_.ReadCardCount(&rec), 1);
    EXPECT_EQ(rec.KOKYAKU_CNT + rec.JYUNKAI_CNT + rec.HOSYU_CNT, 0);
    EXPECT_EQ(rec.UPDATE, "20240101000000");
    EXPECT_EQ(Count(kCardListKokyaku), 0);
    EXPECT_EQ(Count(kCardListJyunkai), 0);
    EXPECT_EQ(Count(kCardListHosyu), 0);
    // Master cards have no count of their own; they share the patrol count, as a later case shows.
    EXPECT_EQ(Count(kCardListMaster), -1);

    rec.KOKYAKU_CNT = 5;
    EXPECT_EQ(cards_.InsertCardCount(&rec), 0) << "the row exists";
    // The refused insert changed nothing.
    EXPECT_EQ(Count(kCardListKokyaku), 0);
}

TEST_F(CCardTableTest, CountsAreStoredAsNumbersAndWrapInSixteenBits) {
    CARDCOUNT_REC rec;
    rec.TERM_ID = kTerm;
    rec.KOKYAKU_CNT = 7;
    rec.HOSYU_CNT = 3;
    ASSERT_EQ(cards_.WriteCardCount(&rec), 1);
    EXPECT_EQ(Scalar("SELECT KOKYAKU_CNT FROM M_CARDCOUNT"), "7")
        << "written as \"0007\", stored as a number";
    EXPECT_EQ(Scalar("SELECT typeof(HOSYU_CNT) FROM M_CARDCOUNT"), "integer");

    Exec("UPDATE M_CARDCOUNT SET KOKYAKU_CNT = 70000");
    // A stored 70000 reads as 70000 − 65536 = 4464, its low 16 bits.
    EXPECT_EQ(Count(kCardListKokyaku), 70000 - 65536);
}

// The count follows every add and delete of the card rows, and only real ones.
TEST_F(CCardTableTest, CustomerCountFollowsTheCardRows) {
    enum Op { kWrite, kDelete, kDeleteAll };
    struct Step {
        Op op;
        const char* serial;
        const char* name;
        int expectedCount;
        long expectedRows;
    };
    const Step steps[] = {
        {kWrite, "00000001", "A", 1, 1},  // new card
        {kWrite, "00000001", "B", 1, 1},  // rewrite of the same card
        {kWrite, "00000002", "C", 2, 2},  // another card
        {kDelete, "00000001", "", 1, 1},  // delete
        {kDelete, "0000FFFF", "", 1, 1},  // delete of a card that does not exist
        {kDeleteAll, "", "", 0, 0},       // delete all
        {kDelete, "00000002", "", 0, 0},  // delete at 0 stays at 0
        {kDeleteAll, "", "", 0, 0},       // delete all of nothing
    };
    // Every step returns 1, even where it changes nothing; the count moves only when a row was
    // really added or removed, so the rewrite of 00000001 keeps it at 1 and a delete at 0 stays at
    // 0.
    for (const Step& s : steps) {
        KOKYAKU_CARD_REC rec = Customer(s.serial);
        rec.CARD_NAME = s.name;
        const int result = s.op == kWrite    ? cards_.WriteKokyakuCard(&rec)
                           : s.op == kDelete ? cards_.DeleteKokyakuCard(&rec)
                                             : cards_.DeleteAllKokyakuCards(kTerm);
        EXPECT_EQ(result, 1) << "op " << s.op << " " << s.serial;
        EXPECT_EQ(Count(kCardListKokyaku), s.expectedCount) << "op " << s.op << " " << s.serial;
        EXPECT_EQ(Rows("M_KOKYAKU_CARD"), s.expectedRows) << "op " << s.op << " " << s.serial;
    }
}

TEST_F(CCardTableTest, AdjustCardCountByKind) {
    // From 5, 0 and 2: customer −1 gives 4, patrol −3 stops at 0, and other kind numbers still
    // return 1.
    SetCounts(5, 0, 2);
    EXPECT_EQ(cards_.AdjustCardCount(kTerm, kCardListKokyaku, -1), 1);
    EXPECT_EQ(cards_.AdjustCardCount(kTerm, kCardListJyunkai, -3), 1);
    EXPECT_EQ(cards_.AdjustCardCount(kTerm, kCardListHosyu, 0), 1);
    for (const int other : {2, 4, -1}) {
        EXPECT_EQ(cards_.AdjustCardCount(kTerm, other, 5), 1) << other;
    }
    EXPECT_EQ(Count(kCardListKokyaku), 4);
    EXPECT_EQ(Count(kCardListJyunkai), 0) << "never below 0";
    EXPECT_EQ(Count(kCardListHosyu), 0);

    Exec("DELETE FROM M_CARDCOUNT");
    // With no count row an adjust adds one, with the change in its family and 0 in the other two.
    EXPECT_EQ(cards_.AdjustCardCount(kTerm, kCardListHosyu, 1), 1);
    EXPECT_EQ(Scalar("SELECT HOSYU_CNT || '/' || KOKYAKU_CNT || '/' || JYUNKAI_CNT FROM M_CARDCOUNT"),
              "1/0/0")
        << "a terminal without count row gets one";
}

// A change is added in 16 bits, the width of the count, whatever int the caller passes.
TEST_F(CCardTableTest, AdjustCardCountAddsInSixteenBits) {
    const struct {
        int start;
        int change;
        int expected;
    } cases[] = {
        {5, INT_MAX, 4},        // the low 16 bits of INT_MAX are -1
        {5, INT_MIN, 5},        // the low 16 bits of INT_MIN are 0
        {100, 65536 + 3, 103},  // only the low 16 bits count
        {32767, 1, 0},          // wraps to -32768, which becomes 0
        {-5, 1, 0},             // a count below 0 that moves stays at 0
    };
    // Each case resets the customer count, then adds the change cut to its low 16 bits; a result
    // below 0 becomes 0.
    for (const auto& c : cases) {
        SetCounts(c.start, 0, 0);
        EXPECT_EQ(cards_.AdjustCardCount(kTerm, kCardListKokyaku, c.change), 1) << c.start << " " << c.change;
        EXPECT_EQ(Count(kCardListKokyaku), c.expected) << c.start << " " << c.change;
    }
}

TEST_F(CCardTableTest, CustomerCardRoundTripAndOrders) {
    const struct {
        const char* serial;
        std::int32_t regNo;
    } written[] = {{"000000B0", 2}, {"000000A0", 3}, {"000000C0", 1}};
    for (const auto& w : written) {
        KOKYAKU_CARD_REC rec = Customer(w.serial);
        rec.CARDREG_NO = w.regNo;
        rec.CARD_NAME = "  名前 ";
        rec.ANSHO_NO = " 1234 ";
        rec.PERSONAL_CODE = "007";
        rec.ERIA_CH[0] = 1;
        rec.ERIA_CH[2] = 1;
        rec.UPDATE = "20240203040506";
        ASSERT_EQ(cards_.WriteKokyakuCard(&rec), 1);
    }
    // ERIA_CH is stored as a 64-place string of 0 and 1; places 0 and 2 set give 101 followed by
    // 61 zeros.
    EXPECT_EQ(Scalar("SELECT ERIA_CH FROM M_KOKYAKU_CARD WHERE SERIAL_NO = '000000A0'"),
              "101" + std::string(61, '0'));
    // The name is trimmed on write.
    EXPECT_EQ(Scalar("SELECT CARD_NAME FROM M_KOKYAKU_CARD WHERE SERIAL_NO = '000000A0'"), "名前");

    std::vector<KOKYAKU_CARD_REC> list(CCardTable::kMaxKokyakuCards);
    list[0].TERM_ID = kTerm;
    list[1].DEL_FLAG = 1;
    // list[0] carries the terminal to read, and order 0 sorts by serial, so 000000A0 comes first.
    ASSERT_EQ(cards_.ReadAllKokyakuCards(list, 0), 3);
    EXPECT_EQ(list[0].SERIAL_NO, "000000A0");
    EXPECT_EQ(list[2].SERIAL_NO, "000000C0");
    EXPECT_EQ(list[1].DEL_FLAG, 1) << "DEL_FLAG is the caller's";
    // ANSHO_NO was written with a space on each side and comes back trimmed.
    EXPECT_EQ(list[0].ANSHO_NO, "1234");
    EXPECT_EQ(list[0].PERSONAL_CODE, "007");
    EXPECT_EQ(list[0].UPDATE, "20240203040506");
    EXPECT_EQ(list[0].ERIA_CH[0], 1);
    EXPECT_EQ(list[0].ERIA_CH[1], 0);
    EXPECT_EQ(list[0].ERIA_CH[2], 1);

    // Order 1 sorts by CARDREG_NO: 1 is C0, 2 is B0, 3 is A0.
    ASSERT_EQ(cards_.ReadAllKokyakuCards(list, 1), 3);
    EXPECT_EQ(list[0].SERIAL_NO, "000000C0");
    EXPECT_EQ(list[1].SERIAL_NO, "000000B0");
    EXPECT_EQ(list[2].CARDREG_NO, 3);

    // A short stored ERIA_CH reads back with the missing places at 0.
    Exec("UPDATE M_KOKYAKU_CARD SET ERIA_CH = '1111111111'");
    list.assign(3, KOKYAKU_CARD_REC{});
    list[0].TERM_ID = kTerm;
    list[0].ERIA_CH.fill(9);
    // ERIA_CH was filled with 9; a stored string of ten 1s sets places 0 to 9 to 1 and writes 0
    // into all later places.
    ASSERT_EQ(cards_.ReadAllKokyakuCards(list, 0), 3);
    EXPECT_EQ(list[0].ERIA_CH[9], 1);
    EXPECT_EQ(list[0].ERIA_CH[10], 0);
    EXPECT_EQ(list[0].ERIA_CH[63], 0);
}

TEST_F(CCardTableTest, ReadAllStaysWithinTheCallersArray) {
    for (const char* serial : {"00000001", "00000002", "00000003"}) {
        const KOKYAKU_CARD_REC rec = Customer(serial);
        ASSERT_EQ(cards_.WriteKokyakuCard(&rec), 1);
    }
    std::vector<KOKYAKU_CARD_REC> list(3);
    list[0].TERM_ID = kTerm;
    list[2].CARD_NAME = "untouched";
    // A span of two entries gets two of the three cards, and entry 2 keeps its name.
    EXPECT_EQ(cards_.ReadAllKokyakuCards(std::span(list).first(2), 0), 2);
    EXPECT_EQ(list[1].SERIAL_NO, "00000002");
    EXPECT_EQ(list[2].CARD_NAME, "untouched");

    std::vector<KOKYAKU_CARD_REC> none(1);
    none[0].TERM_ID = "ZZ999999";
    // A terminal with no cards returns 0 and leaves the array, the TERM_ID it was given included.
    EXPECT_EQ(cards_.ReadAllKokyakuCards(none, 0), 0);
    EXPECT_EQ(none[0].TERM_ID, "ZZ999999");
}

// A card row and its count change together or not at all.
TEST_F(CCardTableTest, FailedCountUpdateUndoesTheCardChange) {
    const KOKYAKU_CARD_REC kept = Customer("00000001");
    ASSERT_EQ(cards_.WriteKokyakuCard(&kept), 1);
    // From here every UPDATE of M_CARDCOUNT fails, so each call that must change a count fails and
    // must undo its card change.
    FailOn("UPDATE", "M_CARDCOUNT");

    const KOKYAKU_CARD_REC added = Customer("00000002");
    EXPECT_EQ(cards_.WriteKokyakuCard(&added), 0);
    EXPECT_EQ(cards_.DeleteKokyakuCard(&kept), 0);
    EXPECT_EQ(cards_.DeleteAllKokyakuCards(kTerm), 0);
    const JYUNKAI_CARD_REC patrol = GroupCard("00000003", 1);
    // The patrol write returns -1 for this failure, where the others return 0.
    EXPECT_EQ(cards_.WriteJyunkaiCard(&patrol), -1);
    const HOSYU_CARD_REC maintenance = GroupCard("00000004", 0);
    EXPECT_EQ(cards_.WriteHosyuCard(&maintenance), 0);

    // The row counts show no call took effect: only the card written before the fault remains.
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 1);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 0);
    EXPECT_EQ(Rows("M_HOSYU_CARD"), 0);
    EXPECT_EQ(Count(kCardListKokyaku), 1);
}

// A whole-table replacement writes its cards and then the counts it brought once: its card writes leave the
// counts alone, while deletes still keep them and the 100-card limit still holds against the rows.
TEST_F(CCardTableTest, CardsOfACallerThatKeepsTheCountsLeaveThemAlone) {
    SetCounts(7, 0, 3);
    // ByCaller: card writes leave the counts; deletes still lower them.
    const CCardTable bulk(CardCountUpkeep::ByCaller);
    const KOKYAKU_CARD_REC first = Customer("00000001");
    EXPECT_EQ(bulk.WriteKokyakuCard(&first), 1);
    KOKYAKU_CARD_REC again = Customer("00000001");
    again.CARD_NAME = "再";
    EXPECT_EQ(bulk.WriteKokyakuCard(&again), 1);
    const HOSYU_CARD_REC maintenance = GroupCard("00000002", 0);
    EXPECT_EQ(bulk.WriteHosyuCard(&maintenance), 1);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 1);
    EXPECT_EQ(Rows("M_HOSYU_CARD"), 1);
    EXPECT_EQ(Count(kCardListKokyaku), 7);
    // After two new cards and a rewrite the counts are still the 7 and 3 set above.
    EXPECT_EQ(Count(kCardListHosyu), 3);

    EXPECT_EQ(bulk.DeleteKokyakuCard(&first), 1);
    EXPECT_EQ(Count(kCardListKokyaku), 6) << "a delete keeps the count in either mode";

    for (int i = 0; i < static_cast<int>(CCardTable::kMaxJyunkaiCards); ++i) {
        const JYUNKAI_CARD_REC patrol = GroupCard(text::StrPrintf("%08d", 100 + i), 1);
        ASSERT_EQ(bulk.WriteJyunkaiCard(&patrol), 1) << i;
    }
    // kMaxJyunkaiCards patrol cards were accepted while the patrol count stayed at 0.
    EXPECT_EQ(Count(kCardListJyunkai), 0);
    const JYUNKAI_CARD_REC extra = GroupCard("00000999", 1);
    EXPECT_EQ(bulk.WriteJyunkaiCard(&extra), 0) << "the rows hold the limit when the count does not";

    // The card page's writes still count each new card.
    const KOKYAKU_CARD_REC counted = Customer("00000003");
    EXPECT_EQ(cards_.WriteKokyakuCard(&counted), 1);
    // cards_ keeps the counts itself, so its new card raises the customer count from 6 to 7.
    EXPECT_EQ(Count(kCardListKokyaku), 7);
}

TEST_F(CCardTableTest, AFailedCardOfACallerThatKeepsTheCountsLeavesNoRow) {
    FailOn("INSERT", "M_KOKYAKU_CARD");
    const KOKYAKU_CARD_REC card = Customer("00000001");
    // A ByCaller write whose insert fails returns 0 and leaves neither a row nor a count change.
    EXPECT_EQ(CCardTable(CardCountUpkeep::ByCaller).WriteKokyakuCard(&card), 0);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 0);
    EXPECT_EQ(Count(kCardListKokyaku), 0);
}

// The import writes its cards inside a transaction of its own: a failed card undoes only itself.
TEST_F(CCardTableTest, CardWriteInsideACallersTransaction) {
    Db().BeginTrans();
    const KOKYAKU_CARD_REC first = Customer("00000001");
    ASSERT_EQ(cards_.WriteKokyakuCard(&first), 1);
    FailOn("INSERT", "M_HOSYU_CARD");
    const HOSYU_CARD_REC failing = GroupCard("00000002", 0);
    EXPECT_EQ(cards_.WriteHosyuCard(&failing), 0);
    // Only the failed maintenance card was undone; the customer card and its count commit with the
    // caller.
    EXPECT_EQ(Db().TransactionDepth(), 1) << "the caller's transaction is still open";
    Db().CommitTrans();
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 1);
    EXPECT_EQ(Count(kCardListKokyaku), 1);
    EXPECT_EQ(Count(kCardListHosyu), 0);
}

// When the database throws the whole transaction away, the card write ends only its own level: the caller
// still holds its level and learns at its commit that the work is gone.
TEST_F(CCardTableTest, LostTransactionLeavesTheCallersLevelToTheCaller) {
    // The trigger makes any count update roll back the whole transaction, the caller's work
    // included.
    Exec(
        "CREATE TEMP TRIGGER lose_all BEFORE UPDATE ON M_CARDCOUNT BEGIN SELECT RAISE(ROLLBACK, 'lost'); "
        "END");
    Db().BeginTrans();
    const KOKYAKU_CARD_REC rec = Customer("00000001");
    EXPECT_EQ(cards_.WriteKokyakuCard(&rec), 0);
    // The write returns 0 but leaves the depth at 1; the caller's commit throws, the depth drops
    // to 0 and nothing is stored.
    EXPECT_EQ(Db().TransactionDepth(), 1);
    EXPECT_THROW(Db().CommitTrans(), sql::Error);
    EXPECT_EQ(Db().TransactionDepth(), 0);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 0);
}

TEST_F(CCardTableTest, FailedCardWriteChangesNoCount) {
    FailOn("INSERT", "M_KOKYAKU_CARD");
    const KOKYAKU_CARD_REC rec = Customer("00000001");
    EXPECT_EQ(cards_.WriteKokyakuCard(&rec), 0);
    // The card insert failed, so the count it would have raised stays 0.
    EXPECT_EQ(Count(kCardListKokyaku), 0);
}

TEST_F(CCardTableTest, PatrolAndMasterCardsStopAtOneHundred) {
    SetCounts(0, 100, 0);
    Exec(
        "INSERT INTO M_JYUNKAI_CARD (TERM_ID, SERIAL_NO, CARD_KIND, ERIA_GRP1, ERIA_GRP2, ERIA_GRP3, "
        "ERIA_GRP4, "
        "ERIA_GRP5, ERIA_GRP6, ERIA_GRP7, ERIA_GRP8) VALUES (?, '00000001', 1, 1, 2, 3, 4, 5, 6, 7, 8)",
        {kTerm});

    const JYUNKAI_CARD_REC fresh = GroupCard("00000002", 0);
    // Count 100 with one row: a new card is refused.
    EXPECT_EQ(cards_.WriteJyunkaiCard(&fresh), 0) << "refused";
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 1);

    JYUNKAI_CARD_REC existing = GroupCard("00000001", 1);
    existing.CARD_NAME = "rewritten";
    // Rewriting an existing serial is allowed at the limit, and the count stays at 100.
    EXPECT_EQ(cards_.WriteJyunkaiCard(&existing), 1) << "an existing card can still change";
    EXPECT_EQ(Scalar("SELECT CARD_NAME FROM M_JYUNKAI_CARD"), "rewritten");
    EXPECT_EQ(Count(kCardListJyunkai), 100);

    // A count that drifted below the rows does not open the limit.
    SetCounts(0, 0, 0);
    for (int i = 0; i < 99; ++i) {
        Exec("INSERT INTO M_JYUNKAI_CARD (TERM_ID, SERIAL_NO, CARD_KIND) VALUES (?, ?, 0)",
             {kTerm, text::StrPrintf("1%07d", i)});
    }
    // Count 0 with 100 rows still refuses, because the rows are checked against the limit too.
    EXPECT_EQ(cards_.WriteJyunkaiCard(&fresh), 0);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 100);
}

TEST_F(CCardTableTest, UnreadableCountRefusesANewPatrolCard) {
    Exec("DROP TABLE M_CARDCOUNT");
    const JYUNKAI_CARD_REC rec = GroupCard("00000001", 1);
    // With the count table gone the write returns -1 and adds no card.
    EXPECT_EQ(cards_.WriteJyunkaiCard(&rec), -1);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 0);
    EXPECT_EQ(Count(kCardListJyunkai), -1) << "a failure, never mistaken for no cards";
}

TEST_F(CCardTableTest, MasterAndPatrolCardsShareSerialsAndCount) {
    // Serial 00000005 as patrol (1) and as master (0) makes two rows; all three cards count in the
    // patrol count.
    for (const auto& [serial, kind] : {std::pair{"00000005", 1}, {"00000005", 0}, {"00000003", 1}}) {
        JYUNKAI_CARD_REC rec = GroupCard(serial, static_cast<std::uint8_t>(kind));
        rec.CARD_NAME = " 巡回 ";
        ASSERT_EQ(cards_.WriteJyunkaiCard(&rec), 1);
    }
    EXPECT_EQ(Count(kCardListJyunkai), 3);

    std::vector<JYUNKAI_CARD_REC> list(CCardTable::kMaxJyunkaiCards);
    list[0].TERM_ID = kTerm;
    // kAllJyunkaiKinds reads both kinds, sorted by serial with names trimmed; kinds 0 and 1 read
    // one kind each, and 5 reads none.
    ASSERT_EQ(cards_.ReadAllJyunkaiCards(CCardTable::kAllJyunkaiKinds, list), 3);
    EXPECT_EQ(list[0].SERIAL_NO, "00000003");
    EXPECT_EQ(list[0].CARD_NAME, "巡回");
    EXPECT_EQ(list[1].ERIA_GRP[7], 255);
    EXPECT_EQ(cards_.ReadAllJyunkaiCards(0, list), 1);
    EXPECT_EQ(list[0].CARD_KIND, 0);
    EXPECT_EQ(cards_.ReadAllJyunkaiCards(1, list), 2);
    EXPECT_EQ(cards_.ReadAllJyunkaiCards(5, list), 0);

    const JYUNKAI_CARD_REC master = GroupCard("00000005", 0);
    // Deleting the master 00000005 removes only that row; deleting it again returns 1 and keeps
    // the count at 2.
    EXPECT_EQ(cards_.DeleteJyunkaiCard(&master), 1);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 2) << "only the master card's row";
    EXPECT_EQ(cards_.DeleteJyunkaiCard(&master), 1);
    EXPECT_EQ(Count(kCardListJyunkai), 2) << "a delete of nothing lowers nothing";

    EXPECT_EQ(cards_.DeleteAllJyunkaiCards(kTerm), 1);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 0);
    EXPECT_EQ(Count(kCardListJyunkai), 0);
}

TEST_F(CCardTableTest, NullInAGroupColumnFailsTheRead) {
    // The first row has a NULL name and every group column set.
    Exec(
        "INSERT INTO M_JYUNKAI_CARD (TERM_ID, SERIAL_NO, CARD_KIND, CARD_NAME, ERIA_GRP1, ERIA_GRP2, "
        "ERIA_GRP3, "
        "ERIA_GRP4, ERIA_GRP5, ERIA_GRP6, ERIA_GRP7, ERIA_GRP8) VALUES (?, '00000001', 1, NULL, 1, 2, 3, 4, "
        "5, 6, "
        "7, 8)",
        {kTerm});
    // The second row leaves its group columns NULL.
    Exec("INSERT INTO M_JYUNKAI_CARD (TERM_ID, SERIAL_NO, CARD_KIND) VALUES (?, '00000002', 1)", {kTerm});
    std::vector<JYUNKAI_CARD_REC> list(2);
    list[0].TERM_ID = kTerm;
    list[0].CARD_NAME = "kept";
    // The second row's NULL group columns fail the read with -1, after the first row was filled.
    EXPECT_EQ(cards_.ReadAllJyunkaiCards(1, list), -1);
    EXPECT_EQ(list[0].ERIA_GRP[7], 8) << "the rows before the fault are filled";
    EXPECT_EQ(list[0].CARD_NAME, "kept") << "a NULL name leaves the field";
}

TEST_F(CCardTableTest, MaintenanceCardsHaveNoLimitAndNoKind) {
    SetCounts(0, 0, 120);
    HOSYU_CARD_REC rec = GroupCard("00000009", 1);
    // From 120, one more maintenance card is accepted and the count becomes 121.
    ASSERT_EQ(cards_.WriteHosyuCard(&rec), 1);
    EXPECT_EQ(Count(kCardListHosyu), 121);

    std::vector<HOSYU_CARD_REC> list(CCardTable::kMaxHosyuCards);
    list[0].TERM_ID = kTerm;
    // The maintenance table has no kind column, so the read leaves this 7 in place.
    list[0].CARD_KIND = 7;
    ASSERT_EQ(cards_.ReadAllHosyuCards(list), 1);
    EXPECT_EQ(list[0].CARD_KIND, 7) << "no such column: the field stays";
    EXPECT_EQ(cards_.DeleteHosyuCard(&rec), 1);
    EXPECT_EQ(Count(kCardListHosyu), 120);
    EXPECT_EQ(cards_.DeleteAllHosyuCards(kTerm), 1);
    EXPECT_EQ(Count(kCardListHosyu), 0);
}

// Each case starts with one counted card per family and marks in CardNoTable at customer slot 0
// and patrol slot 1000; CardListReload is cleared, so only ClearAllCards raises flags.
class ClearAllCardsTest : public CCardTableTest {
  protected:
    // This terminal has no cards; its reload flags must stay down.
    static constexpr const char* kOtherTerm = "22222222";

    void SetUp() override {
        CCardTableTest::SetUp();
        const KOKYAKU_CARD_REC customer = Customer("00000001");
        const JYUNKAI_CARD_REC patrol = GroupCard("00000002", 1);
        const HOSYU_CARD_REC maintenance = GroupCard("00000003", 0);
        ASSERT_EQ(cards_.WriteKokyakuCard(&customer), 1);
        ASSERT_EQ(cards_.WriteJyunkaiCard(&patrol), 1);
        ASSERT_EQ(cards_.WriteHosyuCard(&maintenance), 1);
        CardListReload.Clear();
        InitCardNoTable();
        CardNoTable[0].KokyakuUsed = 1;
        CardNoTable[1000].JyunkaiUsed = 1;
    }

    void ExpectMarksClearedAndListsReloaded() {
        EXPECT_EQ(CardNoTable[0].KokyakuUsed, 0);
        EXPECT_EQ(CardNoTable[1000].JyunkaiUsed, 0);
        // Lists 0 to 3 are raised for kTerm and none for kOtherTerm.
        for (int list = 0; list < 4; ++list) {
            EXPECT_TRUE(CardListReload.IsRaised(kTerm, list)) << list;
            EXPECT_FALSE(CardListReload.IsRaised(kOtherTerm, list))
                << "another terminal's lists stay " << list;
        }
    }
};

TEST_F(ClearAllCardsTest, EmptiesEveryFamilyAndItsCount) {
    EXPECT_EQ(cards_.ClearAllCards(kTerm), 1);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD") + Rows("M_JYUNKAI_CARD") + Rows("M_HOSYU_CARD"), 0);
    EXPECT_EQ(Count(kCardListKokyaku) + Count(kCardListJyunkai) + Count(kCardListHosyu), 0);
    ExpectMarksClearedAndListsReloaded();
}

TEST_F(ClearAllCardsTest, CardsGoEvenWhenTheirCountSaysNone) {
    // Counts of 0 do not stop the deletes: the rows go whatever the counts say.
    SetCounts(0, 0, 0);
    EXPECT_EQ(cards_.ClearAllCards(kTerm), 1);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD") + Rows("M_JYUNKAI_CARD") + Rows("M_HOSYU_CARD"), 0);
}

TEST_F(ClearAllCardsTest, FailedCountResetStopsBeforeTheLaterFamilies) {
    FailOn("UPDATE", "M_CARDCOUNT");
    // Every count update fails, so the clear stops at the first family, maintenance: no family
    // loses its cards, yet the marks are cleared and the lists flagged.
    EXPECT_EQ(cards_.ClearAllCards(kTerm), 0);
    EXPECT_EQ(Rows("M_HOSYU_CARD"), 1) << "maintenance cards and their count stay together";
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 1);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 1);
    ExpectMarksClearedAndListsReloaded();
}

// Maintenance, then patrol and master, then customer cards: a reset that fails in the middle shows the order.
TEST_F(ClearAllCardsTest, FamiliesGoInTheirOrderAndAFailedResetStopsInTheMiddle) {
    // The trigger fails only the reset of a nonzero patrol count, so the outcome shows maintenance
    // is cleared before patrol, and customer cards come after.
    Exec(
        "CREATE TEMP TRIGGER fail_jyunkai_reset BEFORE UPDATE ON M_CARDCOUNT "
        "WHEN NEW.JYUNKAI_CNT = 0 AND OLD.JYUNKAI_CNT <> 0 BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    EXPECT_EQ(cards_.ClearAllCards(kTerm), 0);
    EXPECT_EQ(Rows("M_HOSYU_CARD"), 0) << "maintenance cards were cleared first";
    EXPECT_EQ(Count(kCardListHosyu), 0);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 1) << "the family whose reset failed keeps its cards";
    EXPECT_EQ(Count(kCardListJyunkai), 1);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 1) << "customer cards come after it and stay";
    EXPECT_EQ(Count(kCardListKokyaku), 1);
}

TEST_F(ClearAllCardsTest, FailedDeleteKeepsThatFamilyAndGoesOn) {
    FailOn("DELETE", "M_JYUNKAI_CARD");
    // A failed patrol delete keeps that family's cards and count, but the clear goes on to the
    // customer cards.
    EXPECT_EQ(cards_.ClearAllCards(kTerm), 0) << "a family that was not cleared is a failure";
    EXPECT_EQ(Rows("M_HOSYU_CARD"), 0) << "maintenance cards go first";
    EXPECT_EQ(Count(kCardListHosyu), 0);
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 1);
    EXPECT_EQ(Count(kCardListJyunkai), 1);
    EXPECT_EQ(Rows("M_KOKYAKU_CARD"), 0) << "customer cards still go";
    EXPECT_EQ(Count(kCardListKokyaku), 0);
}

TEST_F(ClearAllCardsTest, WithoutConnectionNothingIsTouched) {
    CDbAccess::DisconnectTermDb();
    // Without a terminal connection ClearAllCards returns 0 before it touches the marks or the
    // flags.
    EXPECT_EQ(cards_.ClearAllCards(kTerm), 0);
    EXPECT_EQ(CardNoTable[0].KokyakuUsed, 1);
    EXPECT_FALSE(CardListReload.IsRaised(kTerm, kCardListKokyaku));
}

}  // namespace
