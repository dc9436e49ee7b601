// Registering a new terminal: the M_TERMINFO row and the 222 default records, all or nothing across the two
// databases, on a real management database and real terminal database files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CNyutaiTable.h"
#include "tests/db/access/SystemDbFixture.h"

namespace {

// Rows a new terminal has, per table; every other table has none.
const std::map<std::string, long> kDefaultRows{
    {"M_TERMCONSTRUCT", 1}, {"M_KEIBISAKI", 1},   {"M_KIHON", 1},       {"M_TOKMAIL", 20},
    {"M_INPUTDEV", 15},     {"M_OUTPUTDEV", 3},   {"M_SIGNAL", 1},      {"M_KAIJYOANSHO", 100},
    {"M_TOKKAISEN", 1},     {"M_TOKUTEI_OUT", 1}, {"M_JYUNKAI_GRP", 8}, {"M_TENANTO_GRP", 64},
    {"M_CARDCOUNT", 1},     {"M_SCHEDULE", 1},    {"M_TOKUTEIBI", 1},   {"M_NYUTAI", 1},
    {"M_ADDRESS", 1},       {"M_MAIL", 1}};

// Adds an MDB folder for terminal files to the management database fixture. It allocates the
// terminal list before each test, and TearDown frees the list before the base fixture tears down.
class RegistrationTest : public SystemDbFixture {
  protected:
    static constexpr const char* kTerm = "RG000001";

    void SetUp() override {
        SystemDbFixture::SetUp();
        std::filesystem::create_directories(folder_.Path("MDB"));
        DbSchemaState = kSchemaComplete;
        AllocateTermLists();
    }
    void TearDown() override {
        FreeTermLists();
        SystemDbFixture::TearDown();
    }

    // Builds the registration input for kTerm with tenant T001, putting mode into TUHO_MODE and
    // the name into TERM_NAME.
    static TERMINFO_REC NewTerminal(int mode, const std::string& name = "テストビル") {
        TERMINFO_REC rec{};
        rec.TERM_ID = kTerm;
        rec.TENANTO_ID = "T001";
        rec.TERM_NAME = name;
        rec.TUHO_MODE = mode;
        return rec;
    }

    // An empty terminal database connected on TermConn, as the editor's rebuild and the restore have it.
    static void EmptyTerminalDatabase() {
        ASSERT_EQ(TermDbCreator::CreateTermDb(kTerm), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    }

    // Takes the slot so one helper can query either TermConn or SystemConn. No row and NULL both
    // give nothing.
    static sql::Value Scalar(DbConnection& slot, const std::string& text, const sql::Params& params = {}) {
        const sql::Recordset rs(*slot, text, params);
        return rs.RecordCount() == 0 ? std::nullopt : rs.Field(0);
    }
    static long Count(DbConnection& slot, const std::string& table) {
        return sql::Recordset(*slot, "SELECT * FROM " + sql::QuoteIdent(table)).RecordCount();
    }
    // Sums the rows of every schema table, so a leftover row in any one of them makes the total
    // non-zero.
    static long TerminalRowsAnywhere() {
        long rows = 0;
        for (const sql::TableDef& table : TermDbSchema::Tables()) {
            rows += Count(TermConn, table.name);
        }
        return rows;
    }
    static long ManagementRows() { return Count(SystemConn, "M_TERMINFO"); }

    CTermInfoTable table_;
};

class RegistrationModeTest : public RegistrationTest, public ::testing::WithParamInterface<int> {};

TEST_P(RegistrationModeTest, NewTerminalGetsEveryDefaultRowWithOneStamp) {
    const int mode = GetParam();
    // This single call must leave the file with its default rows, the M_TERMINFO row and a
    // terminal list entry, as the checks below show.
    ASSERT_EQ(table_.CreateTerminalDatabase(NewTerminal(mode)), 1);
    ASSERT_FALSE(TermConn.IsEmpty()) << "the new database stays connected for the import";

    long total = 0;
    for (const sql::TableDef& table : TermDbSchema::Tables()) {
        const auto expected = kDefaultRows.find(table.name);
        const long rows = expected == kDefaultRows.end() ? 0 : expected->second;
        EXPECT_EQ(Count(TermConn, table.name), rows) << table.name;
        total += rows;
    }
    // The 18 tables of kDefaultRows add up to 222, for instance 100 in M_KAIJYOANSHO, 64 in
    // M_TENANTO_GRP, 20 in M_TOKMAIL and 15 in M_INPUTDEV.
    EXPECT_EQ(total, 222);

    // One creation stamp on every row, except the device configuration and the mail settings.
    const sql::Value stamp = Scalar(TermConn, "SELECT \"UPDATE\" FROM M_KIHON");
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size(), 14U);
    for (const auto& [name, rows] : kDefaultRows) {
        const bool unstamped = name == "M_TERMCONSTRUCT" || name == "M_MAIL";
        // Counts kTerm's rows whose UPDATE differs from the expected value. IS NOT also counts
        // NULL, so unstamped tables must hold empty text and stamped ones exactly the M_KIHON
        // stamp.
        const sql::Value other = Scalar(
            TermConn,
            "SELECT COUNT(*) FROM " + sql::QuoteIdent(name) + " WHERE TERM_ID = ? AND \"UPDATE\" IS NOT ?",
            {kTerm, unstamped ? sql::Value("") : stamp});
        EXPECT_EQ(other, "0") << name;
    }

