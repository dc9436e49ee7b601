// The update date a page's save stamps, as the operator finds it afterwards: the terminal selection's date
// grid and the registration read/write screen's grid show the new date on the row of the page's own item, and
// keep the old one on every other row. The grids list the items of terminal modes 2 and 3 in an order of
// their own, so a page stamping a neighbour's item shows its date on the wrong row.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ListedTerminalFixture.h"
#include "app/CTermSelectDlg.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CEntryExitPage.h"
#include "editor/CGuardDestPage.h"
#include "editor/CLanPage.h"
#include "editor/CLinePage.h"
#include "editor/CSchedulePage.h"
#include "editor/CSpecialDayPage.h"
#include "editor/EditorPages.h"
#include "link/CRegDataRwDlg.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

namespace {

constexpr const char* kOldStamp = "20240102030405";
constexpr const char* kOldDate = "2024/01/02 03:04:05";
constexpr int kRows = 19;

using F = ListedTerminalFixture;

struct PageCase {
    const char* name;
    int page;
    ui::TreeItem (*node)(const CRegEditorDlg&);
    std::function<void(CEditorPage&)> edit;
    std::set<std::string> rows;  // the labels of the items the save stamps
};

const PageCase kPages[] = {
    // The page writes its stamp with the rest of the terminal's list row itself.
    {"DeviceConfig",
     page::DeviceConfig,
     [](const CRegEditorDlg& d) { return d.TermNode; },
     [](CEditorPage& p) { F::Type(p, CDeviceConfigPage::IDC_NAME, "新本社ビル"); },
     {"機器構成"}},
    {"GuardDest",
     page::GuardDest,
     [](const CRegEditorDlg& d) { return d.GuardNodes[0]; },
     [](CEditorPage& p) { F::Type(p, CGuardDestPage::IDC_NAME, "新館"); },
     {"警備先情報"}},
    {"Line",
     page::Line,
     [](const CRegEditorDlg& d) { return d.SystemNodes[0]; },
     [](CEditorPage& p) { F::PickOther(p, CLinePage::IDC_TEIJI_TUHO); },
     {"基本データ"}},
    {"Schedule",
     page::Schedule,
     [](const CRegEditorDlg& d) { return d.ScheduleNode; },
     [](CEditorPage& p) { F::PickOther(p, CSchedulePage::IDC_SCHEDULE_USE); },
     {"簡易スケジュール"}},
    {"SpecialDay",
     page::SpecialDay,
     [](const CRegEditorDlg& d) { return d.SpecialDayNode; },
     [](CEditorPage& p) {
         p.SetDlgItemText(CSpecialDayPage::DateId(7), "07/07");
         F::PickOther(p, CSpecialDayPage::KindId(7));
     },
     {"特定日設定"}},
    {"EntryExit",
     page::EntryExit,
     [](const CRegEditorDlg& d) { return d.EntryExitNode; },
     [](CEditorPage& p) { F::PickOther(p, CEntryExitPage::IDC_SEND_TYPE); },
     {"簡易入退設定"}},
    // The FTP destinations it edits are of the entry/exit item's row.
    {"Lan",
     page::Lan,
     [](const CRegEditorDlg& d) { return d.LanMailNode; },
     [](CEditorPage& p) { F::PickOther(p, CLanPage::IDC_MAIL_UMU); },
     {"ＩＰアドレス設定", "簡易入退設定", "メール設定"}},
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemDatesTest : public ListedTerminalFixture, public testing::WithParamInterface<PageCase> {
  protected:
    // The listed terminal with every item dated long ago.
    void SetUp() override {
        ListedTerminalFixture::SetUp();
        CurrentTerminal.LAST_UPDATE.fill(kOldStamp);
        ASSERT_EQ(CTermInfoTable().WriteRecord(CurrentTerminal), 1);
        LoadList();
    }

    // The item name and the update date of each row of a date grid.
    static std::vector<std::pair<std::string, std::string>> Dates(ui::Dialog& dlg, int grid) {
        auto& sheet = dynamic_cast<ui::CSpreadSheet&>(*dlg.GetDlgItem(grid));
        std::vector<std::pair<std::string, std::string>> rows;
        for (int r = 1; r <= kRows; ++r)
            rows.emplace_back(sheet.GetCellText(1, r), sheet.GetCellText(2, r));
        return rows;
    }
    static void ExpectNewDateOnlyOn(const std::vector<std::pair<std::string, std::string>>& rows,
                                    const std::set<std::string>& stamped) {
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
        for (const auto& [item, date] : rows) {
            if (stamped.contains(item)) {
                EXPECT_NE(date, kOldDate) << item;
                EXPECT_EQ(date.size(), std::string(kOldDate).size()) << item;
            } else {
                EXPECT_EQ(date, kOldDate) << item;
            }
        }
    }
};

TEST_P(ItemDatesTest, TheSavedPagesDateShowsOnItsOwnRowInBothGrids) {
    const PageCase& c = GetParam();
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(c.node(dlg));
        ASSERT_EQ(dlg.CurrentPageNumber(), c.page);
        CEditorPage& page = *dlg.CurrentPage();
        c.edit(page);
        ASSERT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    // Only the question whether to save (each page words it its own way).
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].rfind("更新します", 0), 0u) << BoxTexts()[0];

    CTermSelectDlg select;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        SCOPED_TRACE("terminal selection");
        ExpectNewDateOnlyOn(Dates(d, CTermSelectDlg::IDC_ITEMS), c.rows);
        d.EndDialog(ui::IDCANCEL);
    });
    select.DoModal();

    CRegDataRwDlg readWrite;
    ASSERT_TRUE(readWrite.Create(nullptr));
    {
        SCOPED_TRACE("registration read/write");
        ExpectNewDateOnlyOn(Dates(readWrite, CRegDataRwDlg::IDC_GRID), c.rows);
    }
    readWrite.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Pages, ItemDatesTest, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<PageCase>& info) { return info.param.name; });

}  // namespace
