// Two operators add to one list of a terminal at once. The page of one of them (X) stands on a new entry
// when the other (Y), through a connection of his own on the same database file, stores an entry while X's
// save question is open: after X's page read the list, after its checks, before its write. At the list's
// limit the file then holds the limit and no more, X is told with the list's own box and nothing of his save
// stays; one below it, X's entry takes the next number and Y's stays as Y stored it. Either way the
// terminal's registration write still goes through to the terminal simulator and ends 正常.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../link/OperationScreens.h"
#include "../link/RegistrationFixture.h"
#include "EditorRun.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "db/TableTransaction.h"
#include "db/TermList.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CAccessCtrlPage.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CGuardDestPage.h"
#include "editor/CInputExpPage.h"
#include "editor/COutputExpPage.h"
#include "editor/DeviceSlots.h"
#include "editor/EditorPages.h"
#include "editor/EntryLimit.h"
#include "link/CRegDataRwDlg.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ScreenTest.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "12123456";

// Y's entries, each marked as his where its list keeps a name (a controller: its hold-up number).
constexpr const char* kTheirName = "Ｙの登録";
constexpr const char* kTheirHoldup = "22222222";

struct AddCase {
    const char* name;
    int limit;
    // The entries 1 to n the terminal holds when X's editor opens.
    void (*hold)(int n);
    // X's page of a new entry, from its add command, edited with X's mark.
    CEditorPage& (*openNew)(CRegEditorDlg& dlg);
    // Y stores entry `number` of the list, with his mark.
    void (*theyAdd)(DbConnection& other, int number);
    const char* full;  // the list's box at its limit
    const char* ourMark;
    const char* theirMark;
    // The entries the terminal holds.
    int (*count)();
    // The numbers of the entries carrying a mark: ?1 the terminal, ?2 the mark.
    const char* numbersMarked;
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

sql::Connection& Term() {
    return *TermConn;
}

// The terminal's rows in a table.
int CountRows(const std::string& table) {
    const sql::Recordset rs(Term(), "SELECT COUNT(*) FROM " + table + " WHERE TERM_ID = ?", {kTerm});
    return text::AtoI(rs.Field(0).value_or(""));
}

// The terminal's devices of a kind, as its configuration row holds them.
int Configured(editor::DeviceKind kind) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = kTerm;
    EXPECT_EQ(CTermConstructTable().ReadRecord(config), 1);
    return editor::CountConfiguredDevices(config, static_cast<int>(kind));
}

// Flags 1 to n of a numbered run of the configuration set.
void SetFlags(const char* run, int n) {
    for (int k = 1; k <= n; ++k)
        Term().Execute(text::StrPrintf("UPDATE M_TERMCONSTRUCT SET %s%d_UMU = 1", run, k));
}

void StoreGuard(DbConnection& slot, int number, const std::string& name) {
    KEIBISAKI_REC rec;
    CKeibisakiTable(slot).InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.KEIBISAKI_NO = text::StrPrintf("%02d", number);
    rec.TENANTO_ID = text::StrPrintf("%04d", 5000 + number);
    rec.KEIBISAKI_NAME = name;
    rec.KEIBISAKI_RNAME = name;
    EXPECT_EQ(CKeibisakiTable(slot).InsertRecord(&rec), 1) << number;
}

// Destination 01, the terminal's own, comes with its registration.
void HoldGuards(int n) {
    for (int k = 2; k <= n; ++k)
        StoreGuard(TermConn, k, "棟" + std::to_string(k));
}

void StoreController(DbConnection& slot, int number, const std::string& holdup) {
    TableTransaction transaction(*slot);
    CARDDEV_REC rec;
    CCardDevTable(slot).InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.ERIA_IDX = static_cast<std::uint8_t>(number);
    rec.HOLDUP_NUMBER = holdup;
    EXPECT_EQ(CCardDevTable(slot).InsertRecord(&rec), 1) << number;
    slot->Execute(text::StrPrintf("UPDATE M_TERMCONSTRUCT SET CARDREADER%d_UMU = 1", number));
    transaction.Commit();
}

// A device's first channel named, with its flag, in one transaction.
template <class Table, class Rec>
void StoreDevice(DbConnection& slot, char letter, const char* run, int number, std::string Rec::*name) {
    TableTransaction transaction(*slot);
    Rec rec;
    Table(slot).InitRecord(&rec);
    rec.TERM_ID = kTerm;
    rec.SOUCHI_ID = text::StrPrintf("%c%02d", letter, number);
    rec.CHID = 1;
    rec.*name = kTheirName;
    EXPECT_EQ(Table(slot).WriteRecord(&rec), 1) << number;
    slot->Execute(text::StrPrintf("UPDATE M_TERMCONSTRUCT SET %s%d_UMU = 1", run, number));
    transaction.Commit();
}

