/*
 * Tests the group page that CRegEditorDlg opens from its tree. SetUp stores five destinations and
 * three groups, and each test then drives the page inside RunEditor. The page is driven by key
 * presses and ticks on its two grids: the group list and the destination list. script_ holds the
 * answers for message boxes and records every box shown. Each test checks the box texts, the page
 * state and, after the editor closes, the rows read back by SQL. script_ calls build up within a
 * test, so counts are taken against earlier totals.
 */
#include <string>

#include "GridPageTest.h"
#include "core/ControlIds.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "editor/CGroupPage.h"
#include "editor/EditorPages.h"

namespace {

using P = CGroupPage;

class GroupPageTest : public GridPageTest {
  protected:
    void SetUp() override {
        GridPageTest::SetUp();
        // Guard destinations 01, 02, 05, 09 and 12 in that order of the lists.
        for (const auto& [no, name] :
             {std::pair{"01", "東棟"}, std::pair{"02", "西棟"}, std::pair{"05", "倉庫"},
              std::pair{"09", "駐車場"}, std::pair{"12", "別館"}}) {
            // Each record starts from the InitRecord defaults, and only the terminal, number, name
            // and tenant are set on it. The destination grid later lists these rows in this order,
            // so row 3 is 05 and row 4 is 09.
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.KEIBISAKI_NO = no;
            rec.KEIBISAKI_NAME = name;
            rec.TENANTO_ID = "0001";
            ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
        }
        // Tenant groups 30 and 1 stored in that order, group 2 missing; patrol group 1.
        StoreGroup(CGroupTable::kTenanto, 30, "三十", {"05"});
        // Group 1 stores 02 before 01, so the first test can show that the list keeps the stored
        // slot order while a save writes 01 before 02.
        StoreGroup(CGroupTable::kTenanto, 1, "東西", {"02", "01"});
        StoreGroup(CGroupTable::kJyunkai, 1, "夜間", {"09"});
    }
    // selector picks the table that CGroupTable writes to (tenant or patrol). Members fill
    // GRP_ERIA from slot 0 upward, and the slots after them keep their InitRecord values.
    void StoreGroup(int selector, int no, const char* name, std::initializer_list<const char*> members) {
        GRP_REC rec;
        CGroupTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.GRP_NO = static_cast<std::uint8_t>(no);
        rec.GRP_NAME = name;
        std::size_t s = 0;
        for (const char* m : members)
            rec.GRP_ERIA[s++] = m;
        // A fixed stamp, so a later check can tell whether a save rewrote the row's UPDATE column.
        rec.UPDATE = "20200102030405";
        ASSERT_EQ(CGroupTable().WriteRecord(selector, &rec), 1);
    }
    P& Open(CRegEditorDlg& dlg) {
        P& page = GridPageTest::Open<P>(dlg, "警備先グループ設定");
        EXPECT_EQ(dlg.CurrentPageNumber(), page::Group);
        return page;
    }
    std::string Stored(const char* table, int no, const std::string& column) {
        return Scalar("SELECT \"" + column + "\" FROM " + table + " WHERE TERM_ID = ? AND GRP_NO = ?",
                      {kTerm, sql::Num(no)})
            .value_or("<none>");
    }
    // Joins slots GRP_ERIA1 to GRP_ERIA8 with commas and no trailing comma, giving for example
    // "05,09,00,00,00,00,00,00".
    std::string Members(const char* table, int no) {
        std::string out;
        for (int s = 1; s <= 8; ++s)
            out += Stored(table, no, "GRP_ERIA" + std::to_string(s)) + (s < 8 ? "," : "");
        return out;
    }
    // Selects a group row, then ticks destination rows.
    void TickFor(P& page, int listId, int destsId, int group, std::initializer_list<int> destRows) {
        // Onto the group's row by a key, as the operator moves.
        ui::CSpreadSheet& list = Grid(page, listId);
        // The row change has to come from a key, so the cursor starts next to the target. For
        // group 2 it starts on row 1 and Down moves it to row 2. For group 1 there is no row 0, so
        // it starts on row 2 and Up moves it to row 1.
        list.SetActiveCell(1, group > 1 ? group - 1 : 2);
        list.SetFocus();
        ui::test::PressKey(page, group > 1 ? ui::Key::Down : ui::Key::Up);
        EXPECT_EQ(list.GetActiveRow(), group);
        for (const int d : destRows)
            Tick(page, destsId, 1, d);
    }
    // The answer is queued before F2 because the confirmation box is shown while the key is being
    // handled.
    void Save(P& page, int answer = ui::IDYES) {
        script_.Answer(answer);
        ui::test::PressKey(page, ui::Key::F2);
    }
};

TEST_F(GroupPageTest, GroupsAreShownByTheirNumberWithTheirMembersTicked) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        ui::CSpreadSheet& list = Grid(page, P::IDC_TENANT_LIST);
        // List rows are group numbers: row 1 is group 1, row 2 is blank because group 2 is
        // missing, and row 30 is group 30. Column 1 holds the name, and columns 2 onward hold the
        // members in stored order.
        EXPECT_EQ(list.GetCellText(1, 1), "東西");
        EXPECT_EQ(list.GetCellText(2, 1), "02");
        EXPECT_EQ(list.GetCellText(3, 1), "01");
        EXPECT_EQ(list.GetCellText(1, 2), "");
        EXPECT_EQ(list.GetCellText(1, 30), "三十");
        EXPECT_EQ(list.GetCellText(2, 30), "05");
        ui::CSpreadSheet& dests = Grid(page, P::IDC_TENANT_DESTS);
        // One destination row per stored destination. Column 0 is the number, and column 1 is the
        // tick for the active group, which is group 1 here (01 and 02 ticked, 05 not).
        EXPECT_EQ(dests.GetRowCount(), 5);
        EXPECT_EQ(dests.GetCellText(0, 3), "05");
        EXPECT_EQ(dests.GetCellText(1, 1), "1");
        EXPECT_EQ(dests.GetCellText(1, 2), "1");
        EXPECT_EQ(dests.GetCellText(1, 3), "0");
        EXPECT_EQ(Grid(page, P::IDC_PATROL_LIST).GetCellText(1, 1), "夜間");
        EXPECT_FALSE(page.IsModified());
        EXPECT_TRUE(script_.Calls().empty());
    });
}

