// The terminal operation screens the program plugs into the per-terminal menu: each key's opener runs its
// screen, and the log viewers' F9 reaches the report (a selected row of the alarm history printed to PDF).
#include "app/PlugScreens.h"
#include "app/TermScreens.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "install/PrintDbInstaller.h"
#include "link/CAlarmHistoryViewDlg.h"
#include "link/CControlOutputDlg.h"
#include "link/CErrorLogViewDlg.h"
#include "link/CSensorBlockDlg.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

class PlugScreensTest : public ::testing::Test {
  protected:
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
        ui::test::ModalHook::Clear();
        CDbAccess::DisconnectTermDb();
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript boxes_;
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
                          {TermScreen::ErrorLog, typeid(CErrorLogViewDlg)}};
    for (const Case& c : cases) {
        const std::type_info* opened = nullptr;
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            opened = &typeid(d);
            d.EndDialog(ui::IDCANCEL);
        });
        EXPECT_TRUE(OpenTermScreen(c.screen, caller_));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(*opened, c.type) << c.type.name();
    }
}

TEST_F(PlugScreensTest, TheAlarmHistoryPrintsThroughTheReport) {
    install::PrintDbInstaller::Install(folder_.Root());
    std::filesystem::create_symlink(
        std::filesystem::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport",
        folder_.Root() / "QuilmarReport");
    std::filesystem::create_directories(folder_.Path("pdf"));
    ::setenv("QUILMAR_PDF_DIR", folder_.Path("pdf").c_str(), 1);
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        d.KillTimer(CLogViewDlg::kStartTimer);  // no read: the row is put in by hand
        auto& grid = *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(CAlarmHistoryViewDlg::IDC_GRID));
        grid.SetRowCount(1);
        grid.SetCellText(2, 1, "12/14 09:30");
        grid.SelectRows(1, 1, false);
        boxes_.Answer(ui::IDYES);
        dynamic_cast<CAlarmHistoryViewDlg&>(d).OnPrint();
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(OpenTermScreen(TermScreen::AlarmHistory, caller_));
    ::unsetenv("QUILMAR_PDF_DIR");
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("pdf/M_HRIREKI-0001.pdf")));
}

}  // namespace
