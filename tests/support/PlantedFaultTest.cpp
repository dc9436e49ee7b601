// The planted write fault on real database files: it fails the writes it names, in every form of statement
// text, and no other; the statement fails as a constraint of the table would, and nothing of it is written.
#include "PlantedFault.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/sql/Sql.h"

namespace {

// The first field of the text's first row, with a SQL NULL read as "<NULL>"; group_concat over no
// rows gives NULL, so Everything() over empty tables still compares as a string.
std::string Scalar(sql::Connection& conn, const std::string& text) {
    sql::Recordset rs(conn, text);
    return rs.Field(0).value_or("<NULL>");
}

// A terminal's database with the management database attached, as the program has them; both hold a table
// of the same name, and the rows the statements below change.
class PlantedFaultTest : public testing::Test {
  protected:
    // Both files get an M_KIHON holding the same row, so a statement can reach the wrong file's
    // table only through how its table name resolves; M_TERMINFO is added to the management file
    // alone.
    void SetUp() override {
        for (const std::string& file : {term, system}) {
            sql::Connection made;
            made.Create(file);
            made.Execute("CREATE TABLE M_KIHON (TERM_ID TEXT, BILL_NAME TEXT, LINE_KIND INTEGER)");
            made.Execute("INSERT INTO M_KIHON VALUES ('01000007', 'north', 3)");
        }
        {
            sql::Connection made;
            made.Open(system);
            made.Execute("CREATE TABLE M_TERMINFO (TERM_ID TEXT, TERM_NAME TEXT)");
            made.Execute("INSERT INTO M_TERMINFO VALUES ('01000007', 'seventh')");
        }
        // The terminal file is conn's main database and the management file is attached as sys, so
        // an unqualified M_TERMINFO resolves to sys while an unqualified M_KIHON resolves to main.
        conn.Open(term);
        conn.Execute("ATTACH DATABASE ? AS sys", {system});
    }
    // Every table of both files, row after row: what a statement that failed must have left as it was.
    std::string Everything() {
        return Scalar(
            conn,
            "SELECT group_concat(r, ';') FROM (SELECT TERM_ID || BILL_NAME || LINE_KIND AS r FROM "
            "main.M_KIHON UNION ALL SELECT TERM_ID || BILL_NAME || LINE_KIND FROM sys.M_KIHON UNION "
            "ALL SELECT TERM_ID || TERM_NAME FROM sys.M_TERMINFO)");
    }