void SetText(CEditorPage& page, int id, const std::string& text) {
    page.SetDlgItemText(id, text);
    page.OnCommand(id, ui::Notify::Change);
}

// The name of the grid's first row typed, as the grid reports a changed cell.
void NameFirstRow(CEditorPage& page, int grid, const std::string& name) {
    dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(grid))->SetCellText(1, 1, name);
    ui::GridEventArgs e{.col = 1, .row = 1};
    page.OnGridEvent(grid, ui::GridEvent::CellChanged, e);
}

// The page the device configuration page's add command opens.
CEditorPage& AddFromDeviceConfig(CRegEditorDlg& dlg, int button, int page) {
    EXPECT_EQ(dlg.CurrentPageNumber(), page::DeviceConfig);
    dlg.CurrentPage()->OnCommand(button, ui::Notify::Clicked);
    ui::test::RunUntil([&] { return dlg.CurrentPageNumber() == page; });
    EXPECT_EQ(dlg.CurrentPageNumber(), page);
    return *dlg.CurrentPage();
}

const AddCase kCases[] = {
    {"GuardDestinationPage", 64, &HoldGuards,
     [](CRegEditorDlg& dlg) -> CEditorPage& {
         dlg.Tree().SelectItem(dlg.GuardNodes[0]);
         dlg.CurrentPage()->OnCommand(CGuardDestPage::IDC_ADD, ui::Notify::Clicked);
         ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.GuardNodes[0]) == "00-新規警備先"; });
         CEditorPage& page = *dlg.CurrentPage();
         SetText(page, CGuardDestPage::IDC_TENANT, "0999");
         SetText(page, CGuardDestPage::IDC_NAME, "Ｘの登録");
         SetText(page, CGuardDestPage::IDC_SHORT_NAME, "Ｘ");
         return page;
     },
     [](DbConnection& other, int number) { StoreGuard(other, number, kTheirName); },
     "警備先登録件数が最大(64)に達しています。", "Ｘの登録", kTheirName,
     [] { return CountRows("M_KEIBISAKI"); },
     "SELECT CAST(KEIBISAKI_NO AS INTEGER) FROM M_KEIBISAKI WHERE TERM_ID = ?1 AND KEIBISAKI_NAME = ?2"},
    // The save of the device configuration makes the terminal's own destination when its tenant has none.
    {"OwnGuardDestinationOfTheDeviceConfiguration", 64,
     [](int n) {
         HoldGuards(n);
         Term().Execute("UPDATE M_KEIBISAKI SET TENANTO_ID = '0100' WHERE KEIBISAKI_NO = '01'");
     },
     [](CRegEditorDlg& dlg) -> CEditorPage& {
         CEditorPage& page = *dlg.CurrentPage();
         SetText(page, CDeviceConfigPage::IDC_NAME, "Ｘの登録");
         return page;
     },
     [](DbConnection& other, int number) { StoreGuard(other, number, kTheirName); },
     "警備先登録件数が最大(64)に達しています", "Ｘの登録", kTheirName,
     [] { return CountRows("M_KEIBISAKI"); },
     "SELECT CAST(KEIBISAKI_NO AS INTEGER) FROM M_KEIBISAKI WHERE TERM_ID = ?1 AND KEIBISAKI_NAME = ?2"},
    {"InputDeviceOfTheDeviceConfiguration", 10, [](int n) { SetFlags("INDEVICE", n); },
     [](CRegEditorDlg& dlg) -> CEditorPage& {
         CEditorPage& page = AddFromDeviceConfig(dlg, CDeviceConfigPage::IDC_ADD_INPUT, page::InputExp);
         NameFirstRow(page, CInputExpPage::IDC_INPUTS, "Ｘの登録");
         return page;
     },
     [](DbConnection& other, int number) {
         StoreDevice<CInputDevTable>(other, 'I', "INDEVICE", number, &INPUTDEV_REC::SENCER_NAME);
     },
     "入力装置登録件数が最大(10)に達しています。", "Ｘの登録", kTheirName,
     [] { return Configured(editor::DeviceKind::Input); },
     "SELECT CAST(SUBSTR(SOUCHI_ID, 2) AS INTEGER) FROM M_INPUTDEV WHERE TERM_ID = ?1 AND SENCER_NAME = ?2"},
    {"OutputDeviceOfTheDeviceConfiguration", 10, [](int n) { SetFlags("OUTDEVICE", n); },
     [](CRegEditorDlg& dlg) -> CEditorPage& {
         CEditorPage& page = AddFromDeviceConfig(dlg, CDeviceConfigPage::IDC_ADD_OUTPUT, page::OutputExp);
         NameFirstRow(page, COutputExpPage::IDC_GRID, "Ｘの登録");
         return page;
     },
     [](DbConnection& other, int number) {
         StoreDevice<COutputDevTable>(other, 'O', "OUTDEVICE", number, &OUTPUTDEV_REC::SETTEN_NAME);
     },
     "出力装置登録件数が最大(10)に達しています。", "Ｘの登録", kTheirName,
     [] { return Configured(editor::DeviceKind::Output); },
     "SELECT CAST(SUBSTR(SOUCHI_ID, 2) AS INTEGER) FROM M_OUTPUTDEV WHERE TERM_ID = ?1 AND SETTEN_NAME = ?2"},
    {"AccessControllerOfTheDeviceConfiguration", 64,
     [](int n) {
         for (int k = 1; k <= n; ++k)
             StoreController(TermConn, k, "12345678");
     },
     [](CRegEditorDlg& dlg) -> CEditorPage& {
         CEditorPage& page = AddFromDeviceConfig(dlg, CDeviceConfigPage::IDC_ADD_CTRL, page::AccessCtrl);
         SetText(page, CAccessCtrlPage::IDC_HOLDUP, "11111111");
         return page;
     },
     [](DbConnection& other, int number) { StoreController(other, number, kTheirHoldup); },
     "ｱｸｾｽｺﾝﾄﾛｰﾗ登録件数が最大(64)に達しています。", "11111111", kTheirHoldup,
     [] { return Configured(editor::DeviceKind::AccessCtrl); },
     "SELECT ERIA_IDX FROM M_CARDDEV WHERE TERM_ID = ?1 AND HOLDUP_NUMBER = ?2"},
};

