// The program's file layer (platform/sql/FileDoor.h) in a team folder. A team's database is a file every
// member may write, its journal too. Member B leaves a hot journal beside a database whose trailer names a
// file as its super-journal, or puts a pipe or a link at a journal's name; operator A's program opens the
// database and writes to it: no private file of A's is read, changed or removed, nothing holds A's open up,
// and A's write goes through. A commit of A's over two databases of the folder, killed before its
// super-journal is removed, still rolls back in both when the next program opens them. And the layer leaves
// SQLite's own file layer as it is for anyone else in the process, keeps no descriptor beyond its files'
// lives, and refuses a database another program left in WAL mode, never opening its shared memory. Nothing
// A's program makes beside B's database is wider than a new file of A's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TeamFolders.h"
#include "TempDir.h"
#include "platform/os/FileOpen.h"
#include "platform/sql/FileDoor.h"
#include "platform/sql/Sql.h"
#include "tests/support/CrashSweep.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SwapLoop.h"

namespace {

constexpr const char* kSystemDb = "KR7720RMT.MDB";
constexpr const char* kTermDb = "T70000500.mdb";

using sqltest::Bytes;

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void MakeDatabase(const std::string& path, const std::string& row) {
    sql::Connection made;
    made.Create(path);
    made.Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)");
    made.Execute("INSERT INTO t VALUES ('row', ?)", {row});
}

std::string ValueIn(const std::string& path) {
    sql::Connection conn;
    conn.OpenReadOnly(path);
    return *sql::Recordset(conn, "SELECT v FROM t WHERE k = 'row'").Field(0);
}

// A hot rollback journal as SQLite finds one after a crash: its first byte not zero, no page records, and the
// trailer that names a super-journal (the name, its length, the sum of its bytes, the journal's magic).
std::string HotJournalNaming(const std::string& super) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::uint32_t sum = 0;
    for (const char c : super) {
        sum += static_cast<std::uint32_t>(static_cast<int>(c));
    }
    std::string journal(512, '\0');
    journal[0] = '\x01';
    journal += be32(262145) + super + be32(static_cast<std::uint32_t>(super.size())) + be32(sum);
    journal += std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return journal;
}