    // dir comes before term and system because members are initialized in declaration order and
    // both paths come from dir.File; their last parts are the file names the faults below match.
    TempDir dir;
    const std::string term = dir.File("T01000007.mdb");
    const std::string system = dir.File("KR7720RMT.MDB");
    sql::Connection conn;
};

TEST_F(PlantedFaultTest, FailsTheWritesItNamesInEveryFormAndNoOther) {
    using Make = std::function<PlantedFault()>;
    // Each case makes a fresh fault with one of these, planted for that case alone.
    const Make insertKihon = [] { return PlantedFault::FailOn("T01000007.mdb", "INSERT", "M_KIHON"); };
    const Make updateKihon = [] { return PlantedFault::FailOn("T01000007.mdb", "UPDATE", "M_KIHON"); };
    const Make deleteKihon = [] { return PlantedFault::FailOn("T01000007.mdb", "DELETE", "M_KIHON"); };
    const Make systemKihon = [] { return PlantedFault::FailOn("KR7720RMT.MDB", "UPDATE", "M_KIHON"); };
    const Make terminfo = [] { return PlantedFault::FailOn("KR7720RMT.MDB", "UPDATE", "M_TERMINFO"); };
    // Narrowed to inserts giving BILL_NAME "south", whether as a bound parameter, a literal or,
    // without a list of columns, the value at BILL_NAME's place in the table.
    const Make named = [] {
        return PlantedFault::FailOn("T01000007.mdb", "INSERT", "M_KIHON").WhenNew("BILL_NAME", "south");
    };
    // Narrowed to updates whose SET names LINE_KIND; a LINE_KIND in the WHERE clause does not
    // count.
    const Make setting = [] {
        return PlantedFault::FailOn("T01000007.mdb", "UPDATE", "M_KIHON").Setting("LINE_KIND");
    };
    // The cases that must run mark where a match stops: sys.M_KIHON lives in the management file,
    // not the terminal file insertKihon names, and an unqualified M_KIHON resolves to main before
    // sys, so systemKihon misses it.
    const struct {
        const char* name;
        Make fault;
        std::string text;
        sql::Params params;
        bool fails;
    } cases[] = {
        {"quoted insert", insertKihon, R"(INSERT INTO "M_KIHON" ("TERM_ID") VALUES (?))", {"01000008"}, true},
        {"bare insert", insertKihon, "insert into m_kihon values ('01000008', 'x', 1)", {}, true},
        {"insert or replace",
         insertKihon,
         "INSERT OR REPLACE INTO main.M_KIHON (TERM_ID) VALUES ('1')",
         {},
         true},
        {"replace", insertKihon, "REPLACE INTO [M_KIHON] (TERM_ID) VALUES ('1')", {}, true},
        {"insert of a select", insertKihon, "INSERT INTO M_KIHON SELECT * FROM sys.M_KIHON", {}, true},
        {"insert after a with clause",
         insertKihon,
         "WITH n(x) AS (SELECT 'w') INSERT INTO \"main\".\"M_KIHON\" (TERM_ID) SELECT x FROM n",
         {},
         true},
        {"insert into the other file's table",
         insertKihon,
         "INSERT INTO sys.M_KIHON (TERM_ID) VALUES ('1')",
         {},
         false},
        {"update of the named table",
         updateKihon,
         "UPDATE M_KIHON SET BILL_NAME = ? WHERE rowid = ?",
         {"east", "1"},
         true},
        {"update or ignore", updateKihon, "UPDATE OR IGNORE \"M_KIHON\" SET BILL_NAME = 'e'", {}, true},
        {"update is not an insert", insertKihon, "UPDATE M_KIHON SET BILL_NAME = 'e'", {}, false},
        {"delete", deleteKihon, "DELETE FROM \"M_KIHON\" WHERE TERM_ID = ?", {"01000007"}, true},
        {"a read of the table", deleteKihon, "SELECT count(*) FROM M_KIHON", {}, false},
        {"the attached file's table", systemKihon, "UPDATE sys.M_KIHON SET BILL_NAME = 'e'", {}, true},
        {"the same name in the main file", systemKihon, "UPDATE M_KIHON SET BILL_NAME = 'e'", {}, false},
        {"unqualified, found in the attached file",
         terminfo,
         "UPDATE M_TERMINFO SET TERM_NAME = 'x'",
         {},
         true},
        {"new value from a parameter",
         named,
         R"(INSERT INTO "M_KIHON" ("TERM_ID", "BILL_NAME") VALUES (?, ?))",
         {"01000008", "south"},
         true},
        {"new value as a literal",
         named,
         "INSERT INTO M_KIHON (BILL_NAME, TERM_ID) VALUES ('south', ?2)",
         {"01000008", "x"},
         true},
        {"another new value",
         named,
         R"(INSERT INTO "M_KIHON" ("TERM_ID", "BILL_NAME") VALUES (?, ?))",
         {"01000008", "west"},
         false},
        {"new value without a list of columns",
         named,
         "insert into \"M_KIHON\" values (?, ?, ?)",
         {"01000008", "south", "2"},
         true},
        {"the column not given", named, "INSERT INTO M_KIHON (TERM_ID) VALUES ('south')", {}, false},
        {"update setting the column",
         setting,
         "UPDATE M_KIHON SET BILL_NAME = (SELECT 'a, b' FROM M_KIHON), LINE_KIND = 4",
         {},
         true},
        {"update of other columns",
         setting,
         "UPDATE M_KIHON SET BILL_NAME = 'e' WHERE LINE_KIND = 3",
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Everything();
        // The fault lives for this iteration only; its destructor takes it out of the process-wide
        // list before the next case plants its own.
        const PlantedFault fault = c.fault();
        // Each case runs in its own transaction, so a statement that runs is undone by the
        // rollback below and every case starts from the rows SetUp made.
        conn.BeginTrans();
        try {
            conn.Execute(c.text, c.params);
            EXPECT_FALSE(c.fails) << "ran";
        } catch (const sql::Error& e) {
            EXPECT_TRUE(c.fails) << e.what();
            // A planted fault comes back as the first error item, with SQLITE_CONSTRAINT_TRIGGER
            // and the fault's text.
            EXPECT_EQ(e.Items().at(0).number, SQLITE_CONSTRAINT_TRIGGER);
            EXPECT_EQ(e.Items().at(0).description, "injected fault");
            // Even inside the transaction still open, nothing of the failed statement is visible.
            EXPECT_EQ(Everything(), before) << "nothing of the failed statement is written";
        }
        EXPECT_EQ(conn.TransactionDepth(), 1) << "the transaction is the caller's";
        conn.RollbackTrans();
    }
}

// The program's own writers go through the same statements; once the fault is gone, they run again.
TEST_F(PlantedFaultTest, FailsTheRowWritersUntilItIsGone) {
    {
        // Named through the connection, the fault takes the last part of conn's main database
        // path, T01000007.mdb.
        const PlantedFault insert = PlantedFault::FailOn(conn, "INSERT", "M_KIHON");
        const PlantedFault update = PlantedFault::FailOn("KR7720RMT.MDB", "UPDATE", "M_TERMINFO");
        EXPECT_THROW(sql::InsertRow(conn, "M_KIHON", {"TERM_ID"}, {std::string("01000009")}), sql::Error);
        // M_TERMINFO is unqualified here and only the attached file holds it, so the fault on
        // KR7720RMT.MDB applies.
        EXPECT_THROW(sql::UpdateRow(conn, "M_TERMINFO", 1, {"TERM_NAME"}, {std::string("renamed")}),
                     sql::Error);
        sql::Recordset kihon = sql::Recordset::OpenTable(conn, "M_KIHON");
        EXPECT_THROW(kihon.AddNew({"TERM_ID"}, {std::string("01000009")}), sql::Error);
        // Neither fault covers an update or a delete of M_KIHON, so both run and the main file's
        // row ends deleted.
        kihon.Update({"BILL_NAME"}, {std::string("changed")});
        kihon.Delete();
        // The step fault is set for the whole process, so a connection opened after planting is
        // failed as well.
        sql::Connection other;  // opened while the fault is there
        other.Open(term);
        EXPECT_THROW(other.Execute("INSERT INTO M_KIHON (TERM_ID) VALUES ('1')"), sql::Error);
    }
    EXPECT_EQ(Everything(), "01000007north3;01000007seventh") << "only the update and the delete ran";
    // Both faults were destroyed at the end of the block above, so the same writes now succeed.
    sql::InsertRow(conn, "M_KIHON", {"TERM_ID", "BILL_NAME", "LINE_KIND"}, {"01000009", "x", "1"});
    sql::UpdateRow(conn, "M_TERMINFO", 1, {"TERM_NAME"}, {std::string("renamed")});
    EXPECT_EQ(Everything(), "01000009x1;01000007north3;01000007renamed");
}

}  // namespace
