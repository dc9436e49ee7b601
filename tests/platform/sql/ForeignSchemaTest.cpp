// A database another program changed, as any member of a team may change a file of the data folder: what
// its schema may do to a connection of this layer (views and triggers, values of any size, statements
// without end) ends as an sql::Error, never as a hang or an abort.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ForeignChange.h"
#include "TempDir.h"
#include "platform/sql/OwnSchema.h"
#include "platform/sql/Sql.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"

namespace {

// A statement that never ends within any bound: a cross join of a 1000-row table with itself three times,
// with a condition that never holds.
constexpr const char* kEndless = "SELECT a.n FROM big a, big b, big c WHERE a.n + b.n + c.n < 0";

std::string Scalar(sql::Connection& conn, const std::string& text) {
    sql::Recordset rs(conn, text);
    return rs.Field(0).value_or("<NULL>");
}

constexpr const char* kTermInfo = "CREATE TABLE M_TERMINFO (TERM_ID TEXT PRIMARY KEY, TERM_NAME TEXT)";
constexpr const char* kBig = "CREATE TABLE big (n INTEGER)";

// The schema the fixture makes, as a connection is told to expect it.
sql::OwnSchemaRef FixtureSchema() {
    return std::make_shared<const sql::OwnSchema>(
        std::vector<sql::OwnSchema::Entry>{{"table", "M_TERMINFO", "M_TERMINFO", {kTermInfo}},
                                           {"index", "sqlite_autoindex_M_TERMINFO_1", "M_TERMINFO", {}},
                                           {"table", "big", "big", {kBig}}});
}

class ForeignSchemaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.File("KR7720RMT.MDB");
        MakeDatabase();
    }
    void MakeDatabase() {
        std::filesystem::remove(path);
        sql::Connection made;
        made.Create(path);
        made.Execute(kTermInfo);
        made.Execute("INSERT INTO M_TERMINFO VALUES ('01234567', 'first'), ('07654321', 'second')");
        made.Execute(kBig);
        made.Execute(
            "INSERT INTO big WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
            "SELECT n FROM c");
    }
    // Runs `what`, which must fail as an sql::Error within `limit`; the error's first item.
    static sql::ErrorItem FailsSoon(const std::function<void()>& what,
                                    std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto start = std::chrono::steady_clock::now();
        sql::ErrorItem item;
        try {
            what();
            ADD_FAILURE() << "no error";
        } catch (const sql::Error& e) {
            item = e.Items().at(0);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
        return item;
    }
    TempDir dir;
    std::string path;
};

