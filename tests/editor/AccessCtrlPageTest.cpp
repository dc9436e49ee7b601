// The access controller page: load, edit, save, the blank-fields question, adding and deleting with the
// device configuration in the same transaction.
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/tables/CCardDevTable.h"
#include "editor/CAccessCtrlPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

namespace {

using P = CAccessCtrlPage;

class AccessCtrlPageTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        Arrange();
    }
    void Arrange() {
        for (const char* no : {"01", "05"}) {
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.KEIBISAKI_NO = no;
            rec.KEIBISAKI_NAME = std::string("棟") + no;
            rec.KEIBISAKI_RNAME = std::string("略") + no;
            rec.TENANTO_ID = std::string("00") + no;
            ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
        }
        Exec("UPDATE M_TERMCONSTRUCT SET CARDREADER2_UMU = 1");
        CARDDEV_REC ctrl;
        CCardDevTable().InitRecord(&ctrl);
        ctrl.TERM_ID = kTerm;
        ctrl.ERIA_IDX = 2;
        ctrl.IDLE_NAME = "玄関";
        ctrl.HOLDUP_NUMBER = "1234";
        ctrl.KAIJO_KEY_MKBRK = 1;
        ASSERT_EQ(CCardDevTable().InsertRecord(&ctrl), 1);
    }
    // Selects the access node of the controller at position `index` in the tree, not the one with
    // that ERIA_IDX, and casts the page it opens. The cast to a reference throws std::bad_cast
    // when another kind of page is current, after the EXPECT has recorded the wrong page number.
    static P& Open(CRegEditorDlg& dlg, std::size_t index) {
        dlg.Tree().SelectItem(dlg.CtrlNodes[index].access);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::AccessCtrl);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    // The add command on controller 02's page, and the page of the new node it opens.
    static P& AddController(CRegEditorDlg& dlg) {
        // The new node is labelled "00 新規ｱｸｾｽｺﾝﾄﾛｰﾗ" and takes position 0 ahead of controller 02,
        // so the wait ends once that label appears and the page then current is the new one.
        Open(dlg, 0).OnCommand(P::IDC_ADD, ui::Notify::Clicked);
        ui::test::RunUntil(
            [&] { return dlg.Tree().GetItemText(dlg.CtrlNodes[0].controller) == "00 新規ｱｸｾｽｺﾝﾄﾛｰﾗ"; });
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(P::IDC_GRID));
    }
    // Sends the selection-change notification a user's choice would produce, so the page records
    // the new value and counts as modified.
    static void Choose(P& page, int id, int index) {
        dynamic_cast<ui::ComboBox*>(page.GetDlgItem(id))->SetCurSel(index);
        page.OnCommand(id, ui::Notify::SelChange);
    }
    static void SetText(P& page, int id, const std::string& text) {
        page.SetDlgItemText(id, text);
        page.OnCommand(id, ui::Notify::Change);
    }
    std::string Ctrl(const std::string& columns, int number) {
        return Scalar("SELECT " + columns + " FROM M_CARDDEV WHERE TERM_ID = ? AND ERIA_IDX = ?",
                      {kTerm, std::to_string(number)})
            .value_or("<none>");
    }
};

// Loads controller 2, changes combo boxes, text and grid cells, then answers Yes to the update
// question so F2 writes the row.
TEST_F(AccessCtrlPageTest, SaveWritesEveryFieldByPosition) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        EXPECT_EQ(page.GetDlgItemText(P::IDC_IDLE_NAME), "玄関");
        EXPECT_EQ(page.GetDlgItemText(P::IDC_TEXT1), "") << "underscores show empty";
        // The loaded MYERIA_NO appears as selected index 1.
        EXPECT_EQ(ui::test::ReadControl(page, P::IDC_MY_AREA).selected, 1);
        EXPECT_EQ(Grid(page).GetRowCount(), 2);
        EXPECT_EQ(Grid(page).GetCellText(1, 2), "0005");
        for (const int id : {int{P::IDC_TEXT1}, int{P::IDC_TEXT2}})
            SetText(page, id, "表示");
        Choose(page, P::IDC_MY_AREA, 0);
        Choose(page, P::IDC_SETMISS, 39);
        Choose(page, P::IDC_KEY_OFF_MODE, 3);
        Grid(page).SetCellText(2, 2, "1");
        Grid(page).SetCellText(3, 2, "0");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "更新します。よろしいですか？");
    // Chosen indexes 0, 39 and 3 come back as stored values 0, 39 and 3. KAIJO_KEY_MKBRK was never
    // touched and keeps the 1 stored by Arrange.
    EXPECT_EQ(Ctrl("MYERIA_NO || '/' || SETMISS_MEIDO || '/' || KEY_OFF_MODE || '/' || KAIJO_KEY_MKBRK", 2),
              "0/39/3/1");
    EXPECT_EQ(Ctrl("TAIO_ERIANO5 || WAITDSP_UMU5 || TAIO_ERIANO1 || WAITDSP_UMU1 || TAIO_ERIANO2", 2),
              "10010");
    // HOLDUP_NUMBER was not edited and must survive the save as loaded.
    EXPECT_EQ(Ctrl("TEXT1_NAME || '/' || HOLDUP_NUMBER", 2), "表示/1234");
}

