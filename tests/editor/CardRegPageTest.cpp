// The card registration page in the editor: cards from the reader and typed, the checks and their messages,
// the save of the changed lists with one question, a save made to fail, automatic serial issue, the leave
// check, and the reader attached while the page shows.
#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "cards/CCardAutoIssueDlg.h"
#include "cards/CCardReaderTh.h"
#include "core/ControlIds.h"
#include "db/tables/CCardTable.h"
#include "editor/CCardRegPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"
#include "support/CardTerminals.h"
#include "tests/support/MemberSqlite.h"
#include "tests/support/OtherUser.h"

namespace {

using namespace cards;

// Fixture for the card registration page tests. Every test starts with an M_CARDCOUNT row for
// kTerm and FeliCa general mode; a test that needs another mode calls SetOpMode again before
// RunEditor.
class CardRegPageTest : public EditorFixture {
  protected:
    // The card count row must exist before the editor opens. InsertCardCount must report exactly
    // one row, or the test stops here.
    void SetUp() override {
        EditorFixture::SetUp();
        CARDCOUNT_REC count;
        CCardTable().InitCardCount(&count);
        count.TERM_ID = kTerm;
        ASSERT_EQ(CCardTable().InsertCardCount(&count), 1);
        SetOpMode(kOpeFeliCaGeneral);
    }
    // The UPDATE has no WHERE clause, so every M_KIHON row gets the mode, not only the one for
    // kTerm.
    void SetOpMode(int mode) { Exec("UPDATE M_KIHON SET CARD_OPEMODE = ?", {sql::Num(mode)}); }

    // Selecting the card node in the tree is what makes the dialog show this page. The reference
    // dynamic_cast throws std::bad_cast if the page shown is of another type.
    static CCardRegPage& Open(CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.CardNode);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::CardReg);
        return dynamic_cast<CCardRegPage&>(*dlg.CurrentPage());
    }
    // Types into a cell as the operator does and leaves it.
    static void Type(CCardRegPage& page, int list, int col, int row, const std::string& text) {
        // The active cell and the focus are set before typing, so the typed text and the closing
        // Enter apply to that cell.
        ui::CSpreadSheet& grid = page.Grid(list);
        grid.SetActiveCell(col, row);
        grid.SetFocus();
        ui::test::TypeText(page, text);
        ui::test::PressKey(page, ui::Key::Enter);
    }
    // Acts as the reader thread by posting a WM_CARD_READ with an owned record to the page. The
    // message loop then runs for 30 so the page handles the read before the caller checks
    // anything. kTypeA puts the id in typeAId, and any other kind puts it in feliCaId.
    static void Read(CCardRegPage& page, int kind, const std::string& id, const std::string& serial = "") {
        auto read = std::make_unique<CardReadRecord>();
        read->kind = kind;
        read->serialNo = serial;
        (kind == CardReadRecord::kTypeA ? read->typeAId : read->feliCaId) = id;
        ASSERT_TRUE(ui::PostMessage(page.Handle(), WM_CARD_READ, 0, std::move(read)));
        ui::test::RunFor(30);
    }
    // Joins the first column of every row with commas, in the order given; a NULL becomes empty.
    // Rows "A" and "B" give "A,B", and an empty table gives "". The column and table are pasted
    // into the SQL text, so an expression such as SERIAL_NO || '/' || CARDREG_NO can be used.
    std::string Column(const char* column, const char* table, const char* order = "SERIAL_NO") {
        std::string all;
        sql::Recordset rs(*TermConn,
                          std::string("SELECT ") + column + " FROM " + table + " ORDER BY " + order);
        // A comma goes before every value except the first.
        for (; !rs.IsEOF(); rs.MoveNext())
            all += (all.empty() ? "" : ",") + rs.Field(0).value_or("");
        return all;
    }
    // The text of the last message box the script recorded, or "" when no box was shown.
    std::string LastBox() const { return script_.Calls().empty() ? "" : script_.Calls().back().text; }
};

