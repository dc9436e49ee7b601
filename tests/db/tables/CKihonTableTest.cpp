/*
 * Tests CKihonTable, which holds one row per terminal in M_KIHON. InitRecord fills new-terminal
 * defaults and takes LINE_CHANGE_ANSHO from a source the fixture installs. WriteRecord inserts or
 * updates the row with 53 or 52 columns, depending on whether the table has AUTO_UPLOAD, and
 * refuses when GetColumnCount cannot tell. ReadRecord trims texts, limits them to the field's
 * CP932 byte length and leaves fields whose column is NULL or missing. The single-value getters
 * answer -1 without a row or a value, and Rename changes only the name and the stamp.
 */
#include "db/tables/CKihonTable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TermDbFixture.h"

namespace {

// Builds the unit repeated times, used to make strings longer than a field's limit.
std::string Repeat(std::string_view unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += unit;
    }
    return s;
}

class CKihonTableTest : public TermDbFixture {
  protected:
    void SetUp() override {
        TermDbFixture::SetUp();
        // Installs a fixed PIN source so the default does not depend on outside settings, and
        // TearDown passes nullptr, which falls back to the delivered value.
        CKihonTable::SetLineChangePinSource([] { return std::string("9361"); });
    }
    void TearDown() override {
        CKihonTable::SetLineChangePinSource(nullptr);
        TermDbFixture::TearDown();
    }

    // A record with the new-terminal defaults plus key, tenant and name, ready for WriteRecord.
    KIHON_REC NewRecord() {
        KIHON_REC rec;
        table_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.TENANTO_ID = "T001";
        rec.BUKKEN_NAME = "本社ビル";
        return rec;
    }

    int WriteNew() {
        const KIHON_REC rec = NewRecord();
        return table_.WriteRecord(&rec);
    }

    // A record as a caller prepares it for a read: cleared, key set.
    KIHON_REC Keyed() {
        KIHON_REC rec;
        rec.TERM_ID = kTerm;
        return rec;
    }

    // M_KIHON as older database files have it, without AUTO_UPLOAD.
    static std::vector<sql::TableDef> WithoutAutoUpload() {
        std::vector<sql::TableDef> tables = TermDbSchema::Tables();
        for (sql::TableDef& table : tables) {
            if (table.name == "M_KIHON") {
                // Drops AUTO_UPLOAD from a copy of the current schema, leaving 52 of the 53
                // columns.
                std::erase_if(table.columns, [](const sql::ColumnDef& c) { return c.name == "AUTO_UPLOAD"; });
            }
        }
        return tables;
    }

    CKihonTable table_;
};

TEST_F(CKihonTableTest, InitRecordSetsTheDefaultsOfANewTerminal) {
    KIHON_REC rec;
    // These leftover values must be overwritten, because InitRecord resets fields without a
    // default, such as LP_SET and BUKKEN_NAME, to zero or empty.
    rec.BUKKEN_NAME = "left over";
    rec.LP_SET = 7;
    table_.InitRecord(&rec);

    // Telephone numbers default to 24 underscores and subaddresses to 12 blanks.
    const std::string noNumber(24, '_');
    const std::string noSubaddress(12, ' ');
    for (const std::string* number :
         {&rec.TELNO, &rec.TUHOSAKI_TELNO_A, &rec.TUHOSAKI_TELNO_E, &rec.ANSER_TELNO1, &rec.ANSER_TELNO6}) {
        EXPECT_EQ(*number, noNumber);
    }
    EXPECT_EQ(rec.SUBADDRESS, noSubaddress);
    EXPECT_EQ(rec.TUHOSAKI_SUBADR_C, noSubaddress);
    EXPECT_EQ(rec.DIAL_AUTOCHANGE_UMU, 1);
    EXPECT_EQ(rec.CALLPRIORITY, 1);
    EXPECT_EQ(rec.KAIJO_CYAKUSIN_CNT, 30);
    EXPECT_EQ(rec.KAISHI_CYAKUSIN_CNT, 30);
    EXPECT_EQ(rec.LINE_CHANGE, 1);
    EXPECT_EQ(rec.LINE_CHANGE_ANSHO, "9361");
    EXPECT_EQ(rec.KEYBOX_KIND, 1);
    EXPECT_EQ(rec.CARD_OPEMODE, 4);
    EXPECT_EQ(rec.LP_SET, 0);
    EXPECT_EQ(rec.BUKKEN_NAME, "");
}

