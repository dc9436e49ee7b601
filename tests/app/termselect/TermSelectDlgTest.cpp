// The terminal selection screen as an operator uses it: listing, searching, selecting, registering, renaming
// and deleting terminals, with every refusal of the input check, against real databases.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/CTermSelectDlg.h"
#include "app/TermScreens.h"
#include "core/CCopySourceDlg.h"
#include "core/OpeLogLine.h"
#include "core/TermNameIndex.h"
#include "db/UnfinishedRegistration.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "print/CPrintTermDlg.h"
#include "print/CPrintTh.h"
#include "tests/app/termselect/TermSelectFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/ReportApp.h"

namespace {

using D = CTermSelectDlg;

// Stand-in for the default records: the M_TERMINFO row and a device configuration, as the real step leaves
// a new terminal selectable; `copyResult` is what the copy answers.
struct Services {
    // copyTermData returns this value; 1 is what the fixture treats as a successful copy.
    int copyResult = 1;
    // Each copy is recorded as "src>dst", for example "02000200>07007000".
    std::vector<std::string> copies;
    // The copy lambda captures this, so the Services object must outlive any dialog given the
    // result; services_ lives as long as the fixture.
    term_select::RegisterServices Get() {
        term_select::RegisterServices s;
        // An initialised construct row is inserted first, then the caller's fill runs if one is
        // given, and only then is the M_TERMINFO row written. On any earlier failure it returns 0
        // and no terminal row is written.
        s.createDefaultRecords = [](const TERMINFO_REC& rec, const std::function<bool()>& fill) {
            TERMCONSTRUCT_REC c;
            c.TERM_ID = rec.TERM_ID;
            CTermConstructTable t;
            t.InitRecord(c);
            if (t.InsertRecord(c) != 1 || (fill && !fill())) {
                return 0;
            }
            return CTermInfoTable().WriteRecord(rec);
        };
        // The third, fourth and fifth arguments are ignored, and reason is always set to 0.
        s.copyTermData = [this](std::string_view src, std::string_view dst, std::string_view,
                                std::string_view, int, int& reason) {
            copies.push_back(std::string(src) + ">" + std::string(dst));
            reason = 0;
            return copyResult;
        };
        return s;
    }
};

class TermSelectDlgTest : public TermSelectFixture {
  protected:
    // Each call builds a fresh dialog fitted with services from services_. result_ records whether
    // the steps left it ended, which later checks read after the screen is gone.
    void Run(const std::function<void(ui::Dialog&)>& steps) {
        CTermSelectDlg dlg;
        dlg.m_registerServices = services_.Get();
        RunScreen(dlg, steps);
        result_ = dlg.IsEnded();
    }
    static ui::CSpreadSheet& List(ui::Dialog& d) {
        // The dynamic_cast result is dereferenced unchecked, so the list control must be a
        // CSpreadSheet.
        return *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(D::IDC_LIST));
    }
    static ui::CSpreadSheet& Items(ui::Dialog& d) {
        return *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(D::IDC_ITEMS));
    }
    // Grid rows are 1-based. Column 1 holds the displayed ID and column 2 the name, so a row reads
    // like "01-000100 本社ビル".
    static std::vector<std::string> Rows(ui::Dialog& d) {
        std::vector<std::string> rows;
        for (int r = 1; r <= List(d).GetRowCount(); ++r) {
            rows.push_back(List(d).GetCellText(1, r) + " " + List(d).GetCellText(2, r));
        }
        return rows;
    }
    // Leaves a screen with pending changes: ESC, "Yes" to the question, ESC again.
    void Discard(ui::Dialog& d) {
        // The answer is queued before the first ESC because that ESC raises the question at once;
        // the second ESC then closes the screen with nothing pending.
        script_.Answer(ui::IDYES);
        ui::test::PressKey(d, ui::Key::Escape);
        ui::test::PressKey(d, ui::Key::Escape);
    }
    static bool Enabled(ui::Dialog& d, int id) { return ui::test::ReadControl(d, id).enabled; }
    static std::string Text(ui::Dialog& d, int id) { return ui::test::ReadControl(d, id).text; }
    static void Type(ui::Dialog& d, int id, const std::string& text) {
        d.GotoDlgCtrl(id);
        ui::test::TypeText(d, text);
    }
    // The text of every message box so far, in the order shown.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& c : script_.Calls()) {
            out.push_back(c.text);
        }
        return out;
    }
    // Three terminals, listed as start-up lists them.
    void ThreeTerminals() {
        // Added out of ID order. LoadLists sorts them, so the rows read 01000100, 02000200,
        // 10000100, and only 01000100 has mode 2.
        AddTerminal("02000200", "倉庫", 0);
        AddTerminal("01000100", "本社ビル", 2);
        AddTerminal("10000100", "本町倉庫", 1);
        LoadLists();
    }

    Services services_;
    bool result_ = false;
};