TEST_F(CardRegPageTest, CardsFromTheReaderAndTypedAreSavedWithSystemSerials) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        ui::CSpreadSheet& grid = page.Grid(kCardListKokyaku);
        // A card read lands in the active cell, so the read cell is chosen first: column 2, row 1.
        grid.SetActiveCell(2, 1);
        // In FeliCa general mode a Type A read is dropped, and the list is not marked changed.
        Read(page, CardReadRecord::kTypeA, "04A1B2C3D4E5F60020");  // not a card of this mode
        EXPECT_EQ(grid.GetCellText(2, 1), "");
        EXPECT_FALSE(page.ListChanged(kCardListKokyaku));
        // A FeliCa read into the empty active cell is taken, and the list is marked changed.
        Read(page, CardReadRecord::kFeliCa, "010203040506070830");
        EXPECT_EQ(grid.GetCellText(2, 1), "010203040506070830");
        EXPECT_TRUE(page.ListChanged(kCardListKokyaku));
        Read(page, CardReadRecord::kFeliCa, "AAAAAAAAAAAAAAAA30");  // the cell is filled: kept
        EXPECT_EQ(grid.GetCellText(2, 1), "010203040506070830");
        Type(page, kCardListKokyaku, 3, 1, "山田");
        Type(page, kCardListKokyaku, 2, 2, "0a0b0c0d0e0f0g");  // cut at the first non-hex character
        // The input "0a0b0c0d0e0f0g" is cut before the 'g', leaving 13 characters, and shown in
        // upper case.
        EXPECT_EQ(grid.GetCellText(2, 2), "0A0B0C0D0E0F0");
        Type(page, kCardListKokyaku, 2, 2, "0A0B0C0D0E0F000030");
        // The answer is queued before F2, because the save's confirmation box asks for it.
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.ListChanged(kCardListKokyaku));
        // After the save, column 1 shows serials the system issued, in row order: 1E240001, then
        // 1E240002.
        EXPECT_EQ(grid.GetCellText(1, 1), "1E240001");
        EXPECT_EQ(grid.GetCellText(1, 2), "1E240002");
    });
    // Registration numbers follow the rows, 1 and 2. The second card was never given a name, so
    // its CARD_NAME reads back empty.
    EXPECT_EQ(Column("SERIAL_NO || '/' || CARD_NAME || '/' || CARDREG_NO", "M_KOKYAKU_CARD"),
              "1E240001/山田/1,1E240002//2");
    // The stamp is read from the system database, not the terminal's. A 14-character value shows
    // that the save wrote it.
    const sql::Recordset rs(*SystemConn, "SELECT LAST_UPDATE12 FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
    EXPECT_EQ(rs.Field(0).value_or("").size(), 14u) << "item 11 stamped";
}

TEST_F(CardRegPageTest, RefusedRowShowsItsMessageAndCellAndSavesNothing) {
    // HiTag mode is set here; in this mode serials are typed in column 1.
    SetOpMode(kOpeHitag);
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        // The patrol list gets serial 11111111 first, so the customer list can later clash with
        // it.
        page.SelectTab(kCardListJyunkai, true);
        Type(page, kCardListJyunkai, 1, 1, "11111111");
        page.SelectTab(kCardListKokyaku, true);
        // Row 3 gets a value in column 4 but no serial. The save refuses it, switches the page to
        // the customer tab and puts the active row on 3.
        Type(page, kCardListKokyaku, 4, 3, "1234");
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_EQ(LastBox(), "シリアル番号を入力してください。");
        EXPECT_EQ(page.CurrentTab(), kCardListKokyaku);
        EXPECT_EQ(page.Grid(kCardListKokyaku).GetActiveRow(), 3);
        Type(page, kCardListKokyaku, 1, 3, "11111111");  // the patrol list holds it
        ui::test::PressKey(page, ui::Key::F2);
        // The duplicate check spans lists, so the clash with the patrol list is refused too. The
        // edits stay pending.
        EXPECT_EQ(LastBox(), "シリアル番号が重複しています。");
        EXPECT_TRUE(page.ListChanged(kCardListKokyaku));
    });
    // Both tables must stay empty, so the two joined results concatenate to "".
    EXPECT_EQ(Column("SERIAL_NO", "M_KOKYAKU_CARD") + Column("SERIAL_NO", "M_JYUNKAI_CARD"), "");
}

// One question for the save: No saves no list at all.
TEST_F(CardRegPageTest, AnsweringNoSavesNoList) {
    // Two lists are edited so the test can show that one answer covers both.
    SetOpMode(kOpeHitag);
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        Type(page, kCardListKokyaku, 1, 1, "11111111");
        page.SelectTab(kCardListJyunkai, true);
        Type(page, kCardListJyunkai, 1, 1, "22222222");
        script_.Answer(ui::IDNO);
        ui::test::PressKey(page, ui::Key::F2);
        // Only the confirmation box appears, with no failure message, and both lists stay marked
        // changed.
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "更新します。よろしいですか？");
        EXPECT_TRUE(page.ListChanged(kCardListKokyaku));
        EXPECT_TRUE(page.ListChanged(kCardListJyunkai));
    });
    EXPECT_EQ(Column("SERIAL_NO", "M_KOKYAKU_CARD") + Column("SERIAL_NO", "M_JYUNKAI_CARD"), "");
}

