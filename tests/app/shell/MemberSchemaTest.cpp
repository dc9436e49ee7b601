// The team's management database as another member left it: operator B changes its schema through SQLite
// itself, operator A's program starts on the folder. A schema that is not exactly the program's is refused at
// the start's connect, before anything of it runs: never a hang, an abort or a row dropped unsaid; the
// unchanged database, and the form an earlier build made, start as before.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/CQN_KR7720RmtPcApp.h"
#include "app/CUserRegDlg.h"
#include "core/OpeLogLine.h"
#include "db/CTermInfoTable.h"
#include "db/SystemDbSchema.h"
#include "db/TermList.h"
#include "platform/os/Clock.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/HugeSchema.h"
#include "tests/support/MemberSqlite.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SchemaPages.h"

// (The start-up tests' ASan options hold here too: an allocation near a gigabyte aborts at once.)

namespace {

// A thousand rows, for a view or trigger that never ends: a cross join of them with themselves three times
// and a condition that never holds.
std::vector<std::string> WithThousandRows(std::vector<std::string> change) {
    change.insert(
        change.begin(),
        {"CREATE TABLE big (n INTEGER)",
         "INSERT INTO big WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
         "SELECT n FROM c"});
    return change;
}

// M_USER made again as B writes it, the rows kept.
std::vector<std::string> UserTableAs(const std::string& create) {
    return {"ALTER TABLE M_USER RENAME TO M_USER_B", create,
            "INSERT INTO M_USER (USER_NAME, USER_PASS, USER_KENGEN, USER_DSPFLG) SELECT * FROM M_USER_B",
            "DROP TABLE M_USER_B"};
}

// The user table as the builds before passwords were hashed made it: 16 characters of password.
std::string EarlierUserTable() {
    sql::TableDef earlier = install::UserTableDef();
    earlier.columns.at(1).type = "TEXT(16)";
    return sql::CreateTableSql(earlier);
}

// About twenty calls of instr() on a text of a megabyte: each a single step of SQLite's machine.
std::string SlowExpression() {
    std::string sum = "0";
    for (int i = 0; i < 20; ++i) {
        sum += " + instr(hex(zeroblob(500000)), 'x" + std::to_string(i) + "')";
    }
    return sum;
}

// The most memory A's start may take: a start of the program takes a fraction of it.
constexpr long kMostKiB = 600 * 1024;

constexpr const char* kNoConnection = "データベースに接続できません";
// A terminal list of another column count is refused at the connect too, and told as the start tells a
// database of another version.
constexpr const char* kOtherLayout = "MDBのバージョンが違います。";

struct SchemaCase {
    const char* name;
    std::vector<std::string> change;  // what B runs on the management database
    const char* box;                  // A's start: the box it ends with, nullptr when it starts
    bool pipe = false;                // B then puts his pipe at the database's shared-memory name
    void (*pages)(const std::string& path) = nullptr;  // then writes pages of the database by hand
    long mostKiB = kMostKiB;                           // the most memory A's start may take
};

// The schema table's root (B's database on 64 KiB pages) as one interior page of 32,000 child pointers, each
// at the page itself.
void SelfPointingSchemaPage(const std::string& path) {
    ASSERT_TRUE(
        testschema::WriteBTreePage(path, 65536, 1, testschema::InteriorTablePage(65536, 1, 32000, 1, 1)));
}

const SchemaCase kCases[] = {
    {"EndlessViewAsTheTerminalList",
     WithThousandRows(
         {"ALTER TABLE M_TERMINFO RENAME TO M_TERMINFO_B",
          "CREATE VIEW M_TERMINFO AS SELECT t.* FROM big a, big b, big c LEFT JOIN M_TERMINFO_B t "
          "WHERE a.n + b.n + c.n < 0"}),
     kNoConnection},
    {"TerminalNameOfAGigabyte",
     {"INSERT INTO M_TERMINFO (TERM_ID, TENANTO_ID, TERM_NAME) VALUES ('01000001', '0001', 'ビル')",
      "ALTER TABLE M_TERMINFO RENAME COLUMN TERM_NAME TO TERM_NAME_B",
      "ALTER TABLE M_TERMINFO ADD COLUMN TERM_NAME TEXT GENERATED ALWAYS AS (hex(zeroblob(499999999))) "
      "VIRTUAL",
      "ALTER TABLE M_TERMINFO DROP COLUMN TERM_NAME_B"},
     kNoConnection},
    {"EndlessTriggerOnTheTerminalList",
     WithThousandRows(
         {"CREATE TRIGGER endless BEFORE UPDATE ON M_TERMINFO BEGIN SELECT count(*) FROM big a, big "
          "b, big c WHERE a.n + b.n + c.n < 0; END"}),
     kNoConnection},
    // Every registration of A's would be dropped and reported saved.
    {"UserColumnThatDropsEveryNewRow",
     UserTableAs("CREATE TABLE M_USER (USER_NAME TEXT PRIMARY KEY, USER_PASS TEXT, USER_KENGEN INTEGER, "
                 "USER_DSPFLG INTEGER, ZZ NOT NULL ON CONFLICT IGNORE)"),
     kNoConnection},
    {"SlowGeneratedColumnOnTheTerminalList",
     {"INSERT INTO M_TERMINFO (TERM_ID, TENANTO_ID, TERM_NAME) VALUES ('01000001', '0001', 'ビル')",
      "ALTER TABLE M_TERMINFO ADD COLUMN SLOW INTEGER GENERATED ALWAYS AS (" + SlowExpression() +
          ") VIRTUAL"},
     kOtherLayout},
    {"SlowExpressionIndexOnTheTerminalList",
     {"CREATE INDEX slow ON M_TERMINFO ((" + SlowExpression() + ") + length(TERM_NAME))"},
     kNoConnection},
    {"MegabyteGeneratedColumnOverFiveThousandRows",
     {"INSERT INTO M_TERMINFO (TERM_ID, TENANTO_ID, TERM_NAME) WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL "
      "SELECT n + 1 FROM c WHERE n < 4999) SELECT printf('%08d', 20000000 + n), '0001', 'ビル' FROM c",
      "ALTER TABLE M_TERMINFO ADD COLUMN WIDE TEXT GENERATED ALWAYS AS (printf('%.*c', 1000000, 'x')) "
      "VIRTUAL"},
     kOtherLayout},
    // The start reads every column of the user list: each of its rows would pay for B's column.
    {"SlowGeneratedColumnOnTheUserTable",
     {"INSERT INTO M_USER VALUES ('kato', 'x', 1, 1)",
      "ALTER TABLE M_USER ADD COLUMN SLOW INTEGER GENERATED ALWAYS AS (" + SlowExpression() + ") VIRTUAL"},
     kNoConnection},
    {"MegabyteGeneratedColumnOverFiveThousandUsers",
     {"INSERT INTO M_USER WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < 4999) "
      "SELECT printf('u%05d', n), 'x', 1, 1 FROM c",
      "ALTER TABLE M_USER ADD COLUMN WIDE TEXT GENERATED ALWAYS AS (printf('%.*c', 1000000, 'x')) VIRTUAL"},
     kNoConnection},
    // A read-only open would wait on the pipe for ever.
    {"WalWithAPipeAtTheSharedMemoryName", {"PRAGMA journal_mode=WAL"}, kNoConnection, true},
    // Far more schema than the program's: refused before SQLite reads it whole, at the connect and where the
    // start looks for the terminal list's column count.
    {"HundredThousandTablesOfSixtyColumns", testschema::ExtraTables(100000, testschema::WideColumns()),
     kNoConnection},
    {"MillionTablesOfOneColumn", testschema::ExtraTables(1000000, "C0"), kNoConnection},
    // Refused from the schema table's first page, within what an unchanged start takes.
    {"SchemaPageOfChildPointersAtItself",
     {"PRAGMA page_size = 65536", "VACUUM"},
     kNoConnection,
     false,
     &SelfPointingSchemaPage,
     200 * 1024},
    {"UserTableAsAnEarlierBuildMadeIt", UserTableAs(EarlierUserTable()), nullptr},
    {"Unchanged", {}, nullptr},
};

// The installed folder shared with the team, so that operator B may change its management database.
class MemberFolder : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        runtimes_ = testuser::ShareWithMembers(folder_.Root());
        ASSERT_FALSE(runtimes_.empty());
    }

    // Operator B runs the statements on the management database; 0 when each went through.
    int AsB(const std::vector<std::string>& statements) const {
        // Writing a million schema entries takes seconds; the wait only guards a hang.
        return testuser::RunSqlAs(testuser::kOperatorB, runtimes_, folder_.Path("MDB/KR7720RMT.MDB"),
                                  statements, 300000);
    }

    // B's named pipe (0640: the team may read it, not write it) at the management database's shared-memory
    // name, as his own sqlite3 leaves none there.
    void PlantPipe() const {
        const std::string pipe = folder_.Path("MDB/KR7720RMT.MDB-shm");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0), 0);
        ASSERT_EQ(::chown(pipe.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(pipe.c_str(), 0640), 0);
    }

    std::string runtimes_;
};

