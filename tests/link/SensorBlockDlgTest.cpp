// The sensor block screen against a real terminal database and the terminal simulator: the device and sensor
// lists, the entries packed for each block kind, the refusals, the session and its log line.
#include "ControlDlgFixture.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "link/CCommStatusDlg.h"
#include "link/CSensorBlockDlg.h"
#include "platform/ui/ComboBox.h"

namespace {

using D = CSensorBlockDlg;
using Entries = D::Entries;

// An entry as it goes out: count, number, area and the sensor slots ("I0201", ...), "_" elsewhere.
CommJobData::Slot Entry(int count, int number, const char* area, std::initializer_list<const char*> sensors) {
    // Builds one entry the way the screen is expected to pack it. Byte 0 is the number of entries
    // in use, byte 1 is this entry's number counted from 1, and bytes 2 and 3 hold the area. Each
    // sensor then takes five characters from byte 4, so two sensors fill bytes 4 to 13, and
    // everything after them stays '_'.
    CommJobData::Slot e;
    e.fill('_');
    e[0] = static_cast<std::uint8_t>(count);
    e[1] = static_cast<std::uint8_t>(number);
    // Exactly two characters are copied, so `area` must have at least two; the sensor and property
    // blocks pass "__" and "99", and the tenant block passes the tenant number.
    std::copy(area, area + 2, e.begin() + 2);
    std::size_t at = 4;
    for (const char* slot : sensors) {
        std::copy(slot, slot + 5, e.begin() + static_cast<std::ptrdiff_t>(at));
        at += 5;
    }
    return e;
}

// The whole Entries array as BuildEntries returns it: unused entries keep the '_' filler but have
// count and number 0, and the given entries take the front positions in order.
Entries Expected(std::initializer_list<CommJobData::Slot> used) {
    Entries all;
    for (auto& e : all) {
        e.fill('_');
        e[0] = e[1] = 0;
    }
    std::copy(used.begin(), used.end(), all.begin());
    return all;
}

class SensorBlockDlgTest : public ControlDlgFixture {
  protected:
    void SetUp() override {
        ControlDlgFixture::SetUp();
        // T01 has one named sensor, so the grid shows one row before any device is chosen. I02
        // gets channels 1 to 12, but channel 3's name is all '_', which the screen lists as
        // unnamed and leaves out. I02 therefore shows 11 rows: 01, 02, 04 … 12.
        Sensor("T01", 1, "玄関");
        for (int n = 1; n <= 12; ++n) {
            Sensor("I02", n, n == 3 ? "________________________" : ("窓" + std::to_string(n)).c_str());
        }
        // Three tenants, 01 to 03, for the tenant grid's three rows.
        for (const char* number : {"01", "02", "03"}) {
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = "AB123456";
            rec.KEIBISAKI_NO = number;
            rec.KEIBISAKI_RNAME = std::string("テナント") + number;
            ASSERT_EQ(CKeibisakiTable().InsertRecord(&rec), 1);
        }
        // The time scale is set before Create so that any session the dialog starts runs at the
        // fixture's pacing.
        dlg_.SetSessionTimeScale(scale_);
        ASSERT_TRUE(dlg_.Create(nullptr));
        dlg_.ShowWindow(true);
    }
    void TearDown() override {
        dlg_.DestroyWindow();
        ControlDlgFixture::TearDown();
    }
    static void Sensor(const char* device, int n, const std::string& name) {
        INPUTDEV_REC rec;
        CInputDevTable().InitRecord(&rec);
        rec.TERM_ID = "AB123456";
        rec.SOUCHI_ID = device;
        rec.CHID = static_cast<std::uint8_t>(n);
        rec.SENCER_NAME = name;
        ASSERT_EQ(CInputDevTable().WriteRecord(&rec), 1);
    }
    // Assumes the control with this id is a spreadsheet grid.
    ui::CSpreadSheet& Grid(int id) { return *dynamic_cast<ui::CSpreadSheet*>(dlg_.GetDlgItem(id)); }
    void ChooseDevice(const char* device) {
        dynamic_cast<ui::ComboBox*>(dlg_.GetDlgItem(D::IDC_DEVICE))->SelectString(device);
        // After the selection changes in code, the sensor grid is refilled by calling
        // FillSensorGrid directly.
        dlg_.FillSensorGrid();
    }
    void Choose(int index) { dynamic_cast<ui::ComboBox*>(dlg_.GetDlgItem(D::IDC_CONTROL))->SetCurSel(index); }
    // Only moves the radio check among the three kinds and calls no handler; where the grids'
    // visibility matters, the test calls OnTenantBlock itself.
    void Kind(int radio) { dlg_.CheckRadioButton(D::IDC_SENSOR_BLOCK, D::IDC_PROPERTY_BLOCK, radio); }
    // Ticks the first `count` rows of a grid.
    void TickRows(int gridId, int count) {
        // Column 2 is the tick column, and rows count from 1.
        for (int row = 1; row <= count; ++row) {
            Grid(gridId).SetCellText(2, row, "1");
        }
    }