TEST_F(CardRegPageTest, FailedSaveKeepsTheEditsAndTheTables) {
    SetOpMode(kOpeHitag);
    // A stored card with serial 11111111 and an 18-character id made of '_' is loaded into row 1
    // when the page opens.
    KOKYAKU_CARD_REC stored;
    stored.TERM_ID = kTerm;
    stored.SERIAL_NO = "11111111";
    stored.ID_18KETA = std::string(18, '_');
    ASSERT_EQ(CCardTable().WriteKokyakuCard(&stored), 1);
    // From here on, an INSERT into M_KOKYAKU_CARD fails, while the delete of the old row can still
    // run.
    FailOn("INSERT", "M_KOKYAKU_CARD");
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        EXPECT_EQ(page.Grid(kCardListKokyaku).GetCellText(1, 1), "11111111");
        // The stored card's serial changes: its old row would go, the new one cannot be written.
        Type(page, kCardListKokyaku, 1, 1, "22222222");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        // The failed write is reported and the typed serial stays on the page, marked changed.
        EXPECT_EQ(LastBox(), "顧客カード情報の更新に失敗しました。");
        EXPECT_TRUE(page.ListChanged(kCardListKokyaku));
        EXPECT_EQ(page.Grid(kCardListKokyaku).GetCellText(1, 1), "22222222");
    });
    // The old row is still there, so the delete that came before the failed insert did not stay.
    EXPECT_EQ(Column("SERIAL_NO", "M_KOKYAKU_CARD"), "11111111");
    // KOKYAKU_CNT is expected at 1, the one card that was stored.
    EXPECT_EQ(Column("KOKYAKU_CNT", "M_CARDCOUNT", "TERM_ID"), "1");
}

TEST_F(CardRegPageTest, AutomaticIssueFillsTheEmptySerialsAfterTheSelectedOne) {
    // FeliCa standard mode is the mode in which the automatic issue button is expected to be
    // enabled.
    SetOpMode(kOpeFeliCaStandard);
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        EXPECT_TRUE(ui::test::ReadControl(page, CCardRegPage::IDC_AUTO_ISSUE).enabled);
        ui::CSpreadSheet& grid = page.Grid(kCardListKokyaku);
        // A 7-character serial in the selected row is not accepted as the start of a series, so
        // the page asks for a card number to be selected.
        Type(page, kCardListKokyaku, 1, 3, "1234567");
        grid.SetActiveCell(1, 3);
        page.OnCommand(CCardRegPage::IDC_AUTO_ISSUE, ui::Notify::Clicked);
        EXPECT_EQ(LastBox(), "カード番号を選択してください。");
        Type(page, kCardListKokyaku, 1, 3, "12345678");
        Type(page, kCardListKokyaku, 1, 1, "0001A123");
        grid.SetActiveCell(1, 1);
        // The hook runs when the issue dialog opens modally. It checks the free row count, asks
        // for 2 cards and confirms.
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            auto& issue = dynamic_cast<CCardAutoIssueDlg&>(d);
            EXPECT_EQ(issue.CountFreeCardRows(), 998);
            issue.SetDlgItemText(CCardAutoIssueDlg::IDC_COUNT, "2");
            issue.OnOK();
        });
        page.OnCommand(CCardRegPage::IDC_AUTO_ISSUE, ui::Notify::Clicked);
        // Issue starts after the selected row 1 ("0001A123") and fills only empty rows: row 2 gets
        // 0001B123, row 3 keeps its serial, and row 4 gets 0001C123. The fifth character steps A,
        // B, C, and with a count of 2, row 5 stays empty.
        EXPECT_EQ(grid.GetCellText(1, 2), "0001B123");
        EXPECT_EQ(grid.GetCellText(1, 3), "12345678");
        EXPECT_EQ(grid.GetCellText(1, 4), "0001C123");
        EXPECT_EQ(grid.GetCellText(1, 5), "");
    });
}

TEST_F(CardRegPageTest, LeavingAsksAndNoDropsTheEdits) {
    SetOpMode(kOpeHitag);
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        Type(page, kCardListKokyaku, 1, 1, "11111111");
        script_.Answer(ui::IDCANCEL);
        // Cancel keeps the page open: CheckLeavePage returns 0 and the edits stay.
        EXPECT_EQ(page.CheckLeavePage(), 0);
        EXPECT_TRUE(page.ListChanged(kCardListKokyaku));
        script_.Answer(ui::IDNO);
        // No allows leaving: the result is 1, the edits are dropped and the list is marked not
        // loaded, so it is read again next time. Nothing is written.
        EXPECT_EQ(page.CheckLeavePage(), 1);
        EXPECT_FALSE(page.ListChanged(kCardListKokyaku));
        EXPECT_FALSE(page.ListLoaded(kCardListKokyaku));
    });
    EXPECT_EQ(Column("SERIAL_NO", "M_KOKYAKU_CARD"), "");
}

