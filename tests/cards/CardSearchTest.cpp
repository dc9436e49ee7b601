// The card search over a program folder with several real terminal databases, one missing and one damaged:
// each card kind, the conditions as bound values, coverage columns, counts, and a cancel half-way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/CardSearch.h"
#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"
#include "support/CardTerminals.h"
#include "support/ForkedChild.h"
#include "support/TempProgramFolder.h"

namespace {

using namespace cards;
using namespace card_terminals;

class CardSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install::SystemDbInstaller::Install(folder_.Root());
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        std::filesystem::create_directories(folder_.Path("MDB"));
        for (const char* id : {"AA000001", "AA000002", "AA000003"})
            Terminal(id);
        // Listed, but its database is gone; and one whose file is not a database.
        Register("AA000004");
        Register("AA000005");
        std::ofstream(folder_.Path("MDB/TAA000005.mdb")) << "not a database at all";

        Customer("AA000001", "11111111", "山田_一郎", {1, 3});
        Customer("AA000003", "11111111", "山田太郎", {4});
        Customer("AA000003", "22222222", "佐藤", {});
        Group("AA000002", "33333333", 0, {255, 0, 0, 0, 0, 0, 0, 0}, "管理者");
        Group("AA000003", "33333333", 0, {3, 12, 0, 0, 0, 0, 0, 0}, "管理者");
        Group("AA000001", "44444444", 1, {255, 255, 255, 255, 255, 255, 255, 255}, "巡回A");
        Group("AA000001", "44444445", 1, {255, 255, 255, 255, 255, 255, 255, 255}, "巡回B");
        CDbAccess::DisconnectTermDb();
        ASSERT_TRUE(LoadTerminalList(terminals_));
    }
    void TearDown() override {
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn})
            slot->Reset();
    }
    // The terminal's customer or master card, TermConn moved to its database.
    static void Customer(const std::string& id, const std::string& serial, const std::string& name,
                         std::initializer_list<int> areas) {
        Use(id);
        card_terminals::Customer(id, serial, name, card_terminals::kNoId, areas);
    }
    static void Group(const std::string& id, const std::string& serial, int kind,
                      std::array<std::uint8_t, 8> groups, const std::string& name) {
        Use(id);
        Jyunkai(id, serial, kind, groups, name);
    }
    static std::string Ids(const SearchOutcome& out) {
        std::string s;
        for (const CardHit& h : out.hits)
            s += h.termId.substr(6) + ";";
        return s;
    }
    static std::string Joined(const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v)
            s += x + ";";
        return s;
    }

    TempProgramFolder folder_;
    std::vector<SearchTerminal> terminals_;
};

TEST_F(CardSearchTest, EachKindAndConditionFindsItsTerminals) {
    ASSERT_EQ(terminals_.size(), 5u);
    EXPECT_EQ(terminals_[0].name, "ビル1");
    struct Case {
        CardCondition condition;
        const char* hits;
    };
    const Case cases[] = {
        {{kSearchCustomer, 0, "11111111", ""}, "01;03;"},
        {{kSearchCustomer, 0, "22222222", ""}, "03;"},
        {{kSearchCustomer, 0, "", "山田"}, "01;03;"},
        {{kSearchCustomer, 0, "11111111", "太郎"}, "03;"},
        // "_" and "%" in a holder text stand for themselves, a quote is only a character.
        {{kSearchCustomer, 0, "", "_"}, "01;"},
        {{kSearchCustomer, 0, "", "%"}, ""},
        {{kSearchCustomer, 0, "1111' OR '1'='1", ""}, ""},
        {{kSearchMaster, 0, "33333333", ""}, "02;03;"},
        {{kSearchPatrol, 0, "", "巡回"}, "01;"},  // two cards, the terminal once
        {{kSearchMaint, 0, "", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.key + "/" + c.condition.holder);
        const SearchOutcome out = SearchCards(terminals_, c.condition);
        EXPECT_EQ(Ids(out), c.hits);
        EXPECT_EQ(Joined(out.skipped), "AA000004;AA000005;") << "never silently counted as no cards";
        EXPECT_FALSE(out.cancelled);
    }
}

TEST_F(CardSearchTest, CoverageColumnsOfCustomerAndMasterCards) {
    const std::string areas = ReadCustomerAreas("AA000001", 0, "11111111");
    ASSERT_EQ(areas.size(), 128u);
    EXPECT_EQ(areas.substr(0, 8), "1\t0\t1\t0\t");
    EXPECT_EQ(ReadCustomerAreas("AA000002", 0, "11111111"), "");
    EXPECT_EQ(ReadCustomerAreas("AA000004", 0, "11111111"), "");

    int flag = -1;
    EXPECT_EQ(ReadMasterGroups("AA000002", 0, "33333333", flag), "-1\t");
    EXPECT_EQ(flag, 1);
    flag = -1;
    EXPECT_EQ(ReadMasterGroups("AA000003", 0, "33333333", flag), "3\t12\t");
    EXPECT_EQ(flag, 0);
    flag = -1;
    EXPECT_EQ(ReadMasterGroups("AA000001", 0, "33333333", flag), "");
    EXPECT_EQ(flag, 0);
    flag = -1;
    EXPECT_EQ(ReadMasterGroups("AA000004", 0, "33333333", flag), "");
    EXPECT_EQ(flag, -1) << "a database that does not open leaves the caller's flag";
}

// A coverage read whose query fails says so, apart from a database that does not open (which only gives an
// empty list); the groups read before the failure are kept.
TEST_F(CardSearchTest, CoverageReadsThatFailSaySo) {
    for (const char* id : {"AA000001", "AA000003"}) {
        card_terminals::OversizeAreaValues(folder_.Path(std::string("MDB/T") + id + ".mdb"));
    }
    bool failed = false;
    EXPECT_EQ(ReadCustomerAreas("AA000001", 0, "11111111", &failed), "");
    EXPECT_TRUE(failed);
    int flag = -1;
    failed = false;
    EXPECT_EQ(ReadMasterGroups("AA000003", 0, "33333333", flag, &failed), "");
    EXPECT_TRUE(failed);
    EXPECT_EQ(flag, 0);
    // Nothing failed: a card that is not there, or a database that does not open.
    for (const char* id : {"AA000002", "AA000004"}) {
        failed = false;
        EXPECT_EQ(ReadCustomerAreas(id, 0, "11111111", &failed), "");
        EXPECT_FALSE(failed) << id;
        failed = false;
        flag = -1;
        ReadMasterGroups(id, 0, "33333333", flag, &failed);
        EXPECT_FALSE(failed) << id;
    }
}

TEST_F(CardSearchTest, CountsAddUpPerListedRow) {
    const SearchOutcome out = SearchCards(terminals_, {kSearchCustomer, 0, "11111111", ""});
    std::vector<std::string> skipped;
    const auto counts = CountCardsByKind(out.hits, skipped);
    EXPECT_EQ(counts, (std::array<long, 4>{3, 1, 2, 0}));
    EXPECT_TRUE(skipped.empty());
    std::vector<CardHit> withMissing = out.hits;
    withMissing.push_back({"AA000004", ""});
    EXPECT_EQ(CountCardsByKind(withMissing, skipped)[0], 3);
    EXPECT_EQ(Joined(skipped), "AA000004;");
}

TEST_F(CardSearchTest, CancelStopsBetweenTerminals) {
    std::vector<std::size_t> seen;
    const SearchOutcome out = SearchCards(terminals_, {kSearchCustomer, 0, "11111111", ""},
                                          [&](std::size_t done, std::size_t total) {
                                              seen.push_back(done);
                                              EXPECT_EQ(total, 5u);
                                              return done < 2;
                                          });
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(Ids(out), "01;");
}

// Another program's sqlite3 on the database at `path`: it adds an index of its own on the customer cards
// (committed) when `index`, and with `killedWrite` begins one more write and dies before its commit, its
// journal left hot beside the database (written without syncs, so that its header is there at once).
int AsAnotherProgram(const std::string& path, bool index, bool killedWrite) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return 1;
    }
    const std::string statements = std::string("PRAGMA synchronous = OFF;") +
                                   (index ? "CREATE INDEX by_holder ON M_KOKYAKU_CARD (CARD_NAME);" : "") +
                                   (killedWrite ? "BEGIN; DELETE FROM M_KOKYAKU_CARD;" : "");
    if (sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return 2;
    }
    return killedWrite ? 0 : sqlite3_close(db);  // the process ends with the write open
}

