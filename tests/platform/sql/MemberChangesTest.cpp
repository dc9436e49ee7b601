// What another member of a team may do to a database operator X's program has open, with his own sqlite3 and
// none of this layer's rules: make a table ignore X's inserts, delete the row X has just read, fill a table
// with huge values or the schema with huge tables. X's write is then an error, never taken as done, and X's
// read or open ends with an error within seconds, never an abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TeamFolders.h"
#include "TempDir.h"
#include "platform/sql/OwnSchema.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/HugeSchema.h"
#include "tests/support/OtherUser.h"

namespace {

const sql::TableDef kUsers = {"M_USER",
                              {{"USER_NAME", "TEXT(20)", true},
                               {"USER_PASS", "TEXT(20)"},
                               {"USER_KENGEN", "BYTE"},
                               {"USER_DSPFLG", "BYTE"}},
                              {"USER_NAME"}};
const std::vector<std::string> kUserColumns = {"USER_NAME", "USER_PASS", "USER_KENGEN", "USER_DSPFLG"};

std::vector<sql::Value> User(const std::string& name, const std::string& pass) {
    return {name, pass, "1", "1"};
}

// The names in M_USER with their passwords, "name=pass" in name order.
std::string Users(sql::Connection& conn) {
    const sql::Recordset rs(conn,
                            "SELECT group_concat(USER_NAME || '=' || USER_PASS, ',') FROM "
                            "(SELECT * FROM M_USER ORDER BY USER_NAME)");
    return rs.Field(0).value_or("");
}

// The exit codes of a child that is operator X.
enum XResult { kFailedAsExpected = 0, kNoError = 10, kOtherError = 11, kTooSlow = 12 };

// Runs `what` as operator X's program would, in a child under an address-space cap: the child's code tells
// whether it failed as an sql::Error of one of `codes` within `bound` (-1: it died, an abort).
int XFailsWithin(std::chrono::seconds bound, const std::function<void()>& what,
                 const std::vector<int>& codes) {
    return RunWithAddressSpaceLimit(
        [&]() -> int {
            const auto start = std::chrono::steady_clock::now();
            int result = kNoError;
            try {
                what();
            } catch (const sql::Error& e) {
                result = kOtherError;
                for (const int code : codes) {
                    if (!e.Items().empty() && e.Items().front().nativeError == code) {
                        result = kFailedAsExpected;
                    }
                }
            }
            return std::chrono::steady_clock::now() - start > bound ? kTooSlow : result;
        },
        static_cast<int>(std::chrono::milliseconds(bound + std::chrono::seconds(90)).count()),
        rlim_t{1} << 30);
}

// The team's management database in the team folder, member Y who changes it with his own sqlite3, and
// operator X (this process) with his program's connection to it.
class MemberChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        ::chmod(dir.Path().c_str(), 0755);
    }

    // A team folder of its own for each case, its database holding one user.
    void MakeFolders() {
        base = dir.File("round" + std::to_string(++round));
        team = base + "/team";
        db = team + "/MDB/KR7720RMT.MDB";
        ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
        sqltest::MakeTeamAndPrivateFolders(base, team, base + "/home", [&] {
            sql::Connection made;
            made.Create(db);
            sql::CreateTable(made, kUsers);
            made.Execute("INSERT INTO M_USER VALUES ('ito', 'itopass', 1, 1)");
        });
    }

    // Member Y's statements on the team's database, in a child that has become Y: his own sqlite3, on
    // SQLite's own file layer and without any bound of the program's.
    void AsMemberY(const std::vector<std::string>& statements) const {
        ForkedChild y([&]() -> int {
            if (!testuser::Become(testuser::kOperatorB, base)) {
                return 90;
            }
            sqlite3_hard_heap_limit64(0);
            sqlite3* handle = nullptr;
            if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                return 91;
            }
            for (const std::string& s : statements) {
                if (sqlite3_exec(handle, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                    std::fprintf(stderr, "%.200s: %s\n", s.c_str(), sqlite3_errmsg(handle));
                    sqlite3_close(handle);
                    return 92;
                }
            }
            return sqlite3_close(handle) == SQLITE_OK ? 0 : 93;
        });
        ASSERT_EQ(y.Wait(300000), 0) << "member Y's change failed";
    }

    TempDir dir;
    int round = 0;
    std::string base;
    std::string team;
    std::string db;
};

