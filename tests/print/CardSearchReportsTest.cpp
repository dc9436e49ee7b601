// The card search reports over a program folder with real terminal databases: the work-table rows each report
// writes, the PDF QuilmarReport prints from them, nothing printed when there is nothing to print, and a
// failing statement that ends the report before its macro.
#include <string>
#include <vector>

#include "PrintFixture.h"
#include "db/DbConnection.h"
#include "db/tables/CGroupTable.h"
#include "print/CardSearchReports.h"
#include "support/CardTerminals.h"

namespace {

using cards::CardSearchPrintInput;
using cards::CardSearchPrintRow;
using cards::CardSearchReport;
using Rows = std::vector<std::vector<std::string>>;

// Every expected work-table row carries this key and this holder, and each report's PDF must show
// the holder.
constexpr const char* kKey = "12345678";
constexpr const char* kHolder = "山田太郎";

// A customer card's area column: 64 flags, each followed by a tab.
std::string Areas(std::initializer_list<int> selected) {
    std::string column;
    // Flags run from area 1 to 64 in order, so Areas({2}) gives "0\t1\t0\t…", which is 64 flags of
    // two characters each, 128 in all.
    for (int a = 1; a <= 64; ++a) {
        column +=
            std::string(std::find(selected.begin(), selected.end(), a) != selected.end() ? "1" : "0") + "\t";
    }
    return column;
}

// The display id puts a hyphen after the first two characters and the building takes the id's
// eighth character, so "AA000002" gives "AA-000002" and "ビル2". For the master report, groupKind 1
// reads the terminal's patrol groups and 0 reads the tenant groups that `areas` lists.
CardSearchPrintRow Row(const std::string& termId, const std::string& areas, int groupKind = 0) {
    return {termId.substr(0, 2) + "-" + termId.substr(2), "ビル" + termId.substr(7), termId, areas,
            groupKind};
}

// Fills the row out with empty strings to the table's column count: 16 for the master table, and
// 68 (four leading columns plus one per area) for the simple customer table.
std::vector<std::string> Padded(std::vector<std::string> row, std::size_t size) {
    row.resize(size);
    return row;
}

// Three terminal databases are shared by every test. Terminal 1 has guard destinations and patrol
// groups, terminal 2 has one destination and tenant groups, and terminal 3 has neither. No
// database exists for terminal 9.
class CardSearchReportsTest : public PrintFixture {
  protected:
    void SetUp() override {
        PrintFixture::SetUp();
        // Dest and Group write into the database of the last Terminal call, so each terminal's
        // data must follow its own Terminal call.
        Terminal("AA000001");
        Dest("01", "0101", "一階事務所");
        Dest("05", "0105", "  五階倉庫");  // leading blanks are not printed
        Dest("64", "0164", "屋上");
        Group(CGroupTable::kJyunkai, 1, "巡回東", {"01", "05"});
        // A name of 16 underscores counts as unnamed.
        Group(CGroupTable::kJyunkai, 2, std::string(16, '_'), {"03"});  // unnamed: no entry
        Group(CGroupTable::kJyunkai, 3, "巡回西", {});                  // no areas: not printed
        Terminal("AA000002");
        Dest("02", "0202", "二号棟");
        Group(CGroupTable::kTenanto, 1, "テナントA", {"03", "07"});
        Group(CGroupTable::kTenanto, 2, std::string(16, '_'), {});
        Group(CGroupTable::kTenanto, 3, "テナントC", {"64"});
        Terminal("AA000003");  // no guard destinations, no groups
        // No terminal database is left connected when a test starts, so the report opens the ones
        // it needs itself.
        CDbAccess::DisconnectTermDb();
    }
    void TearDown() override {
        // The connection is released before the base TearDown, which is the reverse of SetUp's
        // order.
        CardSearchConn.Reset();
        PrintFixture::TearDown();
    }

