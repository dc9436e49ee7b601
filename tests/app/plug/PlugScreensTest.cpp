// The terminal operation screens the program plugs into the per-terminal menu: each key's opener runs its
// screen, and F9 of the log viewers and of the card search reaches the report (a selected row of the alarm
// history, a patrol card found by the card search, printed to PDF).
#include "app/PlugScreens.h"
#include "app/TermScreens.h"
#include "cards/CCardSearchCondDlg.h"
#include "cards/CCardSearchDlg.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/tables/CCardTable.h"
#include "install/PrintDbInstaller.h"
#include "install/SystemDbInstaller.h"
#include "link/CAlarmHistoryViewDlg.h"
#include "link/CControlOutputDlg.h"
#include "link/CErrorLogViewDlg.h"
#include "link/CSensorBlockDlg.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "support/TempProgramFolder.h"
#include "tests/support/ReportApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>

// AddressSanitizer reads this hook when the binary starts; returning "detect_leaks=0" turns its
// leak report off for every test in this binary.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// Each test gets a fresh terminal database for terminal "AB123456" in a temporary program folder,
// with message boxes answered from a script and the terminal screens plugged in.
class PlugScreensTest : public ::testing::Test {
  protected:
    // The order matters: the MDB folder must exist before CreateTermDb writes into it, and
    // PlugInTermScreens runs last, once the terminal database is connected and the current
    // terminal ids are set.
    void SetUp() override {
        ui::test::TestApp();
        boxes_.Install();
        std::filesystem::create_directories(folder_.Path("MDB"));
        ASSERT_EQ(TermDbCreator::CreateTermDb("AB123456"), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb("AB123456"), 1);
        CurrentTerminal.TERM_ID = "AB123456";
        CurrentTermDisplayId = "AB-123456";
        PlugInTermScreens();
    }
    void TearDown() override {
        // Drops any hook a test pushed that no dialog used, so it cannot catch a dialog of the
        // next test.
        ui::test::ModalHook::Clear();
        CDbAccess::DisconnectTermDb();
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript boxes_;
    // Parent window passed to every OpenTermScreen call.
    ui::Window caller_;
};

TEST_F(PlugScreensTest, EachKeyOpensItsScreen) {
    struct Case {
        TermScreen screen;
        const std::type_info& type;
    };
    const Case cases[] = {{TermScreen::ControlOutput, typeid(CControlOutputDlg)},
                          {TermScreen::SensorBlock, typeid(CSensorBlockDlg)},
                          {TermScreen::AlarmHistory, typeid(CAlarmHistoryViewDlg)},
                          {TermScreen::ErrorLog, typeid(CErrorLogViewDlg)},
                          {TermScreen::CardSearch, typeid(CCardSearchDlg)}};
    for (const Case& c : cases) {
        const std::type_info* opened = nullptr;
        // The hook catches the next modal dialog, records its dynamic type and cancels it, so
        // OpenTermScreen returns without any input.
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            opened = &typeid(d);
            d.EndDialog(ui::IDCANCEL);
        });
        EXPECT_TRUE(OpenTermScreen(c.screen, caller_));
        // Stays null when no modal dialog came up; asserting here stops the dereference below.
        ASSERT_NE(opened, nullptr);
        // The expected type's name is printed on failure, so the failing key can be seen.
        EXPECT_EQ(*opened, c.type) << c.type.name();
    }
}

TEST_F(PlugScreensTest, TheAlarmHistoryPrintsThroughTheReport) {
    UseReportApp(folder_);
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        d.KillTimer(CLogViewDlg::kStartTimer);  // no read: the row is put in by hand
        auto& grid = *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(CAlarmHistoryViewDlg::IDC_GRID));
        // One hand-made row in the grid, selected below, is the only thing the print can take.
        grid.SetRowCount(1);
        grid.SetCellText(2, 1, "12/14 09:30");
        grid.SelectRows(1, 1, false);
        // Queued before OnPrint, so that the first box the print raises gets the yes.
        boxes_.Answer(ui::IDYES);
        dynamic_cast<CAlarmHistoryViewDlg&>(d).OnPrint();
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(OpenTermScreen(TermScreen::AlarmHistory, caller_));
    ::unsetenv("QUILMAR_PDF_DIR");
    // The PDF is written under the folder's pdf directory with the numbered suffix -0001.
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("pdf/M_HRIREKI-0001.pdf")));
}

// F11's card search finds a patrol card on the registered terminal and F9 prints the patrol report.
TEST_F(PlugScreensTest, TheCardSearchPrintsThroughTheReport) {
    UseReportApp(folder_);
    install::SystemDbInstaller::Install(folder_.Root());
    ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
    TERMINFO_REC info;
    info.TERM_ID = "AB123456";
    info.TERM_NAME = "本社ビル";
    // The terminal is registered in the system database so that the card search can find a card on
    // it.
    ASSERT_EQ(CTermInfoTable().WriteRecord(info), 1);
    JYUNKAI_CARD_REC card;
    card.TERM_ID = "AB123456";
    card.SERIAL_NO = "66666661";
    card.CARD_KIND = 1;
    card.CARD_NAME = "巡回A";
    card.ID_18KETA = std::string(18, '_');
    ASSERT_EQ(CCardTable().WriteJyunkaiCard(&card), 1);
    // The terminal database is closed before the search screen opens; the search's own connection
    // is closed at the end of the test.
    CDbAccess::DisconnectTermDb();

    // -1 shows that the hook never ran.
    int hits = -1;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        ASSERT_TRUE(ui::test::ChooseComboItem(d, CCardSearchDlg::IDC_CARD_KIND, 2));
        // The nested hook catches the condition dialog that the search button opens: it searches,
        // clicks the first row of its list and presses F1.
        ui::test::ModalHook::Push([](ui::Dialog& cond) {
            ui::test::Click(cond, CCardSearchCondDlg::IDC_SEARCH);
            ASSERT_TRUE(ui::test::ClickGridCell(cond, CCardSearchCondDlg::IDC_LIST, 1, 1));
            ui::test::PressKey(cond, ui::Key::F1);
        });
        ui::test::Click(d, CCardSearchDlg::IDC_SEARCH);
        // Read before F9, so it counts the hits of the search alone.
        hits = dynamic_cast<CCardSearchDlg&>(d).HitCount();
        ui::test::PressKey(d, ui::Key::F9);
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(OpenTermScreen(TermScreen::CardSearch, caller_));
    ::unsetenv("QUILMAR_PDF_DIR");
    EXPECT_EQ(hits, 1);
    // No box at all: neither the search nor the print raised a message.
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("pdf/M_CARDSEARCH_JYUNKAI-0001.pdf")));
    // Both connections made here are closed so that later tests start without them.
    CDbAccess::DisconnectCardSearchDb();
    SystemConn.Reset();
}

}  // namespace