// Y makes M_USER again so that it ignores some of X's inserts. Each insert it ignores fails, on a fresh
// connection and on one that has already added a row (whose rowid SQLite would still name as the last one);
// nothing is added and the recordset X added through holds no row it did not read.
TEST_F(MemberChangesTest, AnInsertTheTableIgnoresIsAnError) {
    const struct {
        const char* name;
        const char* remake;  // Y's M_USER in place of the program's
        std::vector<std::string> more;
        const char* after;  // Y's rows, after X's
    } cases[] = {
        {"a NOT NULL ON CONFLICT IGNORE column without a default",
         "CREATE TABLE M_USER (USER_NAME TEXT PRIMARY KEY, USER_PASS TEXT, USER_KENGEN INTEGER, "
         "USER_DSPFLG INTEGER, ZZ NOT NULL ON CONFLICT IGNORE)",
         {},
         ""},
        {"a key that ignores a conflict, with the names Y added meanwhile",
         "CREATE TABLE M_USER (USER_NAME TEXT PRIMARY KEY ON CONFLICT IGNORE, USER_PASS TEXT, "
         "USER_KENGEN INTEGER, USER_DSPFLG INTEGER, ZZ)",
         {"INSERT INTO M_USER VALUES ('sato', 'Y''s', 0, 0, 'z')",
          "INSERT INTO M_USER VALUES ('suzuki', 'Y''s', 0, 0, 'z')"},
         ",sato=Y's,suzuki=Y's"},
    };
    for (const auto& c : cases) {
        for (const bool earlierInsert : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (earlierInsert ? ", after an earlier insert" : ", fresh"));
            MakeFolders();
            sql::Connection x;
            x.Open(db);
            if (earlierInsert) {
                sql::InsertRow(x, "M_USER", kUserColumns, User("kato", "katopass"));
            }
            std::vector<std::string> change = {"ALTER TABLE M_USER RENAME TO OLD_USER", c.remake,
                                               "INSERT INTO M_USER SELECT *, 'z' FROM OLD_USER",
                                               "DROP TABLE OLD_USER"};
            change.insert(change.end(), c.more.begin(), c.more.end());
            AsMemberY(change);

            sql::Recordset rs = sql::Recordset::OpenTable(x, "M_USER", "ORDER BY USER_NAME");
            const long read = rs.RecordCount();
            EXPECT_THROW(rs.AddNew(kUserColumns, User("sato", "satopass")), sql::Error);
            EXPECT_EQ(rs.RecordCount(), read) << "a row the insert did not add is in the recordset";
            EXPECT_THROW(sql::InsertRow(x, "M_USER", kUserColumns, User("suzuki", "suzukipass")), sql::Error);
            EXPECT_THROW(sql::InsertOne(x, "INSERT INTO M_USER (USER_NAME, USER_PASS) VALUES (?, ?)",
                                        {"sato", "satopass"}),
                         sql::Error);
            EXPECT_EQ(Users(x),
                      std::string("ito=itopass") + (earlierInsert ? ",kato=katopass" : "") + c.after);
        }
    }
}

// X reads a row, Y deletes it, X writes the row he read: the update changes no row and is an error, and no
// row comes back.
TEST_F(MemberChangesTest, AnUpdateOfARowAMemberDeletedMeanwhileIsAnError) {
    MakeFolders();
    sql::Connection x;
    x.Open(db);
    sql::Recordset rs = sql::Recordset::OpenTable(x, "M_USER", "WHERE USER_NAME = ?", {"ito"});
    const std::optional<long long> found = sql::FindRowid(x, "M_USER", "WHERE USER_NAME = ?", {"ito"});
    ASSERT_EQ(rs.RecordCount(), 1);
    ASSERT_TRUE(found);
    AsMemberY({"DELETE FROM M_USER WHERE USER_NAME = 'ito'"});

    EXPECT_THROW(rs.Update({"USER_PASS"}, {"newpass"}), sql::Error);
    EXPECT_THROW(sql::UpdateRow(x, "M_USER", *found, {"USER_PASS", "USER_KENGEN"}, {"newpass", "0"}),
                 sql::Error);
    EXPECT_EQ(Users(x), "");
}