// Switches the database at `path` to WAL mode with SQLite's own layer, as another program (a member's own
// sqlite3) does; it leaves no WAL and no shared memory behind.
bool SwitchToWal(const std::string& path) {
    sqlite3* other = nullptr;
    const bool switched =
        sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK &&
        sqlite3_exec(other, "PRAGMA journal_mode = WAL; UPDATE t SET v = 'written in WAL mode'", nullptr,
                     nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(other);
    return switched;
}

// The error of a refused database in WAL mode: a database that cannot be opened, and why, with its name.
void ExpectRefusedInWalMode(const sql::Error& e, const std::string& path) {
    ASSERT_FALSE(e.Items().empty());
    EXPECT_EQ(e.Items()[0].nativeError & 0xff, SQLITE_CANTOPEN);
    EXPECT_NE(std::string(e.what()).find(path + ": the database is in WAL mode"), std::string::npos)
        << e.what();
}

// A team folder as the README sets one up, with the management database and a terminal's in its `MDB/`,
// and operator A's private files beside it: a log, a settings file, A's own database with a journal, and a
// file with a super-journal's name in A's private `MDB/`.
class SqlSuperJournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        sqltest::MakeTeamAndPrivateFolders(base, team, home, [&] {
            MakeDatabase(mdb + "/" + kSystemDb, "team system");
            MakeDatabase(mdb + "/" + kTermDb, "team terminal");
        });
        ASSERT_FALSE(HasFatalFailure());
        MakeDatabase(home + "/MDB/" + kTermDb, "A's own");
        Put(privateLog, "2026/12/17 09:00:00 A's own log line\n");
        Put(privateSettings, "[Settings]\nOperator=A\n");
        Put(privateJournal, HotJournalNaming("") + std::string(16, '\0'));
        Put(privateSuper, std::string(home + "/MDB/" + kTermDb + "-journal") + '\0');
        for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
            ASSERT_EQ(::chown(e.path().c_str(), testuser::kOperatorA, testuser::kTeam), 0);
            if (e.is_regular_file()) {
                ASSERT_EQ(::chmod(e.path().c_str(), 0600), 0);
            }
        }
        ASSERT_EQ(::chown(home.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
            if (e.is_regular_file()) {
                privateFiles[e.path().string()] = Bytes(e.path().string());
            }
        }
    }

    // Every private file of A's is there with its bytes, and no other file came.
    void ExpectPrivateFilesAsTheyWere() const {
        std::map<std::string, std::string> now;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
            if (e.is_regular_file()) {
                now[e.path().string()] = Bytes(e.path().string());
            }
        }
        for (const auto& [path, bytes] : privateFiles) {
            EXPECT_TRUE(now.contains(path)) << "removed: " << path;
            EXPECT_TRUE(now[path] == bytes) << "changed: " << path;
        }
        EXPECT_EQ(now.size(), privateFiles.size());
    }

    // Puts A's private files back as they were, so that a case that failed does not fail the next one too.
    void PutPrivateFilesBack() const {
        for (const auto& [path, bytes] : privateFiles) {
            Put(path, bytes);
            ::chown(path.c_str(), testuser::kOperatorA, testuser::kTeam);
            ::chmod(path.c_str(), 0600);
        }
    }

    TempDir dir;
    const std::string base = dir.Path().string();
    const std::string team = base + "/team";
    const std::string mdb = team + "/MDB";
    const std::string home = base + "/homeA";
    const std::string privateLog = home + "/x.log";
    const std::string privateSettings = home + "/Quilmar.ini";
    const std::string privateJournal = home + "/MDB/" + kTermDb + "-journal";
    const std::string privateSuper = home + "/MDB/" + kTermDb + "-mj0A1B2C9D4";
    std::map<std::string, std::string> privateFiles;
};

struct NamedFile {
    const char* label;
    // The name in B's journal, from A's home folder and the team's `MDB/`.
    std::string (*name)(const std::string& home, const std::string& mdb);
    // What else B leaves beside the journal: the super-journal of the right form it names, with this list.
    std::string (*superList)(const std::string& home);
};

const NamedFile kNamedFiles[] = {
    {"A's log", [](const std::string& home, const std::string&) { return home + "/x.log"; }, nullptr},
    {"A's settings file", [](const std::string& home, const std::string&) { return home + "/Quilmar.ini"; },
     nullptr},
    {"A's database's journal",
     [](const std::string& home, const std::string&) { return home + "/MDB/" + kTermDb + "-journal"; },
     nullptr},
    {"a super-journal's name in A's folder",
     [](const std::string& home, const std::string&) { return home + "/MDB/" + kTermDb + "-mj0A1B2C9D4"; },
     nullptr},
    {"A's log by a name from A's working folder",
     [](const std::string&, const std::string&) { return std::string("x.log"); }, nullptr},
    {"a super-journal beside the database listing an empty name and A's journal",
     [](const std::string&, const std::string& mdb) { return mdb + "/" + kSystemDb + "-mj00BEEF9A0"; },
     [](const std::string& home) {
         return std::string(1, '\0') + home + "/MDB/" + kTermDb + "-journal" + std::string(2, '\0');
     }},
};