TEST_F(TermSelectDlgTest, OpensWithTheListAndTheFirstRowsDetails) {
    ThreeTerminals();
    // After sorting, entry 1 is 02000200. It is made current so the test can show that the active
    // row starts at 1 rather than at the current terminal's row.
    const TERMINFO_REC current = TermListEntries()[1];
    ASSERT_EQ(term_select::SwitchCurrentTerminal(current), std::nullopt);
    Run([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "06:送信機選択設定 (OLVARモード)");
        EXPECT_EQ(Rows(d),
                  (std::vector<std::string>{"01-000100 本社ビル", "02-000200 倉庫", "10-000100 本町倉庫"}));
        EXPECT_EQ(List(d).GetActiveRow(), 1) << "row 1, not the current terminal's";
        EXPECT_EQ(Text(d, D::IDC_ID_PREFIX), "01");
        EXPECT_EQ(Text(d, D::IDC_ID_NUMBER), "000100");
        EXPECT_EQ(Text(d, D::IDC_NAME), "本社ビル");
        EXPECT_EQ(Text(d, D::IDC_CUR_ID), "02-000200");
        // The mode combo shows 2, the mode 01000100 was added with, because row 1's details fill
        // the fields.
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_MODE).selected, 2);
        EXPECT_EQ(Text(d, ui::IDCANCEL), "ESC:閉じる");
        EXPECT_FALSE(Enabled(d, D::IDC_SAVE));
        EXPECT_FALSE(Enabled(d, D::IDC_COPY));
        EXPECT_FALSE(Enabled(d, D::IDC_ID_PREFIX));
        EXPECT_TRUE(Enabled(d, D::IDC_NAME));
        // The name index holds the terminals in the same order as the list.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(TermNameIndex()[static_cast<std::size_t>(i)].TERM_ID,
                      TermListEntries()[static_cast<std::size_t>(i)].TERM_ID);
        }
        EXPECT_TRUE(ui::test::SaveScreenshot(d, ::testing::TempDir() + "/term_select.png"));
        ui::test::PressKey(d, ui::Key::Escape);
        EXPECT_TRUE(d.IsEnded());
    });
}

TEST_F(TermSelectDlgTest, ItemGridFollowsTheTerminalMode) {
    AddTerminal("01000100", "本社", 0);
    TERMINFO_REC stamped = AddTerminal("02000200", "支店", 3);
    // fill stamps every LAST_UPDATE slot the same; only slot 14 then gets its own value, so its
    // row can be told apart from the others.
    stamped.LAST_UPDATE.fill("20260102030405");
    stamped.LAST_UPDATE[14] = "20261231235959";  // the IP-address item, shown in row 18
    stamped.LAST_READDATE = "20260201000000";
    CTermInfoTable().WriteRecord(stamped);
    LoadLists();
    Run([&](ui::Dialog& d) {
        ui::CSpreadSheet& items = Items(d);
        EXPECT_EQ(items.GetCellText(2, 14), "") << "mode 0: the group item has no date";
        EXPECT_EQ(items.GetCellText(1, 18), "ＩＰアドレス設定");
        // SetActiveCell only moves the grid's cell. The row change reaches the dialog through
        // OnLeaveRowSpreadTermlist, called with the new row 2; keep stays false when the dialog
        // lets the row change.
        List(d).SetActiveCell(1, 2);
        d.SetFocus();
        // The operator moves to row 2.
        bool keep = false;
        dynamic_cast<CTermSelectDlg&>(d).OnLeaveRowSpreadTermlist(2, keep);
        EXPECT_FALSE(keep);
        // A stored stamp like "20260102030405" is shown as "2026/01/02 03:04:05".
        EXPECT_EQ(items.GetCellText(2, 1), "2026/01/02 03:04:05");
        EXPECT_EQ(items.GetCellText(2, 18), "2026/12/31 23:59:59");
        EXPECT_EQ(items.GetCellText(3, 19), "2026/02/01 00:00:00");
        EXPECT_EQ(items.GetCellText(4, 19), "") << "never written";
        EXPECT_EQ(Text(d, D::IDC_NAME), "支店");
    });
}

TEST_F(TermSelectDlgTest, SearchByPrefixNumberNameAndTogether) {
    ThreeTerminals();
    Run([&](ui::Dialog& d) {
        struct Case {
            const char* prefix;
            const char* number;
            const char* name;
            std::vector<std::string> ids;
        };
        // Search criteria combine as AND. A prefix of "1" finds 01 but not 10, a number matches
        // the whole six-digit part, a name matches any substring, and "%" matches nothing, so it
        // is not a wildcard. All fields empty lists everything.
        const Case cases[] = {
            {"1", "", "", {"01-000100"}},
            {"", "100", "", {"01-000100", "10-000100"}},
            {"", "", "倉庫", {"02-000200", "10-000100"}},
            {"10", "100", "倉庫", {"10-000100"}},
            {"", "", "%", {}},
            {"", "", "", {"01-000100", "02-000200", "10-000100"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.prefix) + "/" + c.number + "/" + c.name);
            d.SetDlgItemText(D::IDC_SEARCH_PREFIX, c.prefix);
            d.SetDlgItemText(D::IDC_SEARCH_NUMBER, c.number);
            d.SetDlgItemText(D::IDC_SEARCH_NAME, c.name);
            ui::test::Click(d, D::IDC_SEARCH);
            std::vector<std::string> ids;
            for (const std::string& row : Rows(d)) {
                ids.push_back(row.substr(0, 9));
            }
            EXPECT_EQ(ids, c.ids);
            // While a search is applied, the program-wide list holds the filtered rows, so entry 0
            // is the first row found and its name fills the detail field. With no rows found, the
            // field is empty.
            EXPECT_EQ(Text(d, D::IDC_NAME), c.ids.empty() ? "" : TermListEntries()[0].TERM_NAME);
        }
        // A search is left applied when the screen closes, so the checks after Run can show that
        // closing restores the full list.
        d.SetDlgItemText(D::IDC_SEARCH_NAME, "本");
        ui::test::Click(d, D::IDC_SEARCH);
    });
    // Closed with a search applied: the program-wide list is complete and sorted again.
    EXPECT_EQ(TermListEntries()[0].TERM_ID, "01000100");
    EXPECT_EQ(TermListEntries()[1].TERM_ID, "02000200");
    EXPECT_EQ(TermListEntries()[2].TERM_ID, "10000100");
}

TEST_F(TermSelectDlgTest, SelectMakesTheRowCurrentAndCloses) {
    ThreeTerminals();
    // DoModal is called directly, unlike Run, so the return value can be checked.
    int result = 0;
    CTermSelectDlg dlg;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        // Row 3 is 10000100, added with mode 1, so selecting it sets PcMode to 1.
        List(d).SetActiveCell(1, 3);
        ui::test::PressKey(d, ui::Key::F1);
    });
    result = dlg.DoModal();
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(CurrentTerminal.TERM_ID, "10000100");
    EXPECT_EQ(CurrentTermDisplayId, "10-000100");
    EXPECT_EQ(CurrentTermName, "本町倉庫");
    EXPECT_EQ(Settings.PcMode, 1);
}