class AddAtTheLimit : public RegistrationFixture, public ::testing::WithParamInterface<AddCase> {
  protected:
    void SetUp() override {
        RegistrationFixture::SetUp();
        Register(kTerm, 0, "上限のビル");
        Select(kTerm);
        Term().Execute("UPDATE M_KIHON SET CARD_OPEMODE = 1");  // a new terminal's mode is "not set"
        auto conn = std::make_shared<sql::Connection>();
        conn->Open(*DbPaths::TermDbPath(kTerm));
        other_.Reset(std::move(conn));
    }
    void TearDown() override {
        other_.Reset();
        RegistrationFixture::TearDown();
    }

    // When Y stores his entry: after X's page opened on its new one, or while X's first box stands (after the
    // page's own checks, before its write).
    enum class TheirAdd { BeforeTheSave, WhileTheQuestionStands };

    // With `held` entries, X's page on a new one, Y's entry stored, and X's save (F2, Yes to the first box).
    void Race(int held, TheirAdd when, bool saved) {
        const AddCase& c = GetParam();
        c.hold(held);
        RunRegEditor([&](CRegEditorDlg& dlg) {
            CEditorPage& page = c.openNew(dlg);
            ASSERT_TRUE(page.IsModified());
            if (when == TheirAdd::BeforeTheSave) {
                c.theyAdd(other_, held + 1);
                boxes_.Answer(ui::IDYES);
            } else {
                boxes_.Answer(ui::IDYES, [&] { c.theyAdd(other_, held + 1); });
            }
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_EQ(page.IsModified(), !saved);
        });
        if (when == TheirAdd::WhileTheQuestionStands) {
            EXPECT_EQ(boxes_.UnusedAnswers(), 0u) << "no box asked before the save";
        }
    }

    // At the limit: the list's box last, the file at the limit with Y's entry as its last, nothing of X's.
    void ExpectToldAtTheLimit(TheirAdd when) {
        const AddCase& c = GetParam();
        Race(c.limit - 1, when, false);
        ASSERT_FALSE(boxes_.Calls().empty());
        const ui::test::MessageBoxCall& told = boxes_.Calls().back();
        EXPECT_EQ(told.text, c.full);
        EXPECT_EQ(told.caption, "確認");
        EXPECT_EQ(told.icon, ui::mb::IconQuestion);
        EXPECT_EQ(c.count(), c.limit);
        EXPECT_EQ(Marked(c.theirMark), std::vector<int>{c.limit});
        EXPECT_TRUE(Marked(c.ourMark).empty()) << "nothing of the refused save stays";
    }