// For the management database and a terminal's, each name above: B's hot journal stands beside the
// database when A's program opens it and writes a row. The write goes through; every private file of A's is
// unchanged.
TEST_F(SqlSuperJournalTest, AMembersJournalNamingAnotherFileLeavesEveryPrivateFileAsItWas) {
    for (const char* db : {kSystemDb, kTermDb}) {
        for (const NamedFile& named : kNamedFiles) {
            SCOPED_TRACE(std::string(db) + ", naming " + named.label);
            const std::string path = mdb + "/" + db;
            const std::string super = named.name(home, mdb);
            ForkedChild b([&]() -> int {
                if (!testuser::Become(testuser::kOperatorB, base)) {
                    return 9;
                }
                Put(path + "-journal", HotJournalNaming(super));
                if (named.superList != nullptr) {
                    Put(super, named.superList(home));
                }
                return 0;
            });
            ASSERT_EQ(b.Wait(20000), 0);
            ForkedChild a([&]() -> int {
                if (!testuser::Become(testuser::kOperatorA, base) || ::chdir(home.c_str()) != 0) {
                    return 9;
                }
                try {
                    sql::Connection conn;
                    conn.Open(path);
                    conn.Execute("INSERT INTO t VALUES (?, 'A')", {std::string(named.label)});
                } catch (const sql::Error& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    return 1;
                }
                return 0;
            });
            EXPECT_EQ(a.Wait(20000), 0) << "A's write";
            ExpectPrivateFilesAsTheyWere();
            PutPrivateFilesBack();
            std::filesystem::remove(path + "-journal");
        }
    }
}

// B puts a named pipe, or his link to A's private log, at the name of the management database's journal:
// A's program neither waits on the pipe nor reads or changes the log, and its open ends (the hot journal it
// cannot read is an error) within the bound.
TEST_F(SqlSuperJournalTest, AMembersPipeOrLinkAtAJournalsNameHoldsNothingUpAndReachesNothing) {
    const std::string journal = mdb + "/" + kSystemDb + "-journal";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a link to A's log");
        ForkedChild b([&]() -> int {
            if (!testuser::Become(testuser::kOperatorB, base)) {
                return 9;
            }
            return (pipe ? ::mkfifo(journal.c_str(), 0660)
                         : ::symlink(privateLog.c_str(), journal.c_str())) == 0
                       ? 0
                       : 1;
        });
        ASSERT_EQ(b.Wait(20000), 0);
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, base)) {
                return 9;
            }
            try {
                sql::Connection conn;
                conn.Open(mdb + "/" + kSystemDb);
                sql::Recordset(conn, "SELECT v FROM t");
            } catch (const sql::Error&) {
            }
            return 0;
        });
        EXPECT_EQ(a.Wait(20000), 0) << "A's open ended";
        ExpectPrivateFilesAsTheyWere();
        std::filesystem::remove(journal);
    }
}

