// A program folder for the registration read and write against the terminal simulator (SessionFixture): the
// management database installed, the terminal lists allocated, a user who may register, the serial cable as
// the connection form and every message box scripted. Register and Select make and pick terminals as the
// terminal selection does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SessionFixture.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "install/SystemDbInstaller.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ScreenTest.h"

class RegistrationFixture : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ui::test::TestApp();
        boxes_.Install();
        install::SystemDbInstaller::Install(dir_ / "prog");
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        std::filesystem::create_directories(dir_ / "prog" / "MDB");
        DbSchemaState = kSchemaComplete;
        AllocateTermLists();
        CurrentUser.USER_KENGEN = 1;
        CardOpMode = -1;
        Settings.CommMode = 1;
    }
    void TearDown() override {
        for (DbConnection* slot : {&SystemConn, &TermConn}) {
            slot->Reset();
        }
        FreeTermLists();
        CurrentTerminal = TERMINFO_REC{};
        CurrentTermDisplayId.clear();
        CurrentTermName.clear();
        SessionFixture::TearDown();
    }

    // A terminal with its database and the default rows of a new one.
    static void Register(const std::string& id, int mode, const std::string& name) {
        TERMINFO_REC rec{};
        rec.TERM_ID = id;
        rec.TENANTO_ID = "0001";
        rec.TERM_NAME = name;
        rec.TUHO_MODE = mode;
        ASSERT_EQ(CTermInfoTable().CreateTerminalDatabase(rec), 1);
    }
    // As the terminal selection leaves it.
    static void Select(const std::string& id) {
        TERMINFO_REC rec;
        rec.TERM_ID = id;
        ASSERT_EQ(CTermInfoTable().ReadRecord(rec), 1);
        CurrentTerminal = rec;
        CurrentTermDisplayId = id.substr(0, 2) + "-" + id.substr(2);
        CurrentTermName = rec.TERM_NAME;
        Settings.PcMode = static_cast<std::int16_t>(rec.TUHO_MODE);
        ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
    }

    ui::test::MessageBoxScript boxes_;
};