// Two editor runs: No leaves the page modified and writes nothing, then Yes saves, so the stored
// row reflects only the second run.
TEST_F(AccessCtrlPageTest, BlankFieldsAskOnceAndAreStoredAsUnderscores) {
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            SetText(page, P::IDC_IDLE_NAME, "");
            SetText(page, P::IDC_HOLDUP, "");
            for (const int id : {int{P::IDC_TEXT1}, int{P::IDC_TEXT2}})
                SetText(page, id, "表示");
            script_.Answer(answer);
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_EQ(page.IsModified(), answer == ui::IDNO);
        });
    }
    // One box per run shows that with blank fields the blank-fields question replaces the update
    // question rather than preceding it.
    ASSERT_EQ(script_.Calls().size(), 2u) << "Yes to the blank fields is the only question";
    EXPECT_EQ(script_.Calls()[1].text,
              "未入力項目がありますが、保存しますか？\n\nアイドル名称\nホールドアップ番号\n");
    // The blank idle name is stored as 24 underscores and the blank hold-up number as 8.
    EXPECT_EQ(Ctrl("IDLE_NAME || '/' || HOLDUP_NUMBER", 2), std::string(24, '_') + "/________");
}

// With controller 2 taken, the new one gets number 1. After the save, the tree shows it as "01" at
// position 0 and moves 02 to position 1.
TEST_F(AccessCtrlPageTest, NewControllerTakesTheFirstFreeNumberWithItsFlag) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& fresh = AddController(dlg);
        // Delete stays disabled while the new controller has no stored row.
        EXPECT_FALSE(ui::test::ReadControl(fresh, P::IDC_DELETE).enabled);
        EXPECT_EQ(fresh.GetDlgItemText(P::IDC_START_BTN), "開  始");
        SetText(fresh, P::IDC_IDLE_NAME, "裏口");
        SetText(fresh, P::IDC_HOLDUP, "99");
        for (const int id : {int{P::IDC_TEXT1}, int{P::IDC_TEXT2}})
            SetText(fresh, id, "表示");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(fresh, ui::Key::F2);
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.CtrlNodes[0].controller) == "01"; });
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.CtrlNodes[1].controller), "02");
    });
    // Only the leading six bytes are compared, the two characters of the name, since the stored
    // field may hold more after them.
    EXPECT_EQ(Ctrl("IDLE_NAME", 1).substr(0, 6), "裏口");
    // Saving controller 1 also sets its configuration flag, with kind 0.
    EXPECT_EQ(Text("SELECT CARDREADER1_UMU || CARDREADER1_KIND FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"),
              "10");
}

// A failed configuration write takes the controller's row back with it: the next save can insert it again.
TEST_F(AccessCtrlPageTest, FailedConfigurationWriteLeavesNoRowBehind) {
    // With the configuration update made to fail, the boxes are the update question, then the
    // failure box, and the controller insert must be undone with it.
    FailOn("UPDATE", "M_TERMCONSTRUCT");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& fresh = AddController(dlg);
        for (const int id : {int{P::IDC_IDLE_NAME}, int{P::IDC_HOLDUP}, int{P::IDC_TEXT1}, int{P::IDC_TEXT2}})
            SetText(fresh, id, "1");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(fresh, ui::Key::F2);
        // The page stays modified, so its content can still be saved.
        EXPECT_TRUE(fresh.IsModified());
    });
    ASSERT_EQ(script_.Calls().size(), 2u);
    EXPECT_EQ(script_.Calls()[1].text, "送信機機器構成情報テーブルの更新に失敗しました。");
    EXPECT_EQ(script_.Calls()[1].caption, "読込");
    EXPECT_EQ(Ctrl("COUNT(*)", 1), "0");
}

