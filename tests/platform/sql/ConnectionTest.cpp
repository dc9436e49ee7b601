// sql::Connection against real SQLite files: open/create rules, settings, parameters, transactions, errors.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/sql/Sql.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PlantedFault.h"

namespace {

std::string Scalar(sql::Connection& conn, const std::string& text, const sql::Params& params = {}) {
    sql::Recordset rs(conn, text, params);
    return rs.Field(0).value_or("<NULL>");
}

class SqlConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.File("T.mdb");
        conn.Create(path);
        conn.Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)");
    }
    TempDir dir;
    std::string path;
    sql::Connection conn;
};

TEST(SqlOpen, MissingFileFailsAndCreatesNothing) {
    TempDir dir;
    const std::string path = dir.File("missing.MDB");
    sql::Connection conn;
    try {
        conn.Open(path);
        FAIL() << "Open of a missing file succeeded";
    } catch (const sql::Error& e) {
        ASSERT_EQ(e.Items().size(), 1u);
        EXPECT_EQ(e.Items()[0].source, "Open");
        EXPECT_EQ(e.Items()[0].nativeError, SQLITE_CANTOPEN);
        EXPECT_EQ(e.Items()[0].sqlState, "08001");
        EXPECT_FALSE(e.Items()[0].description.empty());
    }
    EXPECT_FALSE(conn.IsOpen());
    EXPECT_EQ(conn.Errors().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// In a team folder, what another member put on the way to a database never leads operator A's open to a file
// of somebody else's: a link of his in place of the databases' folder (to A's private folder, where A's own
// database lies), a link of his at a database's name, or a named pipe there. Each open and create is refused
// as a file that cannot be opened, returns at once, and A's private database and folder stay as they were.
TEST(SqlOpen, NothingAnotherMemberPutsOnTheWayIsOpened) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    TempDir dir;
    const std::string base = dir.Path().string();
    ::chmod(base.c_str(), 0755);
    const std::string team = base + "/team";
    const std::string home = base + "/homeA";
    ASSERT_EQ(::mkdir(team.c_str(), 02770), 0);
    ASSERT_EQ(::chown(team.c_str(), 0, testuser::kTeam), 0);
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    const std::string own = home + "/T70000500.mdb";
    {
        sql::Connection made;
        made.Create(own);
        made.Execute("CREATE TABLE M_KIHON (TERM_ID TEXT)");
    }
    ASSERT_EQ(::chown(own.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
    const auto plantLink = [](const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
        ASSERT_EQ(::lchown(at.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    };
    plantLink(home, team + "/MDB");
    plantLink(own, team + "/T70000501.mdb");
    ASSERT_EQ(::mkfifo((team + "/T70000502.mdb").c_str(), 0660), 0);
    // A pipe the team may read but not write: an open for reading only would wait for a writer.
    ASSERT_EQ(::mkfifo((team + "/T70000504.mdb").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((team + "/T70000504.mdb").c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(::stat(own.c_str(), &before), 0);

    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, base)) {
            return 9;
        }
        int opened = 0;
        const auto tryOpen = [&](int bit, const std::function<void(sql::Connection&)>& open) {
            sql::Connection conn;
            try {
                open(conn);
                opened |= bit;
            } catch (const sql::Error& e) {
                if (e.Items().empty() || e.Items()[0].nativeError != SQLITE_CANTOPEN) {
                    opened |= bit;
                }
            }
        };
        tryOpen(1, [&](sql::Connection& c) { c.Open(team + "/MDB/T70000500.mdb"); });
        tryOpen(2, [&](sql::Connection& c) { c.OpenReadOnly(team + "/T70000501.mdb"); });
        tryOpen(4, [&](sql::Connection& c) { c.Open(team + "/T70000502.mdb"); });
        tryOpen(8, [&](sql::Connection& c) { c.Create(team + "/MDB/T70000503.mdb"); });
        tryOpen(16, [&](sql::Connection& c) { c.OpenReadOnly(team + "/T70000504.mdb"); });
        return opened;
    });
    EXPECT_EQ(a.Wait(20000), 0) << "opened: 1 through a folder link, 2 a link at the name, 4 a pipe, 16 a "
                                   "pipe for reading only; 8 made";
    struct stat after {};
    ASSERT_EQ(::stat(own.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    std::vector<std::string> inHome;
    for (const auto& e : std::filesystem::directory_iterator(home)) {
        inHome.push_back(e.path().filename().string());
    }
    EXPECT_EQ(inHome, std::vector<std::string>{"T70000500.mdb"});
}

TEST(SqlOpen, FileThatIsNotADatabaseFailsAtOpen) {
    TempDir dir;
    const std::string path = dir.File("junk.mdb");
    std::ofstream(path) << "this is not a database file, just some text long enough to fill a header.....";
    sql::Connection conn;
    EXPECT_THROW(conn.Open(path), sql::Error);
    EXPECT_FALSE(conn.IsOpen());
    EXPECT_EQ(conn.Errors().at(0).nativeError, SQLITE_NOTADB);
}

TEST(SqlOpen, CreateRefusesAnExistingFileAndLeavesItAlone) {
    TempDir dir;
    const std::string path = dir.File("KR7720RMT.MDB");
    std::ofstream(path) << "keep me";
    sql::Connection conn;
    EXPECT_THROW(conn.Create(path), sql::Error);
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(SqlOpen, CreatedFileReopensWithTheSettings) {
    TempDir dir;
    const std::string path = dir.File("new.mdb");
    {
        sql::Connection conn;
        conn.Create(path);
        EXPECT_GT(std::filesystem::file_size(path), 0u);
    }
    sql::Connection conn;
    conn.Open(path);
    EXPECT_EQ(conn.Path(), path);
    EXPECT_EQ(Scalar(conn, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(Scalar(conn, "PRAGMA synchronous"), "2");  // FULL
    EXPECT_EQ(Scalar(conn, "PRAGMA busy_timeout"), "5000");
}

TEST(SqlOpen, ReadOnlyOpenOfAMissingOrDamagedFileFails) {
    TempDir dir;
    std::ofstream(dir.File("junk.mdb"))
        << "this is not a database file, just some text long enough to fill a header.";
    const struct {
        const char* file;
        int code;
    } cases[] = {{"missing.mdb", SQLITE_CANTOPEN}, {"junk.mdb", SQLITE_NOTADB}};
    for (const auto& c : cases) {
        sql::Connection conn;
        EXPECT_THROW(conn.OpenReadOnly(dir.File(c.file)), sql::Error) << c.file;
        EXPECT_FALSE(conn.IsOpen()) << c.file;
        EXPECT_EQ(conn.Errors().at(0).nativeError, c.code) << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.mdb")));
}

// A write that broke off after part of it reached the file: the file and its journal as a crash leaves them.
TEST(SqlOpen, ReadOnlyOpenRollsBackABrokenOffWriteFirst) {
    TempDir dir;
    const std::string path = dir.File("T.mdb");
    const std::string crashed = dir.File("crashed.mdb");
    sql::Connection writer;
    writer.Create(path);
    writer.Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    writer.BeginTrans();
    for (int k = 0; k < 500; ++k) {
        writer.Execute("INSERT INTO t VALUES (?, ?)", {sql::Num(k), std::string(1000, 'a')});
    }
    writer.CommitTrans();
    // A cache smaller than the change makes SQLite write changed pages to the file before the commit.
    writer.Execute("PRAGMA cache_size = 10");
    writer.BeginTrans();
    writer.Execute("UPDATE t SET v = ?", {std::string(1000, 'b')});
    std::filesystem::copy_file(path, crashed);
    std::filesystem::copy_file(path + "-journal", crashed + "-journal");
    writer.RollbackTrans();
    ASSERT_NE(std::filesystem::file_size(crashed + "-journal"), 0u);

    sql::Connection reader;
    reader.OpenReadOnly(crashed);
    EXPECT_EQ(Scalar(reader, "SELECT COUNT(*) FROM t WHERE v = ?", {std::string(1000, 'a')}), "500");
    EXPECT_FALSE(std::filesystem::exists(crashed + "-journal"));
    EXPECT_THROW(reader.Execute("DELETE FROM t"), sql::Error);
}

TEST_F(SqlConnectionTest, ReadOnlyOpenReadsAndRefusesEveryWrite) {
    conn.Execute("INSERT INTO t VALUES ('a', '1')");
    sql::Connection reader;
    reader.OpenReadOnly(path);
    EXPECT_EQ(reader.Path(), path);
    EXPECT_EQ(Scalar(reader, "SELECT v FROM t WHERE k = ?", {std::string("a")}), "1");
    for (const char* write : {"INSERT INTO t VALUES ('b', '2')", "UPDATE t SET v = '9'", "DELETE FROM t",
                              "CREATE TABLE u (x)", "DROP TABLE t"}) {
        try {
            reader.Execute(write);
            ADD_FAILURE() << write << " went through";
        } catch (const sql::Error& e) {
            EXPECT_EQ(e.Items().at(0).nativeError, SQLITE_READONLY) << write;
        }
    }
    EXPECT_EQ(Scalar(conn, "SELECT group_concat(k || '=' || v) FROM t"), "a=1");
}

TEST_F(SqlConnectionTest, ParametersChangeNothingButTheirOwnValue) {
    const std::vector<std::string> values = {
        "O'Brien",
        "a\"b",
        "100%",
        "a_b",
        "x'); DROP TABLE t; --",
        std::string("nul\0tail", 8),
        "",
        "  spaced  ",
        "日本語テキスト",
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(conn.Execute("INSERT INTO t (k, v) VALUES (?, ?)", {key, values[i]}), 1);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql::Recordset rs(conn, "SELECT v FROM t WHERE v = ?", {values[i]});
        ASSERT_EQ(rs.RecordCount(), 1) << i;
        EXPECT_EQ(rs.Field("v"), values[i]) << i;
    }
    // A wildcard in a LIKE parameter stays a pattern only where the statement says so; equality stays exact.
    EXPECT_EQ(sql::Recordset(conn, "SELECT * FROM t WHERE v = ?", {"a%"}).RecordCount(), 0);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), std::to_string(values.size()));
}

TEST_F(SqlConnectionTest, ExecuteReportsChangedRows) {
    conn.Execute("INSERT INTO t VALUES ('a', '1')");
    conn.Execute("INSERT INTO t VALUES ('b', '1')");
    EXPECT_EQ(conn.Execute("UPDATE t SET v = ? WHERE v = ?", {"2", "1"}), 2);
    EXPECT_EQ(conn.Execute("DELETE FROM t WHERE k = ?", {"zz"}), 0);
}

struct BadStatement {
    const char* name;
    const char* text;
    sql::Params params;
    int native;
    const char* state;
};

TEST_F(SqlConnectionTest, EveryStatementErrorIsAnSqlErrorWithItsList) {
    conn.Execute("INSERT INTO t VALUES ('dup', NULL)");
    const std::vector<BadStatement> cases = {
        {"syntax", "INSERT INTO", {}, SQLITE_ERROR, "42000"},
        {"unknown_table", "SELECT * FROM nowhere", {}, SQLITE_ERROR, "42000"},
        {"duplicate_key", "INSERT INTO t VALUES ('dup', 'x')", {}, SQLITE_CONSTRAINT, "23000"},
        {"too_few_params", "INSERT INTO t VALUES (?, ?)", {"a"}, SQLITE_RANGE, "07009"},
        {"too_many_params", "DELETE FROM t", {"a"}, SQLITE_RANGE, "07009"},
        {"two_statements", "DELETE FROM t; DELETE FROM t", {}, SQLITE_MISUSE, "HY000"},
        {"empty", "  ", {}, SQLITE_MISUSE, "HY000"},
    };
    for (const BadStatement& c : cases) {
        SCOPED_TRACE(c.name);
        conn.ClearErrors();
        try {
            conn.Execute(c.text, c.params);
            ADD_FAILURE() << "no error";
        } catch (const sql::Error& e) {
            ASSERT_EQ(e.Items().size(), 1u);
            const sql::ErrorItem& item = e.Items()[0];
            EXPECT_EQ(item.nativeError, c.native);
            EXPECT_EQ(item.number & 0xff, c.native);
            EXPECT_EQ(item.sqlState, c.state);
            EXPECT_EQ(item.source, "Execute");
            EXPECT_FALSE(item.description.empty());
            ASSERT_EQ(conn.Errors().size(), 1u);
            EXPECT_EQ(conn.Errors()[0].description, item.description);
        }
    }
    // The refused second statement of "two_statements" never ran.
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "1");
}

TEST_F(SqlConnectionTest, ConstraintErrorNamesTheConstraint) {
    conn.Execute("INSERT INTO t VALUES ('a', NULL)");
    try {
        conn.Execute("INSERT INTO t VALUES (?, NULL)", {"a"});
        FAIL();
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Items()[0].number, SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
    }
}

TEST_F(SqlConnectionTest, ClosedConnectionFailsWithAnError) {
    conn.Close();
    EXPECT_FALSE(conn.IsOpen());
    EXPECT_THROW(conn.Execute("SELECT 1"), sql::Error);
    EXPECT_THROW(conn.BeginTrans(), sql::Error);
    EXPECT_THROW(sql::Recordset(conn, "SELECT 1"), sql::Error);
}

TEST_F(SqlConnectionTest, NestedTransactionsRollBackOnlyTheirOwnLevel) {
    conn.BeginTrans();
    conn.Execute("INSERT INTO t VALUES ('outer', NULL)");
    conn.BeginTrans();
    EXPECT_EQ(conn.TransactionDepth(), 2);
    conn.Execute("INSERT INTO t VALUES ('inner-kept', NULL)");
    conn.BeginTrans();
    conn.Execute("INSERT INTO t VALUES ('inner-dropped', NULL)");
    conn.RollbackTrans();
    conn.CommitTrans();
    EXPECT_EQ(conn.TransactionDepth(), 1);
    conn.CommitTrans();
    EXPECT_EQ(conn.TransactionDepth(), 0);

    sql::Connection other;
    other.Open(path);
    EXPECT_EQ(Scalar(other, "SELECT group_concat(k, ',') FROM (SELECT k FROM t ORDER BY k)"),
              "inner-kept,outer");

    // An outer rollback drops what an inner level committed.
    conn.BeginTrans();
    conn.BeginTrans();
    conn.Execute("INSERT INTO t VALUES ('gone', NULL)");
    conn.CommitTrans();
    conn.RollbackTrans();
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM t WHERE k = 'gone'"), "0");
}

TEST_F(SqlConnectionTest, CommitAfterSqliteRolledTheTransactionBackFails) {
    // A statement that rolls the whole transaction back (the planted fault stands in for any such failure):
    // the later commit must report the loss, not success.
    const PlantedFault boom = PlantedFault::FailOn(conn, "INSERT", "t").WhenNew("k", "boom").RollingBack();
    conn.BeginTrans();
    conn.Execute("INSERT INTO t (k, v) VALUES ('kept?', NULL)");
    conn.BeginTrans();
    EXPECT_THROW(conn.Execute("INSERT INTO t (k, v) VALUES ('boom', NULL)"), sql::Error);
    conn.RollbackTrans();  // the inner level: nothing left to undo, no error
    EXPECT_EQ(conn.TransactionDepth(), 1);
    try {
        conn.CommitTrans();
        FAIL() << "commit reported success";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Items()[0].source, "CommitTrans");
        EXPECT_EQ(e.Items()[0].sqlState, "40000");
    }
    EXPECT_EQ(conn.TransactionDepth(), 0);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "0");
    conn.BeginTrans();  // the connection is usable again
    conn.Execute("INSERT INTO t VALUES ('after', NULL)");
    conn.CommitTrans();
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "1");
}

// The ways SQLite ends a transaction by itself: a statement that raises ROLLBACK, and a write that the disk
// refuses part-way (the process's file size limit stands in for a full disk; the database spills its pages
// to the file before the commit, as a large change does).
struct LostTransactionCase {
    const char* name;
    void (*lose)(sql::Connection& conn, const std::string& path);
};

const LostTransactionCase kLostTransactionCases[] = {
    {"statement_raised_rollback",
     [](sql::Connection& conn, const std::string&) {
         const PlantedFault boom = PlantedFault::FailOn(conn, "INSERT", "t").RollingBack();
         EXPECT_THROW(conn.Execute("INSERT INTO t VALUES ('boom', NULL)"), sql::Error);
     }},
    {"disk_full",
     [](sql::Connection& conn, const std::string& path) {
         conn.Execute("PRAGMA cache_size = 4");
         const FileSizeLimit disk(FileSizeLimit::RoomAfter(path, 16384));
         const std::string big(3000, 'x');
         EXPECT_THROW(
             for (int n = 0; n < 100; ++n) {
                 conn.Execute("INSERT INTO t VALUES (?, ?)", {"big" + std::to_string(n), big});
             },
             sql::Error);
     }},
};

class SqlLostTransactionTest : public SqlConnectionTest,
                               public testing::WithParamInterface<LostTransactionCase> {};

TEST_P(SqlLostTransactionTest, NoStatementRunsOnUntilTheCallerHasRolledBack) {
    conn.Execute("INSERT INTO t VALUES ('kept', 'before')");
    conn.BeginTrans();
    conn.Execute("UPDATE t SET v = 'changed' WHERE k = 'kept'");
    conn.BeginTrans();
    GetParam().lose(conn, path);
    ASSERT_EQ(conn.TransactionDepth(), 2);

    // Each would otherwise run, and a write commit on its own, outside the transaction the caller is in.
    const auto refused = [this](const char* what, const std::string& source,
                                const std::function<void()>& run) {
        SCOPED_TRACE(what);
        try {
            run();
            ADD_FAILURE() << "ran";
        } catch (const sql::Error& e) {
            EXPECT_EQ(e.Items().at(0).source, source);
            EXPECT_EQ(e.Items().at(0).sqlState, "40000");
            EXPECT_EQ(e.Items().at(0).description, "the transaction was rolled back after an earlier error");
            EXPECT_EQ(conn.Errors().at(0).source, source);
        }
    };
    refused("execute", "Execute", [this] { conn.Execute("INSERT INTO t VALUES ('alone', 'execute')"); });
    refused("update row", "Execute", [this] { sql::UpdateRow(conn, "t", 1, {"v"}, {std::string("alone")}); });
    refused("query", "Recordset", [this] { sql::Recordset(conn, "SELECT count(*) FROM t"); });
    refused("cursor", "Recordset", [this] {
        sql::Cursor rows(conn, "SELECT k FROM t");
        rows.Next();
    });
    refused("nested begin", "BeginTrans", [this] { conn.BeginTrans(); });
    EXPECT_EQ(conn.TransactionDepth(), 2);

    // Rolling back the inner level is not enough: the caller's outer level still believes in the transaction.
    conn.RollbackTrans();
    refused("execute at the outer level", "Execute",
            [this] { conn.Execute("INSERT INTO t VALUES ('alone3', 'outer')"); });
    conn.RollbackTrans();
    EXPECT_EQ(conn.TransactionDepth(), 0);

    sql::Connection other;
    other.Open(path);
    EXPECT_EQ(Scalar(other, "SELECT group_concat(k || '=' || v, ',') FROM t"), "kept=before");
    conn.BeginTrans();  // the connection is usable again
    conn.Execute("INSERT INTO t VALUES ('after', 'done')");
    conn.CommitTrans();
    EXPECT_EQ(Scalar(other, "SELECT group_concat(k, ',') FROM (SELECT k FROM t ORDER BY k)"), "after,kept");
}

INSTANTIATE_TEST_SUITE_P(Table, SqlLostTransactionTest, testing::ValuesIn(kLostTransactionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlConnectionTest, CommitOrRollbackWithoutTransactionFails) {
    EXPECT_THROW(conn.CommitTrans(), sql::Error);
    EXPECT_THROW(conn.RollbackTrans(), sql::Error);
    EXPECT_EQ(conn.Errors().at(0).source, "RollbackTrans");
}

TEST_F(SqlConnectionTest, CloseDropsAnOpenTransaction) {
    conn.BeginTrans();
    conn.Execute("INSERT INTO t VALUES ('never', NULL)");
    conn.Close();
    conn.Open(path);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "0");
    EXPECT_EQ(conn.TransactionDepth(), 0);
}

TEST_F(SqlConnectionTest, WriterWaitsForAnotherWriterInsteadOfFailing) {
    sql::Connection other;
    other.Open(path);
    other.BeginTrans();
    other.Execute("INSERT INTO t VALUES ('first', NULL)");
    sqlite3_busy_timeout(conn.Handle(), 50);  // keep the test short; the wait itself is SQLite's
    try {
        conn.BeginTrans();
        FAIL() << "a second writer got the lock";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Items()[0].nativeError, SQLITE_BUSY);
        EXPECT_EQ(e.Items()[0].sqlState, "HYT00");
    }
    EXPECT_EQ(conn.TransactionDepth(), 0);
    other.CommitTrans();
    conn.BeginTrans();
    conn.Execute("INSERT INTO t VALUES ('second', NULL)");
    conn.CommitTrans();
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM t"), "2");
}

// A read transaction takes no write lock, so a writer may begin beside it; its reads keep seeing the state
// they began with, and the writer's commit waits until they are done.
TEST_F(SqlConnectionTest, ReadTransactionSeesOneStateAndLetsAWriterBegin) {
    sql::Connection other;
    other.Open(path);
    sqlite3_busy_timeout(other.Handle(), 50);
    conn.BeginReadTrans();
    EXPECT_EQ(conn.TransactionDepth(), 1);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "0");

    other.BeginTrans();  // would wait and fail if the read had taken the write lock
    other.Execute("INSERT INTO t VALUES ('k', NULL)");
    EXPECT_THROW(other.CommitTrans(), sql::Error);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "0");

    conn.CommitTrans();
    EXPECT_EQ(conn.TransactionDepth(), 0);
    other.CommitTrans();
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "1");
}