// Y turns the CHECKs off and adds 4,500 users with a password of a million characters each (each value
// under the largest the program takes; 4.5 GB together). X's read of the users, whole or row by row, fails
// with an error within 30 s, under a cap on the memory it may map.
TEST_F(MemberChangesTest, HugeRowsFailTheReadWithinSeconds) {
    MakeFolders();
    AsMemberY(
        {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF", "PRAGMA ignore_check_constraints = 1",
         "INSERT INTO M_USER WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500) "
         "SELECT 'u' || i, hex(zeroblob(500000)), 1, 1 FROM n"});
    const struct {
        const char* name;
        std::function<void(sql::Connection&)> read;
    } cases[] = {
        {"the user list into a recordset",
         [](sql::Connection& x) {
             sql::Recordset(x, "SELECT * FROM M_USER WHERE USER_DSPFLG = 1 ORDER BY USER_NAME");
         }},
        {"every value through a cursor",
         [](sql::Connection& x) {
             sql::Cursor rows(x, "SELECT * FROM M_USER");
             while (rows.Next()) {
                 for (int i = 0; i < 4; ++i) {
                     rows.FieldText(i);
                 }
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XFailsWithin(std::chrono::seconds(30),
                               [&] {
                                   sql::Connection x;
                                   x.Open(db);
                                   c.read(x);
                               },
                               {SQLITE_TOOBIG}),
                  kFailedAsExpected);
    }
}

// Y makes M_USER again without its key and fills it with 4,200,000 rows of empty values (empty texts and
// NULLs): no value has a byte, yet each of the 16.8 million cells a recordset keeps costs it 16 bytes, past
// the bound on one read. X's read of the whole table into a recordset fails with an error, under a cap on the
// memory it may map (the read takes about 12 s with the sanitizers; 120 s only guards a hang).
TEST_F(MemberChangesTest, ManyRowsOfEmptyValuesFailTheRead) {
    MakeFolders();
    AsMemberY({"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF", "DROP TABLE M_USER",
               "CREATE TABLE M_USER (USER_NAME, USER_PASS, USER_KENGEN, USER_DSPFLG)",
               "INSERT INTO M_USER WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
               "4200000) SELECT '', NULL, '', NULL FROM n"});
    EXPECT_EQ(XFailsWithin(std::chrono::seconds(120),
                           [&] {
                               sql::Connection x;
                               x.Open(db);
                               sql::Recordset(x, "SELECT * FROM M_USER");
                           },
                           {SQLITE_TOOBIG}),
              kFailedAsExpected);
}

// The program's CREATE text of M_USER as a quoted SQL literal, for Y to write back into the schema table.
std::string QuotedUserTableText() {
    std::string text = "'";
    for (const char ch : sql::CreateTableSql(kUsers)) {
        text += ch == '\'' ? std::string("''") : std::string(1, ch);
    }
    return text + "'";
}

// The users of the database as a connection of its own reads them, the file as it is.
std::string UsersInFile(const std::string& path) {
    sql::Connection fresh;
    fresh.OpenReadOnly(path);
    return Users(fresh);
}

// Y makes the user table replace any user of the same display flag, then writes the program's own text back
// into the schema table without moving the schema's cookie, so that a connection which read Y's schema would
// keep running it while the file shows the program's. X's insert on Y's schema is refused; his next one,
// after Y put the text back, runs on the schema the file holds: the user already there stays.
TEST_F(MemberChangesTest, ASchemaTextPutBackWithoutItsCookieNeverLeavesTheOldSchemaRunning) {
    MakeFolders();
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    sql::Connection x;
    x.Open(db, own);
    sql::InsertRow(x, "M_USER", kUserColumns, {"kato", "katopass", "1", "2"});
    AsMemberY({"ALTER TABLE M_USER RENAME TO OLD_USER",
               "CREATE TABLE M_USER (USER_NAME TEXT PRIMARY KEY, USER_PASS TEXT, USER_KENGEN INTEGER, "
               "USER_DSPFLG INTEGER, UNIQUE (USER_DSPFLG) ON CONFLICT REPLACE)",
               "INSERT INTO M_USER SELECT * FROM OLD_USER", "DROP TABLE OLD_USER"});
    EXPECT_THROW(sql::InsertRow(x, "M_USER", kUserColumns, User("sato", "satopass")), sql::Error);
    AsMemberY({"PRAGMA writable_schema = ON",
               "UPDATE sqlite_master SET sql = " + QuotedUserTableText() + " WHERE name = 'M_USER'",
               "DELETE FROM sqlite_master WHERE name = 'sqlite_autoindex_M_USER_2'"});

    bool saved = true;
    try {
        sql::InsertRow(x, "M_USER", kUserColumns, User("sato", "satopass"));
        sql::InsertRow(x, "M_USER", kUserColumns, {"suzuki", "suzukipass", "1", "2"});
    } catch (const sql::Error&) {
        saved = false;
    }
    EXPECT_TRUE(saved) << "the file holds the program's schema again";
    EXPECT_EQ(UsersInFile(db),
              std::string("ito=itopass,kato=katopass") + (saved ? ",sato=satopass,suzuki=suzukipass" : ""));
}

// The schema's cookie as X's connection reads it.
std::string Cookie(sql::Connection& x) {
    return sql::Recordset(x, "PRAGMA schema_version").Field(0).value_or("");
}

// Y's statements that copy the user table and its key's index to new b-trees, run `inCopy` on the copy, point
// the schema table's entries at the copies (texts unchanged) and put the schema's cookie back to `cookie`.
std::vector<std::string> MoveUserTable(const std::string& cookie, const std::vector<std::string>& inCopy) {
    std::string copy = sql::CreateTableSql(kUsers);
    copy.replace(copy.find("M_USER"), 6, "M_USER_COPY");
    std::vector<std::string> change = {copy, "INSERT INTO M_USER_COPY SELECT * FROM M_USER"};
    change.insert(change.end(), inCopy.begin(), inCopy.end());
    change.insert(
        change.end(),
        {"PRAGMA writable_schema = ON",
         "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE name = "
         "'M_USER_COPY') WHERE name = 'M_USER'",
         "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE name = "
         "'sqlite_autoindex_M_USER_COPY_1') WHERE name = 'sqlite_autoindex_M_USER_1'",
         "DELETE FROM sqlite_master WHERE name IN ('M_USER_COPY', 'sqlite_autoindex_M_USER_COPY_1')",
         "PRAGMA schema_version = " + cookie});
    return change;
}

const std::vector<std::string> kPasswordChangedInCopy = {
    "UPDATE M_USER_COPY SET USER_PASS = 'Y''s pass' WHERE USER_NAME = 'ito'"};

// While X's connection is open, Y copies the user table and its key's index to new b-trees, points the schema
// table's entries at the copies (texts unchanged) and puts the schema's cookie back. X's later writes go to
// the b-trees the entries name, where any other reader finds them, and X reads back what the file holds.
TEST_F(MemberChangesTest, WritesAfterAMemberMovedTheTablesBTreesGoWhereTheEntriesPoint) {
    MakeFolders();
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    sql::Connection x;
    x.Open(db, own);
    sql::InsertRow(x, "M_USER", kUserColumns, User("kato", "katopass"));
    AsMemberY(MoveUserTable(Cookie(x), {}));

    bool saved = true;
    try {
        sql::InsertRow(x, "M_USER", kUserColumns, User("sato", "satopass"));
        sql::Recordset rs = sql::Recordset::OpenTable(x, "M_USER", "WHERE USER_NAME = ?", {"ito"});
        rs.Update({"USER_PASS"}, {"newpass"});
    } catch (const sql::Error&) {
        saved = false;
    }
    EXPECT_TRUE(saved) << "the file's schema is the program's";
    const std::string expected =
        saved ? "ito=newpass,kato=katopass,sato=satopass" : "ito=itopass,kato=katopass";
    EXPECT_EQ(UsersInFile(db), expected);
    EXPECT_EQ(Users(x), expected);
}

// X reads the users; Y moves the user table to new b-trees, with another password for ito in the copy, and
// puts the cookie back. X's next run of the same read (the statement his connection kept) shows the password
// the b-tree the entries name holds.
TEST_F(MemberChangesTest, AReadRunAgainAfterAMemberMovedTheTablesBTreesShowsWhatTheEntriesName) {
    MakeFolders();
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    sql::Connection x;
    x.Open(db, own);
    ASSERT_EQ(Users(x), "ito=itopass");
    AsMemberY(MoveUserTable(Cookie(x), kPasswordChangedInCopy));

    EXPECT_EQ(Users(x), "ito=Y's pass");
}

// X inserts a user in a transaction; Y moves the user table to new b-trees, with another password for ito in
// the copy, and puts the cookie back. X's next insert (the statement his connection kept), in a transaction
// begun as a write or as a read, lands in the b-tree the entries name, or fails: never in the table's old
// b-tree.
TEST_F(MemberChangesTest, ATransactionsInsertAfterAMemberMovedTheTablesBTreesGoesWhereTheEntriesPoint) {
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "begun as a write" : "begun as a read");
        MakeFolders();
        sql::Connection x;
        x.Open(db, own);
        const auto insertInTransaction = [&](const std::vector<sql::Value>& user) {
            write ? x.BeginTrans() : x.BeginReadTrans();
            try {
                sql::InsertRow(x, "M_USER", kUserColumns, user);
                x.CommitTrans();
                return true;
            } catch (const sql::Error&) {
                x.RollbackTrans();
                return false;
            }
        };
        ASSERT_TRUE(insertInTransaction(User("kato", "katopass")));
        AsMemberY(MoveUserTable(Cookie(x), kPasswordChangedInCopy));

        const bool saved = insertInTransaction(User("sato", "satopass"));
        EXPECT_EQ(UsersInFile(db),
                  std::string("ito=Y's pass,kato=katopass") + (saved ? ",sato=satopass" : ""));
    }
}

