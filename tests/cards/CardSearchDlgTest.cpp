// The card search dialog over a program folder with several real terminal databases (one missing, one
// damaged): each card kind searched through the real condition dialog, the result list with its hidden
// coverage columns, the detail panes and the card counts, a search stopped half-way, the screen's states, and
// the reports reached with what the last search found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cards/CCardSearchCondDlg.h"
#include "cards/CCardSearchDlg.h"
#include "cards/CSearchProgressDlg.h"
#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "db/tables/CGroupTable.h"
#include "install/SystemDbInstaller.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "support/CardTerminals.h"
#include "support/TempProgramFolder.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using D = CCardSearchDlg;
using Cond = CCardSearchCondDlg;

constexpr const char* kSkipped =
    "エラー:検索中にエラーが発生しました。\n検索できなかった送信機：2件\nAA000003\nAA000004";

// An area list as the result list holds it: 64 flags, each followed by a tab.
std::string AreaList(std::initializer_list<int> selected) {
    std::string list;
    for (int a = 1; a <= 64; ++a)
        list +=
            std::string(std::find(selected.begin(), selected.end(), a) != selected.end() ? "1" : "0") + "\t";
    return list;
}

struct PrintCall {
    cards::CardSearchReport report;
    cards::CardSearchPrintInput input;
};

class CardSearchDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        install::SystemDbInstaller::Install(folder_.Root());
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        std::filesystem::create_directories(folder_.Path("MDB"));
        CurrentTerminal = TERMINFO_REC{};
        Settings = AppSettings{};
        CurrentUser.USER_NAME = "操作員一郎";

        // Terminal 1: five guard destinations, patrol groups (one unnamed), a patrol-group master card.
        Terminal("AA000001");
        for (const char* no : {"01", "02", "03", "04", "05"})
            Dest(no, std::string("01") + no, std::string("  警備先") + no);
        Customer("11111111", "山田太郎", {1, 3});
        Customer("22222222", "佐藤", {2});
        Master("33333333", {255, 0, 0, 0, 0, 0, 0, 0});
        Group(CGroupTable::kJyunkai, 1, "巡回東", {"01", "02"});
        Group(CGroupTable::kJyunkai, 2, std::string(16, '_'), {"03"});
        Group(CGroupTable::kJyunkai, 3, " 巡回西___", {"04"});
        Patrol("66666661", "巡回A");
        Patrol("66666662", "巡回B");
        // Terminal 2: no guard destination 05; tenant groups 2 and 10 on its master card.
        Terminal("AA000002");
        for (const char* no : {"01", "02", "03", "04", "06", "07"})
            Dest(no, std::string("02") + no, std::string("棟") + no);
        Customer("11111111", "山田太郎", {2, 64});
        Master("33333333", {2, 10, 0, 0, 0, 0, 0, 0});
        Group(CGroupTable::kTenanto, 2, "テナントB", {"01"});
        Group(CGroupTable::kTenanto, 10, "テナントJ", {"03", "05", "07"});
        Patrol("66666663", "巡回C");
        Maint("77777777", "保守員");
        card_terminals::Register("AA000003");  // listed, its database gone
        card_terminals::Register("AA000004");  // its file is not a database
        std::ofstream(folder_.Path("MDB/TAA000004.mdb")) << "not a database at all";
        Terminal("AA000005");
        Customer("11111111", "山田太郎", {});
        CDbAccess::DisconnectTermDb();
        script_.Install();
    }
    void TearDown() override {
        ui::test::ModalHook::Clear();
        CSearchProgressDlg::StepHook = nullptr;
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn})
            slot->Reset();
    }

    // A terminal with its database, TermConn on it, and its 8 patrol and 64 tenant groups, unnamed until
    // named, as every registered terminal has them.
    void Terminal(const std::string& id) {
        card_terminals::Terminal(id);
        term_ = id;
        TermConn->BeginTrans();
        for (int no = 1; no <= 64; ++no) {
            if (no <= 8)
                Group(CGroupTable::kJyunkai, no, std::string(16, '_'), {});
            Group(CGroupTable::kTenanto, no, std::string(16, '_'), {});
        }
        TermConn->CommitTrans();
    }
    void Dest(const std::string& no, const std::string& tenant, const std::string& name) {
        card_terminals::Dest(term_, no, tenant, name);
    }
    void Group(int selector, int no, const std::string& name, std::vector<std::string> members) {
        card_terminals::Group(term_, selector, no, name, std::move(members));
    }
    void Customer(const std::string& serial, const std::string& name, std::initializer_list<int> areas) {
        card_terminals::Customer(term_, serial, name, card_terminals::kNoId, areas);
    }
    void Master(const std::string& serial, std::array<std::uint8_t, 8> groups) {
        card_terminals::Jyunkai(term_, serial, 0, groups, "管理者");
    }
    void Patrol(const std::string& serial, const std::string& name) {
        card_terminals::Jyunkai(term_, serial, 1, {255, 255, 255, 255, 255, 255, 255, 255}, name);
    }
    void Maint(const std::string& serial, const std::string& name) {
        card_terminals::Maintenance(term_, serial, name);
    }

    // Runs the dialog and hands it to `drive`; the dialog is closed afterwards if `drive` left it open.
    void Run(const std::function<void(D&)>& drive) {
        D dlg(nullptr, [this](const ui::Window*, cards::CardSearchReport report,
                              const cards::CardSearchPrintInput& input) {
            printed_.push_back({report, input});
            return 1;
        });
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            drive(dynamic_cast<D&>(d));
            if (!d.IsEnded())
                d.EndDialog(ui::IDCANCEL);
        });
        dlg.DoModal();
    }
    // Chooses the card kind as the operator does.
    static void Kind(D& dlg, int kind) {
        ASSERT_TRUE(ui::test::ChooseComboItem(dlg, D::IDC_CARD_KIND, kind));
    }
    // "検索": in the condition dialog, searches by `key` and `holder` and takes the first card listed
    // (`take` false: cancels instead).
    static void Search(D& dlg, const std::string& key, const std::string& holder = "", bool take = true) {
        ui::test::ModalHook::Push([=](ui::Dialog& d) {
            auto& cond = dynamic_cast<Cond&>(d);
            cond.GetDlgItem(Cond::IDC_KEY)->SetWindowText(key);
            cond.GetDlgItem(Cond::IDC_HOLDER)->SetWindowText(holder);
            ui::test::Click(cond, Cond::IDC_SEARCH);
            if (!take) {
                ui::test::PressKey(cond, ui::Key::Escape);
                return;
            }
            ASSERT_TRUE(ui::test::ClickGridCell(cond, Cond::IDC_LIST, 1, 1));
            ui::test::PressKey(cond, ui::Key::F1);
        });
        ui::test::Click(dlg, D::IDC_SEARCH);
        EXPECT_EQ(ui::test::ModalHook::Pending(), 0u);
    }
    static ui::CSpreadSheet& Grid(D& dlg, int id) {
        return dynamic_cast<ui::CSpreadSheet&>(*dlg.GetDlgItem(id));
    }
    // Rows `first` to `last` of a grid's columns, "a/b/c;" per row.
    static std::string Rows(D& dlg, int id, std::initializer_list<int> cols, int first, int last) {
        std::string s;
        for (int row = first; row <= last; ++row) {
            for (const int col : cols)
                s += Grid(dlg, id).GetCellText(col, row) + (col == *(cols.end() - 1) ? ";" : "/");
        }
        return s;
    }
    static std::string Results(D& dlg) { return Rows(dlg, D::IDC_RESULT, {1, 2, 3}, 1, dlg.HitCount()); }
    static std::string Counts(D& dlg) { return Rows(dlg, D::IDC_COUNTS, {1, 2, 3, 4}, 1, 1); }
    static std::string Marks(D& dlg, int last) {
        std::string s;
        for (int row = 1; row <= last; ++row)
            s += Grid(dlg, D::IDC_DETAIL).GetCellText(D::kColMark, row);
        return s;
    }
    static bool Enabled(D& dlg, int id) { return ui::test::ReadControl(dlg, id).enabled; }
    static bool Visible(D& dlg, int id) { return ui::test::ReadControl(dlg, id).visible; }
    // Message boxes since the last call, "caption:text".
    std::vector<std::string> NewBoxes() {
        std::vector<std::string> texts;
        for (std::size_t i = seenBoxes_; i < script_.Calls().size(); ++i)
            texts.push_back(script_.Calls()[i].caption + ":" + script_.Calls()[i].text);
        seenBoxes_ = script_.Calls().size();
        return texts;
    }
    // The boxes of one search: the condition dialog's and then the search dialog's, both naming the
    // terminals that could not be searched.
    void ExpectSearchBoxes() {
        const std::vector<std::string> boxes = NewBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], kSkipped);
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript script_;
    std::size_t seenBoxes_ = 0;
    std::string term_;
    std::vector<PrintCall> printed_;
};