// B keeps swapping a named pipe of his (which the team may open for writing too) with a file SQLite opens for
// reading only while A's program reads the management database: its journal, one that is not hot (looked into
// at every read to see so); the database itself, opened for reading only; the super-journal a hot journal of
// the database names, or the journal listed in that super-journal (beside the terminal's database, naming the
// same super-journal, so that the super-journal is kept). The files a round of A's removes are put back by
// the next. A's program never waits on the pipe: each of its rounds reads the row or fails with an error, and
// all of them end within the bound.
TEST_F(SqlSuperJournalTest, AMembersPipeSwappedWithAFileReadOnlyHoldsNoOpenUp) {
    const std::string system = mdb + "/" + kSystemDb;
    const std::string journal = system + "-journal";
    const std::string super = system + "-mj00BEEF9A0";
    const std::string listed = mdb + "/" + kTermDb + "-journal";
    const std::string pipe = mdb + "/pipe";
    const std::map<std::string, std::string> notHot = {{journal, std::string(512, '\0')}};
    const std::map<std::string, std::string> hot = {
        {journal, HotJournalNaming(super)},
        {super, listed + '\0'},
        {listed, HotJournalNaming(super)},
    };
    const struct {
        const char* label;
        std::string swapped;  // the name B swaps with his pipe
        bool readOnly;
        const std::map<std::string, std::string>& files;
    } cases[] = {{"the journal, looked into for a hot one", journal, false, notHot},
                 {"the database, opened for reading only", system, true, notHot},
                 {"the super-journal named in a hot journal", super, false, hot},
                 {"the journal listed in the super-journal", listed, false, hot}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made where nothing stands at the name (B's pipe may).
        const auto putFiles = [&] {
            for (const auto& [path, bytes] : c.files) {
                const os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660));
                if (fd.Ok() && !os::WriteAll(fd.Get(), bytes)) {
                    return false;
                }
            }
            return true;
        };
        ForkedChild b([&]() -> int {
            if (!testuser::Become(testuser::kOperatorB, base)) {
                return 9;
            }
            return ::mkfifo(pipe.c_str(), 0660) == 0 && ::chmod(pipe.c_str(), 0660) == 0 ? 0 : 1;
        });
        ASSERT_EQ(b.Wait(20000), 0);
        ASSERT_TRUE(putFiles());
        for (const auto& [path, bytes] : c.files) {
            ASSERT_EQ(::chown(path.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        }
        {
            SwapLoop swaps(c.swapped, pipe, testuser::kOperatorB, base);
            ForkedChild a([&]() -> int {
                if (!testuser::Become(testuser::kOperatorA, base)) {
                    return 9;
                }
                // A read of an open connection looks for a hot journal again; the database is opened anew.
                sql::Connection conn;
                int read = 0;
                for (int round = 0; round < 2000; ++round) {
                    try {
                        if (c.readOnly || !conn.IsOpen()) {
                            conn.Close();
                            c.readOnly ? conn.OpenReadOnly(system) : conn.Open(system);
                        }
                        if (*sql::Recordset(conn, "SELECT v FROM t").Field(0) != "team system") {
                            return 1;
                        }
                        ++read;
                    } catch (const sql::Error&) {
                        conn.Close();
                    }
                    if (!putFiles()) {
                        return 2;
                    }
                }
                return read > 0 ? 0 : 3;
            });
            EXPECT_EQ(a.Wait(60000), 0) << "every open of A's ended, reading the row or failing";
            EXPECT_TRUE(swaps.Stop());
        }
        EXPECT_EQ(ValueIn(system), "team system");
        for (const std::string& path : {pipe, journal, super, listed}) {
            std::filesystem::remove(path);
        }
    }
}

// A's program opens the management database for reading only, whether the team may write it or an
// administrator made it read-only (0444): it reads the row, every write is refused, and the file is as it
// was.
TEST_F(SqlSuperJournalTest, ADatabaseOpenedForReadingOnlyIsNeverWritten) {
    const std::string system = mdb + "/" + kSystemDb;
    for (const mode_t mode : {0664, 0444}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(system.c_str(), mode), 0);
        const std::string before = Bytes(system);
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, base)) {
                return 9;
            }
            sql::Connection conn;
            conn.OpenReadOnly(system);
            if (*sql::Recordset(conn, "SELECT v FROM t").Field(0) != "team system") {
                return 1;
            }
            try {
                conn.Execute("UPDATE t SET v = 'written by a reader'");
                return 2;
            } catch (const sql::Error&) {
            }
            return 0;
        });
        EXPECT_EQ(a.Wait(20000), 0) << "read the row, and the write was refused";
        EXPECT_TRUE(Bytes(system) == before);
        EXPECT_FALSE(std::filesystem::exists(system + "-journal"));
    }
}