// The row and the configuration flag go together: a failed delete of either leaves the controller whole.
TEST_F(AccessCtrlPageTest, DeleteRemovesTheRowAndTheFlagTogether) {
    struct Case {
        const char* event;  // the write made to fail, or nullptr
        const char* table;
        ui::test::MessageBoxCall box;  // the failure's box
    };
    const Case cases[] = {
        {"DELETE",
         "M_CARDDEV",
         {"アクセスコントローラの削除に失敗しました。", "確認", ui::mb::YesNo, ui::mb::IconError}},
        {"UPDATE",
         "M_TERMCONSTRUCT",
         {"送信機機器構成情報テーブルの更新に失敗しました。", "読込", ui::mb::Ok, ui::mb::IconError}},
        {nullptr, nullptr, {}},
    };
    // The case without a fault comes last, because it really deletes the row the failing cases
    // need.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.text);
        const bool failing = c.event != nullptr;
        if (failing)
            FailOn(c.event, c.table);
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            script_.Answer(ui::IDYES);
            if (failing)
                script_.Answer(ui::IDYES);  // to the failure's box: nothing follows from it
            ui::test::PressKey(page, ui::Key::F4);
            // After a failed delete, the page still holds the controller and its save button stays
            // enabled. After a successful one, it is disabled.
            EXPECT_EQ(ui::test::ReadControl(page, ids::IDC_SAVE).enabled, failing);
        });
        // script_ keeps calls across runs, so only those made since `before` are counted.
        ASSERT_EQ(script_.Calls().size() - before, failing ? 2u : 1u);
        EXPECT_EQ(script_.Calls()[before].defaultResult, ui::IDNO);
        if (failing) {
            const ui::test::MessageBoxCall& box = script_.Calls()[before + 1];
            EXPECT_EQ(box.text, c.box.text);
            EXPECT_EQ(box.caption, c.box.caption);
            EXPECT_EQ(box.buttons, c.box.buttons);
            EXPECT_EQ(box.icon, c.box.icon);
            // Clears the fault so it does not carry into the next case.
            ClearFaults();
        }
        EXPECT_EQ(Ctrl("COUNT(*)", 2), failing ? "1" : "0");
        EXPECT_EQ(Text("SELECT CARDREADER2_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), failing ? "1" : "0");
    }
}

// A row that could not be read is only shown: nothing the page holds can be written over it.
TEST_F(AccessCtrlPageTest, FailedReadLeavesNothingToSave) {
    // A NULL in one column makes the controller's read fail.
    Exec("UPDATE M_CARDDEV SET TAIO_ERIANO3 = NULL");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        for (const int id : {ids::IDC_SAVE, int{P::IDC_DELETE}, int{P::IDC_IDLE_NAME}, int{P::IDC_MY_AREA}})
            EXPECT_FALSE(ui::test::ReadControl(page, id).enabled) << id;
        SetText(page, P::IDC_IDLE_NAME, "裏口");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        // Save(0) returning 0 confirms that neither F2 nor a direct save writes the row.
        EXPECT_EQ(page.Save(0), 0);
    });
    ASSERT_FALSE(script_.Calls().empty());
    EXPECT_EQ(script_.Calls()[0].text, "アクセスコントローラ情報テーブルの読み込みに失敗しました。");
    // The row keeps its name, and the column stays NULL (the test yields 1).
    EXPECT_EQ(Ctrl("IDLE_NAME || '/' || (TAIO_ERIANO3 IS NULL)", 2), "玄関/1");
}

// Arrange runs again after MakeTerminal(2). Controller 1 is added with its flag so that positions
// 0 and 1 are controllers 1 and 2.
TEST_F(AccessCtrlPageTest, SmallModesOfferPinOnlyToTheFirstControllerAndHideTheSetMissRow) {
    MakeTerminal(2);
    Arrange();
    Exec("UPDATE M_TERMCONSTRUCT SET CARDREADER1_UMU = 1");
    CARDDEV_REC first;
    CCardDevTable().InitRecord(&first);
    first.TERM_ID = kTerm;
    first.ERIA_IDX = 1;
    ASSERT_EQ(CCardDevTable().InsertRecord(&first), 1);
    RunEditor([&](CRegEditorDlg& dlg) {
        P& one = Open(dlg, 0);
        // Only the first controller offers three release modes. The second offers two.
        EXPECT_EQ(ui::test::ReadControl(one, P::IDC_KAIJO_MODE).items.size(), 3u);
        EXPECT_FALSE(ui::test::ReadControl(one, P::IDC_SETMISS).visible);
        P& two = Open(dlg, 1);
        EXPECT_EQ(ui::test::ReadControl(two, P::IDC_KAIJO_MODE).items.size(), 2u);
    });
}

// With USER_KENGEN 0, every editing control and the add and delete commands are disabled, printing
// stays enabled, and grid cells are locked.
TEST_F(AccessCtrlPageTest, ViewOnlyUserCanOnlyPrint) {
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        for (const int id : {ids::IDC_SAVE, int{P::IDC_ADD}, int{P::IDC_DELETE}, int{P::IDC_IDLE_NAME},
                             int{P::IDC_SETMISS}, int{P::IDC_MY_AREA}})
            EXPECT_FALSE(ui::test::ReadControl(page, id).enabled) << id;
        EXPECT_TRUE(ui::test::ReadControl(page, ids::IDC_PRINT).enabled);
        EXPECT_TRUE(Grid(page).IsCellLocked(2, 1));
    });
}

}  // namespace
