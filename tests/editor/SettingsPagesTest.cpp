// The pages of a terminal's single-row settings, in the editor as the operator reaches them: load, edit, save
// and read back, each refusal, a failed read and a failed write.
#include <functional>
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CTokuteibiTable.h"
#include "editor/CEntryExitPage.h"
#include "editor/CLanPage.h"
#include "editor/CSchedulePage.h"
#include "editor/CSpecialDayPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/IpAddress.h"

// AddressSanitizer reads this hook at start-up, and this test binary turns off its leak report.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// Base fixture for the single-row settings pages. Each test starts from a mode-2 terminal made by
// MakeTerminal.
class SettingsPageTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        MakeTerminal(2);
    }

    // Selecting the node must show the expected page number. The reference dynamic_cast throws
    // std::bad_cast if the current page is of another type.
    template <class Page>
    Page& Open(CRegEditorDlg& dlg, ui::TreeItem node, int pageNumber) {
        dlg.Tree().SelectItem(node);
        EXPECT_EQ(dlg.CurrentPageNumber(), pageNumber);
        return dynamic_cast<Page&>(*dlg.CurrentPage());
    }
    // These helpers cast a dialog item to its control class. They assume the id exists and has
    // that class.
    static ui::ComboBox& Combo(const ui::Window& w, int id) {
        return *dynamic_cast<ui::ComboBox*>(w.GetDlgItem(id));
    }
    static ui::Button& Box(const ui::Window& w, int id) {
        return *dynamic_cast<ui::Button*>(w.GetDlgItem(id));
    }
    // The item numbers count from 0 and the LAST_UPDATE columns from 1, so item 15 reads
    // LAST_UPDATE16. A missing terminal row or a null column gives "".
    std::string Stamp(int item) {
        const sql::Recordset rs(
            *SystemConn,
            "SELECT LAST_UPDATE" + std::to_string(item + 1) + " FROM M_TERMINFO WHERE TERM_ID = ?", {kTerm});
        return rs.RecordCount() == 0 ? "" : rs.Field(0).value_or("");
    }
    // The three rows of the LAN page.
    void WriteLanRows() {
        // The address row holds the own, gateway and receiver addresses and ports that the LAN
        // page shows.
        ADDRESS_REC address;
        CAddressTable().InitRecord(&address);
        address.TERM_ID = kTerm;
        address.IPADDRESS = {192, 168, 1, 20};
        address.SUBMASK = {255, 255, 255, 0};
        address.GATEWAY = {192, 168, 1, 1};
        address.KEI_PR_ADRS = {10, 0, 0, 1};
        address.KEI_SC_ADRS = {10, 0, 0, 2};
        address.KEI_PR_PORT = 5000;
        address.KEI_SC_PORT = 5001;
        ASSERT_EQ(CAddressTable().WriteRecord(&address), 1);
        // The entry/exit row also carries the FTP columns of the LAN page. Its SEND_ADDRESS and
        // SEND_TIME must survive a LAN save.
        NYUTAI_REC nyutai;
        CNyutaiTable().InitRecord(&nyutai);
        nyutai.TERM_ID = kTerm;
        nyutai.SEND_ADDRESS = "11000000000000000001";
        nyutai.SEND_TIME = "0600";
        nyutai.LAN_PR_ADRS = {10, 0, 1, 1};
        nyutai.LAN_SC_ADRS = {10, 0, 1, 2};
        nyutai.LAN_PR_PORT = 21;
        nyutai.LAN_SC_PORT = 2121;
        ASSERT_EQ(CNyutaiTable().WriteRecord(&nyutai), 1);
        // The mail row gives the server names that the LAN page's server grid shows.
        MAIL_REC mail;
        CMailTable().InitRecord(&mail);
        mail.TERM_ID = kTerm;
        mail.DNSADDRESS = {8, 8, 8, 8};
        mail.RCVSRV_NAME = "pop.example.jp";
        mail.SNDSRV_NAME = "smtp.example.jp";
        ASSERT_EQ(CMailTable().WriteRecord(&mail), 1);
    }
    // Returns the text of every recorded message box, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& c : script_.Calls())
            out.push_back(c.text);
        return out;
    }
};

// ---- weekly schedule ----

class SchedulePageTest : public SettingsPageTest {
  protected:
    // Stores a schedule with use value 2 and weekdays on patterns 1, 2 and 3. Pattern indexes 0
    // and 4 have times and guard modes.
    void SetUp() override {
        SettingsPageTest::SetUp();
        SCHEDULE_REC rec;
        CScheduleTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.SCHEDULE_UMU = 2;
        // Each entry is a day's pattern number: Monday to Friday use 1, Saturday 2 and Sunday 3.
        rec.YOUBI = {1, 1, 1, 1, 1, 2, 3};
        rec.PATTERN[0].KEIBI = 1;
        rec.PATTERN[0].SC_TIME = {"0830", "1730", "____", "____"};
        // Each output code's first two digits are shown as the step's two output lists.
        rec.PATTERN[0].SC_OUT = {"1200", "2100", "0000", "0000"};
        // Pattern index 4 is shown on the special-day tab.
        rec.PATTERN[4].SC_TIME = {"____", "0700", "____", "1900"};
        rec.PATTERN[4].KEIBI = 5;
        rec.UPDATE = "20200101000000";
        ASSERT_EQ(CScheduleTable().WriteRecord(&rec), 1);
    }
    CSchedulePage& Open(CRegEditorDlg& dlg) {
        return SettingsPageTest::Open<CSchedulePage>(dlg, dlg.ScheduleNode, page::Schedule);
    }
    // Reads the stored row back by terminal, and expects exactly one row.
    SCHEDULE_REC Stored() {
        SCHEDULE_REC rec;
        rec.TERM_ID = kTerm;
        EXPECT_EQ(CScheduleTable().ReadRecord(&rec), 1);
        return rec;
    }
};

