// The registration image of the fixture terminal of each mode, compared with a stored image record by record,
// and the rows its import stores, compared with stored rows; the gates between the modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "db/tables/GuardDestCache.h"
#include "regdata/CRegDataConv.h"
#include "support/FixtureTerminal.h"
#include "support/Fixtures.h"
#include "support/TempProgramFolder.h"

namespace {

class RegFixtureTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        savedMode_ = Settings.PcMode;
        std::filesystem::create_directories(folder_.Path("MDB"));
        UseNewTerminal(fixture_terminal::IdOf(Mode()), Mode());
        fixture_terminal::Fill(Mode());
    }
    void TearDown() override {
        CDbAccess::DisconnectTermDb();
        Settings.PcMode = savedMode_;
    }

    int Mode() const { return GetParam(); }

    // TermConn on a new terminal's database with its default rows, in terminal mode `mode`.
    static void UseNewTerminal(const std::string& id, int mode) {
        Settings.PcMode = static_cast<std::int16_t>(mode);
        CDbAccess::DisconnectTermDb();
        ASSERT_EQ(TermDbCreator::CreateTermDb(id), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
    }

    static void WriteDefaults(const std::string& id, int mode) {
        TERMINFO_REC info = fixture_terminal::Info(mode);
        info.TERM_ID = id;
        ASSERT_EQ(CTermInfoTable::WriteTerminalDefaults(info), 1);
    }

    // The records of the export, each its 112 bytes.
    static std::vector<std::string> Export(const std::string& id) {
        std::vector<regrec::Slot> slots(regrec::kSlots);
        int count = 0;
        EXPECT_EQ(CRegDataConv().ExportRegRecords(id, regrec::Slots(slots.data(), regrec::kSlots), &count),
                  1);
        std::vector<std::string> records;
        for (int i = 0; i < count; ++i) {
            records.emplace_back(reinterpret_cast<const char*>(slots[static_cast<std::size_t>(i)].data()),
                                 regrec::kRecordBytes);
        }
        return records;
    }

    static int Import(const std::string& id, const std::vector<std::string>& records) {
        std::vector<regrec::Slot> slots(regrec::kSlots);
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::copy(records[i].begin(), records[i].end(), slots[i].begin());
        }
        return CRegDataConv().ImportRegRecords(id, regrec::ConstSlots(slots.data(), regrec::kSlots));
    }

    static std::string Rows() { return fixtures::AllRows(*TermConn, TermDbSchema::Tables(), true); }

    std::string Fixture(const char* what) const {
        return text::StrPrintf("regdata/fixtures/%s-mode%d.txt", what, Mode());
    }

    TempProgramFolder folder_;
    std::int16_t savedMode_ = 0;
};

TEST_P(RegFixtureTest, ExportMatchesTheStoredImage) {
    EXPECT_TRUE(fixtures::Matches(Fixture("export"),
                                  fixtures::RecordLines(Export(fixture_terminal::IdOf(Mode()))),
                                  fixtures::ExplainRecord));
}

// The stored image read into a new terminal of the same mode: the rows a registration read leaves.
TEST_P(RegFixtureTest, ImportOfTheImageStoresTheStoredRows) {
    const std::vector<std::string> image = Export(fixture_terminal::IdOf(Mode()));
    const std::string reader = "FY00000" + std::to_string(Mode());
    UseNewTerminal(reader, Mode());
    WriteDefaults(reader, Mode());
    ASSERT_EQ(Import(reader, image), 1);
    EXPECT_TRUE(fixtures::Matches(Fixture("import"), Rows(), fixtures::ExplainRow));
}

INSTANTIATE_TEST_SUITE_P(Modes, RegFixtureTest, ::testing::Values(0, 1, 2, 3));

// Only the mode-3 terminal is made; the parameter is the mode of the terminal that reads its image.
class RegModeGateTest : public RegFixtureTest {
  protected:
    void SetUp() override {
        savedMode_ = Settings.PcMode;
        std::filesystem::create_directories(folder_.Path("MDB"));
        UseNewTerminal(fixture_terminal::IdOf(3), 3);
        fixture_terminal::Fill(3);
    }
};