class MemberSchemaTest : public MemberFolder, public ::testing::WithParamInterface<SchemaCase> {};

// A's start ends with the start's box for the damaged database (or starts, on the unchanged one), and no
// program of A's is left running: a child still running after 120 s (a hang guard; a start takes a second or
// two) is killed and the case fails.
TEST_P(MemberSchemaTest, AsStartEndsWithItsDatabaseBoxAndNeverHangsOrAborts) {
    const SchemaCase& c = GetParam();
    ASSERT_EQ(AsB(c.change), 0);
    if (c.pipe) {
        PlantPipe();
    }
    if (c.pages != nullptr) {
        c.pages(folder_.Path("MDB/KR7720RMT.MDB"));
    }

    const std::string told = runtimes_ + "/told.txt";
    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, runtimes_)) {
            return 99;
        }
        bool started = false;
        {
            CQN_KR7720RmtPcApp app(folder_.Path("Quilmar"));
            started = app.InitInstance();
            app.ExitInstance();
        }
        // A value of a gigabyte is never taken into memory (the start needs a small part of that).
        struct rusage used {};
        ::getrusage(RUSAGE_SELF, &used);
        std::fprintf(stderr, "A's start took at most %ld KiB\n", used.ru_maxrss);
        if (used.ru_maxrss > c.mostKiB) {
            return 2;
        }
        std::ofstream out(told);
        for (const auto& call : script_.Calls()) {
            out << call.text << '\n';
        }
        return started ? 0 : 1;
    });
    EXPECT_EQ(a.Wait(120000), c.box == nullptr ? 0 : 1)
        << "-1: A's start did not end, or aborted; 2: it took more memory than the case allows";
    std::ifstream in(told);
    const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(boxes, c.box == nullptr ? std::string() : std::string(c.box) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, MemberSchemaTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With A's menu already open, B switches the management database to WAL and puts his pipe at its
// shared-memory name: A's next screen, the user registration, ends within 30 s with its database box instead
// of waiting on the pipe.
TEST_F(MemberFolder, AsNextScreenAfterASwitchToWalWithAPipeEndsWithItsDatabaseBox) {
    const std::string started = runtimes_ + "/started";
    const std::string changed = runtimes_ + "/changed";
    const std::string told = runtimes_ + "/told.txt";
    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, runtimes_)) {
            return 99;
        }
        CQN_KR7720RmtPcApp app(folder_.Path("Quilmar"));
        if (!app.InitInstance()) {
            return 98;
        }
        std::ofstream(started) << "menu open\n";
        if (!os::PollUntil(20000, 10, [&] { return std::filesystem::exists(changed); })) {
            return 97;
        }
        RunScreen<CUserRegDlg>([](ui::Dialog&) {});
        std::ofstream out(told);
        for (const auto& call : script_.Calls()) {
            out << call.text << '\n';
        }
        out.close();
        app.ExitInstance();
        return 0;
    });
    ASSERT_TRUE(os::PollUntil(20000, 10, [&] { return std::filesystem::exists(started) || a.Ended(); }));
    ASSERT_EQ(AsB({"PRAGMA journal_mode=WAL"}), 0);
    PlantPipe();
    std::ofstream(changed) << "switched\n";
    EXPECT_EQ(a.Wait(30000), 0) << "-1: A's screen did not end";
    std::ifstream in(told);
    const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(boxes, "ユーザ情報テーブルの読み込みに失敗しました。\n");
}

