/*
 * Runs the disarm PIN page on three seeded entries. Entries 1 to 100 are split over four grids of
 * 25 rows, two grids to a tab. The tests cover how the entries are shown, the save that writes
 * only edited entries, refusals that return to the rejected entry's tab, rollback of a failed
 * write, the tab and key handling, read-only users, and the input limits.
 */
#include <string>

#include "GridPageTest.h"
#include "core/ControlIds.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "editor/CDisarmPinPage.h"
#include "editor/EditorPages.h"

namespace {

using P = CDisarmPinPage;

class DisarmPinPageTest : public GridPageTest {
  protected:
    void SetUp() override {
        GridPageTest::SetUp();
        // Entries 60, 3 and 1 stored in that order and entry 2 missing: reading position and number differ.
        for (const auto& [no, name, pin] : {std::tuple{60, "六十", "6060"}, std::tuple{3, "清掃_", "3_3"},
                                            std::tuple{1, "管理会社", "1234"}}) {
            KAIJYOANSHO_REC rec;
            CKaijyoAnshoTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.ERIA_NO = static_cast<std::uint8_t>(no);
            rec.NAME = name;
            rec.ANSHO_NO = pin;
            // DEVICE[4] is stored as column DEVICE5; after a save it must still be 1, because the
            // page does not write it.
            rec.DEVICE[4] = 1;
            // A fixed stamp shows whether a save rewrites the row's UPDATE column; after the save
            // it is unchanged.
            rec.UPDATE = "20200102030405";
            ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&rec), 1);
        }
    }
    P& Open(CRegEditorDlg& dlg) {
        P& page = GridPageTest::Open<P>(dlg, "解錠用暗証番号設定");
        EXPECT_EQ(dlg.CurrentPageNumber(), page::DisarmPin);
        return page;
    }
    std::string Stored(int no, const std::string& column) {
        return Scalar("SELECT \"" + column + "\" FROM M_KAIJYOANSHO WHERE TERM_ID = ? AND ERIA_NO = ?",
                      {kTerm, sql::Num(no)})
            .value_or("<none>");
    }
    // The answer is queued before F2 because the confirmation box is modal and reads it when
    // shown.
    void Save(P& page, int answer = ui::IDYES) {
        script_.Answer(answer);
        ui::test::PressKey(page, ui::Key::F2);
    }
};

TEST_F(DisarmPinPageTest, EntriesAreShownByTheirNumberWithoutUnderscores) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        ui::CSpreadSheet& first = Grid(page, P::IDC_GRID1);
        EXPECT_EQ(first.GetCellText(1, 1), "管理会社");
        EXPECT_EQ(first.GetCellText(2, 1), "1234");
        EXPECT_EQ(first.GetCellText(1, 2), "");
        // The stored "清掃_" and "3_3" lose their underscores on screen. Row 2 is blank because
        // entry 2 has no row.
        EXPECT_EQ(first.GetCellText(1, 3), "清掃");
        EXPECT_EQ(first.GetCellText(2, 3), "33");
        // Row 10 of grid 3 is entry 2 × 25 + 10 = 60; row 25 of grid 4 is 3 × 25 + 25 = 100.
        EXPECT_EQ(Grid(page, P::IDC_GRID3).GetCellText(0, 10), "60");
        EXPECT_EQ(Grid(page, P::IDC_GRID3).GetCellText(1, 10), "六十");
        EXPECT_EQ(Grid(page, P::IDC_GRID4).GetCellText(0, 25), "100");
        EXPECT_TRUE(ui::test::ReadControl(page, P::IDC_GRID1).visible);
        EXPECT_FALSE(ui::test::ReadControl(page, P::IDC_GRID3).visible);
        EXPECT_FALSE(page.IsModified());
        EXPECT_TRUE(script_.Calls().empty());
    });
}

TEST_F(DisarmPinPageTest, SaveWritesOnlyTheEditedEntriesAndAddsAMissingRow) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        page.OnCommand(ids::IDC_SAVE, ui::Notify::Clicked);
        EXPECT_TRUE(script_.Calls().empty()) << "nothing changed, nothing asked";
        Type(page, P::IDC_GRID1, 1, 1, "本社");
        Type(page, P::IDC_GRID1, 1, 2, "警備員");
        Type(page, P::IDC_GRID1, 2, 2, "12a3");
        EXPECT_EQ(Grid(page, P::IDC_GRID1).GetCellText(2, 2), "123") << "a PIN cell takes digits only";
        Save(page);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"更新します、よろしいですか？"});
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(page.Loaded()[1].name, "警備員");
    });
    EXPECT_EQ(Stored(1, "NAME"), "本社");
    EXPECT_EQ(Stored(1, "ANSHO_NO"), "1234");
    // Entry 1 was renamed, yet its PIN, DEVICE5 and UPDATE keep their seeded values.
    EXPECT_EQ(Stored(1, "DEVICE5"), "1") << "the controllers' columns are not the page's";
    EXPECT_EQ(Stored(1, "UPDATE"), "20200102030405");
    EXPECT_EQ(Stored(2, "NAME"), "警備員");
    EXPECT_EQ(Stored(2, "ANSHO_NO"), "123");
    // Entry 3 keeps its stored "3_3", entry 4 still has no row, and entry 2's missing row is
    // added.
    EXPECT_EQ(Stored(3, "ANSHO_NO"), "3_3") << "an entry not edited is not written";
    EXPECT_EQ(Stored(4, "NAME"), "<none>");
    // Item 12's stamp takes 14 characters after a save; after a failed write it stays empty.
    EXPECT_EQ(ItemStamp(12).size(), 14u);
}