// The stored week is shown as stored and the page counts as unchanged. F2 and leaving the node
// open no box at all.
TEST_F(SchedulePageTest, ShowsTheStoredWeekAndCountsItUnchanged) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSchedulePage& page = Open(dlg);
        EXPECT_EQ(Combo(page, CSchedulePage::IDC_SCHEDULE_USE).GetCurSel(), 1) << "ＯＲ１ is stored as 2";
        auto& week = page.WeekdayTab();
        EXPECT_TRUE(Box(week, 1261).GetCheck()) << "Monday, pattern 1";
        EXPECT_FALSE(Box(week, 1285).GetCheck());
        EXPECT_TRUE(Box(week, 1290).GetCheck()) << "Saturday, pattern 2";
        EXPECT_TRUE(Box(week, 1315).GetCheck()) << "Sunday, pattern 3";
        EXPECT_EQ(week.GetDlgItemText(1253), "08：30");
        EXPECT_EQ(week.GetDlgItemText(1255), "__：__");
        // KEIBI 1 shows as list index 1, and "1200" fills the two output lists with 1 and 2.
        EXPECT_EQ(Combo(week, 1260).GetCurSel(), 1);
        EXPECT_EQ(Combo(week, 1257).GetCurSel(), 1);
        EXPECT_EQ(Combo(week, 1258).GetCurSel(), 2);
        EXPECT_EQ(Combo(week, 1259).GetCurSel(), -1) << "output 3 is never shown";
        EXPECT_FALSE(week.GetDlgItem(1259)->IsWindowEnabled());
        EXPECT_EQ(page.SpecialDayTab().GetDlgItemText(1271), "07：00");
        // KEIBI 5 of pattern index 4 shows as list index 5 on the special-day tab.
        EXPECT_EQ(Combo(page.SpecialDayTab(), 1268).GetCurSel(), 5);
        EXPECT_FALSE(page.IsModified());
        ui::test::PressKey(page, ui::Key::F2);  // unchanged: not even the question
        dlg.Tree().SelectItem(dlg.SpecialDayNode);
        EXPECT_EQ(dlg.Tree().GetSelectedItem(), dlg.SpecialDayNode);
    });
    EXPECT_TRUE(script_.Calls().empty());
}

// Edits move Tuesday to pattern 2, switch the use list, and change a time, an output and a guard
// mode of pattern 2. A confirmed F2 stores them and stamps item 15.
TEST_F(SchedulePageTest, WeekPatternRoundTrip) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSchedulePage& page = Open(dlg);
        auto& week = page.WeekdayTab();
        Box(week, 1262).SetCheck(false);  // Tuesday off pattern 1 ...
        Box(week, 1286).SetCheck(true);   // ... onto pattern 2
        // List index 2 is stored as use value 1.
        Combo(page, CSchedulePage::IDC_SCHEDULE_USE).SetCurSel(2);
        week.SetDlgItemText(1278, "12：00");
        Combo(week, 1292).SetCurSel(2);
        Combo(week, 1284).SetCurSel(3);
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    ASSERT_EQ(Texts(), std::vector<std::string>{"更新します、よろしいですか？"});
    const SCHEDULE_REC rec = Stored();
    EXPECT_EQ(rec.SCHEDULE_UMU, 1);
    // Tuesday now holds 2. The other days are as seeded.
    EXPECT_EQ(rec.YOUBI, (std::array<std::uint8_t, 7>{1, 2, 1, 1, 1, 2, 3}));
    EXPECT_EQ(rec.PATTERN[1].SC_TIME[1], "1200");
    EXPECT_EQ(rec.PATTERN[1].SC_OUT[1], "2000");
    EXPECT_EQ(rec.PATTERN[1].KEIBI, 3);
    // Patterns the edits did not touch keep their stored times.
    EXPECT_EQ(rec.PATTERN[0].SC_TIME[0], "0830");
    EXPECT_EQ(rec.PATTERN[4].SC_TIME[3], "1900");
    EXPECT_EQ(rec.UPDATE, "20200101000000") << "the row's stamps are written back as read";
    EXPECT_EQ(Stamp(15).size(), 14u) << "item 簡易スケジュール stamped";
}

