#include <gtest/gtest.h>

#include "app/COpeHistoryDlg.h"
#include "core/OperationLog.h"
#include "platform/ui/CSpreadSheet.h"
#include "tests/app/shell/ShellFixture.h"

namespace {

using D = COpeHistoryDlg;

class OpeHistoryDlgTest : public ShellFixture {
  protected:
    static ui::CSpreadSheet& Grid(ui::Dialog& d) {
        return *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(D::IDC_GRID));
    }
};

TEST_F(OpeHistoryDlgTest, ShowsEntriesNewestFirst) {
    OpeLogEntry first;
    first.Kind = OpeSystemStart;
    WriteOperationLog(&first);
    OpeLogEntry second;
    second.TermId = "12345678";
    second.Kind = OpeTerminalControl;
    second.Detail = "時刻設定";
    second.Result = 2;
    second.Operator = std::string(32, 'o');
    WriteOperationLog(&second);
    OpeLogEntry third;
    third.Kind = OpeLogin;
    third.Result = OpeResultNg;
    WriteOperationLog(&third);
    // A torn part in front of the whole lines is not shown.
    folder_.Write("OPE/OPE.LOG", "xyz" + Log());
    RunScreen<COpeHistoryDlg>([](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "02:操作履歴");
        auto& grid = Grid(d);
        EXPECT_EQ(grid.GetCellText(1, 0), "操作日時");
        EXPECT_EQ(grid.GetCellText(6, 0), "操作者");
        ASSERT_EQ(grid.GetRowCount(), 3);
        EXPECT_EQ(grid.GetCellText(3, 1), "ログイン");
        EXPECT_EQ(grid.GetCellText(5, 1), "異常");
        EXPECT_EQ(grid.GetCellText(2, 2), "12345678");
        EXPECT_EQ(grid.GetCellText(4, 2), "時刻設定");
        EXPECT_EQ(grid.GetCellText(5, 2), "    ");
        EXPECT_EQ(grid.GetCellText(6, 2), std::string(32, 'o'));
        EXPECT_EQ(grid.GetCellText(2, 3), "");
        EXPECT_EQ(grid.GetCellText(3, 3), "システム起動");
        EXPECT_EQ(grid.GetCellText(1, 3).size(), 19u);
    });
}

TEST_F(OpeHistoryDlgTest, WithoutLogTheGridIsEmptyAndNothingIsSaid) {
    RunScreen<COpeHistoryDlg>([](ui::Dialog& d) { EXPECT_EQ(Grid(d).GetRowCount(), 0); });
    EXPECT_TRUE(script_.Calls().empty());
}

}  // namespace