TEST_F(CKihonTableTest, LineChangePinComesFromTheSetting) {
    CKihonTable::SetLineChangePinSource([] { return std::string("1234"); });
    KIHON_REC rec;
    table_.InitRecord(&rec);
    EXPECT_EQ(rec.LINE_CHANGE_ANSHO, "1234");

    CKihonTable::SetLineChangePinSource(nullptr);
    table_.InitRecord(&rec);
    EXPECT_EQ(rec.LINE_CHANGE_ANSHO, "9361") << "a setting nobody changed has its delivered value";
}

TEST_F(CKihonTableTest, RoundTripTrimsTheTrimmedFieldsAndKeepsTheStampsOfTheCaller) {
    KIHON_REC rec = NewRecord();
    // The name ends with a full-width blank followed by ASCII blanks, and only the ASCII blanks
    // are trimmed.
    rec.BUKKEN_NAME = "  本社ビル　 ";
    rec.TEIJI_JIKOKU = "011230";
    rec.PD_UMU = 2;
    rec.AUTO_UPLOAD = 1;
    // The field name starts with an underscore while the column is 24SETMISS_UMU, which needs
    // brackets in SQL.
    rec._24SETMISS_UMU = 1;
    rec.UPDATE = "20240102030405";
    ASSERT_EQ(table_.WriteRecord(&rec), 1);

    // The 12-blank subaddress default is stored empty, while the underscore placeholders are kept.
    EXPECT_EQ(Scalar("SELECT SUBADDRESS FROM M_KIHON"), "") << "blanks are trimmed away on write";
    EXPECT_EQ(Scalar("SELECT TELNO FROM M_KIHON"), std::string(24, '_'));
    EXPECT_EQ(Scalar("SELECT [24SETMISS_UMU] FROM M_KIHON"), "1");
    EXPECT_EQ(Scalar("SELECT [UPDATE] FROM M_KIHON"), "20240102030405");

    KIHON_REC back = Keyed();
    // UPDATE is set before the read to show whether the read overwrites it.
    back.UPDATE = "caller's";
    ASSERT_EQ(table_.ReadRecord(&back), 1);
    EXPECT_EQ(back.BUKKEN_NAME, "本社ビル　") << "a full-width blank is no white space";
    EXPECT_EQ(back.SUBADDRESS, "");
    EXPECT_EQ(back.TELNO, std::string(24, '_'));
    EXPECT_EQ(back.TEIJI_JIKOKU, "011230");
    EXPECT_EQ(back.LINE_CHANGE_ANSHO, "9361");
    EXPECT_EQ(back.KAIJO_CYAKUSIN_CNT, 30);
    EXPECT_EQ(back.PD_UMU, 2);
    EXPECT_EQ(back.AUTO_UPLOAD, 1);
    EXPECT_EQ(back._24SETMISS_UMU, 1);
    EXPECT_EQ(back.UPDATE, "caller's") << "the stamps are never read";

    // A second write with the same key updates the row, and GetLineKind sees the new value.
    rec.LINE_KIND = 3;
    ASSERT_EQ(table_.WriteRecord(&rec), 1);
    EXPECT_EQ(Rows("M_KIHON"), 1);
    EXPECT_EQ(table_.GetLineKind(kTerm), 3);
}