TEST_F(CardSearchDlgTest, OpeningShowsAnEmptyCustomerSearch) {
    Run([&](D& dlg) {
        EXPECT_EQ(dlg.GetWindowText(), "31:カード検索");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_OPERATOR).text, "操作員一郎");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_CARD_KIND).selected, 0);
        EXPECT_FALSE(Enabled(dlg, D::IDC_KEY_KIND));
        EXPECT_FALSE(Enabled(dlg, ids::IDC_PRINT));
        EXPECT_FALSE(Enabled(dlg, D::IDC_SIMPLE_PRINT));
        EXPECT_TRUE(Visible(dlg, D::IDC_DETAIL));
        EXPECT_FALSE(Visible(dlg, D::IDC_MEMBERS));
        EXPECT_FALSE(Visible(dlg, D::IDC_PATROL_VIEW));
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetRowCount(), 100);
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(3, 0), "警備先名称");
        // Enter on a grid or an edit never closes the screen.
        for (const int id : {D::IDC_RESULT, D::IDC_KEY}) {
            dlg.GetDlgItem(id)->SetFocus();
            ui::test::PressKey(dlg, ui::Key::Enter);
            EXPECT_FALSE(dlg.IsEnded());
        }
        // F12 opens the help page (this program folder has none).
        ui::test::PressKey(dlg, ui::Key::F12);
        EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"ヘルプファイル確認:ヘルプファイルがありません"}));
        ui::test::PressKey(dlg, ui::Key::Escape);
        EXPECT_TRUE(dlg.IsEnded());
    });
    CurrentTerminal.TERM_ID = "AA000001";
    Settings.PcMode = 1;
    Run([&](D& dlg) { EXPECT_EQ(dlg.GetWindowText(), "31:カード検索 (PDモード)"); });
}

