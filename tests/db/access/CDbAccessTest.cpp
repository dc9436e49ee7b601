/*
 * Exercises the CDbAccess calls that fill and empty the global connection slots TermConn,
 * CardSearchConn, CsvConn and SystemConn, on a temporary program folder where SystemDbFixture
 * installs the management database and connects SystemConn before each case. The cases check that
 * a terminal ID becomes a file path only when it can name a file, that a connect never creates a
 * missing file, and that a second connect replaces the first. They also check that the card-search
 * connection cannot write. They fix the exact text of the trace log lines and of ReportAdoErrors's
 * printout, so a change to either format must change these expectations.
 */
#include <gtest/gtest.h>

#include "core/TimeStamp.h"
#include "db/DbPaths.h"
#include "db/TermDbSchema.h"
#include "platform/text/Text.h"
#include "tests/db/access/SystemDbFixture.h"
#include "tests/support/BadTermIds.h"

namespace {

class CDbAccessTest : public SystemDbFixture {
  protected:
    // An empty terminal database file for an ID.
    void MakeTermDb(const std::string& termId) const {
        // Leaves a database file with no tables at the ID's path, which is enough for
        // ConnectTermDb to return 1.
        sql::Connection conn;
        conn.Create(*DbPaths::TermDbPath(termId));
    }
    // The trace log is one file per local day, named from LocalNow with the DBGLog%Y%m%d.LOG
    // pattern, so this reads the file of the current day.
    std::string DebugLog() const { return folder_.Read(FormatTime("DBGLog%Y%m%d.LOG", LocalNow())); }
};

TEST_F(CDbAccessTest, MissingTerminalDatabaseConnectsNothingAndCreatesNothing) {
    // Settings is reset by the fixture, so the debug log lines the checks below read are written
    // only because TraceLog is set here.
    Settings.TraceLog = 1;
    MakeTermDb("00000001");
    ASSERT_EQ(CDbAccess::ConnectTermDb("00000001"), 1);
    // 00000002 has no file, so the connect returns 0, and the Exists check below shows it did not
    // create one.
    EXPECT_EQ(CDbAccess::ConnectTermDb("00000002"), 0);
    // The failed connect also empties the slot that the 00000001 connect filled just before it.
    EXPECT_TRUE(TermConn.IsEmpty());
    EXPECT_FALSE(folder_.Exists("MDB/T00000002.mdb"));
    // The log is written in CP932, so it is converted before it is searched for the connect and
    // result lines.
    const std::string log = text::FromCp932(DebugLog());
    EXPECT_NE(log.find("MDB接続(TERM) NAME:" + folder_.Path("MDB/T00000002.mdb")), std::string::npos) << log;
    EXPECT_NE(log.find("MDB接続結果(TERM) RETE:0"), std::string::npos);
}

TEST_F(CDbAccessTest, SecondConnectReplacesTheFirst) {
    MakeTermDb("00000001");
    MakeTermDb("00000002");
    ASSERT_EQ(CDbAccess::ConnectTermDb("00000001"), 1);
    ASSERT_EQ(CDbAccess::ConnectTermDb("00000002"), 1);
    // Path() of the slot's connection shows that the second file took the first one's place.
    EXPECT_EQ(TermConn->Path(), folder_.Path("MDB/T00000002.mdb"));
}

TEST_F(CDbAccessTest, IdsThatCannotNameAFileConnectNothing) {
    // A file one folder up that a path-walking ID would reach.
    sql::Connection outside;
    outside.Create(folder_.Path("T.mdb"));
    outside.Close();
    // Every ID here is refused by all three connect calls: seven or nine characters, a path
    // separator, a dot, a trailing newline, or the empty string.
    for (const char* id :
         {"../T", "/../T", "1234567", "123456789", "abc/defg", "abc.defg", "abc\\defg", "1234567\n", ""}) {
        EXPECT_EQ(CDbAccess::ConnectTermDb(id), 0) << id;
        EXPECT_TRUE(TermConn.IsEmpty()) << id;
        EXPECT_EQ(CDbAccess::ConnectCsvDb(id), 0) << id;
        EXPECT_EQ(CDbAccess::ConnectCardSearchDb(id), 0) << id;
    }
    // IsValidTermId accepts a space and a hyphen, so it is looser than the registration check: the
    // refused IDs above all carry a separator, a dot, a control character or a wrong length.
    EXPECT_TRUE(DbPaths::IsValidTermId("AB 12-34"));
}

// Only 8 digits are registered; a terminal an earlier version listed under another ID still opens.
TEST_F(CDbAccessTest, OnlyDigitsAreRegisteredButAnOddListedIdStillOpens) {
    // These cover the lowest and highest eight-digit values.
    for (const char* id : {"00000000", "12345678", "99999999"}) {
        EXPECT_TRUE(DbPaths::IsRegistrableTermId(id)) << id;
    }
    // The name of each bad ID is printed on a failure to say which one passed.
    for (const BadTermId& bad : kBadTermIds) {
        EXPECT_FALSE(DbPaths::IsRegistrableTermId(bad.id)) << bad.name;
    }
    // AB12345C fails the registration check yet connects, so a file already named with such an ID
    // stays reachable.
    MakeTermDb("AB12345C");
    EXPECT_EQ(CDbAccess::ConnectTermDb("AB12345C"), 1);
}

TEST_F(CDbAccessTest, DisconnectWithoutConnectionOnlyLogsSuccess) {
    Settings.TraceLog = 1;
    CDbAccess::DisconnectTermDb();
    // substr(8) drops the first eight characters of the line; the exact match also shows that a
    // disconnect with nothing connected writes only this result line.
    EXPECT_EQ(text::FromCp932(DebugLog()).substr(8), "  MDB切断結果(TERM) RETE:1\r\n");
    CDbAccess::DisconnectCardSearchDb();
    CDbAccess::DisconnectCsvDb();
    // Disconnecting the two visiting slots when nothing is open leaves them empty and does not
    // throw.
    EXPECT_TRUE(CardSearchConn.IsEmpty());
}

TEST_F(CDbAccessTest, VisitingConnectionsOpenAndEmpty) {
    MakeTermDb("00000003");
    // The card-search and CSV connects open the terminal's file into their own slots without
    // TermConn being connected.
    ASSERT_EQ(CDbAccess::ConnectCardSearchDb("00000003"), 1);
    ASSERT_EQ(CDbAccess::ConnectCsvDb("00000003"), 1);
    EXPECT_TRUE(CardSearchConn->IsOpen());
    CDbAccess::DisconnectCardSearchDb();
    CDbAccess::DisconnectCsvDb();
    EXPECT_TRUE(CardSearchConn.IsEmpty());
    EXPECT_TRUE(CsvConn.IsEmpty());
}

TEST_F(CDbAccessTest, CardSearchConnectionOnlyReads) {
    MakeTermDb("00000003");
    ASSERT_EQ(CDbAccess::ConnectCardSearchDb("00000003"), 1);
    const sql::TableDef& counts = *TermDbSchema::Find("M_CARDCOUNT");
    // CREATE TABLE through the card-search connection throws sql::Error: that slot cannot write.
    EXPECT_THROW(sql::CreateTable(*CardSearchConn, counts), sql::Error);
    ASSERT_EQ(CDbAccess::ConnectCsvDb("00000003"), 1);
    sql::CreateTable(*CsvConn, counts);
    // The read-only connection sees the table the CSV connection made, with no rows, so both work
    // on the same file.
    EXPECT_EQ(sql::Recordset(*CardSearchConn, "SELECT COUNT(*) FROM M_CARDCOUNT").Field(0), "0");
    CDbAccess::DisconnectCardSearchDb();
    CDbAccess::DisconnectCsvDb();
}

TEST_F(CDbAccessTest, SystemDatabaseDisconnectLogsItsLines) {
    Settings.TraceLog = 1;
    CDbAccess::DisconnectSystemDb();
    const std::string log = text::FromCp932(DebugLog());
    EXPECT_NE(log.find("  MDB切断(SYSTEM)\r\n"), std::string::npos) << log;
    // The result line has a full-width space before (SYSTEM), unlike the TERM lines; the match is
    // exact, so the space is part of the format.
    EXPECT_NE(log.find("  MDB切断結果　(SYSTEM) RETE:1\r\n"), std::string::npos) << log;
    // After a disconnect the slot still holds its object; only the connection is closed.
    EXPECT_FALSE(SystemConn->IsOpen());
}

TEST_F(CDbAccessTest, FailedSystemConnectKeepsTheUnopenedObject) {
    // Without the installed management database file, ConnectSystemDb has nothing to open and
    // returns 0.
    std::filesystem::remove(folder_.Path("MDB/KR7720RMT.MDB"));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CDbAccess::ConnectSystemDb(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // On this failure the slot keeps a connection object that is not open, while a failed TERM
    // connect leaves its slot empty.
    EXPECT_FALSE(SystemConn.IsEmpty());
    EXPECT_FALSE(SystemConn->IsOpen());
    EXPECT_NE(out.find("Error #"), std::string::npos) << out;
    EXPECT_NE(out.find(" (Source: "), std::string::npos) << out;
}

TEST_F(CDbAccessTest, ReportListsEachErrorInFiveLines) {
    try {
        // The failure is caught so that its error stays in the connection's Errors list for the
        // report.
        SystemConn->Execute("SELECT * FROM NO_SUCH_TABLE");
    } catch (const sql::Error&) {
    }
    ASSERT_EQ(SystemConn->Errors().size(), 1u);
    const sql::ErrorItem& e = SystemConn->Errors().front();
    ::testing::internal::CaptureStdout();
    // ReportAdoErrors returns 0 and prints each ErrorItem as five lines: the number, the
    // description after one space, then source, SQL state and native error, each in parentheses.
    EXPECT_EQ(CDbAccess::ReportAdoErrors(SystemConn), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error #" + std::to_string(e.number) + "\n " + e.description + "\n (Source: " + e.source +
                  ")\n (SQL State: " + e.sqlState + ")\n (NativeError: " + std::to_string(e.nativeError) +
                  ")\n");
}

TEST_F(CDbAccessTest, ReportOnEmptyConnectionPrintsTheComError) {
    ::testing::internal::CaptureStdout();
    // TermConn was never connected; the report prints a COM-style error block with code 80004003
    // instead of throwing.
    CDbAccess::ReportAdoErrors(TermConn);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error\n\tCode = 80004003\n\tCode meaning = Invalid pointer\n\tSource = \n\tDescription = \n");
    SystemConn->ClearErrors();
    ::testing::internal::CaptureStdout();
    CDbAccess::ReportAdoErrors(SystemConn);
    // With its errors cleared, an open connection's report prints nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(CDbAccessTest, EmptySlotFailsLikeADatabaseError) {
    // Dereferencing an empty slot throws sql::Error, so code that catches database errors also
    // catches a missing connection.
    EXPECT_THROW(*TermConn, sql::Error);
}

}  // namespace
