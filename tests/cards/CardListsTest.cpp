// The card lists apart from the screen: serial issue, typing rules, where a read card goes, the checks before
// a save, and the save itself against a real terminal database (numbers, deletes, limits, a failed save).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/CardListLoader.h"
#include "cards/CardListRules.h"
#include "cards/CardListSaver.h"
#include "cards/CardSerialIssue.h"
#include "db/tables/CardCaches.h"
#include "db/tables/CardNoTable.h"
#include "db/tables/TermDbFixture.h"
#include "platform/text/Text.h"

namespace {

using namespace cards;

TEST(CardSerialIssue, CountsUpTheHeadAndKeepsTheTail) {
    struct Case {
        const char* start;
        int count;
        std::vector<std::string> issued;
    };
    const Case cases[] = {
        {"0001A123", 3, {"0001B123", "0001C123", "0001D123"}},
        {"0000F7E0", 2, {"000107E0", "000117E0"}},
        {"00009ABC", 1, {"0000AABC"}},
        {"FFFFE00A", 3, {"FFFFF00A"}},  // stops at the end: fewer than asked
        {"FFFFF00A", 1, {}},
        {"1234567", 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IssueCardSerials(c.start, c.count), c.issued) << c.start;
}

TEST(CardSerial, TerminalPartAndCardNumber) {
    EXPECT_EQ(SystemSerial("AB345678", 3), "5464E003");
    EXPECT_EQ(SystemSerial("AB345678", 1101), "5464E44D");
    EXPECT_EQ(SystemSerial("ABCDEFGH", 1), "00000001");
}

TEST(CardTyping, CellsKeepTheirLeadingRun) {
    EXPECT_EQ(FilterTyped(kColSerial, "12G4"), "12");
    EXPECT_EQ(FilterTyped(kColCardId, "0a5f"), "0A5F");
    EXPECT_EQ(FilterTyped(kColPersonal, "0A5"), "0");
    EXPECT_EQ(FilterTyped(kColPin, "12a"), "12");
    EXPECT_EQ(FilterTyped(kColName, "山田 1"), "山田 1");
    EXPECT_EQ(PersonalCodeText("7"), "007");
    EXPECT_EQ(PersonalCodeText("0"), "000");
    EXPECT_EQ(PersonalCodeText(""), "");
}

TEST(CardReads, GoWhereTheModeKeysCards) {
    CardReadRecord felica;
    felica.kind = CardReadRecord::kFeliCa;
    felica.serialNo = "11223344";
    felica.feliCaId = "010203040506070830";
    CardReadRecord typeA;
    typeA.kind = CardReadRecord::kTypeA;
    typeA.typeAId = "04A1B2C3D4E5F60020";
    CardReadRecord bad = felica;
    bad.serialNo = "1122334";
    bad.feliCaId = "01020304050607083Z";

    EXPECT_FALSE(TargetOfRead(kOpeHitag, felica));
    EXPECT_EQ(TargetOfRead(kOpeFeliCaStandard, felica)->text, "11223344");
    EXPECT_EQ(TargetOfRead(kOpeFeliCaStandard, felica)->column, kColSerial);
    EXPECT_EQ(TargetOfRead(kOpeFeliCaGeneral, felica)->text, "010203040506070830");
    EXPECT_EQ(TargetOfRead(kOpeFeliCaGeneral, felica)->column, kColCardId);
    EXPECT_FALSE(TargetOfRead(kOpeFeliCaGeneral, typeA));
    EXPECT_EQ(TargetOfRead(kOpeTypeA, typeA)->text, "04A1B2C3D4E5F60020");
    EXPECT_FALSE(TargetOfRead(kOpeTypeA, felica));
    // Texts that are not exactly their hex digits never reach a cell.
    EXPECT_FALSE(TargetOfRead(kOpeFeliCaStandard, bad));
    EXPECT_FALSE(TargetOfRead(kOpeFeliCaGeneral, bad));
}

class CardValidation : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int l = 0; l < kLists; ++l)
            lists_[static_cast<std::size_t>(l)] = EmptyList(l, 0);
    }
    CardRow& Row(int list, int row) {
        CardList& l = lists_[static_cast<std::size_t>(list)];
        l.rowChanged[static_cast<std::size_t>(row - 1)] = true;
        l.changed = true;
        return l.rows[static_cast<std::size_t>(row - 1)];
    }
    std::string Check(int list, int opMode) {
        const auto f = ValidateList(lists_, list, CardContext{opMode, 0, "AB345678"});
        return f ? f->message + "@" + std::to_string(f->row) + "," + std::to_string(f->column) : "ok";
    }
    CardLists lists_;
};