    D dlg_;
};

TEST_F(SensorBlockDlgTest, ListsTheDevicesAndTheirNamedSensors) {
    EXPECT_EQ(dlg_.GetWindowText(), "10:センサ閉塞開始解除 (OLVARモード)");
    EXPECT_EQ(ui::test::ReadControl(dlg_, D::IDC_CONTROL).items,
              (std::vector<std::string>{"", "閉塞開始", "閉塞解除"}));
    EXPECT_EQ(ui::test::ReadControl(dlg_, D::IDC_CONTROL).selected, -1);
    EXPECT_EQ(ui::test::ReadControl(dlg_, D::IDC_DEVICE).items, (std::vector<std::string>{"T01", "I02"}));
    EXPECT_TRUE(ui::test::ReadControl(dlg_, D::IDC_SENSOR_BLOCK).checked);
    EXPECT_EQ(Grid(D::IDC_SENSOR_GRID).GetRowCount(), 1);
    EXPECT_FALSE(ui::test::ReadControl(dlg_, D::IDC_TENANT_GRID).visible);
    ChooseDevice("I02");
    // Because channel 3 is dropped, row 3 holds channel 04.
    ASSERT_EQ(Grid(D::IDC_SENSOR_GRID).GetRowCount(), 11) << "channel 3 has no name";
    EXPECT_EQ(Grid(D::IDC_SENSOR_GRID).GetCellText(1, 3), "04");
    dlg_.CheckRadioButton(D::IDC_SENSOR_BLOCK, D::IDC_PROPERTY_BLOCK, D::IDC_TENANT_BLOCK);
    dlg_.OnTenantBlock();
    EXPECT_TRUE(ui::test::ReadControl(dlg_, D::IDC_TENANT_GRID).visible);
    EXPECT_FALSE(ui::test::ReadControl(dlg_, D::IDC_DEVICE).visible);
    EXPECT_EQ(Grid(D::IDC_TENANT_GRID).GetRowCount(), 3);
    ui::test::SaveScreenshot(dlg_, (dir_ / "sensorblock.png").string());
}

TEST_F(SensorBlockDlgTest, EntriesOfEachBlockKind) {
    Kind(D::IDC_PROPERTY_BLOCK);
    // A property block sends one entry with area "99" and no sensor slots.
    EXPECT_EQ(dlg_.BuildEntries("閉塞開始"), Expected({Entry(1, 1, "99", {})}));

    Kind(D::IDC_SENSOR_BLOCK);
    ChooseDevice("I02");
    Grid(D::IDC_SENSOR_GRID).SetCellText(2, 1, "1");
    Grid(D::IDC_SENSOR_GRID).SetCellText(2, 4, "1");  // channel 05
    // Rows 1 and 4 are channels 01 and 05, which go in one entry with count 1.
    EXPECT_EQ(dlg_.BuildEntries("閉塞開始"), Expected({Entry(1, 1, "__", {"I0201", "I0205"})}));

    // Eleven sensors: the first ten fill entry 1 and channel 12 spills into entry 2, so both
    // entries carry count 2.
    TickRows(D::IDC_SENSOR_GRID, 11);
    EXPECT_EQ(dlg_.BuildEntries("閉塞開始"), Expected({Entry(2, 1, "__",
                                                             {"I0201", "I0202", "I0204", "I0205", "I0206",
                                                              "I0207", "I0208", "I0209", "I0210", "I0211"}),
                                                       Entry(2, 2, "__", {"I0212"})}));
    // Ten sensors fill one entry exactly: no empty second entry goes to the terminal.
    Grid(D::IDC_SENSOR_GRID).SetCellText(2, 11, "0");
    // Unticking row 11 (channel 12) leaves exactly ten sensors.
    const auto ten = dlg_.BuildEntries("閉塞開始");
    ASSERT_TRUE(ten.has_value());
    // Count 1 in the first entry and count 0 in the second, which marks the second as unused.
    EXPECT_EQ((*ten)[0][0], 1);
    EXPECT_EQ((*ten)[1][0], 0);

    Kind(D::IDC_TENANT_BLOCK);
    // Tenant rows 1 and 3 give two entries whose area fields are "01" and "03".
    Grid(D::IDC_TENANT_GRID).SetCellText(2, 1, "1");
    Grid(D::IDC_TENANT_GRID).SetCellText(2, 3, "1");
    EXPECT_EQ(dlg_.BuildEntries("閉塞解除"), Expected({Entry(2, 1, "01", {}), Entry(2, 2, "03", {})}));
}

TEST_F(SensorBlockDlgTest, RefusesWithoutAChoiceOrATick) {
    // Nothing selected (-1) and the blank item (0) are each refused with a box, which are calls 0
    // and 1.
    for (const int choice : {-1, 0}) {
        Choose(choice);
        ui::test::PressKey(dlg_, ui::Key::F8);
    }
    // Action 1 with the default sensor kind and no tick is refused, and the box's caption is the
    // chosen action's text. Action 2 with the tenant kind and no tick is refused the same way.
    Choose(1);
    ui::test::PressKey(dlg_, ui::Key::F8);
    Choose(2);
    Kind(D::IDC_TENANT_BLOCK);
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 4u);
    EXPECT_EQ(boxes_.Calls()[0].text, "閉塞開始又は閉塞解除を選択してください。");
    EXPECT_EQ(boxes_.Calls()[1].caption, "センサ閉塞開始解除");
    EXPECT_EQ(boxes_.Calls()[2].text, "センサを選択してください。");
    EXPECT_EQ(boxes_.Calls()[2].caption, "閉塞開始");
    EXPECT_EQ(boxes_.Calls()[3].text, "テナントを選択してください。");
    EXPECT_EQ(boxes_.Calls()[3].caption, "閉塞解除");
    // None of the refusals starts a session or writes a log line.
    EXPECT_EQ(dlg_.Session(), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(SensorBlockDlgTest, BlocksThePropertyAndLogsIt) {
    // Cable connection, no fault switches.
    StartSim({}, false);
    Choose(1);
    Kind(D::IDC_PROPERTY_BLOCK);
    // Scripts "yes" for the confirmation box, so the press goes on to the session.
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "選択中の送信機の閉塞開始を行います。よろしいですか？");
    EXPECT_EQ(boxes_.Calls()[0].caption, "制御出力確認");
    RunToEnd(dlg_);
    const auto trace = Trace();
    // The simulator must have received the RCSM frame exactly once.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "R RCSM"), 1);
    const std::string log = Log();
    // Each log line has a fixed width of kLineBytes.
    ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(log, OpeLogLine::kDetail), "閉塞開始");
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "正常");
}

TEST_F(SensorBlockDlgTest, ASilentTerminalIsShownWithTheActionAndLoggedFailed) {
    // The simulator never answers RCRM, so the exchange runs out of re-sends.
    StartSim({"--fault", "answer:RCRM=SILENT"}, false);
    Choose(2);
    Kind(D::IDC_TENANT_BLOCK);
    TickRows(D::IDC_TENANT_GRID, 2);
    std::string message, detail;
    // Records the message and detail of the error dialog shown when the session fails.
    CatchErrorDialog(message, detail);
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(dlg_, ui::Key::F8);
    RunToEnd(dlg_);
    EXPECT_EQ(message, "閉塞解除に失敗しました。");
    EXPECT_EQ(detail, "伝送異常");
    const std::string log = Log();
    EXPECT_EQ(Field(log, OpeLogLine::kDetail), "閉塞解除");
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "異常");
}

}  // namespace
