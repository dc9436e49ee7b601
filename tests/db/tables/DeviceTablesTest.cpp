// The device and channel tables against a real terminal database: LAN addresses, cameras, access controllers,
// input channels, output contacts and the display-device record.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "TermDbFixture.h"
#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CDspDevTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"

namespace {

using DeviceTablesTest = TermDbFixture;

// InitRecord overwrites every field with its default, even fields set before the call. The first
// WriteRecord inserts, and the second updates the same TERM_ID row.
TEST_F(DeviceTablesTest, AddressRowRoundTripsWithItsDefaultsAndFieldWidths) {
    const CAddressTable table;
    ADDRESS_REC rec;
    rec.TERM_ID = "junk";
    rec.KEI_PR_PORT = 1;
    table.InitRecord(&rec);
    EXPECT_EQ(rec.TERM_ID, "");
    EXPECT_EQ(rec.DHCP_UMU, 1);
    EXPECT_EQ(rec.IPADDRESS, (ADDRESS_REC::Octets{192, 168, 1, 110}));
    EXPECT_EQ(rec.SUBMASK, (ADDRESS_REC::Octets{255, 255, 255, 0}));
    EXPECT_EQ(rec.GATEWAY, (ADDRESS_REC::Octets{192, 168, 1, 60}));
    EXPECT_EQ(rec.KEI_SC_ADRS, (ADDRESS_REC::Octets{192, 168, 1, 1}));
    EXPECT_EQ(rec.KEI_PR_PORT, 17000);
    EXPECT_EQ(rec.KEI_SC_PORT, 17000);

    rec.TERM_ID = kTerm;
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    rec.IPADDRESS = {10, 0, 0, 9};
    rec.KEI_SC_PORT = 65535;
    rec.KEI_PR_RCVTIME = 2;
    rec.UPDATE = "20250102030405";
    // A second write for the same TERM_ID updates the existing row, so the row count below stays
    // one.
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Rows("M_ADDRESS"), 1);

    ADDRESS_REC back{};
    back.TERM_ID = kTerm;
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(back.IPADDRESS, (ADDRESS_REC::Octets{10, 0, 0, 9}));
    EXPECT_EQ(back.KEI_SC_PORT, 65535);
    EXPECT_EQ(back.KEI_PR_RCVTIME, 2);
    EXPECT_EQ(back.UPDATE, "20250102030405");

    // The field decides what a value can be: a port keeps its low 16 bits; a NULL leaves the field.
    Exec("UPDATE M_ADDRESS SET KEI_PR_PORT = 70000, DHCP_UMU = NULL, READDATE = ' 2025 '");
    back.DHCP_UMU = 7;
    ASSERT_EQ(table.ReadRecord(&back), 1);
    // KEI_PR_PORT is 16 bits wide, so 70000 reads back as 70000 - 65536 = 4464.
    EXPECT_EQ(back.KEI_PR_PORT, 4464);
    // The NULL in DHCP_UMU leaves the caller's 7 in place instead of writing zero.
    EXPECT_EQ(back.DHCP_UMU, 7);
    // Text is trimmed on read, so ' 2025 ' comes back as '2025'.
    EXPECT_EQ(back.READDATE, "2025");

    ADDRESS_REC none{};
    none.TERM_ID = "ZZ999999";
    none.KEI_SC_PORT = 5;
    ASSERT_EQ(table.ReadRecord(&none), 1) << "a missing row is no failure";
    // Nothing is written into the record on a miss, so KEI_SC_PORT keeps 5.
    EXPECT_EQ(none.KEI_SC_PORT, 5);
}

