// Operator A has a terminal open in the team's folder; member B changes the terminal's card table through his
// own SQLite meanwhile, in a way that would drop or replace A's cards without a word. A's next card writes
// are told as failed, every card A wrote before is kept, and nothing of A's lands in B's table.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TermDbFixture.h"
#include "db/TermDbSchema.h"
#include "db/tables/CCardTable.h"
#include "support/ForkedChild.h"
#include "support/OtherUser.h"
#include "tests/support/MemberSqlite.h"

namespace {

struct CardTableChange {
    const char* name;
    std::vector<std::string> change;  // what B runs on the terminal's database
};

// The card table with the same columns, untyped, and one card a terminal: a new card replaces the others.
std::string ReplacingCardTable() {
    std::string text = "CREATE TABLE M_KOKYAKU_CARD (";
    for (const sql::ColumnDef& column : TermDbSchema::Find("M_KOKYAKU_CARD")->columns) {
        text += sql::QuoteIdent(column.name) + ", ";
    }
    return text + "UNIQUE(TERM_ID) ON CONFLICT REPLACE)";
}

// About twenty calls of instr() on a text of a megabyte: each a single step of SQLite's machine.
std::string SlowExpression() {
    std::string sum = "0";
    for (int i = 0; i < 20; ++i) {
        sum += " + instr(hex(zeroblob(500000)), SERIAL_NO || '" + std::to_string(i) + "')";
    }
    return sum;
}

const CardTableChange kChanges[] = {
    {"TriggerThatIgnoresEveryInsert",
     {"CREATE TRIGGER ignore_cards BEFORE INSERT ON M_KOKYAKU_CARD BEGIN SELECT RAISE(IGNORE); END"}},
    {"KeyThatReplacesTheTerminalsOtherCards",
     {"ALTER TABLE M_KOKYAKU_CARD RENAME TO M_KOKYAKU_CARD_B", ReplacingCardTable(),
      "INSERT INTO M_KOKYAKU_CARD SELECT * FROM M_KOKYAKU_CARD_B", "DROP TABLE M_KOKYAKU_CARD_B"}},
    {"SlowExpressionIndex",
     {"CREATE INDEX slow ON M_KOKYAKU_CARD (instr(hex(zeroblob(500000)), SERIAL_NO) + "
      "instr(hex(zeroblob(500000)), "
      "CARD_NAME))"}},
    {"SlowGeneratedColumn",
     {"ALTER TABLE M_KOKYAKU_CARD ADD COLUMN SLOW INTEGER GENERATED ALWAYS AS (" + SlowExpression() +
      ") VIRTUAL"}},
};

class MemberCardSchemaTest : public TermDbFixture, public ::testing::WithParamInterface<CardTableChange> {
  protected:
    void SetUp() override {
        TermDbFixture::SetUp();
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        runtimes_ = testuser::ShareWithMembers(folder_.Root());
        ASSERT_FALSE(runtimes_.empty());
    }

    KOKYAKU_CARD_REC Card(const std::string& serial, const std::string& name) const {
        KOKYAKU_CARD_REC rec;
        rec.TERM_ID = kTerm;
        rec.SERIAL_NO = serial;
        rec.CARD_NAME = name;
        rec.ID_18KETA = std::string(18, '7');
        return rec;
    }

    // Member B runs the statements on the terminal's database; 0 when each went through.
    int AsB(const std::vector<std::string>& statements) const {
        return testuser::RunSqlAs(testuser::kOperatorB, runtimes_,
                                  folder_.Path(std::string("MDB/T") + kTerm + ".mdb"), statements);
    }

    // The cards as the file holds them, read by a connection apart from A's.
    std::string StoredCards() const {
        sqlite3* db = nullptr;
        std::string cards;
        const std::string path = folder_.Path(std::string("MDB/T") + kTerm + ".mdb");
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT SERIAL_NO || ':' || CARD_NAME FROM M_KOKYAKU_CARD ORDER BY SERIAL_NO",
                               -1, &stmt, nullptr);
            while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
                cards += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ";";
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return cards;
    }

    std::string runtimes_;
    CCardTable cards_;
};

TEST_P(MemberCardSchemaTest, CardsWrittenAfterTheChangeAreToldAsFailedAndNoneIsLost) {
    KOKYAKU_CARD_REC first = Card("0000A001", "正面玄関");
    ASSERT_EQ(cards_.WriteKokyakuCard(&first), 1);
    ASSERT_EQ(AsB(GetParam().change), 0);

    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    for (const char* serial : {"0000A002", "0000A003"}) {
        KOKYAKU_CARD_REC next = Card(serial, "通用口");
        EXPECT_NE(cards_.WriteKokyakuCard(&next), 1) << serial;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Told as the database error naming what B changed in the terminal's file.
    EXPECT_NE(out.find(" in " + folder_.Path(std::string("MDB/T") + kTerm + ".mdb") + ": "),
              std::string::npos)
        << out;
    EXPECT_EQ(StoredCards(), "0000A001:正面玄関;");
}

INSTANTIATE_TEST_SUITE_P(Changes, MemberCardSchemaTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
