// A real terminal database for one test case: a program folder of its own, MDB/T<ID>.mdb made by the schema
// code with all 23 tables, and TermConn connected to it as terminal selection leaves it. Helpers read and
// change rows behind the table classes' backs and inject faults with triggers that abort a statement.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "platform/sql/Sql.h"
#include "support/TempProgramFolder.h"

class TermDbFixture : public ::testing::Test {
  protected:
    static constexpr const char* kTerm = "AB123456";

    void SetUp() override { CreateAndConnect(TermDbSchema::Tables()); }
    void TearDown() override { CDbAccess::DisconnectTermDb(); }

    void CreateAndConnect(const std::vector<sql::TableDef>& tables) {
        std::filesystem::create_directories(folder_.Path("MDB"));
        ASSERT_EQ(TermDbCreator::CreateTermDb(kTerm, tables), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    }

    sql::Connection& Db() { return *TermConn; }

    void Exec(std::string_view text, const sql::Params& params = {}) { Db().Execute(text, params); }

    // The first column of the first row, or nothing (no row or NULL).
    sql::Value Scalar(std::string_view text, const sql::Params& params = {}) {
        const sql::Recordset rs(Db(), text, params);
        return rs.RecordCount() == 0 ? std::nullopt : rs.Field(0);
    }

    long Rows(std::string_view table) {
        const sql::Recordset rs(Db(), "SELECT * FROM " + sql::QuoteIdent(table));
        return rs.RecordCount();
    }

    // Makes every `event` ("INSERT", "UPDATE", "DELETE") on the table fail as the database engine would.
    void FailOn(std::string_view event, std::string_view table) {
        const std::string name = "fail_" + std::string(event) + "_" + std::string(table);
        Exec("CREATE TEMP TRIGGER " + name + " BEFORE " + std::string(event) + " ON " +
             sql::QuoteIdent(table) + " BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    }

    TempProgramFolder folder_;
};
