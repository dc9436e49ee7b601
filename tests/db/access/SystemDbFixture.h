// A program folder with an installed management database, connected as SystemConn for the test case.
#pragma once

#include <gtest/gtest.h>

#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "install/SystemDbInstaller.h"
#include "tests/support/TempProgramFolder.h"

class SystemDbFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings = AppSettings{};
        install::SystemDbInstaller::Install(folder_.Root());
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
    }
    void TearDown() override {
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn}) {
            slot->Reset();
        }
    }

    TempProgramFolder folder_;
};
