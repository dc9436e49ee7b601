// Device configuration: M_TERMCONSTRUCT through CTermConstructTable and DeviceConfig, on a real terminal
// database. Column names in the checks are built here from the naming rules of the table, not taken from the
// code under test.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/DbConnection.h"
#include "db/DeviceConfig.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "platform/sql/Sql.h"

namespace {

// The one terminal ID used throughout: SetUp creates and connects this terminal's database, and
// every record and row in these tests carries it.
const std::string kTermId = "AB000001";

// Pairs one array member of TERMCONSTRUCT_REC with its column-name pattern, so each array element
// can be matched to its own column by 1-based index.
struct Family {
    const char* format;  // printf form of the column name
    std::function<std::span<std::uint16_t>(TERMCONSTRUCT_REC&)> field;
};

// Every numbered field with the column it is stored in, in column order.
std::vector<std::pair<std::string, std::uint16_t*>> NumberedColumns(TERMCONSTRUCT_REC& r) {
    // Each lambda views the record's own array through std::span, so the pointers returned below
    // point into `r` and stay valid only as long as `r` does.
    const std::vector<Family> families{
        {"SCHEDULER%d_UMU", [](auto& x) { return std::span(x.SCHEDULER_UMU); }},
        {"INDEVICE%d_UMU", [](auto& x) { return std::span(x.INDEVICE_UMU); }},
        {"INDEVICE%d_KIND", [](auto& x) { return std::span(x.INDEVICE_KIND); }},
        {"OUTDEVICE%d_UMU", [](auto& x) { return std::span(x.OUTDEVICE_UMU); }},
        {"OUTDEVICE%d_KIND", [](auto& x) { return std::span(x.OUTDEVICE_KIND); }},
        {"IMGDEVICE%d_UMU", [](auto& x) { return std::span(x.IMGDEVICE_UMU); }},
        {"IMGDEVICE%d_KIND", [](auto& x) { return std::span(x.IMGDEVICE_KIND); }},
        {"DSPDEVICE%d_UMU", [](auto& x) { return std::span(x.DSPDEVICE_UMU); }},
        {"ELECTRICKEY%d_UMU", [](auto& x) { return std::span(x.ELECTRICKEY_UMU); }},
        {"ELECTRICKEY%d_KIND", [](auto& x) { return std::span(x.ELECTRICKEY_KIND); }},
        {"CARDREADER%d_UMU", [](auto& x) { return std::span(x.CARDREADER_UMU); }},
        {"CARDREADER%d_KIND", [](auto& x) { return std::span(x.CARDREADER_KIND); }},
        {"KEYBOX%d_UMU", [](auto& x) { return std::span(x.KEYBOX_UMU); }},
    };
    std::vector<std::pair<std::string, std::uint16_t*>> columns;
    for (const Family& family : families) {
        const std::span<std::uint16_t> values = family.field(r);
        for (std::size_t i = 0; i < values.size(); ++i) {
            char name[40];
            // Element i is numbered i + 1: the first SCHEDULER_UMU element becomes
            // "SCHEDULER1_UMU" and the tenth INDEVICE_KIND element becomes "INDEVICE10_KIND".
            std::snprintf(name, sizeof name, family.format, static_cast<int>(i + 1));
            // Keeps the field's address rather than its value, so the same list lets Filled write
            // the fields and the round-trip test read them.
            columns.emplace_back(name, &values[i]);
        }
    }
    return columns;
}

// A record whose every number is set by `value(index)`.
TERMCONSTRUCT_REC Filled(const std::function<std::uint16_t(std::size_t)>& value) {
    // Index 0 goes to TERM_UMU and indices 1, 2, … go to the numbered fields in column order, so
    // the value function sees one index per number in the record.
    TERMCONSTRUCT_REC rec;
    rec.TERM_ID = kTermId;
    rec.TERM_UMU = value(0);
    std::size_t index = 1;
    for (auto& [name, field] : NumberedColumns(rec)) {
        *field = value(index++);
    }
    // The dates are fixed, so two records built from the same value function compare equal.
    rec.UPDATE = "20261214093000";
    rec.READDATE = "20261213080000";
    rec.WRITEDATE = "20261212070000";
    return rec;
}

TERMCONSTRUCT_REC Distinct() {
    // Each value is (i * 37 + 11) mod 256, always a byte: i = 0 gives 11, i = 1 gives 48, and i =
    // 7 gives 270 - 256 = 14. Because 37 and 256 share no factor, the 243 indices used here all
    // get different values, so a value read from the wrong column shows up.
    return Filled([](std::size_t i) { return static_cast<std::uint16_t>((i * 37 + 11) % 256); });
}

class DeviceConfigTest : public ::testing::Test {
  protected:
    // Creation comes before connecting because creation leaves TermConn empty. Either failure
    // stops the test before it touches a database that isn't there.
    void SetUp() override {
        ASSERT_EQ(TermDbCreator::CreateTermDb(kTermId), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(kTermId), 1);
    }