// The read mapping of every table: NULL leaves the field, texts are trimmed and kept within their CP932
// limit, numbers go through atoi into the field's width.
TEST_F(CKihonTableTest, ReadMapsEachStoredValue) {
    ASSERT_EQ(WriteNew(), 1);
    struct Case {
        const char* column;
        sql::Value stored;
        std::string KIHON_REC::*field;
        std::string expected;
    };
    const std::string forty(40, 'x');
    const std::string twentyFive(25, 'n');
    // The cases run in order against the one row. Each read starts from a fresh keyed record with
    // BATTERY_CHECK_JIKOKU preset, so a stored NULL keeps that preset.
    const Case cases[] = {
        {"BUKKEN_NAME", "  ABC  ", &KIHON_REC::BUKKEN_NAME, "ABC"},
        {"BUKKEN_NAME", "\t\r\n ", &KIHON_REC::BUKKEN_NAME, ""},
        {"BUKKEN_NAME", "　全角　", &KIHON_REC::BUKKEN_NAME, "　全角　"},
        {"BUKKEN_NAME", forty, &KIHON_REC::BUKKEN_NAME, forty},
        // 40 characters of two bytes each: the record keeps the first 40 bytes, whole characters only.
        {"BUKKEN_NAME", Repeat("漢", 40), &KIHON_REC::BUKKEN_NAME, Repeat("漢", 20)},
        {"BATTERY_CHECK_JIKOKU", std::nullopt, &KIHON_REC::BATTERY_CHECK_JIKOKU, "kept"},
        {"BATTERY_CHECK_JIKOKU", " 0102 ", &KIHON_REC::BATTERY_CHECK_JIKOKU, "0102"},
    };
    for (const Case& c : cases) {
        // The value is bound as a parameter and the column name is quoted, so each case stores
        // exactly the value listed.
        Exec("UPDATE M_KIHON SET " + sql::QuoteIdent(c.column) + " = ?", {c.stored});
        KIHON_REC rec = Keyed();
        rec.BATTERY_CHECK_JIKOKU = "kept";
        ASSERT_EQ(table_.ReadRecord(&rec), 1);
        EXPECT_EQ(rec.*c.field, c.expected) << c.column << " stored as " << c.stored.value_or("NULL");
    }

    // Numbers: a NULL leaves the field; a stored number comes back as itself.
    Exec("UPDATE M_KIHON SET LINE_KIND = NULL, KEYBOX_ERIA = 255");
    KIHON_REC rec = Keyed();
    rec.LINE_KIND = 9;
    ASSERT_EQ(table_.ReadRecord(&rec), 1);
    EXPECT_EQ(rec.LINE_KIND, 9);
    EXPECT_EQ(rec.KEYBOX_ERIA, 255);
}

TEST_F(CKihonTableTest, ReadOfATerminalWithoutRowLeavesTheRecord) {
    KIHON_REC rec = Keyed();
    rec.BUKKEN_NAME = "as handed in";
    // Without a row, the read still returns 1 and the record keeps what the caller put in.
    EXPECT_EQ(table_.ReadRecord(&rec), 1);
    EXPECT_EQ(rec.BUKKEN_NAME, "as handed in");
}

TEST_F(CKihonTableTest, ReadReportsADatabaseErrorAsFailure) {
    Exec("DROP TABLE M_KIHON");
    KIHON_REC rec = Keyed();
    // Reading a dropped table is a database error and returns 0, unlike the case of a missing row.
    EXPECT_EQ(table_.ReadRecord(&rec), 0);
}

TEST_F(CKihonTableTest, SingleValuesAnswerMinusOneWithoutRowOrValue) {
    // With no row yet, the answer is -1. After the write, the defaults give 4 and LINE_KIND 0, and
    // a NULL column or another terminal's key gives -1 again.
    EXPECT_EQ(table_.GetCardOpeMode(kTerm), -1);
    ASSERT_EQ(WriteNew(), 1);
    EXPECT_EQ(table_.GetCardOpeMode(kTerm), 4);
    EXPECT_EQ(table_.GetLineKind(kTerm), 0);
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = NULL");
    EXPECT_EQ(table_.GetCardOpeMode(kTerm), -1);
    EXPECT_EQ(table_.GetCardOpeMode("OTHER001"), -1);
}