// Statements are kept for reuse after they have run: a kept one must hold no lock on the file, see every
// change made since, follow a changed table and never outlive its handle.
TEST_F(SqlConnectionTest, ReusedStatementsHoldNoLockAndSeeEveryChange) {
    sql::Recordset rs = sql::Recordset::OpenTable(conn, "t");
    rs.AddNew({"k", "v"}, {"a", "1"});
    rs.Update({"v"}, {"2"});  // reads the written row back with one step, leaving that statement mid-way
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "1");

    sql::Connection other;
    other.Open(path);
    sqlite3_busy_timeout(other.Handle(), 50);
    other.BeginTrans();
    other.Execute("INSERT INTO t VALUES ('b', '3')");
    EXPECT_NO_THROW(other.CommitTrans());
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM t"), "2");
    EXPECT_EQ(Scalar(conn, "SELECT v FROM t WHERE k = ?", {"a"}), "2");
    EXPECT_EQ(Scalar(conn, "SELECT v FROM t WHERE k = ?", {"b"}), "3");

    conn.Execute("ALTER TABLE t ADD COLUMN w TEXT DEFAULT 'new'");
    sql::Recordset widened = sql::Recordset::OpenTable(conn, "t");
    EXPECT_EQ(widened.FieldCount(), 3);
    EXPECT_EQ(widened.Field("w"), "new");

    const std::string second = dir.File("S.mdb");
    other.Close();
    other.Create(second);
    other.Execute("CREATE TABLE s (n TEXT)");
    other.Close();
    conn.Execute("ATTACH DATABASE ? AS side", {second});
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM side.s"), "0");
    EXPECT_NO_THROW(conn.Execute("DETACH DATABASE side"));

    conn.Close();
    conn.Open(second);
    EXPECT_THROW(Scalar(conn, "SELECT count(*) FROM t"), sql::Error);
    EXPECT_EQ(Scalar(conn, "SELECT count(*) FROM s"), "0");
}

TEST_F(SqlConnectionTest, MovedConnectionKeepsTheFile) {
    sql::Connection moved(std::move(conn));
    EXPECT_FALSE(conn.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_TRUE(moved.IsOpen());
    moved.Execute("INSERT INTO t VALUES ('m', NULL)");
    EXPECT_EQ(Scalar(moved, "SELECT k FROM t"), "m");
}

}  // namespace