TEST_F(GroupPageTest, SaveStoresEveryGroupUnderItsNumberWithMembersInOrder) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        page.OnCommand(ids::IDC_SAVE, ui::Notify::Clicked);
        EXPECT_TRUE(script_.Calls().empty()) << "nothing changed, nothing asked";
        // Naming the empty row 2 is what creates group 2.
        Type(page, P::IDC_TENANT_LIST, 1, 2, "新館");
        // Destinations 05, 02 and 09, in that order, for group 2.
        TickFor(page, P::IDC_TENANT_LIST, P::IDC_TENANT_DESTS, 2, {3, 2, 4});
        // Ticks fill the member columns in tick order: 05 goes to column 2, 02 to column 3 and 09
        // to column 4.
        EXPECT_EQ(Grid(page, P::IDC_TENANT_LIST).GetCellText(2, 2), "05");
        EXPECT_EQ(Grid(page, P::IDC_TENANT_LIST).GetCellText(4, 2), "09");
        // Unticking 02 leaves a gap in the list.
        Tick(page, P::IDC_TENANT_DESTS, 1, 2);
        EXPECT_EQ(Grid(page, P::IDC_TENANT_LIST).GetCellText(3, 2), "");
        Save(page);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"更新します、よろしいですか？"});
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(Grid(page, P::IDC_TENANT_LIST).GetCellText(4, 2), "09") << "the list keeps its columns";
    });
    // The gap left in the list is closed on save. Group 1's stored order 02,01 comes back as
    // 01,02.
    EXPECT_EQ(Stored("M_TENANTO_GRP", 2, "GRP_NAME"), "新館");
    EXPECT_EQ(Members("M_TENANTO_GRP", 2), "05,09,00,00,00,00,00,00");
    EXPECT_EQ(Members("M_TENANTO_GRP", 1), "01,02,00,00,00,00,00,00");
    EXPECT_EQ(Stored("M_TENANTO_GRP", 1, "UPDATE"), "20200102030405") << "the stamps are not the page's";
    EXPECT_EQ(Stored("M_TENANTO_GRP", 30, "GRP_NAME"), "三十");
    // Group 64 was never stored, yet a row exists after the save, with a name of 16 underscores.
    // The same holds for patrol group 8 with member "00".
    EXPECT_EQ(Stored("M_TENANTO_GRP", 64, "GRP_NAME"), std::string(16, '_')) << "a missing row is added";
    EXPECT_EQ(Stored("M_JYUNKAI_GRP", 8, "GRP_ERIA1"), "00");
    // ItemStamp(13) reads LAST_UPDATE14, which gets a 14-character stamp, the same length as
    // "20200102030405".
    EXPECT_EQ(ItemStamp(13).size(), 14u);
}