TEST_F(CKihonTableTest, RenameChangesOnlyNameAndStampOfAnExistingRow) {
    // Renaming a terminal that has no row returns 1 but inserts nothing.
    EXPECT_EQ(table_.Rename(kTerm, "x"), 1);
    EXPECT_EQ(Rows("M_KIHON"), 0) << "a rename adds nothing";

    KIHON_REC rec = NewRecord();
    rec.TELNO = "0312345678";
    ASSERT_EQ(table_.WriteRecord(&rec), 1);
    EXPECT_EQ(table_.Rename(kTerm, " 新しい名前 "), 1);
    EXPECT_EQ(Scalar("SELECT BUKKEN_NAME FROM M_KIHON"), " 新しい名前 ") << "a rename does not trim";
    EXPECT_EQ(Scalar("SELECT TELNO FROM M_KIHON"), "0312345678");
    // Rename sets the stamp itself, so only its form is checked: 14 digits.
    const std::string stamp = Scalar("SELECT [UPDATE] FROM M_KIHON").value_or("");
    EXPECT_EQ(stamp.size(), 14u);
    EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), ::isdigit)) << stamp;
}

TEST_F(CKihonTableTest, CurrentLayoutHas53ColumnsWithOrWithoutRow) {
    // The count comes from the table layout, so it is 53 even before a row exists.
    EXPECT_EQ(table_.GetColumnCount(kTerm), 53);
    ASSERT_EQ(WriteNew(), 1);
    EXPECT_EQ(table_.GetColumnCount(kTerm), 53);
}

TEST_F(CKihonTableTest, OlderLayoutWithout_AUTO_UPLOAD_IsReadAndWritten) {
    // Reconnects to a fresh database built from the older layout.
    CDbAccess::DisconnectTermDb();
    CreateAndConnect(WithoutAutoUpload());

    EXPECT_EQ(table_.GetColumnCount(kTerm), 52) << "told from the table, not from a row";
    KIHON_REC rec = NewRecord();
    rec.AUTO_UPLOAD = 1;
    EXPECT_EQ(table_.WriteRecord(&rec), 1) << "a new terminal on an older file is written with 52 columns";
    EXPECT_EQ(table_.GetColumnCount(kTerm), 52);
    rec.BUKKEN_NAME = "changed";
    EXPECT_EQ(table_.WriteRecord(&rec), 1);

    KIHON_REC back = Keyed();
    back.AUTO_UPLOAD = 7;
    ASSERT_EQ(table_.ReadRecord(&back), 1);
    EXPECT_EQ(back.BUKKEN_NAME, "changed");
    EXPECT_EQ(back.AUTO_UPLOAD, 7) << "the column is missing, so the field stays as handed in";
}

TEST_F(CKihonTableTest, WriteIsRefusedWhenTheLayoutCannotBeTold) {
    Exec("DROP TABLE M_KIHON");
    // With the table gone, the column count is -1 and WriteRecord refuses with 0.
    EXPECT_EQ(table_.GetColumnCount(kTerm), -1);
    EXPECT_EQ(WriteNew(), 0);
}

TEST_F(CKihonTableTest, FailedWriteLeavesTheRowAsItWas) {
    ASSERT_EQ(WriteNew(), 1);
    // Every UPDATE on M_KIHON now fails, so rewriting the existing row returns 0 and the stored
    // name stays.
    FailOn("UPDATE", "M_KIHON");
    KIHON_REC rec = NewRecord();
    rec.BUKKEN_NAME = "never stored";
    EXPECT_EQ(table_.WriteRecord(&rec), 0);
    EXPECT_EQ(Scalar("SELECT BUKKEN_NAME FROM M_KIHON"), "本社ビル");
}

TEST_F(CKihonTableTest, KeyWithAQuoteSelectsOnlyItsOwnRow) {
    ASSERT_EQ(WriteNew(), 1);
    // A key containing quotes is matched as a whole value, so no row is found and the rename
    // changes nothing.
    EXPECT_EQ(table_.GetCardOpeMode("x' OR '1'='1"), -1);
    EXPECT_EQ(table_.Rename("x' OR '1'='1", "hijacked"), 1);
    EXPECT_EQ(Scalar("SELECT BUKKEN_NAME FROM M_KIHON"), "本社ビル");
}

}  // namespace