// A view or trigger, which no database of the program has, is refused at every open with the schema the
// database is made with, with its name; the file is left as it is.
TEST_F(ForeignSchemaTest, AViewOrTriggerIsRefusedAtOpen) {
    const struct {
        const char* name;
        std::vector<std::string> plant;
        const char* named;
    } cases[] = {
        {"view in place of a table",
         {"ALTER TABLE M_TERMINFO RENAME TO M_TERMINFO_OLD",
          std::string("CREATE VIEW M_TERMINFO AS ") + kEndless},
         "table M_TERMINFO_OLD"},
        {"trigger on a table the program writes",
         {"CREATE TRIGGER slow BEFORE UPDATE ON M_TERMINFO BEGIN SELECT count(*) FROM big a, big b; END"},
         "trigger slow"},
        {"harmless view beside the tables",
         {"CREATE VIEW names AS SELECT TERM_NAME FROM M_TERMINFO"},
         "view names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDatabase();
        Plant(path, c.plant);
        for (const bool readOnly : {false, true}) {
            sql::Connection conn;
            const sql::ErrorItem item = FailsSoon([&] {
                readOnly ? conn.OpenReadOnly(path, FixtureSchema()) : conn.Open(path, FixtureSchema());
            });
            EXPECT_EQ(item.source, "Open");
            EXPECT_NE(item.description.find(c.named), std::string::npos) << item.description;
            EXPECT_FALSE(conn.IsOpen());
        }
    }
}

// A view or trigger another member adds while the program has the database open, or to a database the
// connection attaches, never runs: a trigger that would drop the program's row does not (the row is written,
// or the write is told as failed: never reported done with the row missing), a view is not read. Nor can the
// connection be given a view or trigger of its own TEMP schema, which the database's switches leave on.
TEST_F(ForeignSchemaTest, AViewOrTriggerAddedLaterNeverRuns) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    const std::string base = dir.Path().string();
    ::chmod(base.c_str(), 0755);
    const std::string team = base + "/team";
    ASSERT_EQ(::mkdir(team.c_str(), 0700), 0);
    ASSERT_TRUE(testuser::ShareWithTeam(team));
    path = team + "/KR7720RMT.MDB";
    MakeDatabase();
    const std::string term = team + "/T01234567.mdb";
    {
        sql::Connection made;
        made.Create(term);
        made.Execute("CREATE TABLE M_KIHON (TERM_ID TEXT, BILL_NAME TEXT)");
    }
    for (const std::string& file : {path, term}) {
        ASSERT_EQ(::chown(file.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    }
    sql::Connection conn;
    conn.Open(path);
    conn.Execute("ATTACH DATABASE ? AS term", {term});

    ForkedChild b([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, base)) {
            return 9;
        }
        int failed = 0;
        const auto plant = [&failed](const std::string& file, const std::vector<std::string>& statements) {
            sqlite3* db = nullptr;
            failed += sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK ? 0 : 1;
            for (const std::string& s : statements) {
                failed += sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1;
            }
            sqlite3_close(db);
        };
        plant(path, {"CREATE TRIGGER drop_new BEFORE INSERT ON M_TERMINFO BEGIN SELECT RAISE(IGNORE); END",
                     "CREATE TRIGGER rename AFTER UPDATE ON M_TERMINFO BEGIN "
                     "UPDATE M_TERMINFO SET TERM_NAME = 'his'; END",
                     "CREATE VIEW names AS SELECT TERM_NAME FROM M_TERMINFO"});
        plant(term, {"CREATE TRIGGER drop_new BEFORE INSERT ON M_KIHON BEGIN SELECT RAISE(IGNORE); END"});
        return failed;
    });
    ASSERT_EQ(b.Wait(30000), 0);

    // The write lands, or fails as an error and nothing of it is kept.
    const auto landsOrIsTold = [&conn](const std::string& write, const sql::Params& params,
                                       const std::string& count, const std::string& landed) {
        SCOPED_TRACE(write);
        const std::string before = Scalar(conn, count);
        try {
            conn.Execute(write, params);
            EXPECT_EQ(Scalar(conn, count), landed);
        } catch (const sql::Error&) {
            EXPECT_EQ(Scalar(conn, count), before);
        }
    };
    landsOrIsTold("INSERT INTO M_TERMINFO (TERM_ID, TERM_NAME) VALUES (?, ?)", {"03333333", "third"},
                  "SELECT count(*) FROM M_TERMINFO WHERE TERM_NAME = 'third'", "1");
    landsOrIsTold(
        "UPDATE M_TERMINFO SET TERM_NAME = ? WHERE TERM_ID = '01234567'", {"renamed"},
        "SELECT group_concat(TERM_NAME, ',') FROM (SELECT TERM_NAME FROM M_TERMINFO ORDER BY TERM_ID)",
        "renamed,third,second");
    landsOrIsTold("INSERT INTO M_KIHON (TERM_ID, BILL_NAME) VALUES (?, ?)", {"01234567", "building"},
                  "SELECT count(*) FROM term.M_KIHON", "1");
    FailsSoon([&] { sql::Recordset(conn, "SELECT * FROM names"); });

    // The connection's own TEMP schema takes none.
    for (const char* temp : {"CREATE TEMP TRIGGER drop_temp BEFORE INSERT ON M_TERMINFO BEGIN SELECT "
                             "RAISE(IGNORE); END",
                             "CREATE TEMP VIEW temp_names AS SELECT TERM_NAME FROM M_TERMINFO"}) {
        EXPECT_THROW(conn.Execute(temp), sql::Error) << temp;
    }
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM sqlite_temp_master"), "0");
}

// A statement that would not end fails at the bound of one statement's work, a change it was part of is
// rolled back, and the connection goes on.
TEST_F(ForeignSchemaTest, AStatementPastItsBoundFailsAndTheConnectionGoesOn) {
    sql::Connection conn;
    conn.Open(path);
    const sql::ErrorItem read = FailsSoon([&] { sql::Recordset(conn, kEndless); });
    EXPECT_EQ(read.source, "Recordset");
    EXPECT_EQ(read.nativeError, SQLITE_INTERRUPT);
    EXPECT_NE(read.description.find("stopped"), std::string::npos) << read.description;

    conn.BeginTrans();
    conn.Execute("INSERT INTO M_TERMINFO VALUES ('09999999', 'third')");
    const sql::ErrorItem write = FailsSoon([&] {
        conn.Execute(
            "UPDATE M_TERMINFO SET TERM_NAME = 'renamed' WHERE TERM_ID = '01234567' AND NOT EXISTS (" +
            std::string(kEndless) + ")");
    });
    EXPECT_EQ(write.nativeError, SQLITE_INTERRUPT);
    EXPECT_THROW(conn.CommitTrans(), sql::Error) << "the change must not look done";

    EXPECT_EQ(Scalar(conn, "SELECT group_concat(TERM_NAME, ',') FROM M_TERMINFO"), "first,second");
    conn.Execute("INSERT INTO M_TERMINFO VALUES ('05555555', 'later')");
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM M_TERMINFO"), "3");
}