// CAM[n].CH[m] maps to column CAMxxCHyy, with each index plus one in two digits. So CAM[2].CH[1]
// is CAM03CH02, and CAM[3].CAMNO is CAMNO04.
TEST_F(DeviceTablesTest, CameraColumnsGoToTheirDeviceAndCamera) {
    const CCameraDevInfoTable table;
    CAMERA_DEVINFO_REC rec{};
    rec.TERM_ID = kTerm;
    // ReadRecord returns 1 when there is no row and leaves the zeroed record as it was.
    ASSERT_EQ(table.ReadRecord(&rec), 1) << "a new terminal has no camera row";
    EXPECT_EQ(rec.CAM[0].CAMNO, 0);
    for (std::size_t n = 0; n < 4; ++n) {
        rec.CAM[n].CAMNO = static_cast<std::uint16_t>(n + 1);
        rec.CAM[n].CH = {"1", "2", "3", "4"};
    }
    rec.CAM[2].CH[1] = "5";
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    EXPECT_EQ(Scalar("SELECT CAM03CH02 FROM M_CAMERA_DEVINFO"), "5");
    EXPECT_EQ(Scalar("SELECT CAMNO04 FROM M_CAMERA_DEVINFO"), "4");

    rec.CAM[2].CH[1] = "12";
    // Rewriting an existing row updates it in place, so Rows below still counts one.
    ASSERT_EQ(table.WriteRecord(&rec), 1);
    // The leading space is written straight into the table to show that channel text is trimmed on
    // read.
    Exec("UPDATE M_CAMERA_DEVINFO SET CAM01CH01 = ' 7'");
    CAMERA_DEVINFO_REC back{};
    back.TERM_ID = kTerm;
    ASSERT_EQ(table.ReadRecord(&back), 1);
    EXPECT_EQ(Rows("M_CAMERA_DEVINFO"), 1);
    EXPECT_EQ(back.CAM[2].CH[1], "12");
    EXPECT_EQ(back.CAM[0].CH[0], "7");
    EXPECT_EQ(back.CAM[3].CAMNO, 4);
}

// Fixture for access-controller rows, keyed on TERM_ID plus ERIA_IDX; both helpers fill that key
// from kTerm and the number given.
class CardDevTest : public TermDbFixture {
  protected:
    // Starts from InitRecord's defaults so that an insert stores a complete row.
    CARDDEV_REC NewController(std::uint8_t number) const {
        CARDDEV_REC rec;
        table_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.ERIA_IDX = number;
        return rec;
    }

    // Uses EXPECT rather than ASSERT so the helper can still return a value; callers pass 0 as
    // expected where the read is meant to fail.
    CARDDEV_REC Read(std::uint8_t number, int expected = 1) const {
        CARDDEV_REC rec{};
        rec.TERM_ID = kTerm;
        rec.ERIA_IDX = number;
        EXPECT_EQ(table_.ReadRecord(&rec), expected);
        return rec;
    }

    CCardDevTable table_;
};

TEST_F(CardDevTest, NewControllerStoresItsDefaultsAndRefusesASecondInsert) {
    CARDDEV_REC rec = NewController(3);
    ASSERT_EQ(table_.InsertRecord(&rec), 1);
    // The default names carry inner spaces, and these survive the write and the read because only
    // the ends are trimmed.
    EXPECT_EQ(Scalar("SELECT START_BTN_NAME FROM M_CARDDEV"), "開  始");
    EXPECT_EQ(Scalar("SELECT RETURN_BTN_NAME FROM M_CARDDEV"), "戻  る");
    const CARDDEV_REC back = Read(3);
    EXPECT_EQ(back.STOP_BTN_NAME, "解  除");
    // Unset texts default to underscores that fill the field: 24 for IDLE_NAME and 8 for
    // HOLDUP_NUMBER.
    EXPECT_EQ(back.IDLE_NAME, std::string(24, '_'));
    EXPECT_EQ(back.HOLDUP_NUMBER, "________");
    EXPECT_EQ(back.MYERIA_NO, 1);
    EXPECT_EQ(back.INPUT_MKBRK, 1);
    EXPECT_EQ(back.CARDERR_TUHO_UMU, 1);
    // WAITDSP_UMU holds flags 0 to 63, and each defaults to 1.
    EXPECT_EQ(back.WAITDSP_UMU[0], 1);
    EXPECT_EQ(back.WAITDSP_UMU[63], 1);

    rec.MYERIA_NO = 9;
    // InsertRecord never overwrites: a second insert on the same key returns 0 and changes
    // nothing.
    EXPECT_EQ(table_.InsertRecord(&rec), 0);
    EXPECT_EQ(Read(3).MYERIA_NO, 1) << "the first row stays";
}