// A program started before another member registered the first terminal: its list is empty, the search finds
// the terminal, and select, delete and print then act on it as on any terminal the list held from the start.
TEST_F(TermSelectDlgTest, ATerminalAnotherProgramRegisteredIsFoundSelectedDeletedAndPrinted) {
    UseReportApp(folder_);
    // The plugged print screen opens the real print dialog modally from the selection screen's F9.
    SetTermScreen(TermScreen::PrintTerminals, [](ui::Window&) {
        CPrintTermDlg dlg;
        dlg.DoModal();
    });
    // The print screen prints on the print thread, as the shell starts it.
    CPrintTh printThread;
    ASSERT_TRUE(printThread.CreateThread());
    // The program-wide pointer refers to this local thread and is cleared again at the end of the
    // test.
    PrintThread = &printThread;
    constexpr const char* kId = "31000777";
    constexpr const char* kName = "後から登録された送信機";
    struct Case {
        const char* name;
        std::function<void(ui::Dialog&, ui::test::MessageBoxScript&)> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"print",
         [&](ui::Dialog& d, ui::test::MessageBoxScript& script) {
             ui::test::ModalHook::Push([&](ui::Dialog& print) {
                 print.SetDlgItemText(CPrintTermDlg::IDC_FROM, kId);
                 print.SetDlgItemText(CPrintTermDlg::IDC_TO, kId);
                 script.Answer(ui::IDYES);
                 ui::test::PressKey(print, ui::Key::F1);
                 // The test waits for the print dialog to end on its own. If it does not within
                 // the limit, ESC closes it, so the failure is reported instead of the test
                 // hanging.
                 if (!ui::test::RunUntil([&] { return print.IsEnded(); }, 240000)) {
                     ADD_FAILURE() << "the print screen did not print";
                     ui::test::PressKey(print, ui::Key::Escape);
                 }
             });
             ui::test::PressKey(d, ui::Key::F9);
         },
         [&] {
             ASSERT_FALSE(script_.Calls().empty());
             EXPECT_EQ(script_.Calls().back().text, "印刷対象の端末が１端末あります。印刷しますか？");
             EXPECT_TRUE(folder_.Exists("pdf/M_TERMLIST-0001.pdf"));
             // The printed terminal is deleted so the next case again starts from an empty list.
             EXPECT_TRUE(term_select::DeleteTerminal(kId));
         }},
        {"delete",
         [&](ui::Dialog& d, ui::test::MessageBoxScript& script) {
             // Queued before F4 because F4 asks for confirmation before deleting.
             script.Answer(ui::IDYES);
             ui::test::PressKey(d, ui::Key::F4);
             EXPECT_TRUE(Rows(d).empty());
             for (const int id : {D::IDC_SELECT, D::IDC_DELETE, D::IDC_PRINT}) {
                 EXPECT_FALSE(Enabled(d, id)) << id;
             }
         },
         [&] {
             EXPECT_EQ(StoredName(kId), "");
             EXPECT_FALSE(folder_.Exists(DbFile(kId)));
             EXPECT_EQ(TermCount, 0);
             EXPECT_NE(text::FromCp932(Log()).find(std::string("削除(送信機ID:") + kId + ")"),
                       std::string::npos);
         }},
        {"select", [&](ui::Dialog& d, ui::test::MessageBoxScript&) { ui::test::PressKey(d, ui::Key::F1); },
         [&] {
             EXPECT_TRUE(result_) << "the selection closes";
             EXPECT_EQ(CurrentTerminal.TERM_ID, kId);
             EXPECT_EQ(CurrentTermName, kName);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are reloaded before each case so the screen opens empty; the terminal is
        // registered only while the screen is open.
        AllocateTermLists();
        LoadLists();
        ASSERT_EQ(TermCount, 0);
        Run([&](ui::Dialog& d) {
            for (const int id : {D::IDC_SELECT, D::IDC_DELETE, D::IDC_PRINT}) {
                EXPECT_FALSE(Enabled(d, id)) << "an empty list: " << id;
            }
            TERMINFO_REC rec;
            rec.TERM_ID = kId;
            rec.TENANTO_ID = "0312";
            rec.TERM_NAME = kName;
            OtherProgram().Register(rec);
            // FillTerminalDb gives the newly registered terminal a database with mode 2.
            FillTerminalDb(kId, kName, 2);
            // A search with every field empty lists the terminals from the store, which now hold
            // the terminal the other program registered.
            ui::test::Click(d, D::IDC_SEARCH);
            ASSERT_EQ(Rows(d), (std::vector<std::string>{std::string("31-000777 ") + kName}));
            for (const int id : {D::IDC_SELECT, D::IDC_DELETE, D::IDC_PRINT}) {
                EXPECT_TRUE(Enabled(d, id)) << "the list shows a terminal: " << id;
            }
            c.act(d, script_);
        });
        c.check();
    }
    ::unsetenv("QUILMAR_PDF_DIR");
    PrintThread = nullptr;
    SetTermScreen(TermScreen::PrintTerminals, nullptr);
}

TEST_F(TermSelectDlgTest, NewTerminalIsRegisteredListedAndLogged) {
    ThreeTerminals();
    Run([&](ui::Dialog& d) {
        // F3 empties the detail fields and moves the focus to the ID prefix.
        ui::test::PressKey(d, ui::Key::F3);
        EXPECT_TRUE(ui::test::ReadControl(d, D::IDC_ID_PREFIX).focused);
        EXPECT_TRUE(Enabled(d, D::IDC_SAVE)) << "the emptied name counts as a change";
        EXPECT_FALSE(Enabled(d, D::IDC_SELECT));
        EXPECT_EQ(Text(d, ui::IDCANCEL), "ESC:ｷｬﾝｾﾙ");
        // "5x" leaves "05", so the letter is dropped and the digit is zero-padded to two places on
        // leaving. Likewise, "42" becomes "000042" (six places) and "7" becomes tenant "0007"
        // (four places).
        ui::test::TypeText(d, "5x");
        ui::test::PressKey(d, ui::Key::Enter);
        EXPECT_EQ(Text(d, D::IDC_ID_PREFIX), "05") << "padded when left";
        ui::test::TypeText(d, "42");
        ui::test::PressKey(d, ui::Key::Enter);
        EXPECT_EQ(Text(d, D::IDC_ID_NUMBER), "000042");
        ui::test::TypeText(d, "7");
        ui::test::PressKey(d, ui::Key::Enter);
        EXPECT_EQ(Text(d, D::IDC_TENANT), "0007");
        ui::test::TypeText(d, "新しい送信機");
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(Rows(d).size(), 4u);
        EXPECT_EQ(Rows(d)[2], "05-000042 新しい送信機");
        // The new terminal is sorted in between 02-000200 and 10-000100, so it lands on row 3 and
        // that row becomes active.
        EXPECT_EQ(List(d).GetActiveRow(), 3);
        EXPECT_FALSE(Enabled(d, D::IDC_SAVE));
        EXPECT_TRUE(Enabled(d, D::IDC_SELECT));
        EXPECT_EQ(Text(d, ui::IDCANCEL), "ESC:閉じる");
        ui::test::PressKey(d, ui::Key::F1);
    });
    // gtest streams the message only on failure, so Boxes()[0] is read only when a box was shown.
    EXPECT_TRUE(script_.Calls().empty()) << Boxes()[0];
    EXPECT_EQ(TermCount, 4);
    EXPECT_EQ(StoredName("05000042"), "新しい送信機");
    EXPECT_TRUE(folder_.Exists(DbFile("05000042")));
    EXPECT_EQ(CurrentTerminal.TERM_ID, "05000042");
    // Log() returns the operation log; the checked fields belong to the line this registration
    // wrote.
    const std::string line = Log();
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kKind), "送信機登録");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kDetail), "更新(送信機ID:05000042)");
    EXPECT_EQ(OpeLogLine::Field(line, OpeLogLine::kOperator), "admin");
}