// Schema-table entries that name the program's tables and indexes with the program's texts, yet make SQLite
// read or write b-trees other than their own: a second entry of a name, a b-tree two entries share, the
// schema table's own page. Each is refused at X's open and, made while X's connection is open, at his next
// statement; nothing X writes is taken as saved.
TEST_F(MemberChangesTest, EntriesThatShareANameOrABTreeAreRefused) {
    const struct {
        const char* name;
        std::vector<std::string> change;
    } cases[] = {
        {"a second entry of the key's index, on an empty page",
         {"CREATE TABLE SPARE (A)", "PRAGMA writable_schema = ON",
          "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) SELECT 'index', "
          "'sqlite_autoindex_M_USER_1', 'M_USER', rootpage, NULL FROM sqlite_master WHERE name = 'SPARE'",
          "DELETE FROM sqlite_master WHERE name = 'SPARE'"}},
        {"the key's index on the table's b-tree",
         {"PRAGMA writable_schema = ON",
          "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE name = 'M_USER') "
          "WHERE name = 'sqlite_autoindex_M_USER_1'"}},
        {"the table on the schema table's page",
         {"PRAGMA writable_schema = ON", "UPDATE sqlite_master SET rootpage = 1 WHERE name = 'M_USER'"}},
    };
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolders();
        sql::Connection x;
        x.Open(db, own);
        std::vector<std::string> change = c.change;
        change.push_back("PRAGMA schema_version = 90");
        AsMemberY(change);
        EXPECT_THROW(sql::InsertRow(x, "M_USER", kUserColumns, User("sato", "satopass")), sql::Error);
        EXPECT_THROW(Users(x), sql::Error);
        x.Close();
        sql::Connection again;
        try {
            again.Open(db, own);
            ADD_FAILURE() << "opened";
        } catch (const sql::Error& e) {
            EXPECT_EQ(e.Items().front().nativeError, SQLITE_CORRUPT) << e.what();
        }
    }
}