    void Terminal(const std::string& id) {
        // The previous terminal's database is closed before the next one is made and selected.
        CDbAccess::DisconnectTermDb();
        MakeTermDb(id);
        termId_ = id;
    }
    void Dest(const std::string& no, const std::string& tenant, const std::string& name) {
        card_terminals::Dest(termId_, no, tenant, name);
    }
    void Group(int selector, int no, const std::string& name, std::vector<std::string> areas) {
        card_terminals::Group(termId_, selector, no, name, std::move(areas));
    }

    // Customer card: areas 1, 2, 5 and 64 on terminal 1 (area 2 has no guard destination there), area 1 on
    // terminal 3 (none at all), area 2 on terminal 2; terminal 9 has no database and no area selected.
    static CardSearchPrintInput CustomerInput() {
        return {kKey,
                kHolder,
                {Row("AA000001", Areas({1, 2, 5, 64})), Row("AA000003", Areas({1})),
                 Row("AA000002", Areas({2})), Row("AA000009", Areas({}))}};
    }
    // Master card: patrol groups on terminal 1; tenant groups 3, 1, 70, 2 and "-1" (255) on terminal 2.
    static CardSearchPrintInput MasterInput() {
        // Group 3 yields テナントC, 1 yields テナントA, 70 does not exist, 2 is unnamed and -1 matches
        // none, so terminal 2 gives two rows.
        return {kKey, kHolder, {Row("AA000001", "", 1), Row("AA000002", "3\t1\t70\t2\t-1\t", 0)}};
    }
    static CardSearchPrintInput PatrolInput() {
        return {kKey, kHolder, {Row("AA000001", ""), Row("AA000002", ""), Row("AA000009", "")}};
    }