// B switches a database of the team's to WAL mode with his own SQLite (which leaves no WAL and no shared
// memory behind) and puts his named pipe, which the team may read but not write, at its shared memory's name:
// before A's program opens the database, or while A's connection is open (A's next read). A's program never
// waits on the pipe: the open or the read ends in the database error, with the reason, within the bound.
TEST_F(SqlSuperJournalTest, AMembersPipeAtTheSharedMemoryOfADatabaseInWalModeHoldsNothingUp) {
    for (const bool atOpen : {true, false}) {
        SCOPED_TRACE(atOpen ? "before the open" : "while the connection is open");
        const std::string path = mdb + "/" + (atOpen ? kSystemDb : kTermDb);
        const auto bSwitches = [&] {
            ForkedChild b([&]() -> int {
                if (!testuser::Become(testuser::kOperatorB, base)) {
                    return 9;
                }
                ::umask(007);
                return SwitchToWal(path) && ::mkfifo((path + "-shm").c_str(), 0640) == 0 ? 0 : 1;
            });
            return b.Wait(20000) == 0;
        };
        int opened[2] = {-1, -1};
        int go[2] = {-1, -1};
        ASSERT_EQ(::pipe2(opened, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        const os::UniqueFd openedRead(opened[0]);
        os::UniqueFd openedWrite(opened[1]);
        const os::UniqueFd goRead(go[0]);
        os::UniqueFd goWrite(go[1]);
        if (atOpen) {
            ASSERT_TRUE(bSwitches());
        }
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, base)) {
                return 9;
            }
            char byte = 1;
            sql::Connection conn;
            try {
                conn.Open(path);
                if (!atOpen) {
                    if (*sql::Recordset(conn, "SELECT v FROM t").Field(0) != "team terminal" ||
                        ::write(openedWrite.Get(), &byte, 1) != 1 || ::read(goRead.Get(), &byte, 1) != 1) {
                        return 3;
                    }
                }
                sql::Recordset(conn, "SELECT v FROM t");
                return 1;
            } catch (const sql::Error& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return std::string(e.what()).find(path + ": the database is in WAL mode") != std::string::npos
                           ? 0
                           : 2;
            }
        });
        openedWrite = os::UniqueFd();
        if (!atOpen) {
            char byte = 0;
            ASSERT_EQ(::read(openedRead.Get(), &byte, 1), 1) << "A's connection read the row";
            ASSERT_TRUE(bSwitches());
            ASSERT_EQ(::write(goWrite.Get(), &byte, 1), 1);
        }
        EXPECT_EQ(a.Wait(30000), 0) << "A's program ended with the database error";
        struct stat shm {};
        EXPECT_EQ(::lstat((path + "-shm").c_str(), &shm), 0);
        EXPECT_TRUE(S_ISFIFO(shm.st_mode));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        ExpectPrivateFilesAsTheyWere();
    }
}

// B's database of mode 0770, in WAL mode or with a rollback journal: nothing A's program (umask 007) makes
// beside it while it writes or is refused is wider than a new file of A's (0660), and A's write of the
// database in WAL mode makes nothing at all.
TEST_F(SqlSuperJournalTest, NothingMadeBesideAMembersDatabaseIsWiderThanANewFile) {
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "in WAL mode" : "with a rollback journal");
        const std::string path = mdb + "/" + (wal ? kSystemDb : kTermDb);
        ASSERT_EQ(::chown(path.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
        ForkedChild b([&]() -> int {
            if (!testuser::Become(testuser::kOperatorB, base)) {
                return 9;
            }
            ::umask(007);
            return ::chmod(path.c_str(), 0770) == 0 && (!wal || SwitchToWal(path)) ? 0 : 1;
        });
        ASSERT_EQ(b.Wait(20000), 0);
        std::set<std::string> there;
        for (const auto& e : std::filesystem::directory_iterator(mdb)) {
            there.insert(e.path().string());
        }
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, base)) {
                return 9;
            }
            ::umask(007);
            // Every file A's program made in the folder, each within 0660: their number (100 for a wider
            // one).
            const auto madeByA = [&] {
                int made = 0;
                for (const auto& e : std::filesystem::directory_iterator(mdb)) {
                    struct stat st {};
                    if (!there.contains(e.path().string()) && ::lstat(e.path().c_str(), &st) == 0 &&
                        st.st_uid == testuser::kOperatorA) {
                        made += (st.st_mode & 07777 & ~0660) == 0 ? 1 : 100;
                    }
                }
                return made;
            };
            try {
                sql::Connection conn;
                conn.Open(path);
                conn.BeginTrans();
                conn.Execute("INSERT INTO t VALUES ('A', 'A')");
                const int made = madeByA();
                conn.CommitTrans();
                return made == 1 && !wal ? 0 : 10 + made;
            } catch (const sql::Error&) {
                return madeByA() == 0 && wal ? 0 : 20 + madeByA();
            }
        });
        EXPECT_EQ(a.Wait(30000), 0) << "1x: written, 2x: refused, with x files of A's (100 each a wider one)";
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    }
}