TEST_F(CardValidation, SerialModesCheckEachEditedRow) {
    Row(kCardListKokyaku, 1).pin = "1234";
    EXPECT_EQ(Check(kCardListKokyaku, 0), "シリアル番号を入力してください。@1,1");
    Row(kCardListKokyaku, 1).serial = "1234567";
    EXPECT_EQ(Check(kCardListKokyaku, 0), "シリアル番号は8桁入力してください。@1,1");
    Row(kCardListKokyaku, 1).serial = "00000000";
    EXPECT_EQ(Check(kCardListKokyaku, 0),
              "シリアル番号が不正です。\nシリアル番号は、0以外を入力してください。@1,1");
    Row(kCardListKokyaku, 1).serial = "12345678";
    EXPECT_EQ(Check(kCardListKokyaku, 0), "ok");
    Row(kCardListKokyaku, 3).serial = "12345678";
    EXPECT_EQ(Check(kCardListKokyaku, 0), "シリアル番号が重複しています。@1,1");
    Row(kCardListKokyaku, 3).serial = "";
    // Across the lists.
    lists_[kCardListHosyu].rows[4].serial = "12345678";
    EXPECT_EQ(Check(kCardListKokyaku, 1), "シリアル番号が重複しています。@1,1");
    lists_[kCardListHosyu].rows[4].serial = "";
    Row(kCardListMaster, 2).serial = "ABCDEF01";
    EXPECT_EQ(Check(kCardListMaster, 0), "グループを入力してください。@2,1");
    Row(kCardListMaster, 2).groupKind = 2;
    EXPECT_EQ(Check(kCardListMaster, 0), "ok");
}

TEST_F(CardValidation, CardIdModesCheckIdsSerialsAndReservedNumbers) {
    Row(kCardListKokyaku, 1).pin = "1";
    EXPECT_EQ(Check(kCardListKokyaku, 2), "カードＩＤを入力してください。@1,2");
    Row(kCardListKokyaku, 1).cardId = "0102030405060708";
    EXPECT_EQ(Check(kCardListKokyaku, 2), "カードＩＤは１８桁入力してください。@1,2");
    Row(kCardListKokyaku, 1).cardId = "010203040506070820";
    EXPECT_EQ(Check(kCardListKokyaku, 2), "フェリカ一般の末尾は30を入力してください。@1,2");
    EXPECT_EQ(Check(kCardListKokyaku, 3), "ok");
    Row(kCardListKokyaku, 1).cardId = "010203040506070830";
    EXPECT_EQ(Check(kCardListKokyaku, 3), "TypeAの末尾は20を入力してください。@1,2");
    EXPECT_EQ(Check(kCardListKokyaku, 2), "ok");

    // The same ID in the patrol list: each side names it its own way.
    Row(kCardListJyunkai, 1).cardId = "010203040506070830";
    EXPECT_EQ(Check(kCardListJyunkai, 2), "カードＩＤが重複しています。@1,2");
    EXPECT_EQ(Check(kCardListKokyaku, 2), "カード桁ＩＤが重複しています。@1,2");
    Row(kCardListJyunkai, 1).cardId = "AAAAAAAAAAAAAAAA30";

    Row(kCardListJyunkai, 1).serial = "1234";
    EXPECT_EQ(Check(kCardListJyunkai, 2), "シリアルＮＯは８桁入力してください。@1,1");
    Row(kCardListHosyu, 1) = Row(kCardListJyunkai, 1);
    Row(kCardListHosyu, 1).cardId = "BBBBBBBBBBBBBBBB30";
    Row(kCardListHosyu, 1).serial = "00000000";
    EXPECT_EQ(Check(kCardListHosyu, 2),
              "シリアル番号が不正です。\nシリアルＮＯは、0以外を入力してください。@1,1");
    // A serial the system gives customer card 1 may not be typed for a maintenance card.
    Row(kCardListHosyu, 1).serial = "5464E001";
    EXPECT_EQ(Check(kCardListHosyu, 2),
              "入力したシリアル番号は、システム予約番号と重複してます。別のIDに変更して下さい。@1,1");
    // Patrol serials reserve the maintenance numbers, not the patrol ones.
    Row(kCardListJyunkai, 1).serial = "5464E44D";
    EXPECT_EQ(Check(kCardListJyunkai, 2),
              "入力したシリアル番号は、システム予約番号と重複してます。別のIDに変更して下さい。@1,1");
    Row(kCardListJyunkai, 1).serial = "5464E3E9";
    EXPECT_EQ(Check(kCardListJyunkai, 2), "ok");
    // In mode 0 the same serial in the customer list is only a serial.
    Row(kCardListKokyaku, 1).serial = "5464E001";
    Row(kCardListHosyu, 1) = CardRow{};
    EXPECT_EQ(Check(kCardListKokyaku, 0), "ok");
}

