// A terminal copied in terminal selection under a tenant other than its source's, in each terminal mode: the
// list row, the basic data, the registration write's record 1000 and the link's ID area carry the one tenant
// typed for it, and a backup, a deletion in terminal selection and a restore give the list row and every
// table back.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../regdata/FullRegImage.h"
#include "BackupFixture.h"
#include "app/CTermSelectDlg.h"
#include "app/TermSelection.h"
#include "core/CCopySourceDlg.h"
#include "link/NewTerminalRead.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "regdata/CRegDataConv.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using D = CTermSelectDlg;

constexpr const char* kSourceTenant = "0046";
constexpr const char* kCopyTenant = "0050";
constexpr const char* kCopyName = "新館コピー";

class CopiedTerminalTenant : public BackupFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        ui::test::ModalHook::Clear();
        BackupFixture::SetUp();
        CurrentUser = USER_REC{};
        CurrentUser.USER_NAME = "operator";
        CurrentUser.USER_KENGEN = 1;
        script_.Install();
        // Modes 1 and 3 take only IDs whose number starts with "00".
        const bool zeroes = GetParam() == 1 || GetParam() == 3;
        source_ = zeroes ? "24001357" : "24681357";
        copy_ = zeroes ? "24009001" : "24999001";
    }
    void TearDown() override {
        script_.Uninstall();
        ui::test::ModalHook::Clear();
        CurrentTerminal = TERMINFO_REC{};
        BackupFixture::TearDown();
    }

    // The source as a registration read stores it: tenant 0046 in its list row, its basic data and its own
    // guard destination (the first).
    void RegisterSource(int mode) {
        regimage::Image im = regimage::FullImage(mode, source_.c_str());
        // (Span(): Qt's "slots" keyword hides the member of that name.)
        for (const char* key : {"1000", "7000"}) {
            const int at = im.Find(key);
            ASSERT_GE(at, 0) << key;
            std::copy_n(kSourceTenant, 4, im.Span()[static_cast<std::size_t>(at)].begin() + 12);
        }
        TERMINFO_REC rec;
        rec.TERM_ID = source_;
        rec.TENANTO_ID = kSourceTenant;
        rec.TERM_NAME = "本館";
        rec.TUHO_MODE = mode;
        ASSERT_EQ(RegisterReadTerminal(rec, im.ConstSpan()), NewTerminalRead::Registered);
        CDbAccess::DisconnectTermDb();
    }

    // Terminal selection with `steps` inside it; ESC afterwards when it is still open.
    static void InSelection(const std::function<void(ui::Dialog&)>& steps) {
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            steps(d);
            if (!d.IsEnded()) {
                ui::test::PressKey(d, ui::Key::Escape);
            }
        });
        D dlg;
        dlg.DoModal();
    }
    static ui::CSpreadSheet& Grid(ui::Dialog& d, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(id));
    }
    // Clicks the row of the grid whose first column reads `text`.
    static void ClickRow(ui::Dialog& d, int id, const std::string& text) {
        ui::CSpreadSheet& grid = Grid(d, id);
        for (int r = 1; r <= grid.GetRowCount(); ++r) {
            if (grid.GetCellText(1, r) == text) {
                ASSERT_TRUE(ui::test::ClickGridCell(d, id, 1, r));
                return;
            }
        }
        ADD_FAILURE() << text << " is not listed";
    }
    static std::string Text(ui::Dialog& d, int id) { return ui::test::ReadControl(d, id).text; }

    // What the list row of the terminal says in terminal selection: its tenant, name and mode.
    std::string ListedInSelection(const std::string& id) {
        std::string shown;
        InSelection([&](ui::Dialog& d) {
            ClickRow(d, D::IDC_LIST, term_select::DisplayId(id));
            shown = Text(d, D::IDC_TENANT) + " " + Text(d, D::IDC_NAME) + " " +
                    std::to_string(ui::test::ReadControl(d, D::IDC_MODE).selected);
        });
        return shown;
    }

    // The tenant of record 1000 as the registration write builds it for the current terminal.
    static std::string WrittenTenant() {
        regimage::Image out;
        int count = 0;
        if (CRegDataConv().ExportRegRecords(CurrentTerminal.TERM_ID, out.Span(), &count) != 1) {
            return "<no export>";
        }
        const int at = out.Find("1000");
        if (at < 0) {
            return "<no record 1000>";
        }
        const regrec::Slot& basic = out.Span()[static_cast<std::size_t>(at)];
        return std::string(basic.begin() + 12, basic.begin() + 16);
    }

    // The first field of a query on the copy's database, with the copy's ID as its parameter.
    std::string OfCopy(const std::string& query) const {
        sql::Connection db = Open(copy_);
        const sql::Recordset rs(db, query, {copy_});
        return rs.RecordCount() == 0 ? "<no row>" : rs.Field(0).value_or("<NULL>");
    }

    // A table's rows as text, one line a row, so that a difference shows as the lines that differ.
    static std::string Lines(const std::vector<Row>& rows) {
        std::string text;
        for (const Row& row : rows) {
            for (const auto& [column, value] : row) {
                text += column + "=" + value.value_or("NULL") + " ";
            }
            text += "\n";
        }
        return text;
    }

    ui::test::MessageBoxScript script_;
    std::string source_;
    std::string copy_;
};