// B keeps exchanging his named pipe with his database (both 0440: the team may read them, not write them) as
// fast as he can while A's program opens the database 50 times, each open for writing failing first and
// tried again for reading only. Each try reads the row or fails with an error within seconds, never waiting
// on the pipe.
TEST_F(SqlSuperJournalTest, AMembersPipeExchangedWithHisDatabaseNeverHoldsAnOpenUp) {
    const std::string path = mdb + "/T70000509.mdb";
    const std::string pipe = mdb + "/T70000509.pipe";
    MakeDatabase(path, "B's own");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0440), 0);
    for (const std::string& file : {path, pipe}) {
        ASSERT_EQ(::chown(file.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0440), 0);
    }
    int read = 0;
    {
        SwapLoop swaps(path, pipe, testuser::kOperatorB, base);
        for (int attempt = 0; attempt < 50; ++attempt) {
            ForkedChild a([&]() -> int {
                if (!testuser::Become(testuser::kOperatorA, base)) {
                    return 9;
                }
                try {
                    sql::Connection conn;
                    conn.Open(path);
                    return *sql::Recordset(conn, "SELECT v FROM t").Field(0) == "B's own" ? 0 : 2;
                } catch (const sql::Error&) {
                    return 1;
                }
            });
            const int code = a.Wait(10000);
            EXPECT_TRUE(code == 0 || code == 1) << "try " << attempt << " ended with " << code;
            read += code == 0 ? 1 : 0;
        }
        EXPECT_TRUE(swaps.Stop());
    }
    EXPECT_GT(read, 0) << "no try read the row";
    EXPECT_EQ(ValueIn(path), "B's own");
}