// F3 where the detail fields are empty already (no terminal registered, or a search that found none): the
// emptied fields still count as changes, so F2 is offered, ESC asks first, and the tenant left empty is
// written as "____".
TEST_F(TermSelectDlgTest, NewTerminalWhereTheFieldsWereEmptyAlready) {
    struct Case {
        const char* name;
        bool registered;     // three terminals registered, and a search that finds none of them
        const char* prefix;  // the new ID's two parts
        const char* number;
    };
    const Case cases[] = {
        {"NoTerminalRegistered", false, "07", "000318"},
        {"SearchFoundNone", true, "08", "000529"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.registered) {
            ThreeTerminals();
        } else {
            // With no terminals added, LoadLists leaves the list empty.
            LoadLists();
        }
        const int before = TermCount;
        // Consumed by the ESC below, so the pending new terminal is kept and can still be saved.
        script_.Answer(ui::IDNO);
        Run([&](ui::Dialog& d) {
            if (c.registered) {
                d.SetDlgItemText(D::IDC_SEARCH_NAME, "該当なし");
                ui::test::Click(d, D::IDC_SEARCH);
                ASSERT_EQ(List(d).GetRowCount(), 0);
            }
            for (const int id : {D::IDC_ID_PREFIX, D::IDC_ID_NUMBER, D::IDC_NAME, D::IDC_TENANT}) {
                ASSERT_EQ(Text(d, id), "") << id;
            }
            ui::test::PressKey(d, ui::Key::F3);
            EXPECT_TRUE(Enabled(d, D::IDC_SAVE));
            EXPECT_FALSE(Enabled(d, D::IDC_NEW));
            EXPECT_EQ(Text(d, ui::IDCANCEL), "ESC:ｷｬﾝｾﾙ");
            ui::test::PressKey(d, ui::Key::Escape);
            EXPECT_FALSE(d.IsEnded()) << "a pending new terminal is not closed unasked";

            d.GotoDlgCtrl(D::IDC_ID_PREFIX);
            ui::test::TypeText(d, c.prefix);
            ui::test::PressKey(d, ui::Key::Enter);
            ui::test::TypeText(d, c.number);
            ui::test::PressKey(d, ui::Key::Enter);
            // The third Enter passes the tenant field without input.
            ui::test::PressKey(d, ui::Key::Enter);
            ui::test::TypeText(d, "港北倉庫");
            ui::test::PressKey(d, ui::Key::F2);
            EXPECT_FALSE(Enabled(d, D::IDC_SAVE));
            EXPECT_EQ(Text(d, ui::IDCANCEL), "ESC:閉じる");
            ui::test::PressKey(d, ui::Key::Escape);
        });
        // The last box is the earlier question. The final ESC, after the save, closes without
        // asking.
        EXPECT_EQ(Boxes().back(), "変更をキャンセルします。よろしいですか？");
        EXPECT_EQ(TermCount, before + 1);
        const std::string id = std::string(c.prefix) + c.number;
        EXPECT_EQ(StoredName(id), "港北倉庫");
        TERMINFO_REC rec;
        rec.TERM_ID = id;
        ASSERT_EQ(CTermInfoTable().ReadRecord(rec), 1);
        EXPECT_EQ(rec.TENANTO_ID, "____");
        EXPECT_TRUE(result_);
    }
}