    KIHON_REC kihon{};
    kihon.TERM_ID = kTerm;
    ASSERT_EQ(CKihonTable().ReadRecord(&kihon), 1);
    EXPECT_EQ(kihon.PD_UMU, mode);
    EXPECT_EQ(kihon.BUKKEN_NAME, "テストビル");
    EXPECT_EQ(kihon.TENANTO_ID, "T001");
    // The mode drives M_KIHON: KEYBOX_ERIA is 1 for modes 2 and 3, and both communication forms
    // are 5 only in mode 3.
    EXPECT_EQ(kihon.KEYBOX_ERIA, mode >= 2 ? 1 : 0);
    EXPECT_EQ(kihon.TUHOSAKI_COMMFORM_A, mode == 3 ? 5 : 0);
    EXPECT_EQ(kihon.TUHOSAKI_COMMFORM_C, mode == 3 ? 5 : 0);
    EXPECT_EQ(kihon.LINE_CHANGE_ANSHO, CKihonTable::kDeliveredLineChangePin);

    EXPECT_EQ(Scalar(TermConn, "SELECT KEIBISAKI_NO FROM M_KEIBISAKI"), "01");
    EXPECT_EQ(Scalar(TermConn, "SELECT TERM_UMU FROM M_TERMCONSTRUCT"), "1");
    EXPECT_EQ(Scalar(TermConn, "SELECT MAX(MAIL_NO) FROM M_TOKMAIL"), "20");
    EXPECT_EQ(Scalar(TermConn, "SELECT MAX(CHID) FROM M_INPUTDEV WHERE SOUCHI_ID = 'T01'"), "15");
    EXPECT_EQ(Scalar(TermConn, "SELECT MAX(GRP_NO) FROM M_TENANTO_GRP"), "64");
    EXPECT_EQ(Scalar(TermConn, "SELECT LAN_PASSWORD FROM M_NYUTAI"),
              std::string(CNyutaiTable::kDeliveredLanPassword));
    EXPECT_EQ(Scalar(TermConn, "SELECT RCVSRV_PORTNO FROM M_MAIL"), "110");

