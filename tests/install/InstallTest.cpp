// The installer program run on a fresh folder and on one that already holds the installed files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sql/Sql.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilmar-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        programDir = root / "Quilmar";
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the installer as its own process; its exit status.
    int RunInstaller() {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::execl(QUILMAR_INSTALLER, QUILMAR_INSTALLER, programDir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The same under the umask a team's operators use.
    int RunInstallerWithTeamUmask() {
        const mode_t saved = ::umask(007);
        const int status = RunInstaller();
        ::umask(saved);
        return status;
    }
    fs::path Db() const { return programDir / "MDB" / "KR7720RMT.MDB"; }
    fs::path Ini() const { return programDir / "KR7720RMT.INI"; }

    fs::path root;
    fs::path programDir;
};

struct ColumnInfo {
    std::string name;
    bool notNull;
    int keyPosition;  // 0 when not part of the primary key
};

std::vector<ColumnInfo> Columns(sql::Connection& conn, const std::string& table) {
    std::vector<ColumnInfo> columns;
    for (sql::Recordset rs(conn, "SELECT name, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid",
                           {table});
         !rs.IsEOF(); rs.MoveNext()) {
        columns.push_back({*rs.Field(0), *rs.Field(1) == "1", std::stoi(*rs.Field(2))});
    }
    return columns;
}

TEST_F(InstallerTest, CreatesTheManagementDatabaseWithExactlyTheTablesAndColumns) {
    ASSERT_EQ(RunInstaller(), 0);
    sql::Connection conn;
    conn.Open(Db().string());

    std::vector<std::string> tables;
    for (sql::Recordset rs(conn, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
         !rs.IsEOF(); rs.MoveNext()) {
        tables.push_back(*rs.Field(0));
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"M_TERMINFO", "M_USER"}));

    std::vector<std::string> expected = {"TERM_ID", "TENANTO_ID", "TERM_NAME", "TUHO_MODE"};
    for (int n = 1; n <= 19; ++n) {
        expected.push_back("LAST_UPDATE" + std::to_string(n));
    }
    expected.push_back("LAST_READDATE");
    expected.push_back("LAST_WRITEDATE");
    const std::vector<ColumnInfo> terminfo = Columns(conn, "M_TERMINFO");
    ASSERT_EQ(terminfo.size(), 25u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(terminfo[i].name, expected[i]);
        EXPECT_EQ(terminfo[i].keyPosition, i == 0 ? 1 : 0) << expected[i];
    }
    EXPECT_TRUE(terminfo[0].notNull);
    // The recordset the program uses to count them agrees.
    EXPECT_EQ(sql::Recordset(conn, "SELECT * FROM M_TERMINFO ORDER BY TERM_ID").FieldCount(), 25);

    const std::vector<ColumnInfo> user = Columns(conn, "M_USER");
    ASSERT_EQ(user.size(), 4u);
    EXPECT_EQ(user[0].name, "USER_NAME");
    EXPECT_EQ(user[0].keyPosition, 1);
    EXPECT_EQ(user[1].name, "USER_PASS");
    EXPECT_EQ(user[2].name, "USER_KENGEN");
    EXPECT_EQ(user[3].name, "USER_DSPFLG");

    // Nothing but the two installed databases is left in their folder (no temporary file).
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(programDir / "MDB")) {
        files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"KR7720RMT.MDB", "Prt_Data.mdb"}));
    EXPECT_EQ(sql::Recordset(conn, "SELECT * FROM M_USER").RecordCount(), 0);
    EXPECT_EQ(sql::Recordset(conn, "PRAGMA journal_mode").Field(0), "delete");
}

TEST_F(InstallerTest, TablesTakeWhatTheProgramWritesAndRefuseWhatDoesNotFit) {
    ASSERT_EQ(RunInstaller(), 0);
    sql::Connection conn;
    conn.Open(Db().string());
    sql::Params row = {"ABCD0001", "0001", std::string(20, 'x') + "送信機登録情報テーブル物件名称", "3"};
    row.resize(25, sql::Value("20261214093000"));
    std::string marks = "?";
    for (int i = 1; i < 25; ++i) {
        marks += ",?";
    }
    conn.Execute("INSERT INTO M_TERMINFO VALUES (" + marks + ")", row);
    EXPECT_EQ(
        sql::Recordset(conn, "SELECT TUHO_MODE FROM M_TERMINFO WHERE TERM_ID = ?", {"abcd0001"}).Field(0),
        "3");

    sql::Params longId = row;
    longId[0] = "ABCD00012";
    EXPECT_THROW(conn.Execute("INSERT INTO M_TERMINFO VALUES (" + marks + ")", longId), sql::Error);

    conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?, ?)", {"o'neil 担当者", "pass%_16bytes___", "1", "1"});
    // A password is stored as its salted hash in libsodium's string form, up to 127 characters.
    conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?, ?)", {"hash", std::string(127, 'h'), "1", "1"});
    EXPECT_THROW(conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?, ?)", {"O'NEIL 担当者", "x", "0", "1"}),
                 sql::Error);
    EXPECT_THROW(
        conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?, ?)", {"u", std::string(129, 'h'), "0", "1"}),
        sql::Error);
    EXPECT_THROW(conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?, ?)", {"u", "p", "x", "1"}), sql::Error);
}