TEST_F(TermSelectDlgTest, InputCheckRefusals) {
    ThreeTerminals();
    struct Case {
        const char* name;
        const char* prefix;
        const char* number;
        const char* termName;
        int mode;
        const char* search;  // a search applied first
        const char* box;
        int focus;  // where the focus goes for the correction (F2 is pressed in the other entry)
    };
    const Case cases[] = {
        {"nothing entered", "", "", "", 0, "",
         "未入力の項目があります\n\n端末ＩＤ(1)\n端末ＩＤ(2)\n端末名称\n", D::IDC_ID_PREFIX},
        {"ID number short", "03", "12", "名", 0, "", "未入力の項目があります\n\n端末ＩＤ(2)\n",
         D::IDC_ID_NUMBER},
        {"name missing", "03", "123456", "", 0, "", "未入力の項目があります\n\n端末名称\n", D::IDC_NAME},
        {"PD-2 outside 00", "03", "123456", "名", 1, "",
         "通報動作モード：'PD-2','ZUR-2'はそのＩＤでは登録できません。\n例：xx-00xxxx", D::IDC_ID_NUMBER},
        {"taken while a search hides it", "10", "000100", "名", 0, "倉庫本", "送信機ＩＤはすでに登録済みです",
         D::IDC_ID_PREFIX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = script_.Calls().size();
        Run([&](ui::Dialog& d) {
            // A non-empty search string means the case first applies a search.
            if (*c.search != 0) {
                d.SetDlgItemText(D::IDC_SEARCH_NAME, c.search);
                ui::test::Click(d, D::IDC_SEARCH);
                EXPECT_EQ(List(d).GetRowCount(), 0);
            }
            ui::test::PressKey(d, ui::Key::F3);
            // SetDlgItemText skips the typing path, so no padding happens; "12" stays two digits
            // and is refused as incomplete.
            d.SetDlgItemText(D::IDC_ID_PREFIX, c.prefix);
            d.SetDlgItemText(D::IDC_ID_NUMBER, c.number);
            d.SetDlgItemText(D::IDC_NAME, c.termName);
            // Mode 1 with the number "123456" is refused, as the box's example wants such an ID's
            // number to begin with 00.
            dynamic_cast<ui::ComboBox*>(d.GetDlgItem(D::IDC_MODE))->SetCurSel(c.mode);
            // The focus starts in an entry other than the one to be refused, so the later check
            // proves the dialog moved it there.
            d.GotoDlgCtrl(c.focus == D::IDC_NAME ? D::IDC_ID_PREFIX : D::IDC_NAME);
            ui::test::PressKey(d, ui::Key::F2);
            EXPECT_TRUE(Enabled(d, D::IDC_SAVE)) << "the entries stay for correction";
            EXPECT_TRUE(ui::test::ReadControl(d, c.focus).focused) << "the focus goes to the refused entry";
            Discard(d);
        });
        // Counting from before skips the boxes of earlier cases. The first new box is the refusal;
        // Discard's question comes after it.
        ASSERT_GT(script_.Calls().size(), before);
        EXPECT_EQ(script_.Calls()[before].text, c.box);
        EXPECT_EQ(script_.Calls()[before].caption, "確認");
    }
    EXPECT_EQ(TermCount, 3);
}

TEST_F(TermSelectDlgTest, FullListRefusesANewTerminalBeforeAnythingIsCreated) {
    SystemConn->BeginTrans();
    // The IDs are printed with "%08d", 00000001 up to 00030000, all in one transaction.
    for (int i = 1; i <= 30000; ++i) {
        SystemConn->Execute(
            "INSERT INTO M_TERMINFO (TERM_ID, TENANTO_ID, TERM_NAME, TUHO_MODE) VALUES (?, '____', ?, '0')",
            sql::Params{text::StrPrintf("%08d", i), "T" + std::to_string(i)});
    }
    SystemConn->CommitTrans();
    LoadLists();
    ASSERT_EQ(TermCount, 30000);
    Run([&](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::F3);
        d.SetDlgItemText(D::IDC_ID_PREFIX, "99");
        d.SetDlgItemText(D::IDC_ID_NUMBER, "999999");
        d.SetDlgItemText(D::IDC_NAME, "溢れ");
        ui::test::PressKey(d, ui::Key::F2);
        Discard(d);
    });
    ASSERT_GE(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "送信機登録数が最大(30000件)に達しています");
    // No database file was created for the refused ID, so the limit is checked before anything is
    // made.
    EXPECT_FALSE(folder_.Exists(DbFile("99999999")));
}

TEST_F(TermSelectDlgTest, CopySourceOfTheOtherModeGroupIsRefused) {
    ThreeTerminals();
    // Row 2 of the chooser is 02000200, added with mode 0. Mode 2 is refused as the other group;
    // mode 1 accepts it and copies.
    for (const int mode : {2, 1}) {
        Run([&](ui::Dialog& d) {
            ui::test::PressKey(d, ui::Key::F3);
            d.SetDlgItemText(D::IDC_ID_PREFIX, "07");
            d.SetDlgItemText(D::IDC_ID_NUMBER, "007000");
            d.SetDlgItemText(D::IDC_NAME, "コピー先");
            dynamic_cast<ui::ComboBox*>(d.GetDlgItem(D::IDC_MODE))->SetCurSel(mode);
            ui::test::ModalHook::Push([](ui::Dialog& chooser) {
                dynamic_cast<ui::CSpreadSheet*>(chooser.GetDlgItem(CCopySourceDlg::IDC_GRID))
                    ->SetActiveCell(1, 2);
                ui::test::PressKey(chooser, ui::Key::F1);  // 02000200, mode Olvar
            });
            ui::test::PressKey(d, ui::Key::F5);
            if (mode == 1) {
                // Queued before F2, because the copy is confirmed when the new terminal is saved.
                script_.Answer(ui::IDYES);  // the copy confirmation
            }
            ui::test::PressKey(d, ui::Key::F2);
            if (mode == 2) {
                Discard(d);
            }
        });
    }
    // Box 0 is the refusal from the mode-2 run, box 1 is that run's discard question, and box 2 is
    // the mode-1 copy confirmation.
    ASSERT_GE(script_.Calls().size(), 2u);
    EXPECT_EQ(script_.Calls()[0].text, "対象機種が異なるデータはコピー元として選択できません。");
    EXPECT_EQ(script_.Calls()[0].caption, "選択");
    EXPECT_EQ(script_.Calls()[2].text, "コピー元(ID:02000200)が選択されていますが、コピーを実行しますか？");
    EXPECT_EQ(services_.copies, (std::vector<std::string>{"02000200>07007000"}));
    EXPECT_EQ(StoredName("07007000"), "コピー先");
}