// Y writes far more schema than the program's straight into the schema table: 100,000 tables of 60 columns
// with a CHECK each, a million tables of one column, or a million of two columns on 64 KiB pages (at most 947
// entries a leaf, 1237 pages: no page holds more entries, and the tree has fewer pages, than a schema of
// 1,024 entries may). X's open, with the program's schema or without one, is refused from the schema table's
// pages before SQLite reads them, under a cap on the memory it may map (300 s only guards a hang: the refusal
// takes a fraction of a second).
TEST_F(MemberChangesTest, AHugeSchemaIsRefusedBeforeSQLiteReadsIt) {
    const struct {
        const char* name;
        int tables;
        std::string columns;
        unsigned pageSize;  // 0: the database's own
    } cases[] = {
        {"100,000 tables of 60 columns", 100000, testschema::WideColumns(), 0},
        {"a million tables of one column", 1000000, "C0", 0},
        {"a million tables of two columns on 64 KiB pages", 1000000, "C0 TEXT, C1 TEXT", 65536},
    };
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolders();
        AsMemberY(testschema::ExtraTables(c.tables, c.columns, c.pageSize));
        for (const bool checked : {true, false}) {
            SCOPED_TRACE(checked ? "with the program's schema" : "without a schema");
            EXPECT_EQ(XFailsWithin(std::chrono::seconds(300),
                                   [&] {
                                       sql::Connection x;
                                       checked ? x.Open(db, own) : x.Open(db);
                                   },
                                   {SQLITE_CORRUPT}),
                      kFailedAsExpected);
        }
    }
}

