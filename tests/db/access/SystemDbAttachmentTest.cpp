// One commit over a terminal database and the management database: the terminal's rows and its M_TERMINFO row
// commit together, and a caller's transaction already open on the connection is refused with nothing
// attached and nothing written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/SystemDbAttachment.h"
#include "db/TermDbSchema.h"
#include "tests/db/access/SystemDbFixture.h"

namespace {

constexpr const char* kTerm = "31415926";

class SystemDbAttachmentTest : public SystemDbFixture {
  protected:
    void SetUp() override {
        SystemDbFixture::SetUp();
        {
            sql::Connection conn;
            conn.Create(*DbPaths::TermDbPath(kTerm));
            sql::CreateTable(conn, *TermDbSchema::Find("M_CARDCOUNT"));
        }
        ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    }

    // The terminal's note and list row, written on TermConn.
    bool Write() {
        ++writes_;
        TermConn->Execute("INSERT INTO M_CARDCOUNT (TERM_ID, KOKYAKU_CNT) VALUES (?, ?)",
                          {std::string(kTerm), sql::Num(37)});
        TERMINFO_REC rec;
        rec.TERM_ID = kTerm;
        rec.TENANTO_ID = "0427";
        rec.TERM_NAME = "湊町ビル";
        rec.TUHO_MODE = 2;
        return CTermInfoTable(TermConn).WriteRecord(rec) == 1;
    }
    long Notes() { return sql::Recordset(*TermConn, "SELECT * FROM M_CARDCOUNT").RecordCount(); }
    bool Listed() {
        TERMINFO_REC rec;
        rec.TERM_ID = kTerm;
        return CTermInfoTable().ReadRecord(rec) == 1 && rec.TERM_NAME == "湊町ビル";
    }
    // The databases TermConn has open besides its own.
    long Attached() {
        return sql::Recordset(*TermConn,
                              "SELECT * FROM pragma_database_list WHERE name NOT IN ('main', 'temp')")
            .RecordCount();
    }

    int writes_ = 0;
};

TEST_F(SystemDbAttachmentTest, BothFilesCommitTogetherAndTheAttachmentGoes) {
    EXPECT_TRUE(CommitWithSystemDb(TermConn, [&] { return Write(); }));
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(Attached(), 0);
    EXPECT_EQ(TermConn->TransactionDepth(), 0);
    EXPECT_EQ(Notes(), 1);
    EXPECT_TRUE(Listed());
}

TEST_F(SystemDbAttachmentTest, AWriteThatFailsLeavesNeitherFile) {
    EXPECT_FALSE(CommitWithSystemDb(TermConn, [&] { return Write() && false; }));
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(Attached(), 0);
    EXPECT_EQ(Notes(), 0);
    EXPECT_FALSE(Listed());
}

// Inside a transaction the caller began, the step could only release a savepoint and report a commit that
// the caller may still roll back, and the management database could not be detached: it is refused before
// anything is attached or written, however the caller ends its transaction.
TEST_F(SystemDbAttachmentTest, InsideAnOpenTransactionItIsRefused) {
    for (const bool callerCommits : {false, true}) {
        SCOPED_TRACE(callerCommits ? "caller commits" : "caller rolls back");
        writes_ = 0;
        TermConn->BeginTrans();
        EXPECT_FALSE(CommitWithSystemDb(TermConn, [&] { return Write(); }));
        EXPECT_EQ(writes_, 0);
        EXPECT_EQ(Attached(), 0);
        EXPECT_EQ(TermConn->TransactionDepth(), 1);
        if (callerCommits) {
            TermConn->CommitTrans();
        } else {
            TermConn->RollbackTrans();
        }
        EXPECT_EQ(Notes(), 0);
        EXPECT_FALSE(Listed());
        EXPECT_EQ(Attached(), 0);
    }
    // Outside it, the same step goes through.
    EXPECT_TRUE(CommitWithSystemDb(TermConn, [&] { return Write(); }));
    EXPECT_TRUE(Listed());
}

// The management database as another member changed it (an index of his own on the terminal list) is refused
// at attach: the write never runs, neither file is written, and the terminal's connection goes on alone.
TEST_F(SystemDbAttachmentTest, AManagementDatabaseNotTheProgramsIsRefusedAtAttach) {
    const std::string system = DbPaths::SystemDbPath();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(system.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "CREATE INDEX by_name ON M_TERMINFO (TERM_NAME)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string before = folder_.Read("MDB/KR7720RMT.MDB");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CommitWithSystemDb(TermConn, [&] { return Write(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("index by_name in " + system), std::string::npos) << out;
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(Attached(), 0);
    EXPECT_EQ(folder_.Read("MDB/KR7720RMT.MDB"), before);
    EXPECT_EQ(Notes(), 0);
}

}  // namespace