// Each case is refused by F2 on the tab holding the fault, even when another tab was showing.
// Leaving with Yes hits the same refusal. The texts are the refusal, the leave question and the
// refusal again, and nothing is written or stamped.
TEST_F(SchedulePageTest, RefusalsShowTheirTabAndWriteNothing) {
    struct Case {
        int tabPage;  // 0 weekday, 1 special day
        int control;
        const char* text;
        int startTab;
        const char* message;
        int shownTab;
    };
    const Case cases[] = {
        {1, 1273, "06：00", 0, "設定時刻が昇順ではありません。(特定パターン２）", 1},
        {0, 1254, "08：30", 1, "設定時刻が重複してます。(曜日パターン１）", 0},
        {0, 1254, "1_：3_", 0, "設定時刻が正しくありません。(曜日パターン１）", 0},  // half typed
        {0, 1309, "", 0, "曜日が重複しています。（月曜日）", 0},                     // Monday twice
    };
    for (const Case& c : cases) {
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            CSchedulePage& page = Open(dlg);
            CPatternTabPage& tab =
                c.tabPage == 0 ? static_cast<CPatternTabPage&>(page.WeekdayTab()) : page.SpecialDayTab();
            // Control 1309 is a tick box, not a text field, so the case ticks it instead of
            // typing.
            if (c.control == 1309)
                Box(tab, c.control).SetCheck(true);
            else
                tab.SetDlgItemText(c.control, c.text);
            // The tab is chosen after the edit, so the refusal must switch tabs to show its fault.
            page.SelectTab(c.startTab);
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_EQ(page.CurrentTab(), c.shownTab) << c.message;
            // Leaving with Yes is refused the same way; the operator stays on the node.
            script_.Answer(ui::IDYES);
            dlg.Tree().SelectItem(dlg.EntryExitNode);
            EXPECT_EQ(dlg.CurrentPageNumber(), page::Schedule);
        });
        const auto all = Texts();
        // Only this case's boxes are kept, counted from the size seen before the run.
        const std::vector<std::string> texts(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], c.message);
        EXPECT_EQ(texts[2], c.message);
        EXPECT_EQ(Stored().PATTERN[0].SC_TIME[1], "1730");
        EXPECT_EQ(Stored().YOUBI[0], 1);
    }
    EXPECT_EQ(Stamp(15), "");
}

// With the table gone, the page is not read and its use list and both tabs' controls are disabled.
// Switching tabs still works.
TEST_F(SchedulePageTest, FailedReadLocksBothTabs) {
    Exec("DROP TABLE M_SCHEDULE");
    RunEditor([&](CRegEditorDlg& dlg) {
        CSchedulePage& page = Open(dlg);
        EXPECT_FALSE(page.WasRead());
        EXPECT_FALSE(page.GetDlgItem(CSchedulePage::IDC_SCHEDULE_USE)->IsWindowEnabled());
        EXPECT_FALSE(page.WeekdayTab().GetDlgItem(1253)->IsWindowEnabled());
        EXPECT_FALSE(page.WeekdayTab().GetDlgItem(1261)->IsWindowEnabled());
        EXPECT_FALSE(page.SpecialDayTab().GetDlgItem(1262)->IsWindowEnabled());
        page.SelectTab(1);
        EXPECT_EQ(page.CurrentTab(), 1) << "the tabs can still be looked at";
    });
}

// Leaving with No drops the edit, and reopening reloads the stored guard mode. Leaving with Yes
// stores the edit but sets no item stamp.
TEST_F(SchedulePageTest, LeavingWithYesSavesWithoutStampAndNoRefills) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSchedulePage& page = Open(dlg);
        Combo(page.WeekdayTab(), 1260).SetCurSel(4);
        script_.Answer(ui::IDNO);
        dlg.Tree().SelectItem(dlg.SpecialDayNode);
        EXPECT_EQ(dlg.Tree().GetSelectedItem(), dlg.SpecialDayNode);
        CSchedulePage& again = Open(dlg);
        // Reopening shows list index 1 again, the stored guard mode.
        EXPECT_EQ(Combo(again.WeekdayTab(), 1260).GetCurSel(), 1) << "No dropped the edit";
        Combo(again.WeekdayTab(), 1260).SetCurSel(4);
        script_.Answer(ui::IDYES);
        dlg.Tree().SelectItem(dlg.SpecialDayNode);
        EXPECT_EQ(dlg.Tree().GetSelectedItem(), dlg.SpecialDayNode);
    });
    // The guard mode chosen as index 4 was written when the node was left with Yes.
    EXPECT_EQ(Stored().PATTERN[0].KEIBI, 4);
    EXPECT_EQ(Stamp(15), "") << "only F2 stamps";
}

