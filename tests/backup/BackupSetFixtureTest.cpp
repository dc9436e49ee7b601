// The 23 files of the backup set of the fixture terminal of each mode, and of one whose database has the
// older layout, compared byte for byte with stored files (CP932, CR LF, quoting, "~&" for a comma, the
// basic-data file without a final line end, the column order, the column an older database lacks), and the
// "IP" rule of the basic-data file's destination numbers.
#include <string>

#include "BackupFixture.h"
#include "backup/CsvFileDesc.h"
#include "db/tables/CKihonTable.h"
#include "platform/text/Text.h"
#include "support/FixtureTerminal.h"
#include "support/Fixtures.h"

namespace {

class BackupSetFixtureTest : public BackupFixture, public ::testing::WithParamInterface<int> {
  protected:
    enum class Layout { Current, Older };

    // The fixture terminal registered and filled, and its set written. With the older layout its database
    // is as the files made before M_KIHON had AUTO_UPLOAD: the same rows, without that column.
    void BackUp(int mode, Layout layout = Layout::Current) {
        const std::string id = fixture_terminal::IdOf(mode);
        AddTerminal(id, mode);
        ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
        fixture_terminal::Fill(mode);
        if (layout == Layout::Older) {
            TermConn->Execute("ALTER TABLE M_KIHON DROP COLUMN AUTO_UPLOAD");
            ASSERT_EQ(CKihonTable().GetColumnCount(id), CKihonTable::kColumnCountWithoutAutoUpload);
        }
        CDbAccess::DisconnectTermDb();
        // The fixture terminal's ID has letters, which no restore takes; in the card-numbering modes the
        // second customer card, stored without its registration number, is a row the restore refuses too. The
        // set is written all the same, and the backup says so, with the code of the first file.
        ASSERT_EQ(procs_.BackupTerminal(id), -1);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(messages_[0].text.starts_with(
            "送信機 " + id + " のバックアップは、送信機IDが不正なためリストアできません。"))
            << messages_[0].text;
        EXPECT_EQ(messages_[0].text.find("リストアできない値があります。") != std::string::npos, mode >= 2);
        messages_.clear();
    }

    // Every file of the terminal's set against the fixture folder's.
    void ExpectSetMatches(int mode, const std::string& folder) const {
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            const std::string fixture = "backup/fixtures/" + folder + "/" + d.fileName;
            EXPECT_TRUE(fixtures::Matches(fixture, ReadSetFile(fixture_terminal::IdOf(mode), d.fileName),
                                          fixtures::ExplainCsv(d.fileName)));
        }
    }
};

TEST_P(BackupSetFixtureTest, EveryFileOfTheSetMatchesItsFixture) {
    const int mode = GetParam();
    BackUp(mode);
    ExpectSetMatches(mode, text::StrPrintf("mode%d", mode));
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupSetFixtureTest, ::testing::Values(0, 1, 2, 3));

// The basic-data file of a database without AUTO_UPLOAD still has its caption, and "0" in its place on the
// data line; every other file is as the current layout writes it.
TEST_F(BackupSetFixtureTest, EveryFileOfAnOlderDatabasesSetMatchesItsFixture) {
    BackUp(0, Layout::Older);
    ExpectSetMatches(0, "mode0-older");
}

// A report destination number that begins with "IP" (an address, not a telephone number) passes the
// character check on restore; the same text as the terminal's own number does not.
TEST_F(BackupSetFixtureTest, OnlyDestinationNumbersMayBeginWithIp) {
    BackUp(0);
    // The fixture terminal's ID has letters, which no restore takes: its set is restored under one of digits.
    const std::string id = "60000000";
    for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
        WriteSetFile(id, d.fileName, ReadSetFile(fixture_terminal::IdOf(0), d.fileName));
    }
    const std::string kihon = ReadSetFile(id, "Kihon.csv");
    const std::string address = "IP192.168.1.10:5000";
    ASSERT_NE(kihon.find("," + address + ","), std::string::npos);
    EXPECT_EQ(procs_.RestoreTerminal(id, "第0ビル", "0042", 0), 0) << text::FromCp932(ErrorFile());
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