TEST_F(CardDevTest, UpdateChangesBothPassesAndTrimsTexts) {
    CARDDEV_REC rec = NewController(1);
    ASSERT_EQ(table_.InsertRecord(&rec), 1);
    rec.TAIO_ERIANO[4] = 1;
    rec.WAITDSP_UMU[63] = 0;
    rec.START_BTN_NAME = " 開始 ";
    rec.UPDATE = "20250101000000";
    // UpdateRecord writes both the array flags and the texts, and START_BTN_NAME loses its outer
    // spaces.
    ASSERT_EQ(table_.UpdateRecord(&rec), 1);
    const CARDDEV_REC back = Read(1);
    EXPECT_EQ(back.TAIO_ERIANO[4], 1);
    EXPECT_EQ(back.WAITDSP_UMU[63], 0);
    EXPECT_EQ(back.START_BTN_NAME, "開始");
    EXPECT_EQ(back.UPDATE, "20250101000000");

    CARDDEV_REC missing = NewController(2);
    // UpdateRecord on a missing key returns 0 instead of inserting.
    EXPECT_EQ(table_.UpdateRecord(&missing), 0);
    EXPECT_EQ(Rows("M_CARDDEV"), 1) << "no row is created";
}

// UpdateRecord writes in two passes, and the trigger fails only the second. The check is that the
// first pass's MYERIA_NO, TAIO_ERIANO and UPDATE are rolled back with it.
TEST_F(CardDevTest, UpdateWhoseSecondPassFailsLeavesTheWholeRow) {
    CARDDEV_REC rec = NewController(1);
    ASSERT_EQ(table_.InsertRecord(&rec), 1);
    // Only the second pass writes WAITDSP_UMU1.
    Exec(
        "CREATE TEMP TRIGGER fail_second_pass BEFORE UPDATE OF WAITDSP_UMU1 ON M_CARDDEV "
        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    rec.MYERIA_NO = 42;
    rec.TAIO_ERIANO[0] = 1;
    rec.UPDATE = "20250101000000";
    EXPECT_EQ(table_.UpdateRecord(&rec), 0);
    const CARDDEV_REC back = Read(1);
    EXPECT_EQ(back.MYERIA_NO, 1);
    EXPECT_EQ(back.TAIO_ERIANO[0], 0);
    EXPECT_EQ(back.UPDATE, "");
    EXPECT_EQ(Db().TransactionDepth(), 0) << "no transaction is left open";
}

// ReadAllRecords takes the terminal from the first array element. It returns rows sorted by
// ERIA_IDX whatever the insert order, and it fills at most as many elements as the array has.
TEST_F(CardDevTest, ReadAllComesInNumberOrderWithinTheCallersArray) {
    for (const std::uint8_t n : {5, 2, 9}) {
        CARDDEV_REC rec = NewController(n);
        ASSERT_EQ(table_.InsertRecord(&rec), 1);
    }
    std::vector<CARDDEV_REC> recs(2);
    recs[0].TERM_ID = kTerm;
    EXPECT_EQ(table_.ReadAllRecords(recs), 2) << "never more than the array holds";
    EXPECT_EQ(recs[0].ERIA_IDX, 2);
    EXPECT_EQ(recs[1].ERIA_IDX, 5);

    // kMaxRecords holds all three rows here, so the count equals the number of rows.
    std::vector<CARDDEV_REC> all(CCardDevTable::kMaxRecords);
    all[0].TERM_ID = kTerm;
    EXPECT_EQ(table_.ReadAllRecords(all), 3);
    EXPECT_EQ(all[2].ERIA_IDX, 9);

    CARDDEV_REC del{};
    del.TERM_ID = kTerm;
    del.ERIA_IDX = 5;
    EXPECT_EQ(table_.DeleteRecord(&del), 1);
    EXPECT_EQ(table_.DeleteRecord(&del), 1) << "a missing key is no failure";
    EXPECT_EQ(Rows("M_CARDDEV"), 2);

    std::vector<CARDDEV_REC> none(1);
    none[0].TERM_ID = "ZZ999999";
    // With no rows it returns 0 and leaves the first element untouched, key included.
    EXPECT_EQ(table_.ReadAllRecords(none), 0);
    EXPECT_EQ(none[0].TERM_ID, "ZZ999999");
}

// A NULL in a plain column leaves the caller's field as it was. A NULL in one of the numbered
// WAITDSP_UMU columns fails the read instead: ReadRecord returns 0 and ReadAllRecords returns -1.
TEST_F(CardDevTest, NullInANumberedColumnIsAnErrorElsewhereItLeavesTheField) {
    CARDDEV_REC rec = NewController(1);
    rec.SETMISS_MEIDO = 3;
    ASSERT_EQ(table_.InsertRecord(&rec), 1);
    Exec("UPDATE M_CARDDEV SET SETMISS_MEIDO = 300, TAG_SETTING = NULL");
    CARDDEV_REC back{};
    back.TERM_ID = kTerm;
    back.ERIA_IDX = 1;
    back.TAG_SETTING = 6;
    ASSERT_EQ(table_.ReadRecord(&back), 1);
    EXPECT_EQ(back.SETMISS_MEIDO, 44) << "low 8 bits of 300";
    // The NULL in TAG_SETTING leaves the caller's 6.
    EXPECT_EQ(back.TAG_SETTING, 6);

    Exec("UPDATE M_CARDDEV SET WAITDSP_UMU17 = NULL");
    Read(1, 0);
    std::vector<CARDDEV_REC> all(4);
    all[0].TERM_ID = kTerm;
    EXPECT_EQ(table_.ReadAllRecords(all), -1);
}

// Fixture for input channels and output contacts, both keyed on TERM_ID, SOUCHI_ID and CHID; each
// helper starts from the table's defaults.
class ChannelTest : public TermDbFixture {
  protected:
    INPUTDEV_REC Input(const char* device, std::uint8_t channel) const {
        INPUTDEV_REC rec;
        inputs_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.SOUCHI_ID = device;
        rec.CHID = channel;
        return rec;
    }
    OUTPUTDEV_REC Output(const char* device, std::uint8_t contact) const {
        OUTPUTDEV_REC rec;
        outputs_.InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.SOUCHI_ID = device;
        rec.CHID = contact;
        return rec;
    }

    CInputDevTable inputs_;
    COutputDevTable outputs_;
};

TEST_F(ChannelTest, InputChannelDefaultsAndUntouchedExtraColumns) {
    const INPUTDEV_REC rec = Input("T01", 1);
    ASSERT_EQ(inputs_.WriteRecord(&rec), 1);
    // Reads the stored row directly, so the defaults are checked as the table holds them, not as
    // the class reads them back.
    const sql::Recordset rs(Db(), "SELECT * FROM M_INPUTDEV");
    ASSERT_EQ(rs.RecordCount(), 1);
    const struct {
        const char* column;
        sql::Value value;
    } expected[] = {{"ERIANO", "01"},
                    {"SENCER_NAME", std::string(24, '_')},
                    {"KENCHI_JIKAN", "2"},
                    {"HASSEIFUKKYU_UMU", "1"},
                    {"TUHOSAKI_A", "1"},
                    {"TUHOSAKI_B", "0"},
                    {"ENDFORM", "1"},
                    {"TUWA_USEN", "1"},
                    {"MAIL_SEND20", "0"},
                    {"KEIHO_OUT1", "_____"},
                    {"ANSER_OUT", "_____"},
                    {"HASSEI_SINGO", "___"},
                    {"SUB_SINGO", "__"},
                    {"ELECTRICKEY_TUHOSAKI", std::nullopt},
                    {"GENBACYAKU_TUHOSAKI", std::nullopt}};
    // The two columns that INPUTDEV_REC does not carry are NULL after an insert, which is compared
    // as std::nullopt.
    for (const auto& e : expected) {
        EXPECT_EQ(rs.Field(e.column), e.value) << e.column;
    }
    // An existing row keeps the two columns the record does not carry.
    Exec("UPDATE M_INPUTDEV SET ELECTRICKEY_TUHOSAKI = 1");
    INPUTDEV_REC changed = rec;
    changed.SENCER_NAME = "  玄関センサ  ";
    // UpdateRecord writes only the record's columns, so ELECTRICKEY_TUHOSAKI keeps the 1 set
    // outside the class, and the name is trimmed.
    ASSERT_EQ(inputs_.UpdateRecord(&changed), 1);
    EXPECT_EQ(Scalar("SELECT ELECTRICKEY_TUHOSAKI FROM M_INPUTDEV"), "1");
    EXPECT_EQ(Scalar("SELECT SENCER_NAME FROM M_INPUTDEV"), "玄関センサ");

    const INPUTDEV_REC absent = Input("T01", 2);
    // Channel 2 has no row, so the update returns 0 and inserts nothing.
    EXPECT_EQ(inputs_.UpdateRecord(&absent), 0);
    EXPECT_EQ(Rows("M_INPUTDEV"), 1);
}

// Channels are written out of order, each with an ANSER_WAITTIME of 100 times its number, so both
// the order and the values can be checked after reading.
TEST_F(ChannelTest, ReadAllGivesOneDeviceInChannelOrderAndDeleteTakesOneDevice) {
    for (const std::uint8_t ch : {3, 1, 2}) {
        INPUTDEV_REC in = Input("I03", ch);
        in.ANSER_WAITTIME = static_cast<std::uint16_t>(ch * 100);
        ASSERT_EQ(inputs_.WriteRecord(&in), 1);
        const OUTPUTDEV_REC out = Output("I03", ch);
        ASSERT_EQ(outputs_.WriteRecord(&out), 1);
    }
    // A second device on the same terminal, which reads and deletes for I03 must not touch.
    const INPUTDEV_REC other = Input("I04", 1);
    ASSERT_EQ(inputs_.WriteRecord(&other), 1);

    // ReadAllRecords keys on TERM_ID and SOUCHI_ID from the first element and fills channels in
    // CHID order. It returns 1 on success rather than a row count, and elements past the last row
    // keep their values.
    std::vector<INPUTDEV_REC> recs(CInputDevTable::kDeviceChannels);
    recs[0].TERM_ID = kTerm;
    recs[0].SOUCHI_ID = "I03";
    recs[3].ERIANO = "untouched";
    ASSERT_EQ(inputs_.ReadAllRecords(recs), 1);
    EXPECT_EQ(recs[0].CHID, 1);
    EXPECT_EQ(recs[1].CHID, 2);
    EXPECT_EQ(recs[2].CHID, 3);
    EXPECT_EQ(recs[2].ANSER_WAITTIME, 300);
    EXPECT_EQ(recs[3].ERIANO, "untouched");

    std::vector<INPUTDEV_REC> two(2);
    two[0].TERM_ID = kTerm;
    two[0].SOUCHI_ID = "I03";
    EXPECT_EQ(inputs_.ReadAllRecords(two), 1) << "rows beyond the array are not read";

    // DeleteRecord ignores CHID (0 here) and removes every channel of the device.
    const INPUTDEV_REC device = Input("I03", 0);
    EXPECT_EQ(inputs_.DeleteRecord(&device), 1);
    EXPECT_EQ(Rows("M_INPUTDEV"), 1) << "I04 stays";
    EXPECT_EQ(Rows("M_OUTPUTDEV"), 3) << "the device's output contacts are another table";
    // Deleting an already empty device still returns 1.
    EXPECT_EQ(inputs_.DeleteRecord(&device), 1);

    // ANSER_WAITTIME is 16 bits wide, so 70000 reads back as 4464.
    Exec("UPDATE M_INPUTDEV SET ANSER_WAITTIME = 70000");
    std::vector<INPUTDEV_REC> one(1);
    one[0].TERM_ID = kTerm;
    one[0].SOUCHI_ID = "I04";
    ASSERT_EQ(inputs_.ReadAllRecords(one), 1);
    EXPECT_EQ(one[0].ANSER_WAITTIME, 4464);
    Exec("UPDATE M_INPUTDEV SET MAIL_SEND7 = NULL");
    // This table reports the NULL as 0, where the controller table's ReadAllRecords gave -1.
    EXPECT_EQ(inputs_.ReadAllRecords(one), 0) << "a NULL mail flag is a database error";
}

// GetSensorName and GetContactName read only the name column of one channel. A missing channel
// still returns 1 and leaves the name as it was.
TEST_F(ChannelTest, NameLookUpsReadOneColumnOrLeaveTheField) {
    INPUTDEV_REC in = Input("T01", 5);
    in.SENCER_NAME = "窓センサ";
    ASSERT_EQ(inputs_.WriteRecord(&in), 1);
    OUTPUTDEV_REC out = Output("O02", 4);
    out.SETTEN_NAME = " 警報灯 ";
    ASSERT_EQ(outputs_.WriteRecord(&out), 1);

    INPUTDEV_REC ask{};
    ask.TERM_ID = kTerm;
    ask.SOUCHI_ID = "T01";
    ask.CHID = 5;
    EXPECT_EQ(inputs_.GetSensorName(&ask), 1);
    EXPECT_EQ(ask.SENCER_NAME, "窓センサ");
    EXPECT_EQ(ask.ERIANO, "") << "only the name is read";
    ask.CHID = 6;
    ask.SENCER_NAME = "kept";
    EXPECT_EQ(inputs_.GetSensorName(&ask), 1);
    EXPECT_EQ(ask.SENCER_NAME, "kept");

    OUTPUTDEV_REC askOut{};
    askOut.TERM_ID = kTerm;
    askOut.SOUCHI_ID = "O02";
    askOut.CHID = 4;
    EXPECT_EQ(outputs_.GetContactName(&askOut), 1);
    // The name comes back trimmed, as it does with full reads.
    EXPECT_EQ(askOut.SETTEN_NAME, "警報灯");
}

// Output contacts default to a 24-underscore name, OUTPUT_METHOD, OUTPUT_MKBRK and OUTPUT_FACTOR
// of 1, a stop factor of 5, a pulse time of 0 and an empty OUTPUT_TIME.
TEST_F(ChannelTest, OutputContactDefaultsAndUpdateOnlyOnExistingRows) {
    const OUTPUTDEV_REC rec = Output("T01", 1);
    ASSERT_EQ(outputs_.WriteRecord(&rec), 1);
    const sql::Recordset rs(Db(), "SELECT * FROM M_OUTPUTDEV");
    EXPECT_EQ(rs.Field("SETTEN_NAME"), std::string(24, '_'));
    EXPECT_EQ(rs.Field("OUTPUT_METHOD"), "1");
    EXPECT_EQ(rs.Field("OUTPUT_MKBRK"), "1");
    EXPECT_EQ(rs.Field("OUTPUT_FACTOR"), "1");
    EXPECT_EQ(rs.Field("OUTPUT_STOP_FACTOR"), "5");
    EXPECT_EQ(rs.Field("PALSTIME"), "0");
    EXPECT_EQ(rs.Field("OUTPUT_TIME"), "");

    OUTPUTDEV_REC second = rec;
    second.OUTPUT_METHOD = 4;
    // WriteRecord on an existing key updates the row, so the row count stays one and the read
    // below sees method 4.
    ASSERT_EQ(outputs_.WriteRecord(&second), 1);
    EXPECT_EQ(Rows("M_OUTPUTDEV"), 1);
    const OUTPUTDEV_REC absent = Output("O01", 1);
    EXPECT_EQ(outputs_.UpdateRecord(&absent), 0);

    std::vector<OUTPUTDEV_REC> recs(COutputDevTable::kTermContacts);
    recs[0].TERM_ID = kTerm;
    recs[0].SOUCHI_ID = "T01";
    // As with inputs, ReadAllRecords returns 1 rather than a count.
    ASSERT_EQ(outputs_.ReadAllRecords(recs), 1);
    EXPECT_EQ(recs[0].OUTPUT_METHOD, 4);
}

// With TraceLog on, input-channel calls append lines naming the terminal, channel and area to the
// day's DBGLog file. A first write logs ADD, an update logs UPDATE, and ReadAllRecords logs SELECT
// once for each channel it returns.
TEST_F(ChannelTest, InputChannelWritesAndReadsLeaveDebugLines) {
    Settings.TraceLog = 1;
    INPUTDEV_REC rec = Input("T01", 5);
    ASSERT_EQ(inputs_.WriteRecord(&rec), 1);
    ASSERT_EQ(inputs_.UpdateRecord(&rec), 1);
    rec.CHID = 6;
    ASSERT_EQ(inputs_.WriteRecord(&rec), 1);
    std::vector<INPUTDEV_REC> recs(2);
    recs[0].TERM_ID = kTerm;
    recs[0].SOUCHI_ID = "T01";
    ASSERT_EQ(inputs_.ReadAllRecords(recs), 1);
    // TraceLog is turned off before the log is read so the setting does not stay on for later
    // tests.
    Settings.TraceLog = 0;
    // The file name comes from the local date, for example DBGLog20250102.LOG, and each logged
    // line ends in CRLF.
    const std::string log = folder_.Read(FormatTime("DBGLog%Y%m%d.LOG", LocalNow()));
    const std::string id(kTerm);
    for (const std::string& line :
         {"MDB ADD ID:" + id + " CH:5 ERIANO:01\r\n", "MDB UPDATE ID:" + id + " CH:5 ERIANO:01\r\n",
          "MDB SELECT ID:" + id + " CH:5 ERIANO:01\r\n", "MDB SELECT ID:" + id + " CH:6 ERIANO:01\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
}

// With both tables dropped, every call returns 0, including ReadAllRecords, which here reports
// failure as 0 rather than -1.
TEST_F(ChannelTest, FailuresAreReportedAsTheFailureValue) {
    Exec("DROP TABLE M_INPUTDEV");
    Exec("DROP TABLE M_OUTPUTDEV");
    INPUTDEV_REC in = Input("T01", 1);
    EXPECT_EQ(inputs_.WriteRecord(&in), 0);
    EXPECT_EQ(inputs_.UpdateRecord(&in), 0);
    EXPECT_EQ(inputs_.DeleteRecord(&in), 0);
    EXPECT_EQ(inputs_.GetSensorName(&in), 0);
    std::vector<INPUTDEV_REC> recs(1);
    EXPECT_EQ(inputs_.ReadAllRecords(recs), 0);
    OUTPUTDEV_REC out = Output("T01", 1);
    EXPECT_EQ(outputs_.WriteRecord(&out), 0);
    EXPECT_EQ(outputs_.GetContactName(&out), 0);
}

// InitRecord resets the key fields and all twenty entries, including the last entry, which was set
// beforehand.
TEST(DspDevTest, InitRecordGivesTwentyEntriesOfDefaults) {
    DSPDEV_REC rec;
    rec.TERM_ID = "X";
    rec.DEVNO = 9;
    rec.ENTRY[19].OUTPUT_FACTOR = 5;
    CDspDevTable().InitRecord(&rec);
    EXPECT_EQ(rec.TERM_ID, "");
    EXPECT_EQ(rec.DEVNO, 0);
    for (const auto& entry : rec.ENTRY) {
        EXPECT_EQ(entry.OUTPUT_FACTOR, 0);
        EXPECT_EQ(entry.TAIO_ERIA, "_____");
        EXPECT_EQ(entry.DSP_METHOD, 1);
    }
}

}  // namespace

namespace {

// A worker thread's connection of its own: the classes work on the slot they are given, not on TermConn.
TEST_F(DeviceTablesTest, ClassesWorkOnTheConnectionTheyAreGiven) {
    // Opens CsvConn for the terminal and closes TermConn, so only the connection passed to a class
    // can reach the database.
    ASSERT_EQ(CDbAccess::ConnectCsvDb(kTerm), 1);
    CDbAccess::DisconnectTermDb();

    ADDRESS_REC rec;
    CAddressTable(CsvConn).InitRecord(&rec);
    rec.TERM_ID = kTerm;
    EXPECT_EQ(CAddressTable().WriteRecord(&rec), 0) << "TermConn is empty";
    EXPECT_EQ(CAddressTable(CsvConn).WriteRecord(&rec), 1);

    TERMCONSTRUCT_REC construct{};
    construct.TERM_ID = kTerm;
    // CTermConstructTable takes records by reference rather than by pointer, and it works on
    // CsvConn like the other classes.
    const CTermConstructTable onCsv(CsvConn);
    onCsv.InitRecord(construct);
    construct.CARDREADER_KIND[63] = 2;
    EXPECT_EQ(onCsv.InsertRecord(construct), 1);
    TERMCONSTRUCT_REC back{};
    back.TERM_ID = kTerm;
    EXPECT_EQ(onCsv.ReadRecord(back), 1);
    // Comparing whole records shows that every field, CARDREADER_KIND[63] included, survives the
    // round trip.
    EXPECT_EQ(back, construct);
    // Closes the CSV connection this test opened.
    CDbAccess::DisconnectCsvDb();
}

}  // namespace