TEST_F(CardSearchDlgTest, CustomerCardListsItsTerminalsAndTheGuardDestinationsItOpens) {
    Run([&](D& dlg) {
        Search(dlg, "11111111");
        ExpectSearchBoxes();
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "11111111");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_HOLDER).text, "山田太郎");
        ASSERT_EQ(dlg.HitCount(), 3);
        EXPECT_EQ(Results(dlg),
                  "AA-000001/ビル1/AA000001;AA-000002/ビル2/AA000002;AA-000005/ビル5/AA000005;");
        // The hidden coverage column: each terminal's own area flags of the card.
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetCellText(D::kColCoverage, 1), AreaList({1, 3}));
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetCellText(D::kColCoverage, 2), AreaList({2, 64}));
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetCellText(D::kColGroupKind, 1), "");
        // Row 1's guard destinations, those of areas 1 and 3 marked; names without their leading blanks.
        EXPECT_EQ(Rows(dlg, D::IDC_DETAIL, {1, 3, 4}, 1, 6),
                  "0101/警備先01/01;0102/警備先02/02;0103/警備先03/03;0104/警備先04/04;0105/警備先05/05;//;");
        EXPECT_EQ(Marks(dlg, 5), "10100");
        // Per listed row: two customer cards on terminal 1, one each on 2 and 5; terminal 1's master and
        // patrol cards, terminal 2's master, patrol and maintenance cards.
        EXPECT_EQ(Counts(dlg), "4/2/3/1;");
        EXPECT_TRUE(Enabled(dlg, ids::IDC_PRINT));
        EXPECT_TRUE(Enabled(dlg, D::IDC_SIMPLE_PRINT));

        // Another row: its terminal's guard destinations, area 2 marked (area 64 has none there).
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 2));
        EXPECT_EQ(Rows(dlg, D::IDC_DETAIL, {1, 3}, 1, 7),
                  "0201/棟01;0202/棟02;0203/棟03;0204/棟04;0206/棟06;0207/棟07;/;");
        EXPECT_EQ(Marks(dlg, 6), "010000");
        // A card since deleted shows every guard destination unmarked; a row past the hits changes nothing.
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 3));
        EXPECT_EQ(Marks(dlg, 2), "00");
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(3, 1), "");
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 2));
        ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 4);
        EXPECT_EQ(Marks(dlg, 6), "010000");
        EXPECT_TRUE(NewBoxes().empty());
    });
}

TEST_F(CardSearchDlgTest, MasterCardShowsTheGroupsItCoversInItsOwnView) {
    Run([&](D& dlg) {
        Kind(dlg, 1);
        EXPECT_TRUE(Visible(dlg, D::IDC_MEMBERS));
        EXPECT_TRUE(Visible(dlg, D::IDC_PATROL_VIEW));
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(1, 64), "64");
        // The operator's tenant view is replaced by the card's own group kind.
        ui::test::Click(dlg, D::IDC_TENANT_VIEW);
        ASSERT_EQ(dlg.GroupView(), 1);
        Search(dlg, "33333333");
        ExpectSearchBoxes();
        ASSERT_EQ(dlg.HitCount(), 2);
        ui::CSpreadSheet& result = Grid(dlg, D::IDC_RESULT);
        EXPECT_EQ(result.GetCellText(D::kColCoverage, 1), "-1\t");
        EXPECT_EQ(result.GetCellText(D::kColGroupKind, 1), "1");
        EXPECT_EQ(result.GetCellText(D::kColCoverage, 2), "2\t10\t");
        EXPECT_EQ(result.GetCellText(D::kColGroupKind, 2), "0");
        EXPECT_FALSE(Enabled(dlg, D::IDC_SIMPLE_PRINT));
        EXPECT_TRUE(Enabled(dlg, ids::IDC_PRINT));

        // Terminal 1, a patrol-group card: the patrol view, every named patrol group marked; a name loses its
        // padding, an unnamed group shows none and stays unmarked.
        EXPECT_EQ(dlg.GroupView(), 0);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_PATROL_VIEW));
        EXPECT_EQ(Rows(dlg, D::IDC_DETAIL, {1, 2, 3}, 1, 4), "01/1/巡回東;02/0/;03/1/巡回西;04/0/;");
        EXPECT_TRUE(Grid(dlg, D::IDC_DETAIL).View()->isRowHidden(8));
        // Group 1's members by their guard destinations.
        EXPECT_EQ(Rows(dlg, D::IDC_MEMBERS, {1, 2}, 1, 3), "01/警備先01;02/警備先02;/;");
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_DETAIL, 3, 3));
        EXPECT_EQ(Rows(dlg, D::IDC_MEMBERS, {1, 2}, 1, 2), "04/警備先04;/;");
        // The tenant view of that card marks nothing.
        ui::test::Click(dlg, D::IDC_TENANT_VIEW);
        EXPECT_FALSE(Grid(dlg, D::IDC_DETAIL).View()->isRowHidden(8));
        EXPECT_EQ(Marks(dlg, 64), std::string(64, '0'));

        // Terminal 2, tenant groups 2 and 10: the tenant view with those rows marked.
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 2));
        EXPECT_EQ(dlg.GroupView(), 1);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_TENANT_VIEW));
        std::string marks(64, '0');
        marks[1] = marks[9] = '1';
        EXPECT_EQ(Marks(dlg, 64), marks);
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(3, 10), "テナントJ");
        // Terminal 1's patrol groups are gone from the rows terminal 2 does not have.
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(D::kColPatrolName, 1), "");
        // Group 10's members 03, 05 and 07: terminal 2 has no guard destination 05, so its place stays empty.
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_DETAIL, 3, 10));
        EXPECT_EQ(Rows(dlg, D::IDC_MEMBERS, {1, 2}, 1, 4), "03/棟03;/;07/棟07;/;");
        // The patrol view hides the tenant rows and marks no patrol group.
        ui::test::Click(dlg, D::IDC_PATROL_VIEW);
        EXPECT_TRUE(Grid(dlg, D::IDC_DETAIL).View()->isRowHidden(63));
        EXPECT_EQ(Marks(dlg, 8), "00000000");
        EXPECT_EQ(Counts(dlg), "3/2/3/1;");
        EXPECT_TRUE(NewBoxes().empty());
    });
}