TEST_F(CardValidation, UnchangedRowsAreNotChecked) {
    lists_[kCardListKokyaku].rows[0].serial = "11111111";
    lists_[kCardListKokyaku].rows[1].serial = "11111111";
    EXPECT_EQ(Check(kCardListKokyaku, 0), "ok");
    Row(kCardListKokyaku, 2);
    EXPECT_EQ(Check(kCardListKokyaku, 0), "シリアル番号が重複しています。@2,1");
}

TEST_F(CardValidation, PatrolAndMasterCountByTheKeyOfTheMode) {
    lists_[kCardListJyunkai].rows[0].serial = "11111111";
    lists_[kCardListMaster].rows[5].serial = "22222222";
    lists_[kCardListMaster].rows[6].cardId = "AAAAAAAAAAAAAAAA30";
    EXPECT_EQ(CountPatrolMasterCards(lists_, 0), 2);
    EXPECT_EQ(CountPatrolMasterCards(lists_, 2), 1);
}

// The save against a real terminal database.
class CardSave : public TermDbFixture {
  protected:
    void SetUp() override {
        TermDbFixture::SetUp();
        InitCardNoTable();
        CardListReload.Clear();
        CARDCOUNT_REC count;
        CCardTable().InitCardCount(&count);
        count.TERM_ID = kTerm;
        ASSERT_EQ(CCardTable().InsertCardCount(&count), 1);
    }
    void Use(int cardOpMode, int termMode) {
        context_ = CardContext{cardOpMode, termMode, kTerm};
        for (int l = 0; l < kLists; ++l)
            ASSERT_GE(LoadCardList(l, context_, lists_[static_cast<std::size_t>(l)]), 0);
    }
    CardRow& Edit(int list, int row) {
        CardList& l = lists_[static_cast<std::size_t>(list)];
        l.rowChanged[static_cast<std::size_t>(row - 1)] = true;
        l.changed = true;
        return l.rows[static_cast<std::size_t>(row - 1)];
    }
    SaveOutcome Save(int list) {
        const SaveOutcome out = SaveCardList(list, lists_, context_);
        if (out.saved)
            Use(context_.cardOpMode, context_.termMode);
        return out;
    }
    std::string Serials(const char* table, const char* column = "SERIAL_NO") {
        std::string all;
        sql::Recordset rs(Db(), std::string("SELECT ") + column + " FROM " + table + " ORDER BY " + column);
        for (; !rs.IsEOF(); rs.MoveNext())
            all += (all.empty() ? "" : ",") + rs.Field(0).value_or("");
        return all;
    }
    long Count(const char* column) {
        return text::AtoI(Scalar(std::string("SELECT ") + column + " FROM M_CARDCOUNT").value_or("-1"));
    }
    // The serials below are of terminal AB123456: 123456 is 1E240.
    static constexpr const char* kId1 = "0102030405060708";
    CardContext context_;
    CardLists lists_;
};

