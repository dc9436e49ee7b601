// sql::Connection in a team folder where another member swaps a folder of a database's path for his link to
// operator A's private folder: SQLite's own opens, looks and removals of the database and its journal never
// reach A's private files, whenever the link stands there. A journal SQLite makes takes no execute bit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TeamFolders.h"
#include "TempDir.h"
#include "platform/sql/Sql.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SwapLoop.h"

namespace {

constexpr const char* kDbName = "T70000500.mdb";

using sqltest::Bytes;

// Every name under `root`, relative to it, sorted; a link is listed, not followed.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        names.push_back(e.path().lexically_relative(root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MakeDatabase(const std::string& path, const std::string& row) {
    sql::Connection made;
    made.Create(path);
    made.Execute("CREATE TABLE t (k TEXT PRIMARY KEY)");
    made.Execute("INSERT INTO t VALUES (?)", {row});
}

// A team folder set up as the README tells (its `MDB/` holding a terminal database), operator A's private
// folder (0700) with a database of the same file name holding A's own row, and member B's link to A's private
// `MDB/` beside the team's, ready to be exchanged with it.
class SqlSharedFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        sqltest::MakeTeamAndPrivateFolders(base, team, home, [&] { MakeDatabase(teamDb, "team"); });
        ASSERT_FALSE(HasFatalFailure());
        MakeDatabase(privateDb, "A's own");
        ASSERT_EQ(::chown(privateDb.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(privateDb.c_str(), 0600), 0);
        ASSERT_EQ(::symlink((home + "/MDB").c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
        privateBytes = Bytes(privateDb);
        privateTree = Tree(home);
    }

    // Puts B's link in place of the team's `MDB/`, or the team's folder back.
    bool Exchange() const {
        return ::renameat2(AT_FDCWD, (team + "/MDB").c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
    }

    // A's private folder keeps every file and byte, and no file came and went in its `MDB/`.
    void ExpectPrivateFolderAsItWas(const struct stat& folderBefore) const {
        EXPECT_TRUE(Bytes(privateDb) == privateBytes) << "A's private database changed";
        EXPECT_EQ(Tree(home), privateTree);
        struct stat folder {};
        ASSERT_EQ(::stat((home + "/MDB").c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mtim.tv_sec, folderBefore.st_mtim.tv_sec);
        EXPECT_EQ(folder.st_mtim.tv_nsec, folderBefore.st_mtim.tv_nsec);
    }

    TempDir dir;
    const std::string base = dir.Path().string();
    const std::string team = base + "/team";
    const std::string teamDb = team + "/MDB/" + kDbName;
    const std::string link = team + "/.MDB-b";
    const std::string home = base + "/homeA";
    const std::string privateDb = home + "/MDB/" + kDbName;
    std::string privateBytes;
    std::vector<std::string> privateTree;
};

// B exchanges the team's `MDB/` with his link as fast as he can while A's program opens the team database and
// writes a row, a few hundred times (an open or a write that fails is fine). A's private database keeps its
// bytes, no file of A's appears in A's private folder, the team folder holds nothing but the database (and a
// journal of a write that could not end), and the team database holds its own row and every write A was told
// had succeeded, and nothing else.
TEST_F(SqlSharedFolderTest, AFolderSwappedDuringOpensAndWritesNeverLeadsToThePrivateDatabase) {
    constexpr int kRounds = 300;
    struct stat folderBefore {};
    ASSERT_EQ(::stat((home + "/MDB").c_str(), &folderBefore), 0);
    const std::string written = base + "/written";
    ASSERT_EQ(::mkdir(written.c_str(), 0700), 0);
    ASSERT_EQ(::chown(written.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    {
        SwapLoop member(team + "/MDB", link, testuser::kOperatorB, base);
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, base)) {
                return 9;
            }
            std::ofstream told(written + "/keys");
            for (int round = 0; round < kRounds; ++round) {
                const std::string key = "a" + std::to_string(round);
                try {
                    sql::Connection conn;
                    conn.Open(teamDb);
                    conn.Execute("INSERT INTO t VALUES (?)", {key});
                    told << key << std::endl;
                } catch (const sql::Error&) {
                }
            }
            return 0;
        });
        EXPECT_EQ(a.Wait(120000), 0);
        EXPECT_TRUE(member.Stop()) << "the member never swapped the folders";
    }
    ExpectPrivateFolderAsItWas(folderBefore);
    for (const std::string& name : Tree(team)) {
        EXPECT_TRUE(name == ".MDB-b" || name == "MDB" || name == std::string("MDB/") + kDbName ||
                    name == std::string("MDB/") + kDbName + "-journal")
            << name;
    }
    std::set<std::string> rows;
    sql::Connection check;
    check.Open(teamDb);
    for (sql::Recordset rs(check, "SELECT k FROM t"); !rs.IsEOF(); rs.MoveNext()) {
        rows.insert(*rs.Field(0));
    }
    std::ifstream told(written + "/keys");
    for (std::string key; std::getline(told, key);) {
        EXPECT_TRUE(rows.contains(key)) << "written elsewhere: " << key;
    }
    EXPECT_TRUE(rows.contains("team"));
    for (const std::string& row : rows) {
        EXPECT_TRUE(row == "team" || row.starts_with("a")) << "a row from elsewhere: " << row;
    }
}

// B's link already stands in place of the team's `MDB/` when A's program removes the team's database (as the
// deletion of a terminal does, and a database made new whose open failed): nothing in A's private folder is
// removed.
TEST_F(SqlSharedFolderTest, ARemovalThroughAnotherMembersFolderLinkRemovesNothingPrivate) {
    struct stat folderBefore {};
    ASSERT_EQ(::stat((home + "/MDB").c_str(), &folderBefore), 0);
    ASSERT_TRUE(Exchange());
    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, base)) {
            return 9;
        }
        return sql::RemoveFile(teamDb) ? 1 : 0;
    });
    EXPECT_EQ(a.Wait(20000), 0) << "told as removed";
    ASSERT_TRUE(Exchange());
    ExpectPrivateFolderAsItWas(folderBefore);
    EXPECT_TRUE(std::filesystem::exists(teamDb));
}

// SQLite gives a journal the mode of its database; a database another member made executable for all (he may
// chmod his own file) gives the journal of A's write no execute bit, and a journal is never wider than a new
// file of A's under A's umask: a team's umask 002 keeps it writable for the team.
TEST(SqlJournal, TakesNoExecuteBitFromTheDatabase) {
    struct Case {
        mode_t umask;
        mode_t database;
        mode_t journal;
    };
    for (const Case& c : {Case{0, 0777, 0666}, Case{022, 0777, 0644}, Case{002, 0777, 0664},
                          Case{002, 0770, 0660}, Case{007, 0777, 0660}, Case{077, 0666, 0600}}) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", database " << c.database);
        TempDir dir;
        const std::string path = dir.File(kDbName);
        MakeDatabase(path, "team");
        ASSERT_EQ(::chmod(path.c_str(), c.database), 0);
        const mode_t umaskBefore = ::umask(c.umask);
        sql::Connection conn;
        conn.Open(path);
        conn.BeginTrans();
        conn.Execute("INSERT INTO t VALUES ('a')");
        struct stat journal {};
        ASSERT_EQ(::stat((path + "-journal").c_str(), &journal), 0);
        EXPECT_EQ(journal.st_mode & 07777, c.journal);
        conn.CommitTrans();
        ::umask(umaskBefore);
    }
}

}  // namespace