// A's rename of a terminal writes the terminal's database and the management database (attached) in one
// commit; SQLite ties the two journals together with a super-journal beside the terminal's database. Killed
// after both files were written, before the super-journal is removed: when B's program opens the management
// database (as a start-up does) and then the terminal's, both hold what they held before the commit, and no
// journal is left.
TEST_F(SqlSuperJournalTest, ACommitOverTwoDatabasesKilledBeforeItsSuperJournalGoesRollsBackInBoth) {
    const std::string system = mdb + "/" + kSystemDb;
    const std::string terminal = mdb + "/" + kTermDb;
    // In A's runtime folder (Become makes it), where A's child may write its steps.
    const std::string log = base + "/run-" + std::to_string(testuser::kOperatorA) + "/steps";
    const auto commit = [&] {
        if (!testuser::Become(testuser::kOperatorA, base)) {
            return false;
        }
        sql::Connection conn;
        conn.Open(terminal);
        conn.Execute("ATTACH DATABASE ? AS quilmar_system", {system});
        conn.BeginTrans();
        conn.Execute("UPDATE t SET v = 'renamed terminal'");
        conn.Execute("UPDATE quilmar_system.t SET v = 'renamed system'");
        conn.CommitTrans();
        return true;
    };
    ASSERT_EQ(crash_sweep::RunChild(0, commit, log), 0);
    EXPECT_EQ(ValueIn(system), "renamed system");
    EXPECT_EQ(ValueIn(terminal), "renamed terminal");
    const std::vector<std::string> steps = crash_sweep::ReadSteps(log);
    const auto removal = std::find_if(steps.begin(), steps.end(), [](const std::string& step) {
        return step.starts_with(std::string("delete ") + kTermDb + "-mj");
    });
    ASSERT_NE(removal, steps.end()) << "the commit made no super-journal";

    for (const char* db : {kSystemDb, kTermDb}) {
        sql::Connection conn;
        conn.Open(mdb + "/" + db);
        conn.Execute("UPDATE t SET v = ?", {std::string("before ") + db});
    }
    const int killed = crash_sweep::RunChild(removal - steps.begin() + 1, commit);
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
    EXPECT_TRUE(std::filesystem::exists(system + "-journal"));
    EXPECT_TRUE(std::filesystem::exists(terminal + "-journal"));

    ForkedChild b([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, base)) {
            return 9;
        }
        try {
            std::string values;
            for (const std::string& path : {system, terminal}) {
                sql::Connection conn;
                conn.Open(path);
                values += *sql::Recordset(conn, "SELECT v FROM t").Field(0) + ";";
            }
            return values == std::string("before ") + kSystemDb + ";before " + kTermDb + ";" ? 0 : 1;
        } catch (const sql::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    });
    EXPECT_EQ(b.Wait(20000), 0) << "both databases as they were before the commit";
    EXPECT_EQ(ValueIn(system), std::string("before ") + kSystemDb);
    EXPECT_EQ(ValueIn(terminal), std::string("before ") + kTermDb);
    for (const auto& e : std::filesystem::directory_iterator(mdb)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == kSystemDb || name == kTermDb) << "left behind: " << name;
    }
    ExpectPrivateFilesAsTheyWere();
}

// The program's connections open, write and remove their files through a layer of their own: SQLite's own
// unix layer stays the default, each of its system calls the one it came with.
TEST(SqlFileLayer, LeavesSQLitesOwnFileLayerAsItIs) {
    TempDir dir;
    MakeDatabase(dir.File(kTermDb), "row");
    {
        sql::Connection conn;
        conn.Open(dir.File(kTermDb));
        conn.BeginTrans();
        conn.Execute("UPDATE t SET v = 'written'");
        conn.CommitTrans();
    }
    EXPECT_TRUE(sql::RemoveFile(dir.File(kTermDb)));
    sqlite3_vfs* const unix = sqlite3_vfs_find("unix");
    ASSERT_NE(unix, nullptr);
    EXPECT_EQ(sqlite3_vfs_find(nullptr), unix);
    for (const char* call = unix->xNextSystemCall(unix, nullptr); call != nullptr;
         call = unix->xNextSystemCall(unix, call)) {
        const sqlite3_syscall_ptr inUse = unix->xGetSystemCall(unix, call);
        if (sql::PassesThrough(call, inUse)) {
            continue;
        }
        ASSERT_EQ(unix->xSetSystemCall(unix, call, nullptr), SQLITE_OK);
        EXPECT_EQ(inUse, unix->xGetSystemCall(unix, call)) << call;
    }
}

// The layer's stand-ins for the unix layer's "open" and "fchmod" leave SQLite's own opens as they were: a
// journal SQLite makes through its own layer beside a database of mode 0770 takes the database's mode, as
// SQLite gives it (through the program's layer it would take no execute bit). The umask takes the group's
// bits from the new journal, so that SQLite's own fchmod is what gives them back.
TEST(SqlFileLayer, LeavesSQLitesOwnOpensAsTheyAre) {
    TempDir dir;
    const std::string path = dir.File(kTermDb);
    MakeDatabase(path, "row");
    ASSERT_EQ(::chmod(path.c_str(), 0770), 0);
    const mode_t umaskBefore = ::umask(077);
    sqlite3* bare = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &bare, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(bare, "BEGIN; UPDATE t SET v = 'bare'", nullptr, nullptr, nullptr), SQLITE_OK);
    struct stat journal {};
    EXPECT_EQ(::stat((path + "-journal").c_str(), &journal), 0);
    EXPECT_EQ(journal.st_mode & 07777, 0770);
    EXPECT_EQ(sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(bare);
    ::umask(umaskBefore);
}