TEST_F(GroupPageTest, EachRefusalGoesToItsGroupAndWritesNothing) {
    const struct {
        int tab;
        int group;
        const char* message;
    } cases[] = {{P::kTenant, 30, "グループ名称を入力して下さい"}, {P::kPatrol, 1, "警備先が重複しています"}};
    for (const auto& c : cases) {
        // script_ keeps the calls of earlier cases, so the count is taken relative to this case.
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            // Tenant case: group 30 loses its name but keeps member 05, and an edit on row 3 marks
            // the page modified. Patrol case: group 2 is given 09, which patrol group 1 already
            // holds, and then the tenant tab is shown again so the save has to switch tabs itself.
            if (c.tab == P::kTenant) {
                Grid(page, P::IDC_TENANT_LIST).SetCellText(1, 30, "");
                Type(page, P::IDC_TENANT_LIST, 1, 3, "x");
            } else {
                auto& tabs = *dynamic_cast<ui::TabControl*>(page.GetDlgItem(P::IDC_TAB));
                tabs.SetCurSel(1);
                page.OnCommand(P::IDC_TAB, ui::Notify::SelChange);
                Type(page, P::IDC_PATROL_LIST, 1, 2, "日中");
                TickFor(page, P::IDC_PATROL_LIST, P::IDC_PATROL_DESTS, 2, {4});  // 09, also in group 1
                tabs.SetCurSel(0);
                page.OnCommand(P::IDC_TAB, ui::Notify::SelChange);
            }
            Save(page);
            // Exactly one box, the refusal, so the check runs before the confirmation question.
            ASSERT_EQ(script_.Calls().size(), before + 1) << c.message;
            EXPECT_EQ(BoxTexts().back(), c.message);
            EXPECT_TRUE(page.IsModified());
            EXPECT_EQ(page.CurrentTab(), c.tab);
            const int list = c.tab == P::kTenant ? P::IDC_TENANT_LIST : P::IDC_PATROL_LIST;
            EXPECT_EQ(Grid(page, list).GetActiveRow(), c.group);
            if (c.tab == P::kTenant) {
                // Scrolled so that the rejected group is in view.
                EXPECT_GT(Grid(page, list).GetTopRow(), 1);
                EXPECT_LE(Grid(page, list).GetTopRow(), 30);
            }
        });
        // Neither case writes any row, not even the valid new groups.
        EXPECT_EQ(Stored("M_TENANTO_GRP", 3, "GRP_NAME"), "<none>") << c.message;
        EXPECT_EQ(Stored("M_JYUNKAI_GRP", 2, "GRP_NAME"), "<none>") << c.message;
    }
}