// As two users, with A's user screen open: A registers one user, then B makes M_USER again with a column that
// ignores every row written without it, the rows kept. A's next registration, on the connection that has just
// added a row, is told as failed and never logged as done; the user A registered first is kept.
TEST_F(MemberFolder, AsRegistrationAfterAMemberMadeTheUserTableIgnoreItIsToldAsFailed) {
    ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
    CurrentUser = User("admin", "", 1);
    script_.Answer(ui::IDYES);
    script_.Answer(ui::IDYES);
    script_.Answer(ui::IDOK);
    script_.Answer(ui::IDNO);  // closing with sato's registration unsaved
    RunScreen<CUserRegDlg>([&](ui::Dialog& d) {
        const auto registerUser = [&](const std::string& name) {
            ui::test::PressKey(d, ui::Key::F3);
            d.SetDlgItemText(CUserRegDlg::IDC_NAME, name);
            d.SetDlgItemText(CUserRegDlg::IDC_PASSWORD, "pw1");
            d.SetDlgItemText(CUserRegDlg::IDC_CONFIRM, "pw1");
            ui::test::PressKey(d, ui::Key::F2);
        };
        registerUser("kato");
        ASSERT_EQ(
            AsB({"ALTER TABLE M_USER RENAME TO M_USER_B",
                 "CREATE TABLE M_USER (USER_NAME TEXT PRIMARY KEY, USER_PASS TEXT, USER_KENGEN INTEGER, "
                 "USER_DSPFLG INTEGER, ZZ NOT NULL ON CONFLICT IGNORE)",
                 "INSERT INTO M_USER SELECT *, 'z' FROM M_USER_B", "DROP TABLE M_USER_B"}),
            0);
        registerUser("sato");
    });
    std::vector<std::string> told;
    for (const auto& call : script_.Calls()) {
        told.push_back(call.text);
    }
    EXPECT_EQ(told, (std::vector<std::string>{"更新します。よろしいですか？", "更新します。よろしいですか？",
                                              "ユーザ情報テーブルの更新に失敗しました。",
                                              "データが変更されています。保存して終了しますか？"}))
        << "sato's registration told as failed";
    std::istringstream log(Log());
    for (std::string line; std::getline(log, line);) {
        EXPECT_FALSE(line.find("sato") != std::string::npos &&
                     OpeLogLine::Field(line, OpeLogLine::kResult) == "正常")
            << line;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder_.Path("MDB/KR7720RMT.MDB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::string users;
    if (sqlite3_prepare_v2(db, "SELECT USER_NAME FROM M_USER ORDER BY USER_NAME", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            users += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ";";
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(users, "kato;");
}

// The heaviest statements the program runs on the management database, at the largest terminal list it holds
// (30000 terminals): the start's read of the whole list and the terminal selection's searches. Each runs with
// the bound on one statement's work cut to a tenth, and the most work a statement did stays below a tenth of
// the bound.
TEST_F(ShellFixture, NoStatementOfTheLargestTerminalListComesNearTheBoundOnOneStatementsWork) {
    {
        // Written apart from the program's connections, so that only the program's own statements count.
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(folder_.Path("MDB/KR7720RMT.MDB").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        const int rc = sqlite3_exec(
            db,
            "INSERT INTO M_TERMINFO (TERM_ID, TENANTO_ID, TERM_NAME, TUHO_MODE) WITH RECURSIVE c(n) AS "
            "(SELECT 0 "
            "UNION ALL SELECT n + 1 FROM c WHERE n < 29999) SELECT printf('%08d', 10000000 + n * 3), "
            "printf('%04d', n % 10000), '警備対象物件名称警備対象' || n, n % 4 FROM c",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    const std::uint64_t bound = sql::SetStatementWorkBound(sql::StatementWorkBound() / 10);
    {
        CQN_KR7720RmtPcApp app(folder_.Path("Quilmar"));
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(TermCount, 30000);
        std::vector<TERMINFO_REC> found(kTermListCapacity);
        EXPECT_EQ(CTermInfoTable().ListTerminals(found, "", "", "物件名称警備対象2999"), 11);
        EXPECT_EQ(CTermInfoTable().ListTerminals(found, "1008", "", ""), 3333);
        EXPECT_EQ(CTermInfoTable().ListTerminals(found, "", "9999", "_"), 0);
        app.ExitInstance();
    }
    sql::SetStatementWorkBound(bound);
    std::printf("the most work of one statement: %llu of %llu\n",
                static_cast<unsigned long long>(sql::MostStatementWork()),
                static_cast<unsigned long long>(bound));
    EXPECT_LT(sql::MostStatementWork(), bound / 10);
    EXPECT_TRUE(script_.Calls().empty());
}

}  // namespace