TEST_F(InstallerTest, DefaultSettingsFileHoldsEveryKeyAtItsDefaultWithCrlf) {
    ASSERT_EQ(RunInstaller(), 0);
    const std::string expected =
        "[PCMODE]\r\nPcMode=0\r\n\r\n"
        "[COMM]\r\nCommMode=0\r\nPortNo=1\r\n\r\n"
        "[COMBPS]\r\nBps=4\r\n\r\n"
        "[MODEM]\r\nCmd01=ATB0E0L3M2TQ0V1X1&K0&P1\r\nCmd02=AT%C0+MS=0,0,300,300\r\n\r\n"
        "[CODE]\r\nCode=9846\r\nLineChangePin=9361\r\nNyutaiLoginName=vorn\r\nNyutaiPassword=vorn_QKL\r\n\r\n"
        "[LOG]\r\nLog=0\r\n\r\n"
        "[TYPEC]\r\nSysCode=FFFF\r\nSvcCode1=FFFF\r\nIdOffset=0\r\n\r\n"
        "[FTP]\r\nFtpPortno=17000\r\nFtpLoginname=LX-PB4471\r\nFtpPassword=LX-PB4471\r\nFtpTimeOut="
        "5000\r\n\r\n"
        "[DEBUG]\r\nTraceLog=0\r\n\r\n"
        "[CardReader]\r\nCARDREADER=0\r\n\r\n"
        "[ADMIN]\r\nName=mordakine\r\nPassword=tolvink\r\n\r\n";
    EXPECT_EQ(ReadBytes(Ini()), expected);
}

TEST_F(InstallerTest, SecondRunLeavesExistingFilesUntouched) {
    ASSERT_EQ(RunInstaller(), 0);
    {
        sql::Connection conn;
        conn.Open(Db().string());
        conn.Execute("INSERT INTO M_USER VALUES ('operator', 'pw', 1, 1)");
    }
    std::ofstream(Ini(), std::ios::app) << "[EXTRA]\r\nKey=operator's value\r\n";
    const std::string dbBytes = ReadBytes(Db());
    const std::string iniBytes = ReadBytes(Ini());
    const auto dbTime = fs::last_write_time(Db());

    ASSERT_EQ(RunInstaller(), 0);
    EXPECT_EQ(ReadBytes(Db()), dbBytes);
    EXPECT_EQ(ReadBytes(Ini()), iniBytes);
    EXPECT_EQ(fs::last_write_time(Db()), dbTime);
}

TEST_F(InstallerTest, ExistingFileThatIsNotADatabaseIsKeptToo) {
    fs::create_directories(programDir / "MDB");
    std::ofstream(Db()) << "operator data";
    ASSERT_EQ(RunInstaller(), 0);
    EXPECT_EQ(ReadBytes(Db()), "operator data");
    EXPECT_TRUE(fs::exists(Ini()));
}

// The folder at `path` made by the installer under the team's umask: a folder, 0770.
void ExpectMadeFolder(const fs::path& path) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 07777, 0770u) << path;
}

// The folders the program would otherwise make on first use are made by the installer, under the umask it
// runs with (a team's 007 here): every one of them in a folder that has none.
TEST_F(InstallerTest, MakesEveryFolderTheProgramWritesIn) {
    fs::create_directories(programDir);
    ASSERT_EQ(RunInstallerWithTeamUmask(), 0);
    for (const char* name : {"OPE", "COMM", "FTP", "RIREKI", "ERR"}) {
        ExpectMadeFolder(programDir / name);
    }
}

// One already there is kept as it is, with what it holds, and the others are made beside it.
TEST_F(InstallerTest, MakesTheFoldersTheProgramWritesInWhereMissing) {
    fs::create_directories(programDir / "COMM");
    fs::permissions(programDir / "COMM", fs::perms::owner_all);
    std::ofstream(programDir / "COMM" / "COMM.LOG") << "earlier entries";
    ASSERT_EQ(RunInstallerWithTeamUmask(), 0);
    for (const char* name : {"OPE", "FTP", "RIREKI", "ERR"}) {
        ExpectMadeFolder(programDir / name);
    }
    EXPECT_EQ(fs::status(programDir / "COMM").permissions(), fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(programDir / "COMM" / "COMM.LOG"), "earlier entries");
}

// A file where one of those folders belongs is not taken for it: the installer fails and says so.
TEST_F(InstallerTest, AFileInPlaceOfAFolderFailsTheInstall) {
    fs::create_directories(programDir);
    std::ofstream(programDir / "RIREKI") << "in the way";
    EXPECT_EQ(RunInstaller(), 1);
    EXPECT_EQ(ReadBytes(programDir / "RIREKI"), "in the way");
}

TEST_F(InstallerTest, FailureLeavesNoHalfMadeFiles) {
    // MDB exists as a plain file, so the database folder cannot be made.
    fs::create_directories(programDir);
    std::ofstream(programDir / "MDB") << "in the way";
    EXPECT_NE(RunInstaller(), 0);
    EXPECT_FALSE(fs::exists(Ini()));
    EXPECT_EQ(std::distance(fs::directory_iterator(programDir), fs::directory_iterator()), 1);
}

}  // namespace