TEST_F(TermSelectDlgTest, RenameStampsAndHoldsTheRowWhileEditing) {
    ThreeTerminals();
    // 02000200 is made current so the rename has to reach CurrentTermName as well.
    ASSERT_EQ(term_select::SwitchCurrentTerminal(TermListEntries()[1]), std::nullopt);
    Run([&](ui::Dialog& d) {
        List(d).SetActiveCell(1, 2);
        bool keep = false;
        dynamic_cast<CTermSelectDlg&>(d).OnLeaveRowSpreadTermlist(2, keep);
        // Type appends to the name already shown, so "倉庫" becomes "倉庫二号".
        Type(d, D::IDC_NAME, "二号");
        EXPECT_TRUE(Enabled(d, D::IDC_SAVE));
        for (const int id : {D::IDC_SELECT, D::IDC_NEW, D::IDC_DELETE, D::IDC_PRINT, D::IDC_SEARCH}) {
            EXPECT_FALSE(Enabled(d, id)) << id;
        }
        // Leaving for row 1 with an unsaved edit sets keep, which holds the grid on row 2.
        dynamic_cast<CTermSelectDlg&>(d).OnLeaveRowSpreadTermlist(1, keep);
        EXPECT_TRUE(keep) << "the highlight stays on the edited row";
        ui::test::PressKey(d, ui::Key::F1);
        EXPECT_FALSE(d.IsEnded()) << "F1 does nothing while editing";
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(Rows(d)[1], "02-000200 倉庫二号");
        EXPECT_FALSE(Items(d).GetCellText(2, 1).empty()) << "LAST_UPDATE1 stamped";
    });
    EXPECT_EQ(StoredName("02000200"), "倉庫二号");
    EXPECT_EQ(BasicDataName("02000200"), "倉庫二号");
    EXPECT_EQ(TermListEntries()[1].TERM_NAME, "倉庫二号") << "the working copy went back over the list";
    EXPECT_EQ(CurrentTermName, "倉庫二号");
}

// Two programs on one folder: this one listed the terminals, then the other renamed 02000200, gave it another
// tenant and stamped every item, a read and a write. A rename here writes the name and LAST_UPDATE1 alone;
// the current terminal and the list take the name.
TEST_F(TermSelectDlgTest, ARenameKeepsWhatAnotherProgramStored) {
    ThreeTerminals();
    ASSERT_EQ(term_select::SwitchCurrentTerminal(TermListEntries()[1]), std::nullopt);
    // The clock is fixed, so the stamp written is "20310427135208".
    const FixedClock clock{2031, 4, 27, 13, 52, 8};
    TERMINFO_REC others;
    Run([&](ui::Dialog& d) {
        // The other program changes the row after this screen has listed it, so the rename must
        // not write back the stale copy.
        others = OtherProgram().RenameAndStampAll("02000200");
        List(d).SetActiveCell(1, 2);
        bool keep = false;
        dynamic_cast<CTermSelectDlg&>(d).OnLeaveRowSpreadTermlist(2, keep);
        Type(d, D::IDC_NAME, "二号");
        ui::test::PressKey(d, ui::Key::F2);
    });
    EXPECT_TRUE(Boxes().empty());
    const TERMINFO_REC stored = OtherProgram().Load("02000200");
    EXPECT_EQ(stored.TERM_NAME, "倉庫二号");
    // The columns this rename writes: the name and item stamp 0. The list entry is expected to
    // carry only the name.
    const TermInfoColumns renamed = TermInfoColumns::Name() | TermInfoColumns::ItemStamp(0);
    other_program::ExpectStored(stored, others, CurrentTerminal, renamed, "20310427135208");
    other_program::ExpectCarried("CurrentTerminal", &CurrentTerminal, stored, renamed);
    other_program::ExpectCarried("TermList", FindTermListEntry("02000200"), stored, TermInfoColumns::Name());
}

// Ctrl+A in the name field selects the whole name, so that what the operator types next replaces it.
TEST_F(TermSelectDlgTest, CtrlASelectsTheNameForTyping) {
    ThreeTerminals();
    Run([&](ui::Dialog& d) {
        ASSERT_EQ(Text(d, D::IDC_NAME), "本社ビル");
        d.GotoDlgCtrl(D::IDC_NAME);
        // Without the select-all, typing would append, as it does in the rename test.
        ui::test::SendCtrlKeyToWindow(d, 'A');
        ui::test::TypeText(d, "本店");
        EXPECT_EQ(Text(d, D::IDC_NAME), "本店");
        ui::test::PressKey(d, ui::Key::F2);
    });
    EXPECT_EQ(StoredName("01000100"), "本店");
}

// The terminal whose database the program-wide connection is open on, empty when none is open.
std::string ConnectedTerminal() {
    // Returns "?" when M_KIHON has no row or no value, so a broken connection cannot be mistaken
    // for none.
    if (TermConn.IsEmpty()) {
        return {};
    }
    const sql::Recordset rs(*TermConn, "SELECT TERM_ID FROM M_KIHON");
    return rs.RecordCount() == 0 ? std::string("?") : rs.Field(0).value_or("?");
}

// A rename of 02000200 while 01000100 is current (or while none is): the fault injected and what the operator
// is told.
struct RenameCase {
    const char* name;
    enum Fault { None, TerminalListWrite, BasicDataWrite, DatabaseMissing } fault;
    bool withCurrent;
    const char* box;
};

