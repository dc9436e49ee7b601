// The 23 files of the backup set of the fixture terminal of each mode, compared byte for byte with stored
// files (CP932, CR LF, quoting, "~&" for a comma, the basic-data file without a final line end, the column
// order), and the "IP" rule of the basic-data file's destination numbers.
#include <string>

#include "BackupFixture.h"
#include "backup/CsvFileDesc.h"
#include "platform/text/Text.h"
#include "support/FixtureTerminal.h"
#include "support/Fixtures.h"

namespace {

class BackupSetFixtureTest : public BackupFixture, public ::testing::WithParamInterface<int> {
  protected:
    // The fixture terminal registered and filled, and its set written.
    void BackUp(int mode) {
        const std::string id = fixture_terminal::IdOf(mode);
        AddTerminal(id, mode);
        ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
        fixture_terminal::Fill(mode);
        CDbAccess::DisconnectTermDb();
        // In the card-numbering modes the second customer card, stored without its registration number, is a
        // row the restore refuses: the set is written all the same, and the backup says so with the code of
        // the customer-card file.
        ASSERT_EQ(procs_.BackupTerminal(id), mode >= 2 ? -11 : 0);
    }
};

TEST_P(BackupSetFixtureTest, EveryFileOfTheSetMatchesItsFixture) {
    const int mode = GetParam();
    BackUp(mode);
    for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
        const std::string fixture = text::StrPrintf("backup/fixtures/mode%d/%s", mode, d.fileName.c_str());
        EXPECT_TRUE(fixtures::Matches(fixture, ReadSetFile(fixture_terminal::IdOf(mode), d.fileName),
                                      fixtures::ExplainCsv(d.fileName)));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupSetFixtureTest, ::testing::Values(0, 1, 2, 3));

// A report destination number that begins with "IP" (an address, not a telephone number) passes the
// character check on restore; the same text as the terminal's own number does not.
TEST_F(BackupSetFixtureTest, OnlyDestinationNumbersMayBeginWithIp) {
    BackUp(0);
    const std::string id = fixture_terminal::IdOf(0);
    const std::string kihon = ReadSetFile(id, "Kihon.csv");
    const std::string address = "IP192.168.1.10:5000";
    ASSERT_NE(kihon.find("," + address + ","), std::string::npos);
    ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
    EXPECT_EQ(procs_.RestoreTerminal(id, "第0ビル", "0042", 0), 0) << text::FromCp932(ErrorFile());
    CDbAccess::DisconnectTermDb();
    sql::Connection db = Open(id);
    EXPECT_EQ(sql::Recordset(db, "SELECT TUHOSAKI_TELNO_B FROM M_KIHON").Field(0), address);

    std::string ownNumber = kihon;
    const std::string telno = ",012345678901234567890123,";
    ownNumber.replace(ownNumber.find(telno), telno.size(), "," + address + ",");
    WriteSetFile(id, "Kihon.csv", ownNumber);
    EXPECT_EQ(procs_.RestoreTerminal(id, "第0ビル", "0042", 0), -10);
    EXPECT_NE(text::FromCp932(ErrorFile()).find("FILD_NAME[TELNO]"), std::string::npos)
        << text::FromCp932(ErrorFile());
}

}  // namespace