// Tab from the use list enters the weekday tab, Shift+Tab returns, and Tab from the tab's last
// control reaches the save button. Focus moves asynchronously, so RunUntil waits for each one. F2
// typed inside a tab saves through the schedule page once.
TEST_F(SchedulePageTest, TabKeysCycleThroughTheTabPage) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSchedulePage& page = Open(dlg);
        page.GotoDlgCtrl(CSchedulePage::IDC_SCHEDULE_USE);
        ui::test::PressKey(page, ui::Key::Tab);
        EXPECT_TRUE(ui::test::ReadControl(page.WeekdayTab(), 1267).focused) << "Sunday of pattern 1";
        ui::test::PressKey(page, ui::Key::Tab, true);
        ui::test::RunUntil(
            [&] { return ui::test::ReadControl(page, CSchedulePage::IDC_SCHEDULE_USE).focused; });
        EXPECT_TRUE(ui::test::ReadControl(page, CSchedulePage::IDC_SCHEDULE_USE).focused);
        page.WeekdayTab().FocusLast();
        ui::test::PressKey(page, ui::Key::Tab);
        ui::test::RunUntil([&] { return ui::test::ReadControl(page, ids::IDC_SAVE).focused; });
        EXPECT_TRUE(ui::test::ReadControl(page, ids::IDC_SAVE).focused);
        // F2 typed in a tab acts once, on the schedule page.
        page.WeekdayTab().FocusFirst();
        Combo(page.WeekdayTab(), 1260).SetCurSel(0);
        script_.Answer(ui::IDNO);
        ui::test::PressKey(page.WeekdayTab(), ui::Key::F2);
    });
    // One question for the F2 sent to the tab shows it was handled once.
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します、よろしいですか？"});
}

// ---- special days ----

class SpecialDayPageTest : public SettingsPageTest {
  protected:
    // Stores kind 1 on 5 January in row 1 and kind 2 on 31 December in row 60. Every other row
    // stays as InitRecord set it.
    void SetUp() override {
        SettingsPageTest::SetUp();
        TOKUTEIBI_REC rec;
        CTokuteibiTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.DAY[0] = {1, "0105"};
        rec.DAY[59] = {2, "1231"};
        ASSERT_EQ(CTokuteibiTable().WriteRecord(&rec), 1);
    }
    CSpecialDayPage& Open(CRegEditorDlg& dlg) {
        return SettingsPageTest::Open<CSpecialDayPage>(dlg, dlg.SpecialDayNode, page::SpecialDay);
    }
    TOKUTEIBI_REC Stored() {
        TOKUTEIBI_REC rec;
        rec.TERM_ID = kTerm;
        EXPECT_EQ(CTokuteibiTable().ReadRecord(&rec), 1);
        return rec;
    }
};

// Stored "0105" shows as "01/05" and an unset date as "__/__". A save stores 29 February, clears
// row 60 to kind 0 with an underscore date, accepts a repeated date and stamps item 16.
TEST_F(SpecialDayPageTest, LoadEditSaveReadBack) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CSpecialDayPage& page = Open(dlg);
        EXPECT_EQ(page.GetDlgItemText(CSpecialDayPage::DateId(1)), "01/05");
        EXPECT_EQ(Combo(page, CSpecialDayPage::KindId(1)).GetCurSel(), 1);
        EXPECT_EQ(page.GetDlgItemText(CSpecialDayPage::DateId(60)), "12/31");
        EXPECT_EQ(Combo(page, CSpecialDayPage::KindId(60)).GetCurSel(), 2);
        EXPECT_EQ(page.GetDlgItemText(CSpecialDayPage::DateId(2)), "__/__");
        // The tenant field shows "0001".
        EXPECT_EQ(page.GetDlgItemText(CSpecialDayPage::IDC_SD_TENANT), "0001");
        EXPECT_FALSE(page.IsModified());
        page.SetDlgItemText(CSpecialDayPage::DateId(31), "02/29");
        Combo(page, CSpecialDayPage::KindId(31)).SetCurSel(2);
        page.SetDlgItemText(CSpecialDayPage::DateId(60), "__/__");
        Combo(page, CSpecialDayPage::KindId(60)).SetCurSel(0);
        page.SetDlgItemText(CSpecialDayPage::DateId(46), "01/05");  // the same date twice is fine
        Combo(page, CSpecialDayPage::KindId(46)).SetCurSel(2);
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します、よろしいですか？"});
    const TOKUTEIBI_REC rec = Stored();
    EXPECT_EQ(rec.DAY[30].TOKU_MODE, 2);
    EXPECT_EQ(rec.DAY[30].TOKU_DATE, "0229");
    EXPECT_EQ(rec.DAY[45].TOKU_DATE, "0105");
    EXPECT_EQ(rec.DAY[59].TOKU_MODE, 0);
    EXPECT_EQ(rec.DAY[59].TOKU_DATE, "____");
    EXPECT_EQ(rec.DAY[0].TOKU_DATE, "0105");
    EXPECT_EQ(Stamp(16).size(), 14u) << "item 特定日設定 stamped";
}