// The cards of another terminal are thrown away (its card operation mode changed); then this terminal's card
// page opens: every list shows the cards this terminal holds, and a card typed into the first row shown empty
// takes a registration number of its own.
TEST_F(CardRegPageTest, ClearingAnotherTerminalsCardsLeavesThisTerminalsListsAsStored) {
    SetOpMode(kOpeHitag);
    struct Case {
        int list;
        std::vector<std::string> serials;
    };
    // The serials each list holds for kTerm, in their stored order. Every serial has eight
    // characters.
    const Case cases[] = {
        {kCardListKokyaku, {"1000000A", "1000000B", "1000000C", "1000000D", "1000000E"}},
        {kCardListJyunkai, {"2000000A", "2000000B"}},
        {kCardListMaster, {"3000000A", "3000000B", "3000000C"}},
        {kCardListHosyu, {"4000000A"}},
    };
    // Writes one card for a terminal into the table of the given list. substr(7) takes the last
    // character, so "1000000A" gets the name 利用者A. Only the customer list uses regNo. The patrol
    // and master lists both go through Jyunkai, told apart by the flag: 1 for the patrol list, 0
    // for the master list.
    const auto store = [](const std::string& term, int list, const std::string& serial, int regNo) {
        if (list == kCardListKokyaku) {
            KOKYAKU_CARD_REC rec;
            rec.TERM_ID = term;
            rec.SERIAL_NO = serial;
            rec.CARD_NAME = "利用者" + serial.substr(7);
            rec.ID_18KETA = card_terminals::kNoId;
            rec.CARDREG_NO = regNo;
            ASSERT_EQ(CCardTable().WriteKokyakuCard(&rec), 1);
        } else if (list == kCardListHosyu) {
            card_terminals::Maintenance(term, serial, "保守" + serial.substr(7));
        } else {
            card_terminals::Jyunkai(term, serial, list == kCardListJyunkai ? 1 : 0, {3, 5, 0, 0, 0, 0, 0, 0},
                                    "巡回" + serial.substr(7));
        }
    };
    // Each kTerm card gets registration number 1 to n, in list order.
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.serials.size(); ++i)
            store(kTerm, c.list, c.serials[i], static_cast<int>(i) + 1);

    // A second terminal gets its own count row and one card per list, with the first digit
    // replaced by 9, such as 9000000A. These cards must not show up on kTerm's page.
    const std::string other = "22222222";
    card_terminals::Terminal(other);
    CARDCOUNT_REC count;
    CCardTable().InitCardCount(&count);
    count.TERM_ID = other;
    ASSERT_EQ(CCardTable().InsertCardCount(&count), 1);
    for (const Case& c : cases)
        store(other, c.list, "9" + c.serials[0].substr(1), 1);
    // The other terminal's cards are cleared, then kTerm is made current again before the editor
    // opens.
    ASSERT_EQ(CCardTable().ClearAllCards(other), 1);
    card_terminals::Use(kTerm);

    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        for (const Case& c : cases) {
            page.SelectTab(c.list, true);
            const ui::CSpreadSheet& grid = page.Grid(c.list);
            std::vector<std::string> shown;
            // Reading stops at the first empty serial or at the last row, whichever comes first.
            for (int r = 1; r <= grid.GetRowCount() && !grid.GetCellText(kColSerial, r).empty(); ++r)
                shown.push_back(grid.GetCellText(kColSerial, r));
            EXPECT_EQ(shown, c.serials) << "list " << c.list;
        }
        page.SelectTab(kCardListKokyaku, true);
        const ui::CSpreadSheet& customers = page.Grid(kCardListKokyaku);
        // Finds the first empty row; with five stored customer cards this is row 6.
        int empty = 1;
        while (!customers.GetCellText(kColSerial, empty).empty())
            ++empty;
        Type(page, kCardListKokyaku, kColSerial, empty, "1000000F");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.ListChanged(kCardListKokyaku));
    });
    // The new card takes registration number 6, one past the highest number kTerm holds. Ordering
    // by CARDREG_NO makes that visible.
    EXPECT_EQ(Column("SERIAL_NO || '/' || CARDREG_NO", "M_KOKYAKU_CARD", "CARDREG_NO, SERIAL_NO"),
              "1000000A/1,1000000B/2,1000000C/3,1000000D/4,1000000E/5,1000000F/6");
}

