// Creation of MDB/T<TERM_ID>.mdb: results, what the file holds afterwards, the state of TermConn, replacement
// of an existing file, a refused table in the middle, refused IDs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExpectedSchema.h"
#include "ProgramFolder.h"
#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "platform/sql/Sql.h"

namespace {

namespace fs = std::filesystem;

// The terminal whose file each test creates. "ZZ999999" is a second terminal used where another
// connection or file must exist.
const std::string kTermId = "AB000001";

// Opens its own connection rather than TermConn and lists the tables in rowid order, which is
// their creation order.
std::vector<std::string> TablesIn(const std::string& path) {
    sql::Connection conn;
    conn.Open(path);
    sql::Recordset rs(conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    std::vector<std::string> names;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        names.push_back(rs.Field(0).value_or(""));
    }
    return names;
}

// The names of layout tables first to last - 1, in layout order; (0, 9) gives the first nine.
std::vector<std::string> ExpectedNames(std::size_t first, std::size_t last) {
    std::vector<std::string> names;
    for (std::size_t i = first; i < last; ++i) {
        names.push_back(ExpectedTermDbTables().at(i).name);
    }
    return names;
}

std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        files.push_back(entry.path().string());
    }
    return files;
}

// Counts through a separate connection, so the result does not depend on TermConn.
long RowCount(const std::string& path, const std::string& table) {
    sql::Connection conn;
    conn.Open(path);
    sql::Recordset rs(conn, "SELECT COUNT(*) FROM " + sql::QuoteIdent(table));
    return std::stol(rs.Field(0).value_or("-1"));
}

TEST(TermDbCreation, NewFileHoldsAllTablesEmptyAndTermConnEndsEmpty) {
    ProgramFolder folder;
    // Connected to another terminal before: creation still leaves TermConn empty.
    ASSERT_EQ(TermDbCreator::CreateTermDb("ZZ999999"), TermDbCreator::kDone);
    ASSERT_EQ(CDbAccess::ConnectTermDb("ZZ999999"), 1);

    EXPECT_EQ(TermDbCreator::CreateTermDb(kTermId), TermDbCreator::kDone);
    EXPECT_TRUE(TermConn.IsEmpty());
    // The file holds all 23 tables, named and ordered as in the layout, and nothing else.
    EXPECT_EQ(TablesIn(folder.TermDbPath(kTermId)), ExpectedNames(0, 23));
    for (const sql::TableDef& table : TermDbSchema::Tables()) {
        EXPECT_EQ(RowCount(folder.TermDbPath(kTermId), table.name), 0) << table.name;
    }
}

TEST(TermDbCreation, ExistingFileIsReplacedAndItsDataGone) {
    ProgramFolder folder;
    const std::string path = folder.TermDbPath(kTermId);
    ASSERT_EQ(TermDbCreator::CreateTermDb(kTermId), TermDbCreator::kDone);
    {
        sql::Connection conn;
        conn.Open(path);
        // Writes a row and an extra table through a connection that closes at the end of the
        // block, so replacing the file must drop both.
        conn.Execute("INSERT INTO \"M_SIGNAL\" (\"TERM_ID\") VALUES (?)", {kTermId});
        conn.Execute("CREATE TABLE \"LEFTOVER\" (x)");
    }
    ASSERT_EQ(RowCount(path, "M_SIGNAL"), 1);

    EXPECT_EQ(TermDbCreator::CreateTermDb(kTermId), TermDbCreator::kDone);
    EXPECT_EQ(TablesIn(path), ExpectedNames(0, 23));
    EXPECT_EQ(RowCount(path, "M_SIGNAL"), 0);
}