// A program started with its standard input and output closed: SQLite's unix layer never lets a database
// take one of the three standard descriptors (a stray write there would land in it) and opens /dev/null in
// their place first. That open of its own goes through as SQLite makes it, so the database opens, is written
// and reads as in any other program.
TEST(SqlFileLayer, ADatabaseOpensWithTheStandardDescriptorsClosed) {
    TempDir dir;
    const std::string path = dir.File(kTermDb);
    MakeDatabase(path, "before");
    ForkedChild program([&]() -> int {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        try {
            sql::Connection conn;
            conn.Open(path);
            conn.Execute("UPDATE t SET v = 'written with no standard input'");
            return *sql::Recordset(conn, "SELECT v FROM t").Field(0) == "written with no standard input" ? 0
                                                                                                         : 2;
        } catch (const sql::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    });
    EXPECT_EQ(program.Wait(20000), 0) << "1: the open or the write failed; 2: another row read";
    EXPECT_EQ(ValueIn(path), "written with no standard input");
}

// The management database stays open while a terminal's connection attaches it and lets it go again, as
// every change of a terminal's registration does: no descriptor is left behind by any of them.
TEST(SqlFileLayer, AttachingAnOpenDatabaseAgainAndAgainLeavesNothingOpen) {
    TempDir dir;
    MakeDatabase(dir.File(kSystemDb), "system");
    MakeDatabase(dir.File(kTermDb), "terminal");
    sql::Connection system;
    system.Open(dir.File(kSystemDb));
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = descriptors();
    for (int round = 0; round < 20; ++round) {
        sql::Connection terminal;
        terminal.Open(dir.File(kTermDb));
        terminal.Execute("ATTACH DATABASE ? AS quilmar_system", {dir.File(kSystemDb)});
        terminal.BeginTrans();
        terminal.Execute("UPDATE t SET v = ?", {std::to_string(round)});
        terminal.Execute("UPDATE quilmar_system.t SET v = ?", {std::to_string(round)});
        terminal.CommitTrans();
        terminal.Execute("DETACH DATABASE quilmar_system");
    }
    EXPECT_EQ(descriptors(), before);
    EXPECT_EQ(ValueIn(dir.File(kSystemDb)), "19");
}

// A database another program left in WAL mode (the program itself never sets it) is refused, with the
// reason, whether it was so at the open or was switched while the connection was open; nothing is made
// beside it and its rows stay as they are.
TEST(SqlFileLayer, ADatabaseInWalModeIsRefusedAtOpenAndWhenSwitchedLater) {
    for (const bool atOpen : {true, false}) {
        SCOPED_TRACE(atOpen ? "at open" : "switched while open");
        TempDir dir;
        const std::string path = dir.File(kTermDb);
        MakeDatabase(path, "before WAL mode");
        sql::Connection conn;
        if (atOpen) {
            ASSERT_TRUE(SwitchToWal(path));
        } else {
            conn.Open(path);
            ASSERT_EQ(*sql::Recordset(conn, "SELECT v FROM t").Field(0), "before WAL mode");
            ASSERT_TRUE(SwitchToWal(path));
        }
        try {
            if (atOpen) {
                conn.Open(path);
            }
            sql::Recordset(conn, "SELECT v FROM t");
            ADD_FAILURE() << "the database in WAL mode was read";
        } catch (const sql::Error& e) {
            ExpectRefusedInWalMode(e, path);
        }
        conn.Close();
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{kTermDb});
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, "unix"), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT v FROM t", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "written in WAL mode");
        sqlite3_finalize(stmt);
        sqlite3_close(other);
    }
}

}  // namespace