// Y leaves the schema of a million tables where X's program attaches it (as a page save with its item stamp,
// a rename or the backup attaches the management database): beside the hot journal of a write of his that
// broke off, or inside a write he commits two seconds after X began, or one he holds past X's wait for the
// lock. X's look at the file waits for the lock as the attach would and rolls the journal back as the
// attach's own open would: the attach is refused within seconds from the schema table's pages, or as busy
// where the look could not have the lock, and X's write after it never runs (60 s only guards a hang).
TEST_F(MemberChangesTest, AnAttachIsRefusedBeforeSQLiteReadsAHugeSchemaWhateverLockItMeets) {
    const struct {
        const char* name;
        int holdMs;  // Y's write of the schema held open so long after X began; 0: written before, and a
                     // later write of Y's broke off
        int code;
    } cases[] = {
        {"a hot journal beside it", 0, SQLITE_CORRUPT},
        {"a write held for two seconds", 2000, SQLITE_CORRUPT},
        {"a write held past X's wait for the lock", 12000, SQLITE_BUSY},
    };
    const auto own = std::make_shared<const sql::OwnSchema>(std::vector<sql::TableDef>{kUsers});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolders();
        const std::string mine = base + "/home/MDB/T7720.MDB";
        {
            sql::Connection made;
            made.Create(mine);
            sql::CreateTable(made, kUsers);
            made.Execute("INSERT INTO M_USER VALUES ('sato', 'satopass', 2, 1)");
        }
        std::vector<std::string> schema = testschema::ExtraTables(1000000, "C0");
        int ready[2] = {-1, -1};
        ASSERT_EQ(::pipe(ready), 0);
        std::optional<ForkedChild> y;
        if (c.holdMs == 0) {
            AsMemberY(schema);
            // Y's next write breaks off (his program killed) after it journalled the file's first page.
            ForkedChild brokenOff([&]() -> int {
                sqlite3* handle = nullptr;
                if (!testuser::Become(testuser::kOperatorB, base) ||
                    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                    sqlite3_exec(handle, "BEGIN IMMEDIATE; PRAGMA user_version = 7", nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
                    return 91;
                }
                ::_exit(0);
            });
            ASSERT_EQ(brokenOff.Wait(60000), 0);
            // It broke off after the journal's header was synced: the journal is hot, with no page to put
            // back.
            const int journal = ::open((db + "-journal").c_str(), O_WRONLY);
            const unsigned char synced[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7, 0, 0, 0, 0};
            ASSERT_EQ(::pwrite(journal, synced, sizeof synced, 0), static_cast<ssize_t>(sizeof synced));
            ::close(journal);
        } else {
            // Y's million entries overflow his page cache (no journal): his transaction holds the file's
            // exclusive lock when he tells X, so that X's look meets his lock, not the schema before it.
            schema.insert(schema.begin() + 2, "BEGIN IMMEDIATE");
            y.emplace([&]() -> int {
                sqlite3* handle = nullptr;
                if (!testuser::Become(testuser::kOperatorB, base) ||
                    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                    return 91;
                }
                sqlite3_hard_heap_limit64(0);
                for (const std::string& s : schema) {
                    if (sqlite3_exec(handle, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                        return 92;
                    }
                }
                if (::write(ready[1], "r", 1) != 1) {
                    return 93;
                }
                ::usleep(static_cast<useconds_t>(c.holdMs) * 1000);
                return sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
                               sqlite3_close(handle) == SQLITE_OK
                           ? 0
                           : 94;
            });
            char mark = 0;
            ASSERT_EQ(::read(ready[0], &mark, 1), 1) << "Y's write of the schema";
        }
        ::close(ready[0]);
        ::close(ready[1]);

        EXPECT_EQ(XFailsWithin(std::chrono::seconds(60),
                               [&] {
                                   sql::Connection x;
                                   x.Open(mine, own);
                                   x.Attach(db, "kanri", own);
                                   x.Execute("UPDATE M_USER SET USER_PASS = 'renamed'");
                               },
                               {c.code}),
                  kFailedAsExpected);
        if (y) {
            EXPECT_EQ(y->Wait(300000), 0) << "Y's commit";
        }
        EXPECT_EQ(UsersInFile(mine), "sato=satopass");
    }
}

}  // namespace