TEST_F(CardSave, CardIdModeGivesAndFreesSystemNumbers) {
    Use(2, 2);
    for (int row : {1, 2}) {
        CardRow& r = Edit(kCardListKokyaku, row);
        r.cardId = std::string(kId1).substr(0, 15) + std::to_string(row) + "30";
        r.name = "利用者";
    }
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Serials("M_KOKYAKU_CARD"), "1E240001,1E240002");
    // A new card takes the next free number, and keeps its row as its registration number.
    CardRow& third = Edit(kCardListKokyaku, 17);
    third.cardId = "AAAAAAAAAAAAAAAA30";
    third.name = "新";
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Scalar("SELECT CARDREG_NO FROM M_KOKYAKU_CARD WHERE SERIAL_NO = '1E240003'").value_or(""),
              "17");
    EXPECT_EQ(CardNoTable[2].KokyakuUsed, 1);
    // Emptying row 1 deletes its card and frees number 1 for the next new card.
    Edit(kCardListKokyaku, 1) = CardRow{};
    lists_[kCardListKokyaku].rows[0].marks.assign(kAreas, {});
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Serials("M_KOKYAKU_CARD"), "1E240002,1E240003");
    EXPECT_EQ(CardNoTable[0].KokyakuUsed, 0);
    CardRow& again = Edit(kCardListKokyaku, 5);
    again.cardId = "BBBBBBBBBBBBBBBB30";
    again.personal = "7";
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Serials("M_KOKYAKU_CARD"), "1E240001,1E240002,1E240003");
    EXPECT_EQ(Count("KOKYAKU_CNT"), 3);
}

// A stored card whose serial the system did not give (from another terminal's data) still leaves the table
// when its row is emptied, though another card's serial keeps the number it ends in marked.
TEST_F(CardSave, CardLeavesEvenWhenItsNumberIsNotFree) {
    KOKYAKU_CARD_REC rec;
    rec.TERM_ID = kTerm;
    rec.ID_18KETA = "CCCCCCCCCCCCCCCC30";
    for (const auto& [row, serial] : {std::pair{1, "1E240001"}, std::pair{2, "99999001"}}) {
        rec.CARDREG_NO = row;
        rec.SERIAL_NO = serial;
        ASSERT_EQ(CCardTable().WriteKokyakuCard(&rec), 1);
    }
    Use(2, 2);
    EXPECT_EQ(CardNoTable[0].KokyakuUsed, 1);
    Edit(kCardListKokyaku, 2) = CardRow{};
    lists_[kCardListKokyaku].rows[1].marks.assign(kAreas, {});
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Serials("M_KOKYAKU_CARD"), "1E240001");
    EXPECT_EQ(Count("KOKYAKU_CNT"), 1);
}

TEST_F(CardSave, SerialModeMovesAChangedSerial) {
    Use(0, 0);
    Edit(kCardListKokyaku, 1).serial = "11111111";
    Edit(kCardListKokyaku, 2).serial = "22222222";
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    Edit(kCardListKokyaku, 1).serial = "33333333";
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Serials("M_KOKYAKU_CARD"), "22222222,33333333");
    // Swapping two serials between rows deletes nothing.
    std::swap(Edit(kCardListKokyaku, 1).serial, Edit(kCardListKokyaku, 2).serial);
    ASSERT_TRUE(Save(kCardListKokyaku).saved);
    EXPECT_EQ(Serials("M_KOKYAKU_CARD"), "22222222,33333333");
    EXPECT_EQ(Count("KOKYAKU_CNT"), 2);
}

