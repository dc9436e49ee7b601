// A program folder laid out as installed (management database, default settings file) for one test case, the
// offscreen application, scripted message boxes and a runtime folder of its own for the single-instance lock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/CUserTable.h"
#include "core/AppState.h"
#include "core/PasswordHash.h"
#include "db/CDbAccess.h"
#include "db/TermList.h"
#include "install/SettingsFileInstaller.h"
#include "install/SystemDbInstaller.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "tests/support/TempProgramFolder.h"

class ShellFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        ui::test::ModalHook::Clear();
        const std::string run = folder_.Path("run");
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        install::SystemDbInstaller::Install(folder_.Root());
        install::SettingsFileInstaller::Install(folder_.Root());
        script_.Install();
        Settings = AppSettings{};
        CurrentUser = USER_REC{};
        CurrentTerminal = TERMINFO_REC{};
        DbSchemaState = 0;  // as at the start of a process: an earlier case's start-up set it
    }
    void TearDown() override {
        script_.Uninstall();
        ui::test::ModalHook::Clear();
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn}) {
            slot->Reset();
        }
    }

    // Rows written straight into M_USER of the installed database (hashing each would make the tests slow).
    void AddUsers(std::initializer_list<USER_REC> users) const {
        sql::Connection conn;
        conn.Open(folder_.Path("MDB/KR7720RMT.MDB"));
        for (const USER_REC& u : users) {
            conn.Execute(
                "INSERT INTO M_USER VALUES (?, ?, ?, ?)",
                {u.USER_NAME, u.USER_PASS, std::to_string(u.USER_KENGEN), std::to_string(u.USER_DSPFLG)});
        }
    }
    static USER_REC User(const std::string& name, const std::string& storedPass, std::uint16_t kengen,
                         std::uint16_t dspflg = 1) {
        return USER_REC{name, storedPass, kengen, dspflg};
    }

    std::string Log() const { return folder_.Read("OPE/OPE.LOG"); }

    // Runs a screen modally with `steps` inside it; ESC afterwards when it is still open (a screen that will
    // not close then is a failure, and is ended so that the test goes on).
    template <class Screen>
    void RunScreen(const std::function<void(ui::Dialog&)>& steps) {
        Screen screen;
        RunScreen(screen, steps);
    }
    static void RunScreen(ui::Dialog& screen, const std::function<void(ui::Dialog&)>& steps) {
        ui::test::ModalHook::Push([steps](ui::Dialog& d) {
            steps(d);
            if (!d.IsEnded()) {
                ui::test::PressKey(d, ui::Key::Escape);
            }
            if (!d.IsEnded()) {
                ADD_FAILURE() << "the screen did not close";
                d.EndDialog(ui::IDCANCEL);
            }
        });
        screen.DoModal();
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript script_;
};