// A terminal's database with another program's index is not the program's own and is never searched, also
// when that program died in a write and left its journal hot: the read-only open that first has the journal
// rolled back checks the schema as every open does. The hot journal alone is rolled back and the terminal
// searched as before.
TEST_F(CardSearchTest, AnIndexOfAnotherProgramsIsRefusedWithOrWithoutAHotJournal) {
    const struct {
        const char* name;
        bool index;
        bool hotJournal;
        const char* hits;
        const char* skipped;
    } cases[] = {
        {"an index and a hot journal", true, true, "01;", "AA000003;AA000004;AA000005;"},
        {"an index", true, false, "01;", "AA000003;AA000004;AA000005;"},
        {"a hot journal", false, true, "01;03;", "AA000004;AA000005;"},
    };
    const std::string path = folder_.Path("MDB/TAA000003.mdb");
    const std::string journal = path + "-journal";
    const std::string before = folder_.Read("MDB/TAA000003.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write("MDB/TAA000003.mdb", before);
        ForkedChild other([&] { return AsAnotherProgram(path, c.index, c.hotJournal); });
        ASSERT_EQ(other.Wait(60000), 0);
        ASSERT_EQ(std::filesystem::exists(journal), c.hotJournal);
        if (c.hotJournal) {
            ASSERT_NE(folder_.Read("MDB/TAA000003.mdb-journal").substr(0, 1), std::string(1, '\0'))
                << "the journal is not hot";
        }
        const SearchOutcome out = SearchCards(terminals_, {kSearchCustomer, 0, "11111111", ""});
        EXPECT_EQ(Ids(out), c.hits);
        EXPECT_EQ(Joined(out.skipped), c.skipped);
        int found = 0;
        const bool read = ReadTerminalCards("AA000003", {kSearchCustomer, 0, "11111111", ""}, 0,
                                            [&](const FoundCard&) { return ++found > 0; });
        EXPECT_EQ(read, !c.index);
        EXPECT_EQ(found, c.index ? 0 : 1);
        std::filesystem::remove(journal);
    }
}

// The search never changes a terminal's database, and an ID that would name another file is not opened.
TEST_F(CardSearchTest, TerminalDatabasesAreOnlyRead) {
    const auto before = std::filesystem::last_write_time(folder_.Path("MDB/TAA000003.mdb"));
    SearchCards(terminals_, {kSearchCustomer, 0, "11111111", ""});
    EXPECT_EQ(std::filesystem::last_write_time(folder_.Path("MDB/TAA000003.mdb")), before);
    const SearchOutcome out = SearchCards({{"../MDB/x", "bad"}}, {kSearchCustomer, 0, "", ""});
    EXPECT_EQ(Joined(out.skipped), "../MDB/x;");
}

}  // namespace