// Patrol and master cards draw from the same numbers. A page made afresh (CardNoTable cleared) on which only
// the customer list and one of the two was shown still gives a new card a number the other kind's stored
// card does not hold.
TEST_F(CardSave, PatrolAndMasterNeverShareANumber) {
    struct Case {
        int stored;
        int saved;
    };
    for (const Case c : {Case{kCardListJyunkai, kCardListMaster}, Case{kCardListMaster, kCardListJyunkai}}) {
        SCOPED_TRACE(c.saved);
        Exec("DELETE FROM M_JYUNKAI_CARD");
        InitCardNoTable();
        Use(2, 0);
        Edit(c.stored, 1).cardId = "AAAAAAAAAAAAAAAA30";
        ASSERT_TRUE(Save(c.stored).saved);
        ASSERT_EQ(Serials("M_JYUNKAI_CARD"), "1E2403E9");

        InitCardNoTable();
        lists_[static_cast<std::size_t>(c.stored)] = EmptyList(c.stored, 0);
        for (const int shown : {int{kCardListKokyaku}, c.saved})
            ASSERT_GE(LoadCardList(shown, context_, lists_[static_cast<std::size_t>(shown)]), 0);
        Edit(c.saved, 1).cardId = "BBBBBBBBBBBBBBBB30";
        Edit(c.saved, 1).groupKind = 2;
        ASSERT_TRUE(SaveCardList(c.saved, lists_, context_).saved);
        EXPECT_EQ(Serials("M_JYUNKAI_CARD"), "1E2403E9,1E2403EA");
        EXPECT_EQ(CardNoTable[1000].JyunkaiUsed, 1);
        EXPECT_EQ(CardNoTable[1001].JyunkaiUsed, 1);
    }
}

// A patrol or maintenance card taken out of its list frees the number the system gave it, and the next new
// card of the list takes that number again.
TEST_F(CardSave, DeletedCardFreesItsNumber) {
    struct Case {
        int list;
        std::size_t firstEntry;
        const char* before;
        const char* after;
    };
    for (const Case c : {Case{kCardListJyunkai, cardno::kJyunkaiFirst, "1E2403E9,1E2403EA", "1E2403EA"},
                         Case{kCardListHosyu, cardno::kHosyuFirst, "1E24044D,1E24044E", "1E24044E"}}) {
        SCOPED_TRACE(c.list);
        const char* table = c.list == kCardListHosyu ? "M_HOSYU_CARD" : "M_JYUNKAI_CARD";
        const auto used = [&](std::size_t entry) {
            return c.list == kCardListHosyu ? CardNoTable[entry].HosyuUsed : CardNoTable[entry].JyunkaiUsed;
        };
        Use(2, 0);
        Edit(c.list, 1).cardId = "AAAAAAAAAAAAAAAA30";
        Edit(c.list, 2).cardId = "BBBBBBBBBBBBBBBB30";
        ASSERT_TRUE(Save(c.list).saved);
        ASSERT_EQ(Serials(table), c.before);
        Edit(c.list, 1) = CardRow{};
        ASSERT_TRUE(Save(c.list).saved);
        EXPECT_EQ(Serials(table), c.after);
        EXPECT_EQ(used(c.firstEntry), 0);
        EXPECT_EQ(used(c.firstEntry + 1), 1);
        Edit(c.list, 2).cardId = "CCCCCCCCCCCCCCCC30";
        ASSERT_TRUE(Save(c.list).saved);
        EXPECT_EQ(Serials(table), c.before);
        EXPECT_EQ(Serials(table, "ID_18KETA"), "BBBBBBBBBBBBBBBB30,CCCCCCCCCCCCCCCC30");
    }
}