// The bound holds for a statement's whole run, however many rows it hands out and whatever else runs between
// them; a statement that stays under it runs to its end.
TEST_F(ForeignSchemaTest, TheBoundCoversEveryRowOfOneRunAndStartsAgainForTheNext) {
    sql::Connection conn;
    conn.Open(path);
    // Each row costs a few steps; the whole run about a hundred thousand.
    const std::string rows = "SELECT a.n FROM big a, big b WHERE b.n <= 40";
    const std::uint64_t before = sql::SetStatementWorkBound(50'000);
    {
        sql::Cursor cursor(conn, rows);
        const sql::ErrorItem item = FailsSoon([&] {
            while (cursor.Next()) {
                // A statement between the rows starts a count of its own, not the cursor's again.
                Scalar(conn, "SELECT count(*) FROM M_TERMINFO");
            }
        });
        EXPECT_EQ(item.nativeError, SQLITE_INTERRUPT);
        EXPECT_EQ(item.source, "Recordset");
    }
    sql::SetStatementWorkBound(before);
    {
        // A run's work is noted when its statement is done with.
        sql::Cursor whole(conn, rows);
        int count = 0;
        while (whole.Next()) {
            ++count;
        }
        EXPECT_EQ(count, 40000);
    }
    EXPECT_GT(sql::MostStatementWork(), 50'000u);
    // The same statement again, as the cache hands it out, starts from nothing: a bound above one run's work
    // lets it run any number of times.
    const std::string counted = "SELECT count(*) FROM (" + rows + ")";
    EXPECT_EQ(Scalar(conn, counted), "40000");
    sql::SetStatementWorkBound(sql::MostStatementWork() + 10'000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Scalar(conn, counted), "40000");
    }
    sql::SetStatementWorkBound(before);
}

// A value far larger than any the program stores, made by a generated column or written by a statement, fails
// as an error instead of taking the memory; what SQLite keeps for itself stays closed to the schema.
TEST_F(ForeignSchemaTest, AHugeValueOrAWriteOfTheSchemaIsAnError) {
    Plant(path, {"ALTER TABLE M_TERMINFO RENAME COLUMN TERM_NAME TO TERM_NAME_OLD",
                 "ALTER TABLE M_TERMINFO ADD COLUMN TERM_NAME TEXT GENERATED ALWAYS AS "
                 "(hex(zeroblob(499999999))) VIRTUAL"});
    sql::Connection conn;
    conn.Open(path);
    EXPECT_EQ(FailsSoon([&] { sql::Recordset(conn, "SELECT * FROM M_TERMINFO"); }).nativeError,
              SQLITE_TOOBIG);
    EXPECT_EQ(FailsSoon([&] { sql::Cursor(conn, "SELECT TERM_NAME FROM M_TERMINFO").Next(); }).nativeError,
              SQLITE_TOOBIG);
    // Just over the bound, from a bound parameter: refused before it is stored.
    const std::string huge(sql::kLargestValue + 1, 'x');
    EXPECT_EQ(FailsSoon([&] { conn.Execute("UPDATE big SET n = ? WHERE n = 1", {huge}); }).nativeError,
              SQLITE_TOOBIG);
    const std::string largest(sql::kLargestValue / 2, 'y');
    EXPECT_EQ(conn.Execute("UPDATE big SET n = ? WHERE n = 2", {largest}), 1);
    EXPECT_EQ(Scalar(conn, "SELECT length(n) FROM big WHERE rowid = 2"), std::to_string(largest.size()));

    // Defensive: even with writable_schema asked for, the schema table is not written through a statement.
    conn.Execute("PRAGMA writable_schema = ON");
    EXPECT_THROW(conn.Execute("UPDATE sqlite_master SET sql = 'x' WHERE name = 'big'"), sql::Error);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM big"), "1000");
}

}  // namespace