// Each refused save names the row reported by the check and writes nothing. The leave question
// between the two refusals makes exactly three boxes.
TEST_F(SpecialDayPageTest, RefusalsNameTheRowAndWriteNothing) {
    struct Edit {
        int row;
        const char* date;
        int kind;
    };
    struct Case {
        std::vector<Edit> edits;
        const char* message;
    };
    const Case cases[] = {
        {{{3, "03/03", 0}, {10, "__/__", 1}}, "日付が入力されていません。No:[ 10 ]"},
        {{{3, "03/03", 0}}, "モードが入力されていません。No:[ 3 ]"},
        {{{4, "02/30", 1}}, "不正な日付入力があります。No:[ 4 ]"},
        {{{5, "04/31", 2}}, "不正な日付入力があります。No:[ 5 ]"},
        {{{6, "1_/2_", 1}}, "不正な日付入力があります。No:[ 6 ]"},  // half typed: not 2 January
    };
    for (const Case& c : cases) {
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            CSpecialDayPage& page = Open(dlg);
            for (const Edit& e : c.edits) {
                page.SetDlgItemText(CSpecialDayPage::DateId(e.row), e.date);
                Combo(page, CSpecialDayPage::KindId(e.row)).SetCurSel(e.kind);
            }
            ui::test::PressKey(page, ui::Key::F2);
            // Leaving with Yes tries the save again and is refused, so the page stays.
            script_.Answer(ui::IDYES);
            dlg.Tree().SelectItem(dlg.EntryExitNode);
            EXPECT_EQ(dlg.CurrentPageNumber(), page::SpecialDay) << c.message;
        });
        const auto all = Texts();
        const std::vector<std::string> texts(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], c.message);
        EXPECT_EQ(texts[2], c.message);
    }
    const TOKUTEIBI_REC rec = Stored();
    // No case stored its date on rows 2 to 10.
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(rec.DAY[static_cast<std::size_t>(n - 1)].TOKU_DATE, "____") << n;
    EXPECT_EQ(Stamp(16), "");
}

// ---- LAN, FTP and mail ----

class LanPageTest : public SettingsPageTest {
  protected:
    // The LAN page reads the address, entry/exit and mail rows, so all three are seeded.
    void SetUp() override {
        SettingsPageTest::SetUp();
        WriteLanRows();
    }
    CLanPage& Open(CRegEditorDlg& dlg) {
        return SettingsPageTest::Open<CLanPage>(dlg, dlg.LanMailNode, page::Lan);
    }
    static ui::IpAddress& Ip(CLanPage& page, int id) {
        return *dynamic_cast<ui::IpAddress*>(page.GetDlgItem(id));
    }
    static ui::CSpreadSheet& Grid(CLanPage& page) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(CLanPage::IDC_SERVERS));
    }
    // Reads one row of the given table by terminal, and expects exactly one row.
    template <class Rec, class Table>
    Rec Read() {
        Rec rec;
        rec.TERM_ID = kTerm;
        EXPECT_EQ(Table().ReadRecord(&rec), 1);
        return rec;
    }
};

// Loading shows the stored addresses and ports and a masked password. Row 1 of the server grid is
// the receive server and row 2 the send server. The save writes all three rows, leaves the
// entry/exit columns alone, and stamps items 14 and 17.
TEST_F(LanPageTest, LoadEditSaveReadBack) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CLanPage& page = Open(dlg);
        std::array<std::uint8_t, 4> b{};
        EXPECT_EQ(Ip(page, CLanPage::IDC_OWN_IP).GetAddress(b), 4);
        EXPECT_EQ(b, (std::array<std::uint8_t, 4>{192, 168, 1, 20}));
        EXPECT_EQ(page.GetDlgItemText(CLanPage::IDC_KEI_SC_PORT), "5001");
        EXPECT_EQ(page.GetDlgItemText(CLanPage::IDC_LAN_LOGIN), "vorn");
        EXPECT_TRUE(ui::test::ReadControl(page, CLanPage::IDC_LAN_PASSWORD).masked)
            << "a password is not shown";
        EXPECT_EQ(Grid(page).GetCellText(CLanPage::kColName, 2), "smtp.example.jp");
        EXPECT_EQ(Grid(page).GetCellText(CLanPage::kColPort, 1), "110");
        EXPECT_FALSE(page.GetDlgItem(CLanPage::IDC_DIGEST)->IsWindowEnabled());
        EXPECT_FALSE(page.IsModified());
        // List index 1 switches DHCP on, and the own address is then kept as stored.
        Combo(page, CLanPage::IDC_DHCP).SetCurSel(1);
        Ip(page, CLanPage::IDC_LAN_SC_ADRS).SetAddress(172, 16, 0, 9);
        page.SetDlgItemText(CLanPage::IDC_LAN_PR_PORT, "990");
        page.SetDlgItemText(CLanPage::IDC_LAN_PASSWORD, "n3w!pass");
        page.SetDlgItemText(CLanPage::IDC_MY_MAIL, std::string(40, 'a'));
        // SMTP authentication index 1 sets all four method flags, which is why their sum is 4.
        Combo(page, CLanPage::IDC_SMTP_AUTH).SetCurSel(1);
        Grid(page).SetCellText(CLanPage::kColPort, 1, "65535");
        // The POP cell's text "あり" is stored as 1.
        Grid(page).SetCellText(CLanPage::kColPop, 1, "あり");
        Grid(page).SetCellText(CLanPage::kColAccount, 2, "user01");
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します、よろしいですか？"});
    const auto address = Read<ADDRESS_REC, CAddressTable>();
    EXPECT_EQ(address.DHCP_UMU, 1);
    EXPECT_EQ(address.IPADDRESS, (std::array<std::uint8_t, 4>{192, 168, 1, 20})) << "kept while DHCP is on";
    const auto nyutai = Read<NYUTAI_REC, CNyutaiTable>();
    EXPECT_EQ(nyutai.LAN_SC_ADRS, (std::array<std::uint8_t, 4>{172, 16, 0, 9}));
    EXPECT_EQ(nyutai.LAN_PR_PORT, 990);
    EXPECT_EQ(nyutai.LAN_PASSWORD, "n3w!pass");
    EXPECT_EQ(nyutai.SEND_ADDRESS, "11000000000000000001") << "the entry/exit columns are not this page's";
    EXPECT_EQ(nyutai.SEND_TIME, "0600");
    const auto mail = Read<MAIL_REC, CMailTable>();
    EXPECT_EQ(mail.MYMAILADDRESS, std::string(40, 'a'));
    EXPECT_EQ(mail.SMTP_LOGIN + mail.SMTP_PLAIN + mail.SMTP_CRAM + mail.SMTP_DIGEST, 4);
    EXPECT_EQ(mail.RCVSRV_PORTNO, 65535);
    EXPECT_EQ(mail.POP_BEFORE_SMTP, 1);
    EXPECT_EQ(mail.SNDSRV_ACCOUNT, "user01");
    EXPECT_EQ(Stamp(14).size(), 14u) << "item ＩＰアドレス設定 stamped";
    EXPECT_EQ(Stamp(17).size(), 14u) << "item 簡易入退設定 stamped: the FTP destinations are of its row";
    // The mail item's column exists only once the management database is of the complete schema.
    EXPECT_EQ(CurrentTerminal.LAST_UPDATE[18].size(), 14u);
}

