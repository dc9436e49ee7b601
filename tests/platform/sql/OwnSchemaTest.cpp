// A database opened or attached with the schema the program makes it with is used only while its schema is
// exactly that: whatever another program changed in it (a column, a constraint, an index, a table, a view, a
// trigger) is refused at open, at attach, and at the first statement after the change, and nothing is
// written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ForeignChange.h"
#include "TempDir.h"
#include "platform/sql/OwnSchema.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"

namespace {

// Two tables of the program's kind: a keyed list and a table without a key.
const sql::TableDef kCards{"CARDS",
                           {{"TERM_ID", "TEXT(8)", true}, {"CARD_NO", "LONG", true}, {"HOLDER", "TEXT(20)"}},
                           {"TERM_ID", "CARD_NO"}};
const sql::TableDef kNotes{"NOTES", {{"NOTE", "MEMO"}, {"SEEN", "BYTE"}}, {}};

// The same list as an earlier build made it: holders were 12 characters long.
sql::TableDef EarlierCards() {
    sql::TableDef earlier = kCards;
    earlier.columns.at(2).type = "TEXT(12)";
    return earlier;
}

sql::OwnSchemaRef Own() {
    auto own = std::make_shared<sql::OwnSchema>(std::vector<sql::TableDef>{kCards, kNotes});
    own->AcceptEarlierForm(EarlierCards());
    return own;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The error `what` ends with, within 30 s (never a hang); an item without a description when it ends well.
sql::ErrorItem ErrorOf(const std::function<void()>& what) {
    const auto start = std::chrono::steady_clock::now();
    sql::ErrorItem item;
    try {
        what();
    } catch (const sql::Error& e) {
        item = e.Items().at(0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    return item;
}

class OwnSchemaTest : public ::testing::Test {
  protected:
    void SetUp() override { MakeDatabase(path, {kCards, kNotes}); }
    static void MakeDatabase(const std::string& at, const std::vector<sql::TableDef>& tables) {
        std::filesystem::remove(at);
        sql::Connection made;
        made.Create(at);
        for (const sql::TableDef& t : tables) {
            sql::CreateTable(made, t);
        }
        if (!tables.empty() && tables.front().name == kCards.name) {
            made.Execute("INSERT INTO CARDS VALUES ('27182818', 1, 'first holder')");
        }
    }
    std::string Cards(sql::Connection& conn) {
        return sql::Recordset(conn, "SELECT group_concat(CARD_NO || ':' || HOLDER, ',') FROM CARDS")
            .Field(0)
            .value_or("<NULL>");
    }
    TempDir dir;
    const std::string path = dir.File("T27182818.mdb");
};

struct ForeignCase {
    const char* name;
    std::vector<std::string> change;
    const char* named;  // the entry the error names
};

// What another member may write into the schema: each is refused at open, read-write or read-only, with the
// entry named, before anything evaluates it, and the file is left as it was.
const ForeignCase kForeign[] = {
    {"a column that drops the rows written without it",
     {"ALTER TABLE CARDS RENAME TO CARDS_B",
      "CREATE TABLE CARDS (TERM_ID TEXT, CARD_NO INTEGER, HOLDER TEXT, ZZ NOT NULL ON CONFLICT IGNORE)",
      "DROP TABLE CARDS_B"},
     "table CARDS"},
    {"a key that replaces another row",
     {"CREATE TABLE CARDS_B AS SELECT * FROM CARDS", "DROP TABLE CARDS",
      "CREATE TABLE CARDS (TERM_ID TEXT, CARD_NO INTEGER, HOLDER TEXT, UNIQUE(TERM_ID) ON CONFLICT REPLACE)",
      "DROP TABLE CARDS_B"},
     "table CARDS"},
    {"a generated column that takes minutes to read",
     {"ALTER TABLE NOTES ADD COLUMN SLOW TEXT GENERATED ALWAYS AS (instr(hex(zeroblob(500000)), 'x') + "
      "instr(hex(zeroblob(500000)), 'y') + instr(hex(zeroblob(500000)), 'z')) VIRTUAL",
      "INSERT INTO NOTES (NOTE) WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
      "2000) "
      "SELECT n FROM c"},
     "table NOTES"},
    {"an expression index",
     {"CREATE INDEX slow_holder ON CARDS (instr(hex(zeroblob(100000)), HOLDER))"},
     "index slow_holder"},
    {"an index of the member's own", {"CREATE INDEX by_holder ON CARDS (HOLDER)"}, "index by_holder"},
    {"a table the program does not make", {"CREATE TABLE extra (a)"}, "table extra"},
    {"a view", {"CREATE VIEW holders AS SELECT HOLDER FROM CARDS"}, "view holders"},
    {"a trigger",
     {"CREATE TRIGGER ignore_cards BEFORE INSERT ON CARDS BEGIN SELECT RAISE(IGNORE); END"},
     "trigger ignore_cards"},
    {"the same table written in another form",
     {"ALTER TABLE NOTES RENAME TO NOTES_B",
      "CREATE TABLE NOTES (\"NOTE\" TEXT COLLATE NOCASE, \"SEEN\" INTEGER)", "DROP TABLE NOTES_B"},
     "table NOTES"},
    {"statistics of the member's ANALYZE", {"ANALYZE"}, "table sqlite_stat1"},
};

TEST_F(OwnSchemaTest, WhatAnotherProgramWroteIntoTheSchemaIsRefusedAtOpen) {
    for (const ForeignCase& c : kForeign) {
        SCOPED_TRACE(c.name);
        MakeDatabase(path, {kCards, kNotes});
        Plant(path, c.change);
        const std::string before = Bytes(path);
        for (const bool readOnly : {false, true}) {
            sql::Connection conn;
            const sql::ErrorItem item =
                ErrorOf([&] { readOnly ? conn.OpenReadOnly(path, Own()) : conn.Open(path, Own()); });
            EXPECT_EQ(item.source, "Open");
            EXPECT_EQ(item.description.rfind(std::string(c.named) + " in " + path + ":", 0), 0u)
                << item.description;
            EXPECT_FALSE(conn.IsOpen());
        }
        EXPECT_EQ(Bytes(path), before);
    }
}

// What the program itself made in any of its builds opens as it is: its current tables, the form an earlier
// build wrote, a database whose tables are not all made yet.
TEST_F(OwnSchemaTest, TheProgramsOwnFormsOpenUnchanged) {
    const struct {
        const char* name;
        std::vector<sql::TableDef> tables;
    } cases[] = {
        {"as made now", {kCards, kNotes}},
        {"an earlier build's form", {EarlierCards(), kNotes}},
        {"tables made one by one, some not yet", {kCards}},
        {"no table yet", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        {
            sql::Connection made;
            made.Create(path);
            for (const sql::TableDef& t : c.tables) {
                sql::CreateTable(made, t);
            }
        }
        const std::string before = Bytes(path);
        sql::Connection conn;
        conn.OpenReadOnly(path, Own());
        // CARDS, when made, comes with the index of its key.
        EXPECT_EQ(sql::Recordset(conn, "SELECT count(*) FROM sqlite_master").Field(0),
                  std::to_string(c.tables.empty() ? 0 : c.tables.size() + 1));
        conn.Close();
        EXPECT_EQ(Bytes(path), before);
        conn.Open(path, Own());
        if (!c.tables.empty()) {
            conn.Execute("INSERT INTO CARDS VALUES ('31415926', 2, 'second')");
        }
        // A table the program makes later is its own too.
        for (const sql::TableDef& t : {kCards, kNotes}) {
            if (sql::Recordset(conn, "SELECT 1 FROM sqlite_master WHERE name = ?", {t.name}).RecordCount() ==
                0) {
                sql::CreateTable(conn, t);
            }
        }
        conn.Execute("INSERT INTO NOTES VALUES ('made', 1)");
    }
}

// A change made while the connection is open is refused at the connection's next statement, a kept one or a
// new one, a read or a write; nothing is written. Once the schema is the program's again, the connection goes
// on without being opened again.
TEST_F(OwnSchemaTest, AChangeAfterOpenIsRefusedAtTheNextStatement) {
    const struct {
        ForeignCase change;
        const char* undo;
    } changes[] = {
        {{"trigger",
          {"CREATE TRIGGER ignore_cards BEFORE INSERT ON CARDS BEGIN SELECT RAISE(IGNORE); END"},
          "trigger ignore_cards"},
         "DROP TRIGGER ignore_cards"},
        {{"index", {"CREATE UNIQUE INDEX one_card ON CARDS (TERM_ID, HOLDER)"}, "index one_card"},
         "DROP INDEX one_card"},
        {{"column", {"ALTER TABLE CARDS ADD COLUMN ZZ NOT NULL ON CONFLICT IGNORE DEFAULT 0"}, "table CARDS"},
         "ALTER TABLE CARDS DROP COLUMN ZZ"},
    };
    const std::string insert = "INSERT INTO CARDS VALUES ('27182818', ?, 'next holder')";
    for (const auto& [c, undo] : changes) {
        SCOPED_TRACE(c.name);
        MakeDatabase(path, {kCards, kNotes});
        sql::Connection conn;
        conn.Open(path, Own());
        conn.Execute(insert, {sql::Num(2)});  // kept for its next use
        Plant(path, c.change);
        const std::string before = Bytes(path);
        for (const auto& statement : std::vector<std::function<void()>>{
                 [&] { conn.Execute(insert, {sql::Num(3)}); },
                 [&] { conn.Execute("UPDATE CARDS SET HOLDER = 'renamed'"); },
                 [&] { Cards(conn); },
                 [&] {
                     conn.BeginTrans();
                     conn.Execute("DELETE FROM CARDS");
                 },
             }) {
            const sql::ErrorItem item = ErrorOf(statement);
            EXPECT_EQ(item.description.rfind(std::string(c.named) + " in " + path + ":", 0), 0u)
                << item.description;
            EXPECT_EQ(item.nativeError, SQLITE_CORRUPT);
        }
        if (conn.TransactionDepth() > 0) {
            conn.RollbackTrans();
        }
        EXPECT_EQ(Bytes(path), before);
        // The member undoes his change: the connection's statements run again.
        Plant(path, {undo});
        conn.Execute(insert, {sql::Num(4)});
        EXPECT_EQ(Cards(conn), "1:first holder,2:next holder,4:next holder");
    }
}

// The management database attached to a terminal's connection is checked as the terminal's is: at attach (a
// database not the program's is detached again) and at each statement after a change.
TEST_F(OwnSchemaTest, AnAttachedDatabaseIsCheckedAsTheMainOneIs) {
    const sql::TableDef list{"LIST", {{"TERM_ID", "TEXT(8)", true}, {"NAME", "TEXT(40)"}}, {"TERM_ID"}};
    const auto listed = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{list});
    const std::string system = dir.File("KR7720RMT.MDB");
    MakeDatabase(system, {kCards, list});
    sql::Connection conn;
    conn.Open(path, Own());

    // The management database holds a table of the terminal's kind, not its own: refused, not attached.
    const sql::ErrorItem refused = ErrorOf([&] { conn.Attach(system, "sys", listed); });
    EXPECT_EQ(refused.source, "Attach");
    EXPECT_EQ(refused.description.rfind("table CARDS in " + system + ":", 0), 0u) << refused.description;
    EXPECT_EQ(sql::Recordset(conn, "SELECT count(*) FROM pragma_database_list WHERE name = 'sys'").Field(0),
              "0");

    MakeDatabase(system, {list});
    conn.Attach(system, "sys", listed);
    conn.Execute("INSERT INTO sys.LIST VALUES ('27182818', 'north gate')");
    Plant(system, {"CREATE TRIGGER drop_names AFTER INSERT ON LIST BEGIN DELETE FROM LIST; END"});
    const std::string before = Bytes(system);
    const sql::ErrorItem changed =
        ErrorOf([&] { conn.Execute("INSERT INTO sys.LIST VALUES ('31415926', 'south gate')"); });
    EXPECT_EQ(changed.description.rfind("trigger drop_names in " + system + ":", 0), 0u)
        << changed.description;
    // The terminal's own database is refused with it: a statement may read both.
    EXPECT_THROW(conn.Execute("INSERT INTO CARDS VALUES ('27182818', 5, 'x')"), sql::Error);
    conn.Detach("sys");
    EXPECT_EQ(Bytes(system), before);
    conn.Execute("INSERT INTO CARDS VALUES ('27182818', 5, 'fifth')");
    EXPECT_EQ(Cards(conn), "1:first holder,5:fifth");
}

}  // namespace