    // The stored row, column by column, read straight from SQLite.
    std::optional<std::vector<std::pair<std::string, sql::Value>>> StoredRow() {
        // Reads through TermConn with plain SQL, not through CTermConstructTable, so the checks
        // don't depend on the read path under test.
        sql::Recordset rs(*TermConn, "SELECT * FROM \"M_TERMCONSTRUCT\" WHERE \"TERM_ID\" = ?", {kTermId});
        // No row for kTermId gives nullopt, which lets tests compare "no row" with "the row as
        // before" using one EXPECT_EQ.
        if (rs.RecordCount() == 0) {
            return std::nullopt;
        }
        std::vector<std::pair<std::string, sql::Value>> row;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            row.emplace_back(rs.FieldName(i), rs.Field(i));
        }
        return row;
    }

    void FailEveryUpdateOf(const std::string& column) {
        // The TEMP trigger aborts any UPDATE statement whose SET names this column, so only the
        // write step that sets it fails and the steps before it succeed. The name "refuse" lets a
        // test drop the trigger again.
        TermConn->Execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF " + sql::QuoteIdent(column) +
                          " ON \"M_TERMCONSTRUCT\" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    }

    // Declared before `table`, so AppFolder is set and TermConn emptied before the table object
    // exists, and both are undone only after it is destroyed.
    ProgramFolder folder;
    CTermConstructTable table;
};

TEST_F(DeviceConfigTest, InitRecordKeepsTheIdAndMarksOnlyTheTransmitterPresent) {
    // The record starts out fully filled, so the comparison shows that InitRecord resets every
    // other field, the dates included, to the default, and keeps only TERM_ID with TERM_UMU set to
    // 1.
    TERMCONSTRUCT_REC rec = Distinct();
    table.InitRecord(rec);
    TERMCONSTRUCT_REC expected;
    expected.TERM_ID = kTermId;
    expected.TERM_UMU = 1;
    EXPECT_EQ(rec, expected);
}

// Every field lands in the column of its name and comes back unchanged, for the byte range's ends and for a
// pattern that tells the fields apart.
TEST_F(DeviceConfigTest, EveryFieldRoundTripsThroughItsOwnColumn) {
    // Zero and 255 are the ends of the byte range. The distinct pattern makes a value stored in a
    // neighbour's column visible.
    const std::vector<std::pair<const char*, TERMCONSTRUCT_REC>> cases{
        {"zeros", Filled([](std::size_t) { return std::uint16_t{0}; })},
        {"all 255", Filled([](std::size_t) { return std::uint16_t{255}; })},
        {"distinct", Distinct()},
    };
    for (const auto& [label, written] : cases) {
        SCOPED_TRACE(label);
        // The first case runs on an empty table, so UpdateRecord must create the row when it is
        // missing, as well as overwrite it in the later cases.
        ASSERT_EQ(table.UpdateRecord(written), 1);

        // NumberedColumns needs a mutable record, and `written` is bound const.
        TERMCONSTRUCT_REC copy = written;
        const auto stored = StoredRow();
        ASSERT_TRUE(stored);
        // 247 = TERM_ID + TERM_UMU + 242 numbered columns + the three dates.
        ASSERT_EQ(stored->size(), 247u);
        // Looked up by name, so the check does not depend on the column order in SQLite.
        std::map<std::string, sql::Value> byName(stored->begin(), stored->end());
        EXPECT_EQ(byName["TERM_ID"], kTermId);
        // Numbers come back from SQLite as decimal text, so each one is compared with
        // std::to_string of the field.
        EXPECT_EQ(byName["TERM_UMU"], std::to_string(written.TERM_UMU));
        for (const auto& [name, field] : NumberedColumns(copy)) {
            EXPECT_EQ(byName[name], std::to_string(*field)) << name;
        }
        EXPECT_EQ(byName["UPDATE"], written.UPDATE);
        EXPECT_EQ(byName["READDATE"], written.READDATE);
        EXPECT_EQ(byName["WRITEDATE"], written.WRITEDATE);

        TERMCONSTRUCT_REC read;
        // ReadRecord finds the row by the record's TERM_ID, so only that field is set before the
        // read.
        read.TERM_ID = kTermId;
        ASSERT_EQ(table.ReadRecord(read), 1);
        EXPECT_EQ(read, written);
    }
}

TEST_F(DeviceConfigTest, ReadOfAMissingRowFailsAndLeavesTheRecord) {
    TERMCONSTRUCT_REC rec = Distinct();
    const TERMCONSTRUCT_REC before = rec;
    // A freshly created database has no row for kTermId, so the read fails and must leave all of
    // the caller's fields as they were.
    EXPECT_EQ(table.ReadRecord(rec), 0);
    EXPECT_EQ(rec, before);
}

TEST_F(DeviceConfigTest, InsertAddsOnceAndASecondInsertChangesNothing) {
    TERMCONSTRUCT_REC first;
    first.TERM_ID = kTermId;
    table.InitRecord(first);
    ASSERT_EQ(table.InsertRecord(first), 1);
    const auto stored = StoredRow();

    // A second insert under the same TERM_ID returns 0 and does not overwrite: both the raw row
    // and the record read back still match the first insert.
    EXPECT_EQ(table.InsertRecord(Distinct()), 0);
    EXPECT_EQ(StoredRow(), stored);
    TERMCONSTRUCT_REC read;
    read.TERM_ID = kTermId;
    ASSERT_EQ(table.ReadRecord(read), 1);
    EXPECT_EQ(read, first);
}

TEST_F(DeviceConfigTest, NullInANumberedColumnFailsTheReadAfterTheIdentity) {
    ASSERT_EQ(table.UpdateRecord(Distinct()), 1);
    // Changes TERM_UMU and makes one numbered column NULL. The read below fails, yet TERM_UMU
    // already holds 9 and UPDATE is still empty, so the fields read before the NULL are kept and
    // the dates after it are never reached.
    TermConn->Execute("UPDATE \"M_TERMCONSTRUCT\" SET \"TERM_UMU\" = 9, \"DSPDEVICE5_UMU\" = NULL");
    TERMCONSTRUCT_REC rec;
    rec.TERM_ID = kTermId;
    EXPECT_EQ(table.ReadRecord(rec), 0);
    EXPECT_EQ(rec.TERM_UMU, 9);
    EXPECT_EQ(rec.UPDATE, "");
}

// A refused batch, whether the row was there or not, leaves the table as before the call.
struct FailingWrite {
    // Used as the test-name suffix.
    const char* label;
    // Whether a row exists before the failing update, that is, whether the update replaces a row
    // or creates one.
    bool rowBefore;
    const char* triggerColumn;  // nullptr: the record itself holds a value the column refuses
};

class DeviceConfigFailingWrite : public DeviceConfigTest,
                                 public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(DeviceConfigFailingWrite, UpdateLeavesThePreviousRowIntact) {
    const FailingWrite& c = GetParam();
    // A record of all ones is the old content that a failed update must leave in place.
    TERMCONSTRUCT_REC old = Filled([](std::size_t) { return std::uint16_t{1}; });
    if (c.rowBefore) {
        ASSERT_EQ(table.UpdateRecord(old), 1);
    }
    // Stays nullopt when rowBefore is false, so the check below then requires that no row is left
    // behind.
    const auto before = StoredRow();
    TERMCONSTRUCT_REC update = Distinct();
    if (c.triggerColumn) {
        FailEveryUpdateOf(c.triggerColumn);
    } else {
        // 256 is one past the largest byte, so the table's own check refuses the write without any
        // trigger.
        update.KEYBOX_UMU[15] = 256;  // the table keeps bytes
    }

    // The failing call reports on stdout, and the output is checked below for an "Error #" line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(table.UpdateRecord(update), 0);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(StoredRow(), before);
    // Depth 0 means UpdateRecord closed its own transaction after the failure instead of leaving
    // it open.
    EXPECT_EQ(TermConn->TransactionDepth(), 0);
    EXPECT_NE(out.find("Error #"), std::string::npos);
    if (c.rowBefore) {
        TERMCONSTRUCT_REC read;
        read.TERM_ID = kTermId;
        ASSERT_EQ(table.ReadRecord(read), 1);
        EXPECT_EQ(read, old);
    }
}

// The trigger columns sit at different places in the column order, so the refusal falls at
// different steps of the write. Each label becomes the test name.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceConfigFailingWrite,
                         ::testing::Values(FailingWrite{"SecondBatch", true, "SCHEDULER1_UMU"},
                                           FailingWrite{"FifthBatch", true, "CARDREADER1_KIND"},
                                           FailingWrite{"LastBatch", true, "WRITEDATE"},
                                           FailingWrite{"ValueAboveAByte", true, nullptr},
                                           FailingWrite{"NewRowSecondBatch", false, "INDEVICE10_KIND"},
                                           FailingWrite{"NewRowLastBatch", false, "KEYBOX1_UMU"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A refused batch of a new row's insert leaves no partly written row behind, alone or inside the caller's
// transaction, whose own work stays.
class DeviceConfigFailingInsert : public DeviceConfigTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(DeviceConfigFailingInsert, LeavesNoRowAndTheCallersWork) {
    // The trigger stays installed for both rounds. Each round's insert fails, and the rounds
    // differ only in whether a caller's transaction is open.
    FailEveryUpdateOf(GetParam());
    for (const bool inCallersTransaction : {false, true}) {
        SCOPED_TRACE(inCallersTransaction ? "in the caller's transaction" : "alone");
        if (inCallersTransaction) {
            TermConn->BeginTrans();
            // The caller's own work in its transaction, which the failed insert must not undo.
            TermConn->Execute("INSERT INTO \"M_SIGNAL\" (\"TERM_ID\") VALUES (?)", {kTermId});
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(table.InsertRecord(Distinct()), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(StoredRow(), std::nullopt);
        // The depth stays at 1 inside the caller's transaction, so InsertRecord neither committed
        // nor rolled back a transaction it did not open.
        EXPECT_EQ(TermConn->TransactionDepth(), inCallersTransaction ? 1 : 0);
        if (inCallersTransaction) {
            sql::Recordset signals(*TermConn, "SELECT COUNT(*) FROM \"M_SIGNAL\"");
            EXPECT_EQ(signals.Field(0), "1");
            // Commits the caller's row, so the transaction is closed before the loop ends.
            TermConn->CommitTrans();
        }
    }
}

// Each parameter is the column whose write is refused, from early, middle and late in the column
// order.
INSTANTIATE_TEST_SUITE_P(Batches, DeviceConfigFailingInsert,
                         ::testing::Values("OUTDEVICE10_KIND", "IMGDEVICE1_UMU", "CARDREADER64_UMU",
                                           "CARDREADER1_KIND", "READDATE"),
                         [](const auto& info) { return std::string(info.param); });

// Inside a caller's transaction the update is one step of it: its own failure does not undo the caller's
// work, and the caller's rollback undoes the update.
TEST_F(DeviceConfigTest, UpdateNestsInTheCallersTransaction) {
    ASSERT_EQ(table.UpdateRecord(Filled([](std::size_t) { return std::uint16_t{1}; })), 1);
    const auto before = StoredRow();

    TermConn->BeginTrans();
    TermConn->Execute("INSERT INTO \"M_SIGNAL\" (\"TERM_ID\") VALUES (?)", {kTermId});
    // Refuses one of the last numbered columns, so most of the update has already been written
    // when it fails.
    FailEveryUpdateOf("CARDREADER64_KIND");
    testing::internal::CaptureStdout();
    EXPECT_EQ(table.UpdateRecord(Distinct()), 0);
    testing::internal::GetCapturedStdout();
    // The failed update left the caller's transaction open and did not roll back the M_SIGNAL row.
    EXPECT_EQ(TermConn->TransactionDepth(), 1);
    // Dropped by the name FailEveryUpdateOf gave it, so the next update succeeds inside the same
    // caller's transaction.
    TermConn->Execute("DROP TRIGGER refuse");
    EXPECT_EQ(table.UpdateRecord(Distinct()), 1);
    // The caller's rollback must undo both its own insert and the update that succeeded inside it.
    TermConn->RollbackTrans();

    EXPECT_EQ(StoredRow(), before);
    sql::Recordset signals(*TermConn, "SELECT COUNT(*) FROM \"M_SIGNAL\"");
    EXPECT_EQ(signals.Field(0), "0");

    TermConn->BeginTrans();
    TermConn->Execute("INSERT INTO \"M_SIGNAL\" (\"TERM_ID\") VALUES (?)", {kTermId});
    // With a commit instead, the nested update is kept and reads back unchanged.
    EXPECT_EQ(table.UpdateRecord(Distinct()), 1);
    TermConn->CommitTrans();
    TERMCONSTRUCT_REC read;
    read.TERM_ID = kTermId;
    ASSERT_EQ(table.ReadRecord(read), 1);
    EXPECT_EQ(read, Distinct());
}

TEST_F(DeviceConfigTest, WithoutAConnectionEveryOperationFails) {
    // Without a connection, each of the three operations returns 0. Their output is captured, and
    // the read leaves the record untouched.
    CDbAccess::DisconnectTermDb();
    ASSERT_TRUE(TermConn.IsEmpty());
    TERMCONSTRUCT_REC rec = Distinct();
    testing::internal::CaptureStdout();
    EXPECT_EQ(table.ReadRecord(rec), 0);
    EXPECT_EQ(table.UpdateRecord(rec), 0);
    EXPECT_EQ(table.InsertRecord(rec), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec, Distinct());
}

TEST_F(DeviceConfigTest, LoadDeviceConfigReplacesWhateverItHeldWithTheCurrentTerminalsRow) {
    ASSERT_EQ(table.UpdateRecord(Distinct()), 1);
    CurrentTerminal.TERM_ID = kTermId;
    // DeviceConfig is prefilled with other numbers and another TERM_ID, so the comparison shows
    // the load replaces the whole record.
    DeviceConfig = Filled([](std::size_t) { return std::uint16_t{200}; });
    DeviceConfig.TERM_ID = "ZZ999999";
    EXPECT_EQ(LoadDeviceConfig(), 1);
    EXPECT_EQ(DeviceConfig, Distinct());

    CurrentTerminal.TERM_ID = "ZZ999998";
    // No row for this terminal: the load returns 0, and DeviceConfig ends up default-constructed
    // apart from the current terminal's TERM_ID.
    EXPECT_EQ(LoadDeviceConfig(), 0);
    TERMCONSTRUCT_REC cleared;
    cleared.TERM_ID = "ZZ999998";
    EXPECT_EQ(DeviceConfig, cleared);
    // CurrentTerminal and DeviceConfig are globals, so CurrentTerminal is reset to keep later
    // tests from seeing this terminal.
    CurrentTerminal = TERMINFO_REC{};
}

}  // namespace