    EXPECT_EQ(Scalar(SystemConn, "SELECT TUHO_MODE FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm}),
              std::to_string(mode));
    // Registration also adds kTerm to the in-memory terminal list, so the count becomes 1.
    EXPECT_EQ(TermCount, 1);
    ASSERT_NE(FindTermListEntry(kTerm), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryTerminalMode, RegistrationModeTest, ::testing::Values(0, 1, 2, 3));

TEST_F(RegistrationTest, ShortNameIsCutOnACharacterBoundary) {
    // 11 full-width characters (22 bytes), one ASCII letter, then a full-width one across byte 24.
    const std::string name = "東京都中央区銀座一丁目Xビル管理";
    ASSERT_EQ(table_.CreateTerminalDatabase(NewTerminal(0, name)), 1);
    // The short name keeps 23 bytes: the 11 full-width characters and X. The next character would
    // need bytes 24 and 25, so it is dropped whole, while the full name goes unchanged into
    // KEIBISAKI_NAME and BUKKEN_NAME.
    EXPECT_EQ(Scalar(TermConn, "SELECT KEIBISAKI_RNAME FROM M_KEIBISAKI"), "東京都中央区銀座一丁目X");
    EXPECT_EQ(Scalar(TermConn, "SELECT KEIBISAKI_NAME FROM M_KEIBISAKI"), name);
    EXPECT_EQ(Scalar(TermConn, "SELECT BUKKEN_NAME FROM M_KIHON"), name);
}

TEST_F(RegistrationTest, ARegisteredIdFailsAndTouchesNeitherDatabase) {
    ASSERT_EQ(table_.CreateTerminalDatabase(NewTerminal(1)), 1);
    (*TermConn).Execute("UPDATE M_KIHON SET BUKKEN_NAME = 'kept'");

    // CreateDefaultRecords for an id that already has its rows returns 0 and adds none, so
    // M_KAIJYOANSHO still has 100.
    EXPECT_EQ(table_.CreateDefaultRecords(NewTerminal(2)), 0);
    EXPECT_EQ(Scalar(TermConn, "SELECT COUNT(*) FROM M_KAIJYOANSHO"), "100");
    EXPECT_EQ(table_.CreateTerminalDatabase(NewTerminal(2)), 0);
    // Reads through a fresh connection so the check sees the file on disk. The kept name and the
    // mode 1 in M_TERMINFO show that neither database changed.
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    EXPECT_EQ(Scalar(TermConn, "SELECT BUKKEN_NAME FROM M_KIHON"), "kept") << "the file was not replaced";
    EXPECT_EQ(Scalar(SystemConn, "SELECT TUHO_MODE FROM M_TERMINFO"), "1");
    EXPECT_EQ(ManagementRows(), 1);
}

TEST_F(RegistrationTest, AFailingDefaultRowLeavesNoRowAnywhere) {
    // The injected fault hits the M_TENANTO_GRP row with GRP_NO 5, partway through the default
    // rows. Every row written before it must be gone, there must be no management row, and neither
    // connection may keep a transaction open.
    EmptyTerminalDatabase();
    (*TermConn).Execute(
        "CREATE TEMP TRIGGER fail_fifth BEFORE INSERT ON M_TENANTO_GRP WHEN NEW.GRP_NO = 5 "
        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    EXPECT_EQ(table_.CreateDefaultRecords(NewTerminal(0)), 0);
    EXPECT_EQ(TerminalRowsAnywhere(), 0);
    EXPECT_EQ(ManagementRows(), 0);
    EXPECT_EQ((*TermConn).TransactionDepth(), 0);
    EXPECT_EQ((*SystemConn).TransactionDepth(), 0);
}

TEST_F(RegistrationTest, AFailingManagementCommitTakesTheTerminalRowsBack) {
    EmptyTerminalDatabase();
    // A deferred foreign key breaks only at the management commit, after the terminal side has committed.
    sql::Connection& system = *SystemConn;
    // Deferred foreign keys are checked only with enforcement on, so the trigger's dangling child
    // row fails the management commit rather than the insert.
    system.Execute("PRAGMA foreign_keys = ON");
    system.Execute("CREATE TEMP TABLE reg_parent (id TEXT PRIMARY KEY)");
    system.Execute(
        "CREATE TEMP TABLE reg_child (id TEXT REFERENCES reg_parent(id) DEFERRABLE INITIALLY DEFERRED)");
    system.Execute(
        "CREATE TEMP TRIGGER break_commit AFTER INSERT ON M_TERMINFO "
        "BEGIN INSERT INTO reg_child VALUES ('dangling'); END");
    // The result is 0, no M_TERMINFO row remains, and the terminal rows committed earlier are gone
    // again.
    EXPECT_EQ(table_.CreateDefaultRecords(NewTerminal(3)), 0);
    EXPECT_EQ(ManagementRows(), 0);
    EXPECT_EQ(TerminalRowsAnywhere(), 0);
    EXPECT_EQ(system.TransactionDepth(), 0);
}

TEST_F(RegistrationTest, AFailedRegistrationRemovesTheFileItMade) {
    SystemConn->Execute(
        "CREATE TEMP TRIGGER fail_terminfo BEFORE INSERT ON M_TERMINFO "
        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    // With M_TERMINFO refusing the row, CreateTerminalDatabase returns 0, removes the file it
    // created and adds nothing to the terminal list.
    EXPECT_EQ(table_.CreateTerminalDatabase(NewTerminal(0)), 0);
    EXPECT_FALSE(std::filesystem::exists(*DbPaths::TermDbPath(kTerm)));
    EXPECT_EQ(TermCount, 0);
}

}  // namespace