// As two users: operator A's editor has the terminal open with two new cards typed beside a stored one when
// member B gives the card table a trigger that ignores every insert. A's save either lands (the trigger never
// runs) or is told with the list's write error, the cards kept on the page; never taken as saved with the new
// cards missing.
TEST_F(CardRegPageTest, AMembersTriggerAddedWhileTheTerminalIsOpenDropsNoCardUnsaid) {
    // The test needs a second OS user, so it is skipped where users cannot be switched.
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    SetOpMode(kOpeHitag);
    KOKYAKU_CARD_REC stored;
    stored.TERM_ID = kTerm;
    stored.SERIAL_NO = "11111111";
    stored.ID_18KETA = card_terminals::kNoId;
    ASSERT_EQ(CCardTable().WriteKokyakuCard(&stored), 1);
    const std::string runtimes = testuser::ShareWithMembers(folder_.Root());
    ASSERT_FALSE(runtimes.empty());
    const std::string database = TermConn->Path();
    // Runs one SQL statement as operator B against A's terminal database. A result of 0 is
    // success.
    const auto asB = [&](const std::string& statement) {
        return testuser::RunSqlAs(testuser::kOperatorB, runtimes, database, {statement});
    };

    bool changed = false;
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        Type(page, kCardListKokyaku, kColSerial, 2, "22222222");
        Type(page, kCardListKokyaku, kColSerial, 3, "33333333");
        // B adds the trigger after A's edits are typed and before A saves. In SQLite,
        // RAISE(IGNORE) makes each insert be skipped without an error.
        ASSERT_EQ(
            asB("CREATE TRIGGER ignore_cards BEFORE INSERT ON M_KOKYAKU_CARD BEGIN SELECT RAISE(IGNORE); "
                "END"),
            0);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        // The flag is taken inside the editor run and checked after the editor closes, next to the
        // boxes it showed.
        changed = page.ListChanged(kCardListKokyaku);
    });
    const std::vector<std::string> told = BoxTexts();
    // B takes his trigger away again, so that what A's save left can be read.
    ASSERT_EQ(asB("DROP TRIGGER ignore_cards"), 0);
    // There are two allowed outcomes. Either the save is taken as done, with only the question
    // asked and all three cards stored, or the save is reported as failed, with only the stored
    // card left in the table.
    if (!changed) {
        EXPECT_EQ(told, std::vector<std::string>{"更新します。よろしいですか？"});
        EXPECT_EQ(Column("SERIAL_NO", "M_KOKYAKU_CARD"), "11111111,22222222,33333333");
    } else {
        EXPECT_EQ(told, (std::vector<std::string>{"更新します。よろしいですか？",
                                                  "顧客カード情報の更新に失敗しました。"}))
            << "the page keeps its cards only when told";
        EXPECT_EQ(Column("SERIAL_NO", "M_KOKYAKU_CARD"), "11111111");
    }
}

// With a reader configured the page attaches to the reader thread while it shows; a reader that is not there
// is reported.
TEST_F(CardRegPageTest, MissingReaderIsReportedWhileThePageShows) {
    // The environment variable is pointed at an empty folder made for this test.
    const std::string devices = folder_.Path("usb");
    std::filesystem::create_directories(devices);
    setenv("QUILMAR_USB_DIR", devices.c_str(), 1);
    // Turning on the reader setting and publishing the running thread in CardReaderThread makes
    // the page attach to the reader when it shows.
    Settings.CardReader = 1;
    CCardReaderTh reader;
    ASSERT_TRUE(reader.CreateThread());
    CardReaderThread = &reader;
    RunEditor([&](CRegEditorDlg& dlg) {
        CCardRegPage& page = Open(dlg);
        // Waits up to 20000 for the first message box, because the reader thread reports
        // asynchronously.
        ASSERT_TRUE(ui::test::RunUntil([&] { return !script_.Calls().empty(); }, 20000));
        EXPECT_EQ(LastBox(), "カードリーダが未接続です。");
        EXPECT_EQ(ui::test::ReadControl(page, CCardRegPage::IDC_STATUS).text, "未接続");
    });
    // The global is cleared before the thread is stopped. After StopThread the reader must be back
    // in Idle.
    CardReaderThread = nullptr;
    reader.StopThread();
    EXPECT_EQ(reader.CurrentState(), CCardReaderTh::Idle);
}

}  // namespace