TEST_F(CardSearchDlgTest, PatrolAndMaintenanceCardsListEachTerminalOnce) {
    Run([&](D& dlg) {
        Kind(dlg, 2);
        EXPECT_FALSE(Visible(dlg, D::IDC_DETAIL));
        EXPECT_FALSE(Visible(dlg, D::IDC_MEMBERS));
        // The conditions the condition dialog searched with: every patrol card named "巡回".
        Search(dlg, "", "巡回");
        ExpectSearchBoxes();
        EXPECT_EQ(Results(dlg), "AA-000001/ビル1/AA000001;AA-000002/ビル2/AA000002;");
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetCellText(D::kColCoverage, 1), "");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_HOLDER).text, "巡回");
        EXPECT_EQ(Counts(dlg), "3/2/3/1;");
        EXPECT_TRUE(Enabled(dlg, ids::IDC_PRINT));
        EXPECT_FALSE(Enabled(dlg, D::IDC_SIMPLE_PRINT));
        // Simple print is for customer cards only.
        dynamic_cast<ui::Window&>(dlg).OnCommand(D::IDC_SIMPLE_PRINT, ui::Notify::Clicked);
        EXPECT_TRUE(printed_.empty());

        Kind(dlg, 3);
        Search(dlg, "77777777");
        ExpectSearchBoxes();
        EXPECT_EQ(Results(dlg), "AA-000002/ビル2/AA000002;");
        EXPECT_EQ(Counts(dlg), "1/1/1/1;");
    });
}

// The list and everything shown from it go at once when a new search starts, the kind changes or the search
// is cleared; the texts of the last search stay until the kind changes or the search is cleared.
TEST_F(CardSearchDlgTest, ANewSearchKindChangeOrClearEmptiesTheResult) {
    Run([&](D& dlg) {
        Search(dlg, "11111111");
        ExpectSearchBoxes();
        ASSERT_EQ(dlg.HitCount(), 3);

        // A cancelled condition dialog leaves the screen empty, with the earlier texts.
        Search(dlg, "11111111", "", false);
        EXPECT_EQ(dlg.HitCount(), 0);
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetCellText(1, 1), "");
        EXPECT_EQ(Counts(dlg), "///;");
        EXPECT_EQ(Marks(dlg, 1), "0");
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(3, 1), "");
        EXPECT_FALSE(Enabled(dlg, ids::IDC_PRINT));
        EXPECT_FALSE(Enabled(dlg, D::IDC_SIMPLE_PRINT));
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "11111111");
        NewBoxes();
        // Nothing left to select.
        ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 1);
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(3, 1), "");

        Search(dlg, "11111111");
        ExpectSearchBoxes();
        Kind(dlg, 3);
        EXPECT_EQ(dlg.HitCount(), 0);
        EXPECT_EQ(Counts(dlg), "///;");
        EXPECT_EQ(Grid(dlg, D::IDC_RESULT).GetCellText(1, 1), "");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "");
        EXPECT_FALSE(Enabled(dlg, ids::IDC_PRINT));

        Kind(dlg, 1);
        Search(dlg, "33333333");
        ExpectSearchBoxes();
        dlg.GetDlgItem(D::IDC_CLEAR)->SetFocus();
        ui::test::PressKey(dlg, ui::Key::Enter);  // Enter on a button presses it
        EXPECT_EQ(dlg.HitCount(), 0);
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_CARD_KIND).selected, 0);
        EXPECT_FALSE(Visible(dlg, D::IDC_MEMBERS));
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(1, 1), "");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_HOLDER).text, "");
    });
}