class RenameOutcomeTest : public TermSelectDlgTest, public ::testing::WithParamInterface<RenameCase> {};

// Whatever happens to the rename, the current terminal's database is the one connected afterwards, and
// none is connected when no terminal is current.
TEST_P(RenameOutcomeTest, LeavesTheCurrentTerminalConnected) {
    const RenameCase& c = GetParam();
    ThreeTerminals();
    const std::string current = c.withCurrent ? "01000100" : "";
    if (c.withCurrent) {
        ASSERT_EQ(term_select::SwitchCurrentTerminal(TermListEntries()[0]), std::nullopt);
        ASSERT_EQ(ConnectedTerminal(), current);
    }
    switch (c.fault) {
        case RenameCase::None:
            break;
        case RenameCase::TerminalListWrite:
            // Both UPDATE and INSERT on M_TERMINFO fail, so the list row cannot be written either
            // way.
            FailOnSystem("UPDATE", "M_TERMINFO");
            FailOnSystem("INSERT", "M_TERMINFO");
            break;
        case RenameCase::BasicDataWrite:
            FailOnTerminal("02000200", "UPDATE", "M_KIHON");
            break;
        case RenameCase::DatabaseMissing:
            // With the file gone, the rename ends in the connection failure box.
            std::filesystem::remove(folder_.Path(DbFile("02000200")));
            break;
    }
    Run([&](ui::Dialog& d) {
        List(d).SetActiveCell(1, 2);
        bool keep = false;
        dynamic_cast<CTermSelectDlg&>(d).OnLeaveRowSpreadTermlist(2, keep);
        Type(d, D::IDC_NAME, "二号");
        ui::test::PressKey(d, ui::Key::F2);
        // Checked while the screen is still open, and again after it closes.
        EXPECT_EQ(ConnectedTerminal(), current) << "right after the save, while the screen is still open";
    });
    // An empty box text means the case expects no message box at all.
    EXPECT_EQ(Boxes(), c.box[0] == 0 ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(ConnectedTerminal(), current);
    EXPECT_EQ(CurrentTerminal.TERM_ID, current);
    EXPECT_EQ(CurrentTermName, c.withCurrent ? "本社ビル" : "");
    // A failure of any kind leaves the stored name as it was.
    EXPECT_EQ(StoredName("02000200"), c.fault == RenameCase::None ? "倉庫二号" : "倉庫");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameOutcomeTest,
    ::testing::Values(RenameCase{"Written", RenameCase::None, true, ""},
                      RenameCase{"TerminalListWriteFails", RenameCase::TerminalListWrite, true,
                                 "送信機登録情報テーブルの更新に失敗しました。"},
                      RenameCase{"BasicDataWriteFails", RenameCase::BasicDataWrite, true,
                                 "送信機登録情報テーブルの更新に失敗しました。"},
                      RenameCase{"DatabaseMissing", RenameCase::DatabaseMissing, true,
                                 "MDBの接続に失敗しました。"},
                      RenameCase{"TerminalListWriteFailsWithNoneCurrent", RenameCase::TerminalListWrite,
                                 false, "送信機登録情報テーブルの更新に失敗しました。"}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST_F(TermSelectDlgTest, CancelWithChangesAsksFirst) {
    ThreeTerminals();
    // The first ESC gets No and keeps the typed "本社ビルX". The second gets Yes, reverts to "本社ビル"
    // and leaves the screen open.
    script_.Answer(ui::IDNO);
    script_.Answer(ui::IDYES);
    Run([&](ui::Dialog& d) {
        Type(d, D::IDC_NAME, "X");
        ui::test::PressKey(d, ui::Key::Escape);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(Text(d, D::IDC_NAME), "本社ビルX");
        ui::test::PressKey(d, ui::Key::Escape);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(Text(d, D::IDC_NAME), "本社ビル");
        EXPECT_EQ(Text(d, ui::IDCANCEL), "ESC:閉じる");
        EXPECT_TRUE(Enabled(d, D::IDC_SELECT));
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"変更をキャンセルします。よろしいですか？",
                                                 "変更をキャンセルします。よろしいですか？"}));
}

TEST_F(TermSelectDlgTest, DeleteTheCurrentAndTheOnlyTerminal) {
    AddTerminal("01000100", "本社", 0);
    AddTerminal("02000200", "支店", 0);
    LoadLists();
    ASSERT_EQ(term_select::SwitchCurrentTerminal(TermListEntries()[0]), std::nullopt);
    // One Yes for each of the two deletes.
    script_.Answer(ui::IDYES);
    script_.Answer(ui::IDYES);
    Run([&](ui::Dialog& d) {
        // Row 1 is the current terminal 01000100, so deleting it also clears the current-ID
        // display.
        ui::test::PressKey(d, ui::Key::F4);
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"02-000200 支店"}));
        EXPECT_EQ(Text(d, D::IDC_CUR_ID), "");
        ui::test::PressKey(d, ui::Key::F4);
        EXPECT_TRUE(Rows(d).empty());
        for (const int id : {D::IDC_SELECT, D::IDC_DELETE, D::IDC_PRINT}) {
            EXPECT_FALSE(Enabled(d, id)) << id;
        }
        for (const int id : {D::IDC_ID_PREFIX, D::IDC_ID_NUMBER, D::IDC_NAME, D::IDC_TENANT}) {
            EXPECT_EQ(Text(d, id), "") << "nothing of the deleted terminal stays: " << id;
        }
    });
    // The delete question offers No as its default button.
    EXPECT_EQ(script_.Calls()[0].defaultResult, ui::IDNO);
    EXPECT_EQ(CurrentTerminal.TERM_ID, "");
    EXPECT_EQ(CurrentTermName, "");
    EXPECT_EQ(TermCount, 0);
    // After the last delete, slot 0 of the list holds an empty ID.
    EXPECT_TRUE(TermListEntries()[0].TERM_ID.empty());
    EXPECT_FALSE(folder_.Exists(DbFile("01000100")));
    EXPECT_FALSE(folder_.Exists(DbFile("02000200")));
    EXPECT_NE(text::FromCp932(Log()).find("削除(送信機ID:01000100)"), std::string::npos);
}