TEST_F(DisarmPinPageTest, EachRefusalNamesItsFaultAndWritesNothing) {
    const struct {
        int grid, row;
        const char* name;
        const char* pin;
        const char* message;
        int tab;
    } cases[] = {
        {P::IDC_GRID1, 5, "名前", "", "暗証番号が入力されていません", 0},
        {P::IDC_GRID4, 7, "", "77", "名称が入力されていません", 1},
        {P::IDC_GRID2, 1, "名前", "1 2", "暗証番号に不正な文字が含まれています", 0},
    };
    for (const auto& c : cases) {
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            // Renaming entry 1 first marks the page modified, so the save reaches validation of
            // the bad row.
            Type(page, P::IDC_GRID1, 1, 1, "変更");
            Grid(page, c.grid).SetCellText(1, c.row, c.name);
            Grid(page, c.grid).SetCellText(2, c.row, c.pin);
            Save(page);
            ASSERT_EQ(script_.Calls().size(), before + 1) << c.message;
            EXPECT_EQ(BoxTexts().back(), c.message);
            EXPECT_TRUE(page.IsModified());
            // Grids 1 and 2 sit on tab 0 and grids 3 and 4 on tab 1; the refusal switches to the
            // rejected grid's tab.
            EXPECT_EQ(page.CurrentTab(), c.tab) << c.message;
            if (c.tab == 1) {
                EXPECT_EQ(Grid(page, c.grid).GetActiveRow(), c.row) << "the rejected entry is shown";
            }
        });
        EXPECT_EQ(Stored(1, "NAME"), "管理会社") << c.message;
    }
}

TEST_F(DisarmPinPageTest, AFailedWriteKeepsEveryRowAndThePageModified) {
    // The second of two writes fails: the first must not stay written.
    Exec(
        "CREATE TEMP TRIGGER fail_third BEFORE UPDATE ON M_KAIJYOANSHO WHEN NEW.ERIA_NO = 3 "
        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_GRID1, 1, 1, "本社");
        Type(page, P::IDC_GRID1, 1, 3, "倉庫");
        Save(page);
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::string>{"更新します、よろしいですか？",
                                            "解除用暗証番号テーブル情報の書込みでエラーが発生しました"}));
        EXPECT_TRUE(page.IsModified());
        // Loaded() keeps the values read before the failed save, so the next save still sees entry
        // 1 as changed.
        EXPECT_EQ(page.Loaded()[0].name, "管理会社");
    });
    EXPECT_EQ(Stored(1, "NAME"), "管理会社");
    EXPECT_EQ(ItemStamp(12), "");
}

TEST_F(DisarmPinPageTest, TabsShowTheirGridsAndKeysDoTheirPart) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        auto& tabs = *dynamic_cast<ui::TabControl*>(page.GetDlgItem(P::IDC_TAB));
        tabs.SetCurSel(1);
        page.OnCommand(P::IDC_TAB, ui::Notify::SelChange);
        EXPECT_EQ(page.CurrentTab(), 1);
        EXPECT_TRUE(ui::test::ReadControl(page, P::IDC_GRID3).visible);
        EXPECT_FALSE(ui::test::ReadControl(page, P::IDC_GRID1).visible);
        // Row 1 of grid 3 is entry 51. The test leaves it unsaved, so Print is refused and entry
        // 51 still has no row afterwards.
        Type(page, P::IDC_GRID3, 1, 1, "x");
        ui::test::PressKey(page, ui::Key::F9);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"データを保存してから印刷を実行してください。"});
        // Leaving with Cancel stays; with No drops the change.
        script_.Answer(ui::IDCANCEL);
        EXPECT_FALSE(dlg.Tree().SelectItem(Child(
            dlg.Tree(), Child(dlg.Tree(), dlg.Tree().GetRootItem(), "本社ビル"), "警備先グループ設定")));
        EXPECT_EQ(dlg.CurrentPageNumber(), page::DisarmPin);
        EXPECT_TRUE(Grid(page, P::IDC_GRID3).GetFocusMark());
    });
    EXPECT_EQ(Stored(51, "NAME"), "<none>");
    // Authority 0 disables Save and locks even the last PIN cell of grid 4.
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_TRUE(Grid(page, P::IDC_GRID4).IsCellLocked(2, 25));
    });
}

}  // namespace

namespace {

// A name holds 16 bytes, a PIN 8 digits: typing stops there.
TEST_F(DisarmPinPageTest, NamesStopAtSixteenBytesAndPinsAtEightDigits) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_GRID1, 1, 2, "Guard-room-North-X");
        EXPECT_EQ(Grid(page, P::IDC_GRID1).GetCellText(1, 2), "Guard-room-North");
        // The name's field holds 16 bytes: a full-width character takes two.
        Type(page, P::IDC_GRID1, 1, 3, "警備室北側入口通路Ａ");
        EXPECT_EQ(Grid(page, P::IDC_GRID1).GetCellText(1, 3), "警備室北側入口通");
        Type(page, P::IDC_GRID1, 2, 2, "1234567890");
        EXPECT_EQ(Grid(page, P::IDC_GRID1).GetCellText(2, 2), "12345678");
    });
}

}  // namespace