TEST_F(GroupPageTest, AFailedWriteKeepsEveryRowAndThePageModified) {
    // Patrol groups 2 to 8 are missing, so a save has to insert them. That insert fails, after the
    // tenant edits have been made.
    FailOn("INSERT", "M_JYUNKAI_GRP");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_TENANT_LIST, 1, 1, "改名");
        Save(page);
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::string>{"更新します、よろしいですか？",
                                            "巡回グループデータテーブルの書込みでエラーが発生しました"}));
        EXPECT_TRUE(page.IsModified());
        // The page's loaded copy still holds the old name, and the tenant table is not left
        // changed either.
        EXPECT_EQ(page.Loaded(P::kTenant)[0].name, "東西");
    });
    EXPECT_EQ(Stored("M_TENANTO_GRP", 1, "GRP_NAME"), "東西");
    EXPECT_EQ(Stored("M_TENANTO_GRP", 2, "GRP_NAME"), "<none>");
    EXPECT_EQ(ItemStamp(13), "");
}

TEST_F(GroupPageTest, NinthMemberIsRefusedAndDeleteEmptiesTheGroup) {
    for (int n = 13; n <= 16; ++n) {
        KEIBISAKI_REC rec;
        CKeibisakiTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.KEIBISAKI_NO = std::to_string(n);
        rec.KEIBISAKI_NAME = "増設";
        rec.TENANTO_ID = "0001";
        ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
    }
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // Destination rows 3 to 9 are 05, 09, 12, 13, 14, 15 and 16. Group 1 already holds two
        // members, so 15 lands in slot index 7, the eighth and last. The tick for 16, the ninth,
        // is undone.
        TickFor(page, P::IDC_TENANT_LIST, P::IDC_TENANT_DESTS, 1, {3, 4, 5, 6, 7, 8, 9});
        EXPECT_EQ(page.Edited(P::kTenant)[0].members[7], 15);
        EXPECT_EQ(Grid(page, P::IDC_TENANT_DESTS).GetCellText(1, 9), "0") << "the ninth box goes back";
        script_.Answer(ui::IDNO);
        // Answering No to the delete question leaves the members as they were, with 02 still
        // first.
        ui::test::PressKey(page, ui::Key::F4);
        EXPECT_EQ(page.Edited(P::kTenant)[0].members[0], 2);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F4);
        EXPECT_EQ(BoxTexts().back(), "選択しているグループを削除します。よろしいですか？");
        EXPECT_EQ(Grid(page, P::IDC_TENANT_LIST).GetCellText(1, 1), "");
        EXPECT_EQ(Grid(page, P::IDC_TENANT_DESTS).GetCellText(1, 1), "0");
        Save(page);
    });
    // A deleted group is saved as an emptied row, with an underscore name and all slots "00",
    // rather than being removed.
    EXPECT_EQ(Stored("M_TENANTO_GRP", 1, "GRP_NAME"), std::string(16, '_'));
    EXPECT_EQ(Members("M_TENANTO_GRP", 1), "00,00,00,00,00,00,00,00");
}

TEST_F(GroupPageTest, PrintFollowsTheTabAndViewOnlyLocksEverything) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_TENANT_LIST, 1, 1, "x");
        ui::test::PressKey(page, ui::Key::F9);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"データを保存してから印刷を実行してください。"});
    });
    // USER_KENGEN 0 makes the user view-only. The single call counted at the end is the print box
    // from the first run.
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_FALSE(ui::test::ReadControl(page, P::IDC_DELETE).enabled);
        EXPECT_TRUE(Grid(page, P::IDC_TENANT_LIST).IsCellLocked(1, 1));
        EXPECT_TRUE(Grid(page, P::IDC_TENANT_DESTS).IsCellLocked(1, 1));
        ui::test::PressKey(page, ui::Key::F4);
        EXPECT_EQ(script_.Calls().size(), 1u) << "F4 does nothing";
    });
}

}  // namespace