// Without a mail row, the page still counts as read: the other rows show and the mail fields open
// blank or 0. A save inserts the mail row.
TEST_F(LanPageTest, TerminalWithoutMailRowOpensClearedAndSaveAddsTheRow) {
    Exec("DELETE FROM M_MAIL");
    RunEditor([&](CRegEditorDlg& dlg) {
        CLanPage& page = Open(dlg);
        EXPECT_TRUE(page.WasRead());
        EXPECT_TRUE(page.GetDlgItem(ids::IDC_SAVE)->IsWindowEnabled());
        EXPECT_EQ(page.GetDlgItemText(CLanPage::IDC_KEI_SC_PORT), "5001") << "the other rows are shown";
        EXPECT_EQ(Combo(page, CLanPage::IDC_MAIL_UMU).GetCurSel(), 0);
        EXPECT_EQ(Grid(page).GetCellText(CLanPage::kColPort, 1), "0");
        EXPECT_EQ(Grid(page).GetCellText(CLanPage::kColName, 2), "");
        Combo(page, CLanPage::IDC_MAIL_UMU).SetCurSel(1);
        Grid(page).SetCellText(CLanPage::kColName, 2, "smtp.example.jp");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します、よろしいですか？"});
    const auto mail = Read<MAIL_REC, CMailTable>();
    EXPECT_EQ(mail.MAIL_UMU, 1);
    EXPECT_EQ(mail.SNDSRV_NAME, "smtp.example.jp");
    EXPECT_EQ(mail.RCVSRV_PORTNO, 0);
}

// Each case leaves one box, which carries the message of the check that failed last. With the own
// address and the DNS both cleared, the DNS is named. Nothing is written and item 14 is not
// stamped.
TEST_F(LanPageTest, RefusalsReportTheLastFailingCheck) {
    struct Case {
        std::function<void(CLanPage&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {[](CLanPage& p) {
             // The own address is still checked with DHCP on once it is cleared.
             Combo(p, CLanPage::IDC_DHCP).SetCurSel(1);
             Ip(p, CLanPage::IDC_OWN_IP).ClearAddress();
         },
         "自己ＩＰアドレスに未入力の領域があります。"},
        {[](CLanPage& p) {
             Ip(p, CLanPage::IDC_OWN_IP).ClearAddress();
             Ip(p, CLanPage::IDC_DNS).ClearAddress();
         },
         "ＤＮＳサーバアドレスに未入力の領域があります。"},
        {[](CLanPage& p) { p.SetDlgItemText(CLanPage::IDC_LAN_SC_PORT, ""); },
         "ＦＴＰ転送ポート番号(セカンダリ)が未入力です。"},
        {[](CLanPage& p) { Ip(p, CLanPage::IDC_KEI_SC_ADRS).ClearAddress(); },
         "受信機ＩＰアドレス(セカンダリ)に未入力の領域があります。"},
        {[](CLanPage& p) { Grid(p).SetCellText(CLanPage::kColPort, 1, "70000"); },
         "受信サーバポート番号が不正です(0-65535)"},
        {[](CLanPage& p) { Grid(p).SetCellText(CLanPage::kColName, 2, "smtp..example"); },
         "送信サーバ名称が不正です。"},
    };
    for (const Case& c : cases) {
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            CLanPage& page = Open(dlg);
            c.edit(page);
            ui::test::PressKey(page, ui::Key::F2);
        });
        ASSERT_EQ(script_.Calls().size(), before + 1) << c.message;
        EXPECT_EQ(script_.Calls()[before].text, c.message);
    }
    EXPECT_EQ((Read<NYUTAI_REC, CNyutaiTable>().LAN_SC_PORT), 2121);
    EXPECT_EQ(Stamp(14), "");
}

// The account cell keeps "ab" of the typed "ab c", and the port cell keeps the digits of "58x".
// The POP cell is locked on the send server's row.
TEST_F(LanPageTest, GridCellsKeepOnlyWhatTheTerminalTakes) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CLanPage& page = Open(dlg);
        ui::CSpreadSheet& grid = Grid(page);
        grid.SetActiveCell(CLanPage::kColAccount, 1);
        grid.SetFocus();
        ui::test::TypeText(page, "ab c");
        // Editing ends before the cell text is read, so the grid holds the committed text.
        grid.SetEditing(false);
        EXPECT_EQ(grid.GetCellText(CLanPage::kColAccount, 1), "ab");
        grid.SetActiveCell(CLanPage::kColPort, 2);
        ui::test::TypeText(page, "58x");
        grid.SetEditing(false);
        EXPECT_EQ(grid.GetCellText(CLanPage::kColPort, 2), "58");
        EXPECT_TRUE(grid.IsCellLocked(CLanPage::kColPop, 2));
    });
}