TEST_F(CardSearchDlgTest, SearchStopsBetweenTerminals) {
    std::vector<std::size_t> steps;
    Run([&](D& dlg) {
        // The condition dialog's own search runs to the end; the screen's search is stopped before its
        // third terminal.
        bool screenSearch = false;
        CSearchProgressDlg::StepHook = [&](CSearchProgressDlg& progress, std::size_t done) {
            if (!screenSearch)
                return;
            steps.push_back(done);
            EXPECT_FALSE(dlg.IsWindowEnabled()) << "nothing else can be started meanwhile";
            if (done == 2)
                ui::test::Click(progress, ui::IDCANCEL);
        };
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            auto& cond = dynamic_cast<Cond&>(d);
            cond.GetDlgItem(Cond::IDC_KEY)->SetWindowText("11111111");
            ui::test::Click(cond, Cond::IDC_SEARCH);
            ASSERT_TRUE(ui::test::ClickGridCell(cond, Cond::IDC_LIST, 1, 1));
            screenSearch = true;
            ui::test::PressKey(cond, ui::Key::F1);
        });
        ui::test::Click(dlg, D::IDC_SEARCH);
        EXPECT_TRUE(dlg.IsWindowEnabled());
        EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 2}));
        // What was found before the stop is listed and counted; terminals not reached are not named.
        EXPECT_EQ(Results(dlg), "AA-000001/ビル1/AA000001;AA-000002/ビル2/AA000002;");
        EXPECT_EQ(Counts(dlg), "3/2/3/1;");
        EXPECT_TRUE(Enabled(dlg, ids::IDC_PRINT));
        const std::vector<std::string> boxes = NewBoxes();
        EXPECT_EQ(boxes.size(), 1u) << "only the condition dialog's";
    });
}

