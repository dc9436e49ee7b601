// The terminal control screens' common ground on Qt's offscreen platform: a terminal database with its device
// configuration (input expansion device 2 and output expansion device 1 present), the terminal simulator on a
// pseudo-terminal, scripted message boxes, the error dialog caught, and the operation log read back.
#pragma once

#include "SessionFixture.h"
#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

class ControlDlgFixture : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ui::test::TestApp();
        boxes_.Install();
        std::filesystem::create_directories(dir_ / "prog" / "MDB");
        ASSERT_EQ(TermDbCreator::CreateTermDb("AB123456"), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb("AB123456"), 1);
        TERMCONSTRUCT_REC config;
        config.TERM_ID = "AB123456";
        CTermConstructTable().InitRecord(config);
        config.INDEVICE_UMU[1] = 1;
        config.OUTDEVICE_UMU[0] = 1;
        ASSERT_EQ(CTermConstructTable().InsertRecord(config), 1);
        CurrentTermDisplayId = "AB-123456";
        CurrentTermName = "テスト端末";
        Settings.CommMode = 1;
    }
    void TearDown() override {
        ui::test::ModalHook::Clear();
        CDbAccess::DisconnectTermDb();
        SessionFixture::TearDown();
    }
    std::string Log() const {
        std::ifstream in(OperationLogPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Field(const std::string& log, OpeLogLine::Slot slot) {
        return std::string(text::Trim(OpeLogLine::Field(log, slot)));
    }
    // The next error dialog: its message and detail, closed with OK.
    static void CatchErrorDialog(std::string& message, std::string& detail) {
        ui::test::ModalHook::Push([&message, &detail](ui::Dialog& d) {
            auto& error = dynamic_cast<CErrorDlg&>(d);
            message = error.m_strMessage;
            detail = error.m_strDetail;
            error.EndDialog(ui::IDOK);
        });
    }
    // Waits for the running session of `dlg` to end.
    template <class Dlg>
    void RunToEnd(Dlg& dlg) {
        ASSERT_NE(dlg.Session(), nullptr);
        EXPECT_FALSE(dlg.IsWindowEnabled());
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg.Session() == nullptr; }, 30000));
        EXPECT_TRUE(dlg.IsWindowEnabled());
    }

    ui::test::MessageBoxScript boxes_;
};
