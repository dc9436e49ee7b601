// The control output screen against a real terminal database and the terminal simulator: the tabs by mode,
// the contacts listed per device, the 128-byte block from the screen, the refusals, the session and its log.
#include "ControlDlgFixture.h"
#include "db/tables/COutputDevTable.h"
#include "link/CCommStatusDlg.h"
#include "link/CControlOutputDlg.h"
#include "platform/ui/TabControl.h"

namespace {

using Block = CControlOutputDlg::Block;
using D = CControlOutputDlg;

// The block with the device code and the given byte pairs by contact number.
Block Expected(const char* device, std::initializer_list<std::pair<int, std::uint16_t>> pairs) {
    // The block is filled with "_", the device code takes bytes 0 to 2, and contact n's 16-bit
    // value goes big-endian into bytes 2+2n and 3+2n. Byte 3 keeps its "_" because contact 1
    // starts at byte 4. For example, contact 3 with 0x0258 puts 0x02 at byte 8 and 0x58 at byte 9.
    // Contact 12 uses bytes 26 and 27.
    Block b;
    b.fill('_');
    std::copy(device, device + 3, b.begin());
    for (const auto& [n, value] : pairs) {
        b[static_cast<std::size_t>(2 + 2 * n)] = static_cast<std::uint8_t>(value >> 8);
        b[static_cast<std::size_t>(3 + 2 * n)] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return b;
}

class ControlOutputDlgTest : public ControlDlgFixture {
  protected:
    void SetUp() override {
        ControlDlgFixture::SetUp();
        // Five contacts on three devices. Contact 2's name is all "_", which the first test shows
        // counts as no name, so the terminal grid lists only contacts 1 and 3, as rows 1 and 2.
        Contact("T01", 1, "照明");
        Contact("T01", 2, "________________________");
        Contact("T01", 3, "ブザー");
        Contact("I02", 4, "表示灯");
        Contact("O01", 12, "シャッタ");
    }
    void TearDown() override {
        // The dialog is destroyed before the fixture tears down what it set up.
        dlg_.DestroyWindow();
        ControlDlgFixture::TearDown();
    }
    static void Contact(const char* device, int n, const char* name) {
        // A failed ASSERT here returns only from this helper, so SetUp carries on after a record
        // that failed to write.
        OUTPUTDEV_REC rec;
        COutputDevTable().InitRecord(&rec);
        rec.TERM_ID = "AB123456";
        rec.SOUCHI_ID = device;
        rec.CHID = static_cast<std::uint8_t>(n);
        rec.SETTEN_NAME = name;
        ASSERT_EQ(COutputDevTable().WriteRecord(&rec), 1);
    }
    void Open() {
        dlg_.SetSessionTimeScale(scale_);
        ASSERT_TRUE(dlg_.Create(nullptr));
        dlg_.ShowWindow(true);
    }
    // Ticks a row of the shown grid with its method and pulse.
    void Tick(int row, const char* method, const char* pulse = "") {
        // Works on the grid of whichever tab is shown now. A "1" in the name column is the tick,
        // and the pulse is left empty unless one is given.
        ui::CSpreadSheet& grid = dlg_.GridOf(dlg_.CurrentTab());
        grid.SetCellText(D::kColName, row, "1");
        grid.SetCellText(D::kColMethod, row, method);
        grid.SetCellText(D::kColPulse, row, pulse);
    }
    // The message of the refusal F8 gives now ("" when it gave none).
    std::string Refusal() {
        // Counts the boxes shown before the call, so only a box raised by this BuildBlock is
        // returned. A refusal that shows no box yields "".
        const std::size_t before = boxes_.Calls().size();
        EXPECT_EQ(dlg_.BuildBlock(), std::nullopt);
        return boxes_.Calls().size() > before ? boxes_.Calls().back().text : std::string();
    }

    D dlg_;
};

TEST_F(ControlOutputDlgTest, TabsByModeAndTheNamedContactsOfEachDevice) {
    Open();
    EXPECT_EQ(dlg_.GetWindowText(), "09:制御出力要求(OLVARモード)");
    // The tab control is looked up by its ID and cast, because the dialog hands it out as a plain
    // item.
    auto& tabs = *dynamic_cast<ui::TabControl*>(dlg_.GetDlgItem(D::IDC_TAB));
    EXPECT_EQ(tabs.GetItemCount(), 3);
    ui::CSpreadSheet& term = dlg_.GridOf(0);
    ASSERT_EQ(term.GetRowCount(), 2) << "the contact without a name gets no row";
    EXPECT_EQ(term.GetCellText(D::kColChannel, 2), "03");
    EXPECT_TRUE(ui::test::ReadControl(dlg_, D::IDC_TERM_GRID).visible);
    EXPECT_FALSE(ui::test::ReadControl(dlg_, D::IDC_INDEV_GRID).visible);
    // Only I02 appears in the input device list. T01 and O01 belong to the other two tabs.
    EXPECT_EQ(ui::test::ReadControl(dlg_, D::IDC_INDEV).items, std::vector<std::string>{"I02"});
    EXPECT_EQ(dlg_.GridOf(1).GetCellText(D::kColChannel, 1), "04");
    EXPECT_EQ(dlg_.GridOf(2).GetCellText(D::kColChannel, 1), "12");
    tabs.SetCurSel(2);
    // The tab handler is called directly after the selection changes.
    dlg_.OnTabChange();
    EXPECT_TRUE(ui::test::ReadControl(dlg_, D::IDC_OUTDEV_GRID).visible);
    EXPECT_FALSE(ui::test::ReadControl(dlg_, D::IDC_TERM_GRID).visible);
    ui::test::SaveScreenshot(dlg_, (dir_ / "control.png").string());

    // A second dialog is created after PcMode is set to 2, which gives the small transmitter title
    // and only two tabs.
    D small;
    Settings.PcMode = 2;
    ASSERT_TRUE(small.Create(nullptr));
    EXPECT_EQ(dynamic_cast<ui::TabControl*>(small.GetDlgItem(D::IDC_TAB))->GetItemCount(), 2);
    EXPECT_EQ(small.GetWindowText(), "09:制御出力要求(小型送信機モード)");
    small.DestroyWindow();
}

TEST_F(ControlOutputDlgTest, TheBlockFromTheShownTab) {
    Open();
    // Row 1 is contact 1 and row 2 is contact 3. ON gives 0xFFFF, OFF gives 0, and a pulse gives
    // its count. For example, 10 gives 0x000A and 600 gives 0x0258.
    Tick(1, "ON");
    Tick(2, "パルス", "10");
    EXPECT_EQ(dlg_.BuildBlock(), Expected("T01", {{1, 0xFFFF}, {3, 10}}));
    Tick(1, "OFF");
    Tick(2, "パルス", "600");
    EXPECT_EQ(dlg_.BuildBlock(), Expected("T01", {{1, 0}, {3, 0x0258}}));
    // The output device's contact 12 lies in bytes 26 and 27; the terminal's ticks are not looked at.
    dynamic_cast<ui::TabControl*>(dlg_.GetDlgItem(D::IDC_TAB))->SetCurSel(2);
    dlg_.OnTabChange();
    Tick(1, "ON");
    EXPECT_EQ(dlg_.BuildBlock(), Expected("O01", {{12, 0xFFFF}}));
}

TEST_F(ControlOutputDlgTest, RefusesWhatCannotBeSent) {
    Open();
    // Nothing is ticked yet, so F8 is refused before the method or pulse is looked at.
    EXPECT_EQ(Refusal(), "出力チェックされていません。");
    // Each of 601, 0 and empty is refused, which leaves 1 to 600 as the accepted pulse range.
    for (const char* pulse : {"601", "0", ""}) {
        Tick(2, "パルス", pulse);
        EXPECT_EQ(Refusal(), "パルスの値が不正です。") << pulse;
    }
    // A ticked row with no method is refused with its own message.
    Tick(2, "");
    EXPECT_EQ(Refusal(), "出力方法を選択してください。");
    EXPECT_EQ(boxes_.Calls().back().caption, "制御出力");
    // Ticks on a tab that is not shown do not count.
    dlg_.GridOf(0).SetCellText(D::kColName, 2, "0");
    dlg_.GridOf(1).SetCellText(D::kColName, 1, "1");
    dlg_.GridOf(1).SetCellText(D::kColMethod, 1, "ON");
    EXPECT_EQ(Refusal(), "出力チェックされていません。");
    // A refusal starts no session and writes no log line.
    EXPECT_EQ(dlg_.Session(), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ControlOutputDlgTest, ChangingTheMethodAwayFromPulseEmptiesThePulse) {
    Open();
    ui::CSpreadSheet& grid = dlg_.GridOf(0);
    // Sets the method and delivers the CellChanged event for it by hand, because the pulse is
    // emptied by the dialog's grid event handler.
    const auto change = [&](const char* method) {
        grid.SetCellText(D::kColMethod, 1, method);
        ui::GridEventArgs args;
        args.col = D::kColMethod;
        args.row = 1;
        dlg_.OnGridEvent(D::IDC_TERM_GRID, ui::GridEvent::CellChanged, args);
    };
    // A pulse left on a pulse row survives. Switching the same row to ON clears it.
    grid.SetCellText(D::kColPulse, 1, "25");
    change("パルス");
    EXPECT_EQ(grid.GetCellText(D::kColPulse, 1), "25");
    change("ON");
    EXPECT_EQ(grid.GetCellText(D::kColPulse, 1), "");
}

TEST_F(ControlOutputDlgTest, SendsTheBlockAndLogsIt) {
    StartSim({}, false);
    Open();
    Tick(1, "ON");
    // The scripted answer must be queued before F8 so that the confirmation returns Yes.
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "選択中の送信機の制御出力を行います。よろしいですか？");
    EXPECT_EQ(boxes_.Calls()[0].caption, "制御出力確認");
    // The session exists as soon as F8 returns, before it has run.
    ASSERT_NE(dlg_.Session(), nullptr);
    EXPECT_EQ(dlg_.Session()->CommJob.ControlOutput, Expected("T01", {{1, 0xFFFF}}));
    EXPECT_EQ(dlg_.Session()->CommJob.DisplayId, "AB123456") << "the ID without its hyphen";
    RunToEnd(dlg_);
    const auto trace = Trace();
    ASSERT_FALSE(trace.empty());
    // The simulator's trace starts with the RCOR request it received.
    EXPECT_EQ(trace.front(), "R RCOR");
    const std::string log = Log();
    // Exactly one log line of the fixed width was written.
    ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(log, OpeLogLine::kDetail), "制御出力");
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "正常");
}

TEST_F(ControlOutputDlgTest, ASilentTerminalIsShownAndLoggedFailed) {
    // The simulator is told never to answer RCOR.
    StartSim({"--fault", "answer:RCOR=SILENT"}, false);
    Open();
    Tick(1, "ON");
    std::string message, detail;
    // Installed before F8 so that the error dialog raised while the session runs is captured.
    CatchErrorDialog(message, detail);
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(dlg_, ui::Key::F8);
    RunToEnd(dlg_);
    EXPECT_EQ(message, "制御出力に失敗しました。");
    EXPECT_EQ(detail, "伝送異常");
    EXPECT_EQ(Field(Log(), OpeLogLine::kResult), "異常");
}

TEST_F(ControlOutputDlgTest, ARemoteCommandWithoutANumberClosesTheScreen) {
    // Mode 0 is the modem. No dial number was stored, so F8 shows only the refusal, with no
    // confirmation first, and the screen ends.
    Settings.CommMode = 0;
    Open();
    Tick(1, "ON");
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "接続回線番号が設定されていません。");
    EXPECT_TRUE(dlg_.IsEnded());
    EXPECT_EQ(dlg_.Session(), nullptr);
}

}  // namespace