// ---- simple entry/exit ----

class EntryExitPageTest : public SettingsPageTest {
  protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        WriteLanRows();
    }
    CEntryExitPage& Open(CRegEditorDlg& dlg) {
        return SettingsPageTest::Open<CEntryExitPage>(dlg, dlg.EntryExitNode, page::EntryExit);
    }
    NYUTAI_REC Stored() {
        NYUTAI_REC rec;
        rec.TERM_ID = kTerm;
        EXPECT_EQ(CNyutaiTable().ReadRecord(&rec), 1);
        return rec;
    }
};

// The first two SEND_ADDRESS characters are 1, so address boxes 1 and 2 are ticked. The edit
// unticks 1 and ticks 5, which gives "01001" followed by characters 6 to 20 as read. Time "23：45"
// is stored as "2345".
TEST_F(EntryExitPageTest, LoadEditSaveReadBack) {
    RunEditor([&](CRegEditorDlg& dlg) {
        CEntryExitPage& page = Open(dlg);
        EXPECT_TRUE(page.IsDlgButtonChecked(CEntryExitPage::IDC_ADDRESS1));
        EXPECT_TRUE(page.IsDlgButtonChecked(CEntryExitPage::IDC_ADDRESS1 + 1));
        EXPECT_FALSE(page.IsDlgButtonChecked(CEntryExitPage::IDC_ADDRESS1 + 2));
        EXPECT_EQ(page.GetDlgItemText(CEntryExitPage::IDC_SEND_TIME), "06：00");
        EXPECT_FALSE(page.IsModified());
        Combo(page, CEntryExitPage::IDC_INOUT_UMU).SetCurSel(1);
        Combo(page, CEntryExitPage::IDC_SEND_TYPE).SetCurSel(1);
        page.CheckDlgButton(CEntryExitPage::IDC_ADDRESS1, false);
        page.CheckDlgButton(CEntryExitPage::IDC_ADDRESS1 + 4, true);
        page.SetDlgItemText(CEntryExitPage::IDC_SEND_TIME, "23：45");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します、よろしいですか？"});
    const NYUTAI_REC rec = Stored();
    EXPECT_EQ(rec.INOUT_UMU, 1);
    EXPECT_EQ(rec.SEND_TYPE, 1);
    EXPECT_EQ(rec.SEND_ADDRESS, "01001000000000000001") << "characters 6 to 20 as read";
    EXPECT_EQ(rec.SEND_TIME, "2345");
    EXPECT_EQ(rec.LAN_SC_PORT, 2121) << "the FTP columns are not this page's";
    EXPECT_EQ(rec.LAN_LOGINNAME, "vorn");
    EXPECT_EQ(Stamp(17).size(), 14u);
}

// More than two ticks are refused. With entry/exit on, a blank or half-typed time is refused, and
// with it off a blank time is accepted. Answering No to the accepted case keeps SEND_ADDRESS as
// seeded.
TEST_F(EntryExitPageTest, Refusals) {
    struct Case {
        int inout;
        int ticks;  // addresses 1..ticks ticked
        const char* time;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {0, 3, "06：00", "選択数が上限を超えています。（上限数２）"},
        {1, 1, "__：__", "送信時間が設定されていません。"},
        {0, 1, "1_：3_", "送信時間が設定されていません。"},  // half typed: not 13:30
        {0, 2, "__：__", nullptr},                           // off: no time needed
    };
    for (const Case& c : cases) {
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            CEntryExitPage& page = Open(dlg);
            Combo(page, CEntryExitPage::IDC_INOUT_UMU).SetCurSel(c.inout);
            // Addresses 1 to ticks are ticked and all the others unticked, so each case starts
            // from a known set.
            for (int k = 0; k < CEntryExitPage::kAddresses; ++k)
                page.CheckDlgButton(CEntryExitPage::IDC_ADDRESS1 + k, k < c.ticks);
            page.SetDlgItemText(CEntryExitPage::IDC_SEND_TIME, c.time);
            script_.Answer(ui::IDNO);
            ui::test::PressKey(page, ui::Key::F2);
        });
        ASSERT_EQ(script_.Calls().size(), before + 1);
        // A null message means the only box is the usual confirmation.
        EXPECT_EQ(script_.Calls()[before].text,
                  c.message != nullptr ? c.message : "更新します、よろしいですか？");
    }
    EXPECT_EQ(Stored().SEND_ADDRESS, "11000000000000000001");
}

