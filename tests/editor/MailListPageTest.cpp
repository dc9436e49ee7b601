/*
 * Drives the mail list page of the terminal editor through a grid fixture. Rows stored with gaps
 * in their mail numbers are opened, edited by typing and ticking, and saved with F2 after a
 * scripted answer; the stored rows are then read back with SQL. Each test opens the page inside
 * RunEditor, queues any dialog answer before the key that raises the box, and checks the box texts
 * collected on the way. Two tests fork processes that switch to other operator accounts and put
 * triggers on the mail table, to check that a save neither hangs nor is taken as done when the
 * database skipped its rows.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GridPageTest.h"
#include "core/ControlIds.h"
#include "db/tables/CTokMailTable.h"
#include "editor/CMailListPage.h"
#include "editor/EditorPages.h"
#include "platform/os/Clock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/MemberSqlite.h"
#include "tests/support/OtherUser.h"

// AddressSanitizer reads this hook at startup, so leak reports are off for this whole test
// program.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using P = CMailListPage;
// Flag index 0 of TUHOSAKI shows in this column, and flag index 17 shows in column 19: the grid
// column is the flag index plus 2.
constexpr int kKeibi = 2;  // grid column of the first event (KEIBI)
constexpr int kTest = 19;  // grid column of the TEST event

class MailListPageTest : public GridPageTest {
  protected:
    void SetUp() override {
        GridPageTest::SetUp();
        StoreRows();
    }
    // Mail numbers 20, 3 and 1 stored in that order: number 2 is missing, so reading position and number
    // differ.
    void StoreRows() {
        // SetUp calls this, and so does the narrow-mode test after it makes the terminal anew, so
        // each terminal gets the same three rows.
        for (const auto& [no, address, keibi] :
             {std::tuple{20, "last@example.jp", 0}, std::tuple{3, "third@example.jp", 1},
              std::tuple{1, "first@example.jp", 0}}) {
            TOKMAIL_REC rec;
            CTokMailTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            // Mail numbers here are 1 to 20, so they fit the one-byte field.
            rec.MAIL_NO = static_cast<std::uint8_t>(no);
            rec.MAIL_ADDRESS = address;
            // Only mail 3 gets the first event ticked, which the grid must show as "1" in row 3.
            rec.TUHOSAKI[0] = static_cast<std::uint8_t>(keibi);
            // Every stored row has the TEST event ticked, which the narrow-mode test relies on to
            // see the flag kept.
            rec.TUHOSAKI[17] = 1;  // TEST
            // A fixed stamp lets a test tell whether a save rewrote a row's stamp.
            rec.UPDATE = "20200102030405";
            // An ASSERT failing here ends only StoreRows, not the test that called it.
            ASSERT_EQ(CTokMailTable().WriteRecord(&rec), 1);
        }
    }
    // Every test reaches the page through here, so a wrong page number is reported before the grid
    // is used.
    P& Open(CRegEditorDlg& dlg) {
        P& page = GridPageTest::Open<P>(dlg, "特定データ(メール)設定", true);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::MailList);
        return page;
    }
    ui::CSpreadSheet& Grid(P& page) { return GridPageTest::Grid(page, P::IDC_GRID); }
    std::string Stored(int no, const std::string& column) {
        return Scalar("SELECT \"" + column + "\" FROM M_TOKMAIL WHERE TERM_ID = ? AND MAIL_NO = ?",
                      {kTerm, sql::Num(no)})
            .value_or("<none>");
    }
    // The answer is queued before the key, because pressing F2 raises the confirmation box, which
    // takes the next scripted answer.
    void Save(P& page, int answer = ui::IDYES) {
        script_.Answer(answer);
        ui::test::PressKey(page, ui::Key::F2);
    }
};

TEST_F(MailListPageTest, RowsAreShownByTheirMailNumber) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // Rows are placed by mail number, not by reading order: mail 1 is in row 1, although it
        // was stored last.
        EXPECT_EQ(Grid(page).GetCellText(1, 1), "first@example.jp");
        // No mail 2 is stored, so row 2 stays empty rather than taking mail 3.
        EXPECT_EQ(Grid(page).GetCellText(1, 2), "");
        EXPECT_EQ(Grid(page).GetCellText(1, 3), "third@example.jp");
        EXPECT_EQ(Grid(page).GetCellText(kKeibi, 3), "1");
        EXPECT_EQ(Grid(page).GetCellText(1, 20), "last@example.jp");
        // Column 0 shows the mail number of the row.
        EXPECT_EQ(Grid(page).GetCellText(0, 20), "20");
        EXPECT_EQ(Grid(page).GetCellText(kTest, 0), "試験");
        EXPECT_EQ(Grid(page).GetCellKind(kKeibi, 1), ui::CellKind::CheckBox);
        EXPECT_FALSE(page.IsModified());
        // Opening the page must raise no message box.
        EXPECT_TRUE(script_.Calls().empty());
    });
}

TEST_F(MailListPageTest, SaveWritesEveryAddressBackUnderItsOwnNumber) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // Saving with nothing changed must not even ask.
        page.OnCommand(ids::IDC_SAVE, ui::Notify::Clicked);
        EXPECT_TRUE(script_.Calls().empty()) << "nothing changed, nothing asked";
        Type(page, P::IDC_GRID, 1, 2, "second@example.jp");
        Tick(page, P::IDC_GRID, kKeibi, 2);
        EXPECT_TRUE(page.IsModified());
        // With row 2 changed, the save writes every row, each under its own number, and the stored
        // stamps stay as they were.
        Save(page);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"更新します、よろしいですか？"});
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "first@example.jp");
    EXPECT_EQ(Stored(2, "MAIL_ADDRESS"), "second@example.jp");
    EXPECT_EQ(Stored(2, "KEIBI_TUHOSAKI"), "1");
    EXPECT_EQ(Stored(3, "MAIL_ADDRESS"), "third@example.jp");
    EXPECT_EQ(Stored(3, "KEIBI_TUHOSAKI"), "1");
    EXPECT_EQ(Stored(20, "MAIL_ADDRESS"), "last@example.jp");
    EXPECT_EQ(Stored(3, "UPDATE"), "20200102030405") << "the stamps are not the page's";
    // The page stamps item 5 on save, in the same 14-character form as the row stamps.
    EXPECT_EQ(ItemStamp(5).size(), 14u);
}

TEST_F(MailListPageTest, AFailedWriteKeepsEveryRowAndThePageModified) {
    // The third of twenty writes fails: the two before it must not stay written.
    Plant(PlantedFault::FailOn(*TermConn, "UPDATE", "M_TOKMAIL").WhenNew("MAIL_NO", "3"));
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_GRID, 1, 1, "changed@example.jp");
        Save(page);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"更新します、よろしいですか？",
                                                        "特定データ(メール)の書込みでエラーが発生しました"}));
        // After the failed write the page stays modified, so the operator's change is not lost.
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(page.Loaded()[0].address, "first@example.jp") << "the loaded copy is what is stored";
    });
    EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "first@example.jp");
    // No row 2 is stored, although its write came before the failing one: the whole save is
    // undone.
    EXPECT_EQ(Stored(2, "MAIL_ADDRESS"), "<none>");
    // A failed save leaves item 5 unstamped.
    EXPECT_EQ(ItemStamp(5), "");
}

// As two users: operator B gives the mail table a trigger that would never end while operator A's editor has
// the terminal open. A's save ends within 30 s: either it is written (the trigger never runs) or it is told
// with the page's write error and writes nothing; no program of A's is left running.
TEST_F(MailListPageTest, AMembersEndlessTriggerNeverHoldsUpTheSave) {
    // Both tests with two users need switching accounts; without that they are skipped, not
    // failed.
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    ASSERT_TRUE(testuser::ShareTreeWithTeam(folder_.Root().string()));
    const std::string runtimes = folder_.Path("runtimes");
    ASSERT_TRUE(std::filesystem::create_directory(runtimes));
    // Both operator accounts must be able to create the handshake files in this folder.
    ASSERT_EQ(::chmod(runtimes.c_str(), 0777), 0);
    const std::string ready = runtimes + "/ready";
    const std::string planted = runtimes + "/planted";
    const std::string told = runtimes + "/told.txt";
    const std::string database = TermConn->Path();

    // Child A runs as operator A. It exits with 99 when it cannot switch user or connect, 98 when
    // the trigger was never reported in place, 1 when its page stayed modified, and 0 when it
    // saved.
    ForkedChild a([&]() -> int {
        for (DbConnection* slot : {&SystemConn, &TermConn}) {
            // The connections opened by the parent are dropped in the child, so that the databases
            // are opened anew under operator A's account.
            slot->Reset();
        }
        if (!testuser::Become(testuser::kOperatorA, runtimes) || CDbAccess::ConnectSystemDb() != 1 ||
            CDbAccess::ConnectTermDb(kTerm) != 1) {
            return 99;
        }
        bool modified = false;
        bool waited = false;
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            Type(page, P::IDC_GRID, 1, 1, "changed@example.jp");
            // B changes the database while A's page is open with its change typed.
            std::ofstream(ready) << "open";
            // A waits up to 30 s, polling every 5 ms, until the parent reports B's trigger in
            // place.
            waited = os::PollUntil(30000, 5, [&] { return std::filesystem::exists(planted); });
            // Save answers yes to the question, so A's save runs against the table that now
            // carries B's trigger.
            Save(page);
            modified = page.IsModified();
        });
        if (!waited) {
            return 98;
        }
        // The box texts go to a file, since the parent cannot see the child's memory.
        std::ofstream out(told);
        for (const std::string& text : BoxTexts()) {
            out << text << '\n';
        }
        return modified ? 1 : 0;
    });
    ASSERT_TRUE(os::PollUntil(30000, 5, [&] { return std::filesystem::exists(ready); }));
    // Child B works on the database file directly with SQLite, as operator B.
    ForkedChild b([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, runtimes)) {
            return 99;
        }
        sqlite3* db = nullptr;
        int failed =
            sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK ? 0 : 1;
        // The table gets 1000 rows. The trigger joins three copies of it, 1000 × 1000 × 1000
        // combinations, before each update of a mail row, so an update that fires it does not end
        // within the wait.
        for (const char* statement : {"CREATE TABLE big (n INTEGER)",
                                      "INSERT INTO big WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + "
                                      "1 FROM c WHERE n < 1000) "
                                      "SELECT n FROM c",
                                      "CREATE TRIGGER endless BEFORE UPDATE ON M_TOKMAIL BEGIN SELECT "
                                      "count(*) FROM big a, big b, big c "
                                      "WHERE a.n + b.n + c.n < 0; END"}) {
            // Once a step has failed, the later statements are not run; each of them still adds 1,
            // so any failure makes B's exit code non-zero.
            failed +=
                failed == 0 && sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1;
        }
        sqlite3_close(db);
        return failed;
    });
    ASSERT_EQ(b.Wait(30000), 0);
    // B has exited with its trigger in place, so A may now save.
    std::ofstream(planted) << "planted";
    // A must end within 30 s; Wait reports -1 when it did not, or when it aborted.
    const int saved = a.Wait(30000);
    ASSERT_TRUE(saved == 0 || saved == 1) << "-1: A's save did not end, or aborted";
    std::ifstream in(told);
    const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // B takes his table and trigger away again, so that what A's save left can be read.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int undone = sqlite3_exec(db, "DROP TRIGGER endless; DROP TABLE big", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(undone, SQLITE_OK);
    // An exit code of 0 means the save went through without the trigger holding it up, so the
    // change must be stored; 1 means the page reported the error and must have stored nothing.
    if (saved == 0) {
        EXPECT_EQ(texts, "更新します、よろしいですか？\n");
        EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "changed@example.jp");
    } else {
        EXPECT_EQ(texts, "更新します、よろしいですか？\n特定データ(メール)の書込みでエラーが発生しました\n")
            << "the page keeps its change only when told";
        EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "first@example.jp");
    }
}

// As two users: member B gives the mail table triggers that ignore every write while A's page is open with a
// change typed. A's save either lands (the triggers never run) or is told with the page's write error, the
// page kept modified; never taken as saved with the change missing.
TEST_F(MailListPageTest, AMembersIgnoringTriggerNeverDropsTheSaveUnsaid) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    // An empty path means the folder could not be shared with the other operator.
    const std::string runtimes = testuser::ShareWithMembers(folder_.Root());
    ASSERT_FALSE(runtimes.empty());
    const std::string database = TermConn->Path();
    // RunSqlAs runs the statements as operator B; 0 means they all ran.
    const auto asB = [&](const std::vector<std::string>& statements) {
        return testuser::RunSqlAs(testuser::kOperatorB, runtimes, database, statements);
    };
    bool modified = false;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_GRID, 1, 1, "changed@example.jp");
        // RAISE(IGNORE) makes SQLite skip the row being inserted or updated without an error, so
        // the write can look successful while nothing changes.
        ASSERT_EQ(
            asB({"CREATE TRIGGER ignore_updates BEFORE UPDATE ON M_TOKMAIL BEGIN SELECT RAISE(IGNORE); END",
                 "CREATE TRIGGER ignore_inserts BEFORE INSERT ON M_TOKMAIL BEGIN SELECT RAISE(IGNORE); END"}),
            0);
        Save(page);
        modified = page.IsModified();
    });
    const std::vector<std::string> told = BoxTexts();
    // B takes his triggers away again, so that what A's save left can be read.
    ASSERT_EQ(asB({"DROP TRIGGER ignore_updates", "DROP TRIGGER ignore_inserts"}), 0);
    // Either outcome may happen, but they must match: a page taken as saved must have stored the
    // change, and a page still modified must have told the operator and stored nothing.
    if (!modified) {
        EXPECT_EQ(told, std::vector<std::string>{"更新します、よろしいですか？"});
        EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "changed@example.jp");
    } else {
        EXPECT_EQ(told, (std::vector<std::string>{"更新します、よろしいですか？",
                                                  "特定データ(メール)の書込みでエラーが発生しました"}))
            << "the page keeps its change only when told";
        EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "first@example.jp");
    }
}

TEST_F(MailListPageTest, TypingDropsWhatAnAddressCannotHold) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // A space is dropped, and so is the non-ASCII é, leaving only what an address can hold.
        for (const auto& [typed, kept] : {std::pair{"ab cd", "abcd"}, std::pair{"mé", "m"}}) {
            Type(page, P::IDC_GRID, 1, 5, typed);
            EXPECT_EQ(Grid(page).GetCellText(1, 5), kept) << typed;
        }
    });
}

TEST_F(MailListPageTest, WideCharacterInAnAddressIsRefused) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // Typing first marks the page as changed. Setting the cell text directly then bypasses the
        // typing filter, so the wide ｘ reaches the save's own check.
        Type(page, P::IDC_GRID, 1, 4, "x");
        Grid(page).SetCellText(1, 4, "ｘ@example.jp");
        Save(page);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"メールアドレスに不正な文字が含まれています"});
        EXPECT_TRUE(page.IsModified());
    });
    EXPECT_EQ(Stored(4, "MAIL_ADDRESS"), "<none>");
}

TEST_F(MailListPageTest, TickedEventsWithoutAddressAskFirst) {
    // Both answers are tried in turn on the same database; No leaves nothing stored, so Yes then
    // writes row 2 for the first time.
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            Tick(page, P::IDC_GRID, kKeibi, 2);
            Save(page, answer);
            EXPECT_EQ(BoxTexts().back(), "メールアドレスが未入力ですが、保存しますか？");
            EXPECT_EQ(page.IsModified(), answer == ui::IDNO);
        });
        EXPECT_EQ(Stored(2, "KEIBI_TUHOSAKI"), answer == ui::IDYES ? "1" : "<none>") << answer;
    }
    // The row saved after Yes has an empty address, not a missing one.
    EXPECT_EQ(Stored(2, "MAIL_ADDRESS"), "") << "an empty address";
}

TEST_F(MailListPageTest, NarrowModesEditFiveRowsAndKeepTheTestFlags) {
    // The terminal is made anew in mode 2, so the rows are stored again for it.
    MakeTerminal(2);
    StoreRows();
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_TRUE(Grid(page).IsCellLocked(kTest, 1));
        EXPECT_EQ(Grid(page).GetCellKind(kTest, 1), ui::CellKind::DisplayOnly);
        EXPECT_TRUE(Grid(page).IsCellLocked(1, 6));
        EXPECT_FALSE(Grid(page).IsCellLocked(1, 5));
        Type(page, P::IDC_GRID, 1, 1, "new@example.jp");
        // The TEST cell is locked, but the test changes its text anyway; the save must still keep
        // the stored flag 1.
        Grid(page).SetCellText(kTest, 1, "0");
        Save(page);
    });
    EXPECT_EQ(Stored(1, "MAIL_ADDRESS"), "new@example.jp");
    EXPECT_EQ(Stored(1, "TEST_TUHOSAKI"), "1");
    // The page writes rows 1 to 5 in this mode, so row 5 is stored with an empty address.
    EXPECT_EQ(Stored(5, "MAIL_ADDRESS"), "");
    EXPECT_EQ(Stored(6, "MAIL_ADDRESS"), "<none>") << "rows 6 to 20 are not the page's in this mode";
}

TEST_F(MailListPageTest, PrintWaitsForTheSaveAndViewOnlyCannotEdit) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_GRID, 1, 2, "a@b");
        // F9 with an unsaved change only asks for a save first.
        ui::test::PressKey(page, ui::Key::F9);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"データを保存してから印刷を実行してください。"});
    });
    // A user with USER_KENGEN 0 can only view: save is disabled and the cells are locked.
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
        EXPECT_TRUE(Grid(page).IsCellLocked(1, 1));
        EXPECT_TRUE(Grid(page).IsCellLocked(kKeibi, 1));
    });
}

TEST_F(MailListPageTest, LeavingWithYesSavesWithoutStamping) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Type(page, P::IDC_GRID, 1, 2, "leave@example.jp");
        script_.Answer(ui::IDYES);
        // Picking another tree node asks whether to save; the queued Yes saves, and then the page
        // changes.
        dlg.Tree().SelectItem(
            Child(dlg.Tree(), Child(dlg.Tree(), dlg.Tree().GetRootItem(), "本社ビル"), "警備先グループ設定"));
        EXPECT_NE(dlg.CurrentPageNumber(), page::MailList);
    });
    EXPECT_EQ(Stored(2, "MAIL_ADDRESS"), "leave@example.jp");
    // A save made on leaving writes the row but does not stamp item 5.
    EXPECT_EQ(ItemStamp(5), "");
}

}  // namespace

namespace {

// An address holds 40 bytes: typing stops there.
TEST_F(MailListPageTest, AnAddressStopsAtFortyBytes) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        // The text is 39 bytes, so only the first of the three extra letters fits: 39 + 1 = 40
        // bytes.
        const std::string forty = "abcdefghij0123456789@mail.example.co.jp";
        ASSERT_EQ(forty.size(), 39u);
        Type(page, P::IDC_GRID, 1, 5, forty + "xyz");
        EXPECT_EQ(Grid(page).GetCellText(1, 5), forty + "x");
    });
}

}  // namespace