TEST_F(CardSearchDlgTest, ReportsGetWhatTheLastSearchFound) {
    Run([&](D& dlg) {
        // With nothing listed F9 still asks for the report, which then has nothing to print.
        ui::test::PressKey(dlg, ui::Key::F9);
        ASSERT_EQ(printed_.size(), 1u);
        EXPECT_EQ(printed_[0].report, cards::CardSearchReport::Customer);
        EXPECT_TRUE(printed_[0].input.rows.empty());

        Search(dlg, "11111111");
        ExpectSearchBoxes();
        ui::test::PressKey(dlg, ui::Key::F9);
        ui::test::Click(dlg, D::IDC_SIMPLE_PRINT);
        ASSERT_EQ(printed_.size(), 3u);
        EXPECT_EQ(printed_[1].report, cards::CardSearchReport::Customer);
        EXPECT_EQ(printed_[2].report, cards::CardSearchReport::SimpleCustomer);
        const cards::CardSearchPrintInput& input = printed_[1].input;
        EXPECT_EQ(input.key, "11111111");
        EXPECT_EQ(input.holder, "山田太郎");
        ASSERT_EQ(input.rows.size(), 3u);
        EXPECT_EQ(input.rows[1].displayId, "AA-000002");
        EXPECT_EQ(input.rows[1].termName, "ビル2");
        EXPECT_EQ(input.rows[1].termId, "AA000002");
        EXPECT_EQ(input.rows[1].areas, AreaList({2, 64}));

        Kind(dlg, 1);
        Search(dlg, "33333333");
        ExpectSearchBoxes();
        ui::test::Click(dlg, ids::IDC_PRINT);
        ASSERT_EQ(printed_.size(), 4u);
        EXPECT_EQ(printed_[3].report, cards::CardSearchReport::Master);
        ASSERT_EQ(printed_[3].input.rows.size(), 2u);
        EXPECT_EQ(printed_[3].input.rows[0].groupKind, 1);
        EXPECT_EQ(printed_[3].input.rows[1].groupKind, 0);
        EXPECT_EQ(printed_[3].input.rows[1].areas, "2\t10\t");

        // Patrol and maintenance reports take the texts the screen shows.
        for (const auto& [kind, report] : {std::pair{2, cards::CardSearchReport::Patrol},
                                           std::pair{3, cards::CardSearchReport::Maintenance}}) {
            Kind(dlg, kind);
            Search(dlg, "", kind == 2 ? "巡回A" : "保守");
            ExpectSearchBoxes();
            ui::test::PressKey(dlg, ui::Key::F9);
            EXPECT_EQ(printed_.back().report, report);
            EXPECT_EQ(printed_.back().input.holder, kind == 2 ? "巡回A" : "保守");
            EXPECT_EQ(printed_.back().input.key, "");
            EXPECT_EQ(printed_.back().input.rows.size(), 1u);
        }
    });
}

// A terminal whose database went after the search shows an empty detail with a message, never the guard
// destinations or groups of the terminal selected before it.
// A coverage read that fails is told on the search's own screen; the terminal stays listed without detail.
TEST_F(CardSearchDlgTest, ACoverageReadThatFailsIsShown) {
    card_terminals::OversizeAreaValues(folder_.Path("MDB/TAA000002.mdb"));
    Run([&](D& dlg) {
        Search(dlg, "11111111");
        std::vector<std::string> boxes = NewBoxes();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[1], "エラー:顧客カード情報の取得中にエラーが発生しました。");
        EXPECT_EQ(boxes[2], kSkipped);
        EXPECT_EQ(dlg.HitCount(), 3);

        Kind(dlg, 1);
        Search(dlg, "33333333");
        boxes = NewBoxes();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[1], "エラー:巡回カード情報の取得中にエラーが発生しました。");
        EXPECT_EQ(dlg.HitCount(), 2);
    });
}

TEST_F(CardSearchDlgTest, ATerminalThatCannotBeReadShowsNoDetail) {
    Run([&](D& dlg) {
        Search(dlg, "11111111");
        ExpectSearchBoxes();
        ASSERT_EQ(Marks(dlg, 3), "101");
        std::filesystem::remove(folder_.Path("MDB/TAA000002.mdb"));
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_RESULT, 1, 2));
        EXPECT_EQ(NewBoxes(),
                  (std::vector<std::string>{"エラー:警備先情報の取得中にエラーが発生しました。"}));
        EXPECT_EQ(Grid(dlg, D::IDC_DETAIL).GetCellText(3, 1), "");
        EXPECT_EQ(Marks(dlg, 3), "000");

        Kind(dlg, 1);
        Search(dlg, "33333333");
        // Terminal 2 is now one of the terminals the search could not read.
        const std::vector<std::string> boxes = NewBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[1].find("3件\nAA000002\nAA000003\nAA000004"), std::string::npos) << boxes[1];
        ASSERT_EQ(dlg.HitCount(), 1);
        EXPECT_EQ(Rows(dlg, D::IDC_DETAIL, {1, 2, 3}, 1, 1), "01/1/巡回東;");
    });
}

}  // namespace