// ---- what every single-row settings page shares: a failed read offers no save, a failed write stamps
// nothing and keeps the page changed ----

struct RecordPageCase {
    const char* name;
    int pageNumber;
    ui::TreeItem CRegEditorDlg::*node;
    const char* table;
    std::function<void(CEditorPage&)> edit;
    const char* readFailed;
    const char* writeFailed;
    int item;
};

// Chooses list index 1 of the combo box with the given id. A control of another type throws
// std::bad_cast.
void PickSecond(CEditorPage& page, int id) {
    dynamic_cast<ui::ComboBox&>(*page.GetDlgItem(id)).SetCurSel(1);
}

// The schedule, special-day and LAN pages share these failure checks. Each test in the suite runs
// once for every row.
const RecordPageCase kRecordPages[] = {
    {"schedule", page::Schedule, &CRegEditorDlg::ScheduleNode, "M_SCHEDULE",
     [](CEditorPage& p) { PickSecond(p, CSchedulePage::IDC_SCHEDULE_USE); },
     "スケジュール情報の読込みに失敗しました。", "スケジュール情報の更新に失敗しました。", 15},
    {"special_days", page::SpecialDay, &CRegEditorDlg::SpecialDayNode, "M_TOKUTEIBI",
     [](CEditorPage& p) {
         p.SetDlgItemText(CSpecialDayPage::DateId(7), "07/07");
         PickSecond(p, CSpecialDayPage::KindId(7));
     },
     "特定日情報の読込みに失敗しました。", "特定日情報の更新に失敗しました。", 16},
    {"lan_mail", page::Lan, &CRegEditorDlg::LanMailNode, "M_MAIL",
     [](CEditorPage& p) { PickSecond(p, CLanPage::IDC_MAIL_UMU); },
     "ＩＰアドレス・メール設定の読込みに失敗しました。", "ＩＰアドレス・メール設定の更新に失敗しました。",
     14},
};

// Parameterised over kRecordPages. All three pages need the LAN rows seeded.
class RecordPageTest : public SettingsPageTest, public testing::WithParamInterface<RecordPageCase> {
  protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        WriteLanRows();
    }
};

// With the page's table dropped, one read-error box with the caption "読込" appears. Save is
// disabled, F2 does nothing, and the node can be left without a question.
TEST_P(RecordPageTest, FailedReadOffersNoSave) {
    const RecordPageCase& c = GetParam();
    Exec(std::string("DROP TABLE ") + c.table);
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.*c.node);
        ASSERT_EQ(dlg.CurrentPageNumber(), c.pageNumber);
        CEditorPage& page = *dlg.CurrentPage();
        EXPECT_FALSE(page.GetDlgItem(ids::IDC_SAVE)->IsWindowEnabled());
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
        dlg.Tree().SelectItem(dlg.TermNode);
        EXPECT_EQ(dlg.Tree().GetSelectedItem(), dlg.TermNode) << "left without a question";
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, c.readFailed);
    EXPECT_EQ(script_.Calls()[0].caption, "読込");
}

// UPDATE and INSERT both fail, so a save can neither change nor add the row. F2, leaving with Yes
// and Escape with Yes each try the save, report its failure and keep the operator on the page. No
// item stamp is set.
TEST_P(RecordPageTest, FailedWriteStampsNothingAndStaysChanged) {
    const RecordPageCase& c = GetParam();
    FailOn("UPDATE", c.table);
    FailOn("INSERT", c.table);
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.*c.node);
        ASSERT_EQ(dlg.CurrentPageNumber(), c.pageNumber);
        CEditorPage& page = *dlg.CurrentPage();
        c.edit(page);
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        dlg.Tree().SelectItem(dlg.TermNode);
        EXPECT_EQ(dlg.CurrentPageNumber(), c.pageNumber) << "a failed save keeps the operator here";
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::Escape);
        EXPECT_FALSE(dlg.IsEnded()) << "nor does ESC close the editor";
    });
    const std::string ask = "データが変更されています。保存して終了しますか？";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"更新します、よろしいですか？", c.writeFailed, ask,
                                                 c.writeFailed, ask, c.writeFailed}));
    EXPECT_EQ(Stamp(c.item), "");
}

// Each instance is named after its row's name field.
INSTANTIATE_TEST_SUITE_P(Pages, RecordPageTest, testing::ValuesIn(kRecordPages),
                         [](const testing::TestParamInfo<RecordPageCase>& info) { return info.param.name; });

}  // namespace