    std::string termId_;
};

TEST_F(CardSearchReportsTest, EachReportFillsItsWorkTableAndPrintsIt) {
    // Terminal 1 selects areas 1, 2, 5 and 64, but area 2 has no destination, which leaves 0101,
    // 0105 and 0164. Only terminal header rows carry a line number, and terminal 9 selects
    // nothing, so there are six rows.
    const Rows customer = {
        {kKey, kHolder, "1", "AA-000001", "", "ビル1"},
        {kKey, kHolder, "", "", "0101", "一階事務所"},
        {kKey, kHolder, "", "", "0105", "五階倉庫"},
        {kKey, kHolder, "", "", "0164", "屋上"},
        // terminal 3 matched no guard destination and used no line number
        {kKey, kHolder, "2", "AA-000002", "", "ビル2"},
        {kKey, kHolder, "", "", "0202", "二号棟"},
    };
    // Terminal 1 keeps only group 1. Group 2 is unnamed and group 3 has no areas. Tenant rows
    // follow the order of the card's list: 3, then 1.
    const Rows master = {
        Padded({kKey, kHolder, "1", "AA-000001", "ビル1", "巡回", "01", "巡回東", "01", "05"}, 16),
        Padded({kKey, kHolder, "2", "AA-000002", "ビル2", "ﾃﾅﾝﾄ", "01", "テナントC", "64"}, 16),
        Padded({kKey, kHolder, "3", "AA-000002", "ビル2", "ﾃﾅﾝﾄ", "02", "テナントA", "03", "07"}, 16),
    };
    struct Case {
        CardSearchReport report;
        CardSearchPrintInput input;
        const char* table;
        const char* macro;
        std::size_t rows;
        const Rows* full;     // the whole table, where checked in full
        const char* printed;  // a value the PDF must show
    };
    // The patrol and maintenance reports write one row per terminal, terminal 9 included. The
    // simple customer report drops terminal 9, which selects no area.
    const Case cases[] = {
        {CardSearchReport::Customer, CustomerInput(), "T_CARDSEARCH_KOKYAKU", "M_CARDSEARCH_KOKYAKU", 6,
         &customer, "五階倉庫"},
        {CardSearchReport::Master, MasterInput(), "T_CARDSEARCH_MASTER", "M_CARDSEARCH_MASTER", 3, &master,
         "テナントC"},
        {CardSearchReport::Patrol, PatrolInput(), "T_CARDSEARCH_HOSYU", "M_CARDSEARCH_JYUNKAI", 3, nullptr,
         "ビル9"},
        {CardSearchReport::Maintenance, PatrolInput(), "T_CARDSEARCH_HOSYU", "M_CARDSEARCH_HOSYU", 3, nullptr,
         "AA-000002"},
        {CardSearchReport::SimpleCustomer, CustomerInput(), "T_CARDSEARCH_EASY_KOKYAKU",
         "M_CARDSEARCH_EASY_KOKYAKU", 3, nullptr, "ビル3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        // Success is 1, with no parent window.
        EXPECT_EQ(PrintCardSearch(nullptr, c.report, c.input), 1);
        const Rows rows = WorkRows(c.table);
        EXPECT_EQ(rows.size(), c.rows);
        if (c.full != nullptr) {
            EXPECT_EQ(rows, *c.full);
        }
        const std::string text = OnlyPdfText(c.macro);
        EXPECT_NE(text.find(c.printed), std::string::npos) << text;
        EXPECT_NE(text.find(kHolder), std::string::npos);
    }
    // None of the five reports showed a message.
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(CardSearchReportsTest, RowsOfThePatrolAndTheSimpleCustomerReport) {
    // The report program does nothing, so only the work tables are checked.
    ReplaceReportApp("exit 0");
    ASSERT_EQ(PrintCardSearch(nullptr, CardSearchReport::Patrol, PatrolInput()), 1);
    // Here the line number leads the row. Terminal 9 is still listed, although it has no database.
    EXPECT_EQ(WorkRows("T_CARDSEARCH_HOSYU")[2],
              (std::vector<std::string>{"3", kKey, kHolder, "AA-000009", "ビル9"}));

    ASSERT_EQ(PrintCardSearch(nullptr, CardSearchReport::SimpleCustomer, CustomerInput()), 1);
    const Rows simple = WorkRows("T_CARDSEARCH_EASY_KOKYAKU");
    ASSERT_EQ(simple.size(), 3u);  // terminal 9 selects no area
    // Each selected area is written as two digits, in order, starting at column 4.
    EXPECT_EQ(simple[0], Padded({"AA-000001", kKey, kHolder, "ビル1", "01", "02", "05", "64"}, 68));
    EXPECT_EQ(simple[1], Padded({"AA-000003", kKey, kHolder, "ビル3", "01"}, 68));

    CardSearchPrintInput all{kKey, kHolder, {Row("AA000001", "")}};
    for (int a = 1; a <= 64; ++a) {
        all.rows[0].areas += "1\t";
    }
    ASSERT_EQ(PrintCardSearch(nullptr, CardSearchReport::SimpleCustomer, all), 1);
    // With all 64 areas selected, the last column, index 67 (4 + 63), holds "64".
    EXPECT_EQ(WorkRows("T_CARDSEARCH_EASY_KOKYAKU")[0][67], "64");
}

TEST_F(CardSearchReportsTest, NothingToPrintIsSaidAndNoMacroRuns) {
    // The report program leaves a "ran" file beside itself, which shows whether any macro started.
    ReplaceReportApp("touch \"$(dirname \"$0\")/ran\"");
    const CardSearchPrintInput none{kKey, kHolder, {}};
    // Cards that select nothing the reports can print: no area, no matched guard destination, no group.
    const CardSearchPrintInput noArea{
        kKey, kHolder, {Row("AA000001", Areas({})), Row("AA000009", Areas({}))}};
    // Terminal 3 has no destinations, and area 9 has none on terminal 1.
    const CardSearchPrintInput unmatched{
        kKey, kHolder, {Row("AA000003", Areas({1})), Row("AA000001", Areas({9}))}};
    // Group 70 does not exist, group 2 is unnamed, and terminal 3 has no patrol groups.
    const CardSearchPrintInput noGroup{
        kKey, kHolder, {Row("AA000002", "70\t2\t", 0), Row("AA000003", "", 1)}};
    const std::pair<CardSearchReport, const CardSearchPrintInput*> cases[] = {
        {CardSearchReport::Customer, &none},         {CardSearchReport::Master, &none},
        {CardSearchReport::Patrol, &none},           {CardSearchReport::Maintenance, &none},
        {CardSearchReport::SimpleCustomer, &none},   {CardSearchReport::Customer, &unmatched},
        {CardSearchReport::SimpleCustomer, &noArea}, {CardSearchReport::Master, &noGroup},
    };
    for (const auto& [report, input] : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(report) << " rows " << input->rows.size());
        const std::size_t before = boxes_.Calls().size();
        // Having nothing to print still returns success.
        EXPECT_EQ(PrintCardSearch(nullptr, report, *input), 1);
        // Each call shows exactly one message.
        ASSERT_EQ(boxes_.Calls().size(), before + 1);
        EXPECT_EQ(boxes_.Calls().back().text, "印刷対象のデータがありません。");
        EXPECT_EQ(boxes_.Calls().back().caption, "印刷");
        EXPECT_EQ(boxes_.Calls().back().icon, ui::mb::IconInformation);
    }
    EXPECT_FALSE(folder_.Exists("ran"));
}

TEST_F(CardSearchReportsTest, AFailedStatementEndsTheReportWithAMessageAndNoMacro) {
    ReplaceReportApp("touch \"$(dirname \"$0\")/ran\"");
    // The insert of the third customer row, 0105, fails after two rows have gone in. The fault
    // stays planted while `refused` lives.
    const PlantedFault refused =
        PlantedFault::FailOn("Prt_Data.mdb", "INSERT", "T_CARDSEARCH_KOKYAKU").WhenNew("C5", "0105");
    EXPECT_EQ(PrintCardSearch(nullptr, CardSearchReport::Customer, CustomerInput()), 0);
    // The two rows already inserted are gone as well.
    EXPECT_TRUE(WorkRows("T_CARDSEARCH_KOKYAKU").empty());  // the fill undone whole: the table as before
    EXPECT_FALSE(folder_.Exists("ran"));
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷データの作成中にエラーが発生しました。");
    EXPECT_EQ(boxes_.Calls()[0].icon, ui::mb::IconError);

    // A missing print work database is a failure too, never "nothing to print".
    std::filesystem::remove(PrtPath());
    // Without the work database the report returns 0, and the message is the second one shown.
    EXPECT_EQ(PrintCardSearch(nullptr, CardSearchReport::Patrol, PatrolInput()), 0);
    ASSERT_EQ(boxes_.Calls().size(), 2u);
    EXPECT_EQ(boxes_.Calls()[1].text, "印刷用ＭＤＢがありません。");
    EXPECT_FALSE(folder_.Exists("ran"));
}

// A failed group read on one terminal is reported, and the other terminals are still printed.
TEST_F(CardSearchReportsTest, AGroupReadThatFailsIsReportedAndTheReportGoesOn) {
    ReplaceReportApp("exit 0");
    {
        // The connection closes at the end of the block, before the report opens the same
        // database.
        sql::Connection conn;
        conn.Open(folder_.Path("MDB/TAA000002.mdb"));
        conn.Execute("DROP TABLE M_TENANTO_GRP");
    }
    // The report still succeeds and prints terminal 1's patrol group.
    EXPECT_EQ(PrintCardSearch(nullptr, CardSearchReport::Master, MasterInput()), 1);
    EXPECT_EQ(WorkRows("T_CARDSEARCH_MASTER").size(), 1u);  // terminal 1's patrol group
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "テナントマスタテーブルの読込みでエラーが発生しました");
    EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
}

}  // namespace