// A terminal database an administrator made read-only is neither replaced nor deleted: registering its ID
// (a file of a terminal no longer listed) fails as a database that cannot be made does, and deleting its
// terminal as a failed delete does. The file, the list and the rows stay; the log says the change failed.
struct ReadOnlyDatabaseCase {
    const char* name;
    bool listed;  // the file's terminal is in the list (else the file lies in the folder alone)
    std::function<void(ui::Dialog&, ui::test::MessageBoxScript&)> steps;
    const char* message;
    const char* caption;
};

class ReadOnlyDatabaseTest : public TermSelectDlgTest,
                             public ::testing::WithParamInterface<ReadOnlyDatabaseCase> {};

TEST_P(ReadOnlyDatabaseTest, StaysAndTheChangeFails) {
    const ReadOnlyDatabaseCase& c = GetParam();
    AddTerminal("02000200", "倉庫", 0);
    AddTerminal("05000042", "旧送信機", 0);
    // The terminal is deleted and only its database file is recreated, so the file lies in the
    // folder with no list entry.
    if (!c.listed) {
        ASSERT_TRUE(term_select::DeleteTerminal("05000042"));
        FillTerminalDb("05000042", "旧送信機", 3);
    }
    LoadLists();
    const ReadOnlyFile kept(folder_.Path(DbFile("05000042")));
    Run([&](ui::Dialog& d) {
        const std::vector<std::string> rows = Rows(d);
        c.steps(d, script_);
        EXPECT_EQ(Rows(d), rows);
    });
    const auto& calls = script_.Calls();
    // Other boxes, such as confirmations, may come first, so the failure box is looked up by its
    // text.
    const auto failure =
        std::find_if(calls.begin(), calls.end(), [&](const auto& call) { return call.text == c.message; });
    ASSERT_NE(failure, calls.end()) << Boxes().size();
    EXPECT_EQ(failure->caption, c.caption);
    EXPECT_EQ(failure->icon, ui::mb::IconError);
    EXPECT_TRUE(kept.Unchanged());
    EXPECT_EQ(BasicDataName("05000042"), "旧送信機");
    EXPECT_EQ(StoredName("05000042"), c.listed ? "旧送信機" : "");
    EXPECT_EQ(TermCount, c.listed ? 2 : 1);
    // No unfinished-registration mark is left for the ID.
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRegistration::MarkPath("05000042")));
    const std::string log = Log();
    // The last line of the log is its final kLineBytes bytes, and its result field must report the
    // failure.
    ASSERT_GE(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(OpeLogLine::Field(std::string_view(log).substr(log.size() - OpeLogLine::kLineBytes),
                                OpeLogLine::kResult),
              "異常");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadOnlyDatabaseTest,
    ::testing::Values(ReadOnlyDatabaseCase{"RegisterOverAFileNotListed", false,
                                           [](ui::Dialog& d, ui::test::MessageBoxScript& script) {
                                               ui::test::PressKey(d, ui::Key::F3);
                                               ui::test::TypeText(d, "05");
                                               ui::test::PressKey(d, ui::Key::Enter);
                                               ui::test::TypeText(d, "000042");
                                               ui::test::PressKey(d, ui::Key::Enter);
                                               ui::test::PressKey(d, ui::Key::Enter);
                                               ui::test::TypeText(d, "新しい送信機");
                                               ui::test::PressKey(d, ui::Key::F2);
                                               // The entries stay for another try; leaving drops them.
                                               script.Answer(ui::IDYES);
                                               ui::test::PressKey(d, ui::Key::Escape);
                                           },
                                           "MDBの作成に失敗しました。", "作成"},
                      ReadOnlyDatabaseCase{"DeleteItsTerminal", true,
                                           [](ui::Dialog& d, ui::test::MessageBoxScript& script) {
                                               // Row 2 is 05000042, which sorts after 02000200.
                                               ui::test::ClickGridCell(d, D::IDC_LIST, 1, 2);
                                               script.Answer(ui::IDYES);
                                               ui::test::PressKey(d, ui::Key::F4);
                                           },
                                           "送信機登録情報テーブルの削除に失敗しました。", "削除"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TermSelectDlgTest, ADeleteThatEmptiesASearchLeavesNoDeletedDetails) {
    for (const int pcMode : {0, 1}) {
        SCOPED_TRACE(pcMode);
        Settings.PcMode = pcMode;
        // The previous pass deleted every terminal, so the same three can be added again.
        ThreeTerminals();
        script_.Answer(ui::IDYES);
        Run([&](ui::Dialog& d) {
            d.SetDlgItemText(D::IDC_SEARCH_NAME, "本町");
            ui::test::Click(d, D::IDC_SEARCH);
            ASSERT_EQ(Rows(d), (std::vector<std::string>{"10-000100 本町倉庫"}));
            ui::test::PressKey(d, ui::Key::F4);
            EXPECT_TRUE(Rows(d).empty());
            for (const int id : {D::IDC_ID_PREFIX, D::IDC_ID_NUMBER, D::IDC_NAME, D::IDC_TENANT}) {
                EXPECT_EQ(Text(d, id), "") << id;
            }
            ui::test::PressKey(d, ui::Key::Escape);
        });
        // Only the terminal the search found was deleted; the other two are removed so the next
        // pass starts empty.
        EXPECT_EQ(TermCount, 2);
        for (const char* id : {"01000100", "02000200"}) {
            EXPECT_TRUE(term_select::DeleteTerminal(id));
        }
    }
    // PcMode is set back to 0 after the loop.
    Settings.PcMode = 0;
}

}  // namespace