// A failure half-way leaves every card, the counts and the card numbers as they were.
TEST_F(CardSave, FailedSaveChangesNothing) {
    Use(2, 0);
    Edit(kCardListJyunkai, 1).cardId = "AAAAAAAAAAAAAAAA30";
    ASSERT_TRUE(Save(kCardListJyunkai).saved);
    Edit(kCardListJyunkai, 1) = CardRow{};
    Edit(kCardListJyunkai, 2).cardId = "BBBBBBBBBBBBBBBB30";
    Edit(kCardListJyunkai, 3).cardId = "CCCCCCCCCCCCCCCC30";
    Exec(
        "CREATE TEMP TRIGGER fail_third BEFORE INSERT ON M_JYUNKAI_CARD WHEN NEW.ID_18KETA LIKE 'CCCC%' "
        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    const auto numbers = CardNoTable;
    const SaveOutcome out = SaveCardList(kCardListJyunkai, lists_, context_);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.message, "巡回カード情報の更新に失敗しました。");
    EXPECT_EQ(Serials("M_JYUNKAI_CARD"), "1E2403E9");
    EXPECT_EQ(Serials("M_JYUNKAI_CARD", "ID_18KETA"), "AAAAAAAAAAAAAAAA30");
    EXPECT_EQ(Count("JYUNKAI_CNT"), 1);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(CardNoTable[i].JyunkaiUsed, numbers[i].JyunkaiUsed) << i;
}

// New patrol cards are refused beyond the limit counted on the rows really stored; changes to stored cards
// still go in.
TEST_F(CardSave, PatrolLimitHoldsAgainstStoredRows) {
    Use(0, 2);
    for (int row = 1; row <= 30; ++row)
        Edit(kCardListJyunkai, row).serial = text::StrPrintf("1000%04d", row);
    ASSERT_TRUE(Save(kCardListJyunkai).saved);
    // A count row that drifted low does not let a 31st card in.
    Exec("UPDATE M_CARDCOUNT SET JYUNKAI_CNT = 0");
    Edit(kCardListMaster, 1).serial = "20000001";
    Edit(kCardListMaster, 1).groupKind = 2;
    const SaveOutcome out = SaveCardList(kCardListMaster, lists_, context_);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.message, "すでにカード登録数が１００枚に達してます。");
    EXPECT_EQ(Rows("M_JYUNKAI_CARD"), 30);
    Edit(kCardListJyunkai, 4).name = "巡回員";
    EXPECT_TRUE(Save(kCardListJyunkai).saved);
}

TEST_F(CardSave, LoadShowsStoredCardsAsThePageDoes) {
    JYUNKAI_CARD_REC master;
    master.TERM_ID = kTerm;
    master.SERIAL_NO = "5464E3ED";
    master.CARD_KIND = 0;
    master.ERIA_GRP = {3, 0, 5, 0, 0, 0, 0, 0};
    master.ID_18KETA = std::string(18, '_');
    master.CARD_NAME = std::string(16, '_');
    ASSERT_EQ(CCardTable().WriteJyunkaiCard(&master), 1);
    KOKYAKU_CARD_REC customer;
    customer.TERM_ID = kTerm;
    customer.CARDREG_NO = 7;
    customer.SERIAL_NO = "5464E3ED";
    customer.ERIA_CH[1] = 1;
    customer.ERIA_CH[9] = 1;
    customer.PERSONAL_CODE = "007";
    ASSERT_EQ(CCardTable().WriteKokyakuCard(&customer), 1);

    Use(2, 2);
    const CardRow& m = lists_[kCardListMaster].rows[0];
    EXPECT_EQ(m.groupKind, 1);
    EXPECT_EQ(m.marks[0], "03");
    EXPECT_EQ(m.marks[1], "");
    EXPECT_EQ(m.marks[2], "05");
    EXPECT_EQ(m.cardId, "");
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(CardNoTable[1004].JyunkaiUsed, 1);  // 3ED is number 1005
    EXPECT_EQ(CardNoTable[1004].KokyakuUsed, 0);  // ... and no customer number
    const CardRow& c = lists_[kCardListKokyaku].rows[6];
    EXPECT_EQ(c.serial, "5464E3ED");
    EXPECT_EQ(c.marks[0], "02");
    EXPECT_EQ(c.marks[1], "10");
    EXPECT_EQ(c.personal, "");  // terminal mode 2 has no personal codes

    Use(0, 0);
    EXPECT_EQ(lists_[kCardListKokyaku].rows[0].serial, "5464E3ED");
    Use(0, 3);
    EXPECT_EQ(lists_[kCardListKokyaku].rows[6].personal, "007");
}

}  // namespace