TEST(TermDbCreation, FileThatIsNoDatabaseAndItsStaleJournalAreReplaced) {
    ProgramFolder folder;
    const std::string path = folder.TermDbPath(kTermId);
    // The file is not a database and a journal sits beside it, so creation must not open the file
    // or replay the journal.
    std::ofstream(path) << "not a database";
    std::ofstream(path + "-journal") << "left over by a crash";

    EXPECT_EQ(TermDbCreator::CreateTermDb(kTermId), TermDbCreator::kDone);
    EXPECT_EQ(TablesIn(path), ExpectedNames(0, 23));
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

TEST(TermDbCreation, RefusedTenthTableStopsTheSequenceAndKeepsTheFirstNine) {
    ProgramFolder folder;
    std::vector<sql::TableDef> tables = TermDbSchema::Tables();
    ASSERT_EQ(tables.at(9).name, "M_KAIJYOANSHO");
    // Copying the first column gives table 9 a second column of the same name, so its CREATE TABLE
    // fails.
    tables[9].columns.push_back(tables[9].columns.front());  // a second TERM_ID column: SQLite refuses it

    testing::internal::CaptureStdout();
    const int result = TermDbCreator::CreateTermDb(kTermId, tables);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, TermDbCreator::kTableFailed);
    EXPECT_TRUE(TermConn.IsEmpty());
    // The nine tables created before the failure remain in the file.
    EXPECT_EQ(TablesIn(folder.TermDbPath(kTermId)), ExpectedNames(0, 9));
    EXPECT_NE(out.find("Error #"), std::string::npos) << out;
    EXPECT_NE(out.find("duplicate column"), std::string::npos) << out;
}

TEST(TermDbCreation, MissingMdbFolderFailsCreatingTheFileAndLeavesTermConnAlone) {
    ProgramFolder folder(/*withMdbFolder=*/false);
    // MDB is created, then moved away after the connection is made, so the new file cannot be
    // created while TermConn holds another terminal.
    fs::create_directory(folder.Root() / "MDB");
    ASSERT_EQ(TermDbCreator::CreateTermDb("ZZ999999"), TermDbCreator::kDone);
    ASSERT_EQ(CDbAccess::ConnectTermDb("ZZ999999"), 1);
    sql::Connection* before = TermConn.Get();
    fs::rename(folder.Root() / "MDB", folder.Root() / "MDB.away");

    testing::internal::CaptureStdout();
    const int result = TermDbCreator::CreateTermDb(kTermId);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, TermDbCreator::kFileFailed);
    // The same connection object remains, so a failure to create the file leaves the existing
    // connection alone.
    EXPECT_EQ(TermConn.Get(), before);
    EXPECT_FALSE(out.empty());
    // Creation did not recreate the missing MDB folder.
    EXPECT_FALSE(fs::exists(folder.Root() / "MDB"));
}

// A TERM_ID that could name another file, or none, is refused before anything on disk is touched.
class TermDbCreationRefusedId : public ::testing::TestWithParam<std::string> {};

TEST_P(TermDbCreationRefusedId, FailsAndTouchesNoFile) {
    ProgramFolder folder;
    // A file that is already there, so any deletion or added file shows up in the comparison.
    std::ofstream(folder.Root() / "MDB" / "keep.mdb") << "x";
    const std::vector<std::string> before = FilesUnder(folder.Root());

    EXPECT_EQ(TermDbCreator::RecreateTermDbFile(GetParam()), 0);
    EXPECT_EQ(TermDbCreator::CreateTermDb(GetParam()), TermDbCreator::kFileFailed);
    EXPECT_EQ(FilesUnder(folder.Root()), before);
    EXPECT_FALSE(fs::exists(folder.Root() / "T..mdb"));
}

// The refused IDs are: empty, seven and nine characters, path separators, a dot, an embedded NUL
// (the length 8 keeps it in the string), a tab, DEL, and full-width letters. The literals are
// split because "\0" and "\x7f" would otherwise swallow the following digits into the escape.
// Tests are named by index, since these strings are not valid test names.
INSTANTIATE_TEST_SUITE_P(Ids, TermDbCreationRefusedId,
                         ::testing::Values("", "AB00001", "AB0000001", "../../ab", "AB/00001", "AB\\00001",
                                           "AB.00001",
                                           std::string("AB\0"
                                                       "00001",
                                                       8),
                                           "AB\t00001",
                                           "AB\x7f"
                                           "00001",
                                           "ＡＢ0001"),
                         [](const auto& info) { return "Id" + std::to_string(info.index); });

}  // namespace