// The image of a mode-3 terminal read in modes 0 and 1: the LAN, schedule, special-day, entry/exit and mail
// rows stay as a new terminal has them, and a card that came without a registration number keeps none.
TEST_P(RegModeGateTest, ModesZeroAndOneStoreNothingOnlyModesTwoAndThreeKeep) {
    const std::vector<std::string> image = Export(fixture_terminal::IdOf(3));
    const std::string reader = "FY00000" + std::to_string(Mode());
    UseNewTerminal(reader, Mode());
    WriteDefaults(reader, Mode());
    std::string before;
    for (const char* table : {"M_ADDRESS", "M_SCHEDULE", "M_TOKUTEIBI", "M_NYUTAI", "M_MAIL"}) {
        before += fixtures::TableRows(*TermConn, table, "rowid", true);
    }
    ASSERT_EQ(Import(reader, image), 1);
    std::string after;
    for (const char* table : {"M_ADDRESS", "M_SCHEDULE", "M_TOKUTEIBI", "M_NYUTAI", "M_MAIL"}) {
        after += fixtures::TableRows(*TermConn, table, "rowid", true);
    }
    const bool stores = Mode() == 2 || Mode() == 3;
    EXPECT_EQ(after == before, !stores) << after;
    // Modes 0 and 1 read no registration numbers; modes 2 and 3 number the cards again in serial-number order
    // when one came without (the unnumbered 00009FFF comes before 0000A001, number 1 when sent).
    const sql::Recordset cards(*TermConn,
                               "SELECT group_concat(SERIAL_NO || '=' || CARDREG_NO) FROM (SELECT * FROM "
                               "M_KOKYAKU_CARD ORDER BY SERIAL_NO)");
    EXPECT_EQ(cards.Field(0), stores ? "00009FFF=1,0000A001=2" : "00009FFF=0,0000A001=0");
}

INSTANTIATE_TEST_SUITE_P(Modes, RegModeGateTest, ::testing::Values(0, 1, 2, 3));

// A read that fails at its last writes leaves the cache of guard destinations as it was; one that succeeds
// replaces it.
TEST(RegImportCacheTest, GuardDestinationCacheIsReplacedOnlyAfterTheCommit) {
    TempProgramFolder folder;
    std::filesystem::create_directories(folder.Path("MDB"));
    const std::int16_t savedMode = Settings.PcMode;
    Settings.PcMode = 2;
    const std::string id = fixture_terminal::IdOf(2);
    ASSERT_EQ(TermDbCreator::CreateTermDb(id), TermDbCreator::kDone);
    ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
    fixture_terminal::Fill(2);
    std::vector<regrec::Slot> slots(regrec::kSlots);
    int count = 0;
    ASSERT_EQ(CRegDataConv().ExportRegRecords(id, regrec::Slots(slots.data(), regrec::kSlots), &count), 1);

    GuardDestCache.fill({});
    GuardDestCache[1].KEIBISAKI_NAME = "before";
    for (const char* table : {"M_MAIL", "M_KAIJYOANSHO"}) {  // the last table written, and one before it
        TermConn->Execute(std::string("CREATE TEMP TRIGGER fail BEFORE UPDATE ON ") + table +
                          " BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
        EXPECT_EQ(CRegDataConv().ImportRegRecords(id, regrec::ConstSlots(slots.data(), regrec::kSlots)), 0);
        EXPECT_EQ(GuardDestCache[1].KEIBISAKI_NAME, "before") << table;
        TermConn->Execute("DROP TRIGGER fail");
    }
    ASSERT_EQ(CRegDataConv().ImportRegRecords(id, regrec::ConstSlots(slots.data(), regrec::kSlots)), 1);
    EXPECT_EQ(GuardDestCache[1].KEIBISAKI_NAME, "警備先名称警備先名称警備先名称警備先名称");
    CDbAccess::DisconnectTermDb();
    Settings.PcMode = savedMode;
}

}  // namespace