    // The numbers of the entries that carry `mark`.
    std::vector<int> Marked(const std::string& mark) const {
        std::vector<int> numbers;
        for (sql::Recordset rs(Term(), GetParam().numbersMarked, {kTerm, mark}); !rs.IsEOF(); rs.MoveNext())
            numbers.push_back(text::AtoI(rs.Field(0).value_or("")));
        return numbers;
    }

    // F8 on the registration read/write screen and OK to its question, the terminal simulator on the cable:
    // the session runs to its end, the terminal stores what it received, and the log says 正常.
    void ExpectRegistrationWrite() {
        const fs::path stored = dir_ / "stored.bin";
        StartSim({"--store", stored.string()}, false);
        CRegDataRwDlg rw;
        rw.SetSessionTimeScale(scale_);
        ASSERT_TRUE(rw.Create(nullptr));
        rw.ShowWindow(true);
        boxes_.Answer(ui::IDOK);
        ui::test::PressKey(rw, ui::Key::F8);
        ASSERT_NE(rw.Session(), nullptr) << boxes_.Calls().back().text;
        ASSERT_TRUE(ui::test::RunUntil([&] { return rw.Session() == nullptr; }, 60000));
        rw.DestroyWindow();
        const std::string log = OperationLogText();
        ASSERT_GE(log.size(), OpeLogLine::kLineBytes);
        const std::string last = log.substr(log.size() - OpeLogLine::kLineBytes);
        EXPECT_EQ(LogField(last, OpeLogLine::kDetail), "工注書込");
        EXPECT_EQ(LogField(last, OpeLogLine::kResult), "正常");
        ASSERT_TRUE(fs::exists(stored));
        EXPECT_GT(fs::file_size(stored), 0u);
    }

    DbConnection other_;  // Y's program
};

// Y's entry stored before the save, after the page counted one place left when it opened.
TEST_P(AddAtTheLimit, AnEntryAddedBeforeTheSaveLeavesTheSaveToldAndTheTerminalStillTakesItsWrite) {
    ExpectToldAtTheLimit(TheirAdd::BeforeTheSave);
    ExpectRegistrationWrite();
}

TEST_P(AddAtTheLimit, AnEntryAddedWhileTheQuestionStandsLeavesTheSaveToldAndTheTerminalStillTakesItsWrite) {
    ExpectToldAtTheLimit(TheirAdd::WhileTheQuestionStands);
    ExpectRegistrationWrite();
}

TEST_P(AddAtTheLimit, BelowTheLimitTheLaterSaveTakesTheNextNumberAndLeavesTheOtherEntry) {
    const AddCase& c = GetParam();
    Race(c.limit - 2, TheirAdd::WhileTheQuestionStands, true);
    for (const ui::test::MessageBoxCall& call : boxes_.Calls())
        EXPECT_NE(call.text, c.full);
    EXPECT_EQ(c.count(), c.limit);
    EXPECT_EQ(Marked(c.theirMark), std::vector<int>{c.limit - 1});
    EXPECT_EQ(Marked(c.ourMark), std::vector<int>{c.limit});
    ExpectRegistrationWrite();
}

INSTANTIATE_TEST_SUITE_P(Lists, AddAtTheLimit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AddCase>& info) {
                             return std::string(info.param.name);
                         });

// In a small-mode terminal a list's limit lies below its numbers: the stored entries reach it with a number
// below the limit still free (one taken above it). The take counts them, in the transaction of the save.
class SmallModeLimit : public RegistrationFixture {};

TEST_F(SmallModeLimit, AListAtItsLimitWithAFreeNumberBelowItIsFull) {
    Register(kTerm, 2, "小型のビル");
    Select(kTerm);
    const struct {
        const char* name;
        void (*hold)();
        int (*take)();
    } cases[] = {
        {"guard destinations 01-04 and 06 of 5",
         [] {
             for (const int k : {2, 3, 4, 6})
                 StoreGuard(TermConn, k, "棟" + std::to_string(k));
         },
         [] { return editor::TakeGuardDestNumber(editor::GuardDestLimit(2)); }},
        {"input device 2 of 1", [] { Term().Execute("UPDATE M_TERMCONSTRUCT SET INDEVICE2_UMU = 1"); },
         [] { return editor::TakeDeviceNumber(editor::DeviceKind::Input, editor::InputDevLimit(2)); }},
        {"access controllers 1-10 and 12 of 11",
         [] {
             for (const int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12})
                 StoreController(TermConn, k, "12345678");
         },
         [] { return editor::TakeDeviceNumber(editor::DeviceKind::AccessCtrl, editor::AccessCtrlLimit(2)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        TableTransaction transaction(*TermConn);
        EXPECT_EQ(c.take(), editor::kListFull);
    }
}

}  // namespace
