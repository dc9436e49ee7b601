// An installed program folder with terminals registered in M_TERMINFO, each (unless asked otherwise) with its
// own database holding a device configuration, a guard destination and basic data, and the terminal lists
// loaded as start-up loads them.
#pragma once

#include <filesystem>
#include <list>
#include <string>

#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/DeviceConfig.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/GuardDestCache.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/PlantedFault.h"

class TermSelectFixture : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        AllocateTermLists();
        CurrentTermDisplayId.clear();
        CurrentTermName.clear();
        GuardDestCount = 0;
        CardOpMode = 0;
        CurrentUser = User("admin", "", 1);
    }
    void TearDown() override {
        ShellFixture::TearDown();
        FreeTermLists();
    }

    // Registers a terminal; `cardMode` goes into its basic data.
    TERMINFO_REC AddTerminal(const std::string& id, const std::string& name, int mode = 0, bool withDb = true,
                             int cardMode = 2) {
        TERMINFO_REC r;
        r.TERM_ID = id;
        r.TENANTO_ID = "0001";
        r.TERM_NAME = name;
        r.TUHO_MODE = mode;
        EXPECT_EQ(CTermInfoTable().WriteRecord(r), 1);
        if (withDb) {
            FillTerminalDb(id, name, cardMode);
        }
        return r;
    }

    static void FillTerminalDb(const std::string& id, const std::string& name, int cardMode) {
        const DbConnection previous = TermConn;
        EXPECT_EQ(TermDbCreator::CreateTermDb(id), TermDbCreator::kDone);
        EXPECT_EQ(CDbAccess::ConnectTermDb(id), 1);
        TERMCONSTRUCT_REC c;
        c.TERM_ID = id;
        CTermConstructTable construct;
        construct.InitRecord(c);
        c.TERM_ID = id;
        EXPECT_EQ(construct.InsertRecord(c), 1);
        KEIBISAKI_REC k;
        CKeibisakiTable().InitRecord(&k);
        k.TERM_ID = id;
        k.KEIBISAKI_NO = "01";
        k.KEIBISAKI_NAME = name;
        EXPECT_EQ(CKeibisakiTable().InsertRecord(&k), 1);
        KIHON_REC h;
        CKihonTable().InitRecord(&h);
        h.TERM_ID = id;
        h.BUKKEN_NAME = name;
        h.CARD_OPEMODE = static_cast<std::uint8_t>(cardMode);
        EXPECT_EQ(CKihonTable().WriteRecord(&h), 1);
        CDbAccess::DisconnectTermDb();
        TermConn = previous;
    }

    // Loads the list as start-up does.
    static void LoadLists() { TermCount = CTermInfoTable().ReadAllRecords(TermListEntries()); }

    std::string DbFile(const std::string& id) const { return "MDB/T" + id + ".mdb"; }

    // Makes every `event` on a table of the management database fail as the database engine would.
    static void FailOnSystem(const std::string& event, const std::string& table) {
        SystemConn->Execute("CREATE TEMP TRIGGER fail_" + event + " BEFORE " + event + " ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    }
    // The same for a terminal's database, in each connection opened on it from now on (a database holding a
    // trigger is refused at open).
    void FailOnTerminal(const std::string& id, const std::string& event, const std::string& table) {
        faults_.push_back(
            PlantedFault::FailOn(std::filesystem::path(*DbPaths::TermDbPath(id)).filename(), event, table));
    }
    std::list<PlantedFault> faults_;
    static std::string StoredName(const std::string& id) {
        TERMINFO_REC r;
        r.TERM_ID = id;
        CTermInfoTable().ReadRecord(r);
        return r.TERM_NAME;
    }
    static std::string BasicDataName(const std::string& id) {
        sql::Connection conn;
        conn.Open(*DbPaths::TermDbPath(id));
        const sql::Recordset rs(conn, "SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?", {id});
        return rs.RecordCount() == 0 ? std::string() : rs.Field(0).value_or("");
    }
};