TEST_P(CopiedTerminalTenant, HasTheTenantTypedForItInEveryPlaceAndAfterARestore) {
    const int mode = GetParam();
    RegisterSource(mode);
    TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());

    // A new terminal with its own tenant, copied from the source, saved and selected as an operator does it.
    script_.Answer(ui::IDYES);  // "コピー元(ID:...)が選択されていますが、コピーを実行しますか？"
    InSelection([&](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::F3);
        ui::test::TypeText(d, copy_.substr(0, 2));
        ui::test::PressKey(d, ui::Key::Enter);
        ui::test::TypeText(d, copy_.substr(2));
        ui::test::PressKey(d, ui::Key::Enter);
        ui::test::TypeText(d, "50");
        ui::test::PressKey(d, ui::Key::Enter);
        ASSERT_EQ(Text(d, D::IDC_TENANT), kCopyTenant);
        ui::test::TypeText(d, kCopyName);
        ASSERT_TRUE(ui::test::ChooseComboItem(d, D::IDC_MODE, mode));
        ui::test::ModalHook::Push([&](ui::Dialog& chooser) {
            ClickRow(chooser, CCopySourceDlg::IDC_GRID, source_);
            ui::test::PressKey(chooser, ui::Key::F1);
        });
        ui::test::PressKey(d, ui::Key::F5);
        ui::test::PressKey(d, ui::Key::F2);
        EXPECT_EQ(Text(d, D::IDC_TENANT), kCopyTenant) << "the saved row";
        ui::test::PressKey(d, ui::Key::F1);
    });
    for (const ui::test::MessageBoxCall& call : script_.Calls()) {
        ASSERT_EQ(call.caption, "確認") << call.text;
    }
    ASSERT_EQ(CurrentTerminal.TERM_ID, copy_) << "registered and selected";

    // The list row, the basic data, the record 1000 of a registration write and the ID area of the link
    // (which it takes from the current terminal) name one tenant.
    EXPECT_EQ(CurrentTerminal.TENANTO_ID, kCopyTenant);
    EXPECT_EQ(OfCopy("SELECT TENANTO_ID FROM M_KIHON WHERE TERM_ID = ?"), kCopyTenant);
    EXPECT_EQ(OfCopy("SELECT count(*) FROM M_KEIBISAKI WHERE TERM_ID = ? AND TENANTO_ID = '0050'"), "1")
        << "its own guard destination";
    EXPECT_EQ(WrittenTenant(), CurrentTerminal.TENANTO_ID);
    const TERMINFO_REC listed = CurrentTerminal;
    const std::string shown = ListedInSelection(copy_);
    EXPECT_EQ(shown, std::string(kCopyTenant) + " " + kCopyName + " " + std::to_string(mode));

    // Backup, deletion in terminal selection, restore: the list row and every table come back.
    CDbAccess::DisconnectTermDb();
    const std::map<std::string, std::vector<Row>> stored = AsRestored(SetTables(copy_), mode);
    ASSERT_EQ(procs_.BackupTerminal(copy_), 0);
    script_.Answer(ui::IDYES);  // the deletion's question
    InSelection([&](ui::Dialog& d) {
        ClickRow(d, D::IDC_LIST, term_select::DisplayId(copy_));
        ui::test::PressKey(d, ui::Key::F4);
    });
    ASSERT_EQ(procs_.FindTerminalInfo(copy_), 0) << "deleted";
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].tenant, kCopyTenant) << "the restore's listing";
    ASSERT_EQ(procs_.RestoreTerminal(copy_, sets[0].name, sets[0].tenant, text::AtoI(sets[0].kind)), 0)
        << ErrorFile();
    EXPECT_TRUE(messages_.empty()) << messages_.front().text;

    TERMINFO_REC restored;
    restored.TERM_ID = copy_;
    ASSERT_EQ(CTermInfoTable().ReadRecord(restored), 1);
    EXPECT_EQ(restored.TENANTO_ID + " " + restored.TERM_NAME + " " + std::to_string(restored.TUHO_MODE),
              listed.TENANTO_ID + " " + listed.TERM_NAME + " " + std::to_string(listed.TUHO_MODE));
    EXPECT_EQ(ListedInSelection(copy_), shown);
    const std::map<std::string, std::vector<Row>> back = SetTables(copy_);
    for (const auto& [table, rows] : stored) {
        EXPECT_EQ(Lines(back.at(table)), Lines(rows)) << table;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CopiedTerminalTenant, ::testing::Values(0, 1, 2, 3));

}  // namespace
