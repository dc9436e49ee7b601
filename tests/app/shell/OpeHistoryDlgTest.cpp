#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/COpeHistoryDlg.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "platform/os/FileAppend.h"
#include "platform/ui/CSpreadSheet.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/FullDisk.h"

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

// `count` entries told apart by their detail ("entry <first + i>"), oldest first.
std::string Entries(int first, int count) {
    std::string entries;
    entries.reserve(static_cast<std::size_t>(count) * OpeLogLine::kLineBytes);
    OpeLogEntry e;
    for (int i = first; i < first + count; ++i) {
        e.Detail = "entry " + std::to_string(i);
        entries += OpeLogLine::Build(e, LocalNow());
    }
    return entries;
}

// A log of more entries than the trim keeps (a long run, or the other members' programs still open), on its
// own or after another member's hole of zeros that makes it 20 MB: every entry is shown, newest first, and
// the log stays as it was.
TEST_F(OpeHistoryDlgTest, ALogOfMoreEntriesThanTheTrimKeepsShowsThemAllNewestFirst) {
    static constexpr int kEntries = 1200;
    for (const std::uintmax_t hole : {std::uintmax_t{0}, std::uintmax_t{20} << 20}) {
        folder_.Write("OPE/OPE.LOG", "");
        std::filesystem::resize_file(folder_.Path("OPE/OPE.LOG"), hole);
        std::ofstream(folder_.Path("OPE/OPE.LOG"), std::ios::binary | std::ios::app) << Entries(0, kEntries);
        const std::uintmax_t size = std::filesystem::file_size(folder_.Path("OPE/OPE.LOG"));
        RunScreen<COpeHistoryDlg>([hole](ui::Dialog& d) {
            auto& grid = Grid(d);
            ASSERT_EQ(grid.GetRowCount(), kEntries) << hole;
            for (int row = 1; row <= kEntries; ++row) {
                ASSERT_EQ(grid.GetCellText(4, row), "entry " + std::to_string(kEntries - row)) << hole;
            }
        });
        EXPECT_EQ(std::filesystem::file_size(folder_.Path("OPE/OPE.LOG")), size) << hole;
    }
}

// A log beyond what the program reads of a log (another member made it so): the screen shows the newest
// entries that fit in that bound, newest first, and the log loses nothing.
TEST_F(OpeHistoryDlgTest, ALogBeyondTheReadBoundShowsTheNewestEntriesThatFit) {
    const int fit = static_cast<int>(os::kMaxLogBytes / OpeLogLine::kLineBytes);
    const int entries = fit + 300;
    const std::string log = Entries(0, entries);
    folder_.Write("OPE/OPE.LOG", log);
    RunScreen<COpeHistoryDlg>([&](ui::Dialog& d) {
        auto& grid = Grid(d);
        ASSERT_EQ(grid.GetRowCount(), fit);
        for (const int row : {1, 2, fit / 2, fit - 1, fit}) {
            EXPECT_EQ(grid.GetCellText(4, row), "entry " + std::to_string(entries - row)) << row;
        }
    });
    EXPECT_EQ(std::filesystem::file_size(folder_.Path("OPE/OPE.LOG")), log.size());
    std::string kept(log.size(), '\0');
    std::ifstream(folder_.Path("OPE/OPE.LOG"), std::ios::binary).read(kept.data(), std::ssize(kept));
    EXPECT_TRUE(kept == log) << "the log changed";
}

// An entry the disk could not take whole: the program cuts it back; a log an earlier version left with the
// part of a line in it is read all the same. Either way every other entry keeps its own fields.
struct CutEntryCase {
    const char* name;
    void (*writeCut)(const TempProgramFolder& folder, const OpeLogEntry& entry);
};

class OpeHistoryCutEntryTest : public OpeHistoryDlgTest,
                               public ::testing::WithParamInterface<CutEntryCase> {};

TEST_P(OpeHistoryCutEntryTest, EveryOtherEntryShowsItsOwnFields) {
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    OpeLogEntry older;
    older.TermId = "40000001";
    older.Kind = OpeTerminalControl;
    older.Detail = "時刻設定";
    older.Result = OpeResultNg;
    older.Operator = "chief";
    WriteOperationLog(&older);
    WriteOperationLog(&older);
    OpeLogEntry cut;
    cut.Kind = OpeLogin;
    cut.Detail = "ﾕｰｻﾞ:viewer//ローカル";
    GetParam().writeCut(folder_, cut);
    OpeLogEntry newer;
    newer.Kind = OpeEnvSettings;
    newer.Detail = "更新";
    newer.Operator = "viewer";
    WriteOperationLog(&newer);
    RunScreen<COpeHistoryDlg>([](ui::Dialog& d) {
        auto& grid = Grid(d);
        ASSERT_EQ(grid.GetRowCount(), 3);
        const std::vector<std::string> newest{
            "2031/04/27 13:52:08", "", "環境設定", "更新", "正常", "viewer"};
        const std::vector<std::string> old{
            "2031/04/27 13:52:08", "40000001", "端末制御", "時刻設定", "異常", "chief"};
        for (int col = 1; col <= 6; ++col) {
            EXPECT_EQ(grid.GetCellText(col, 1), newest[col - 1]) << col;
            EXPECT_EQ(grid.GetCellText(col, 2), old[col - 1]) << col;
            EXPECT_EQ(grid.GetCellText(col, 3), old[col - 1]) << col;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpeHistoryCutEntryTest,
    ::testing::Values(CutEntryCase{"DiskFullWhileWriting",
                                   [](const TempProgramFolder&, const OpeLogEntry& entry) {
                                       const FileSizeLimit full(
                                           FileSizeLimit::RoomAfter(OperationLogPath(), 100));
                                       WriteOperationLog(&entry);
                                   }},
                      CutEntryCase{"LeftByAnEarlierVersion",
                                   [](const TempProgramFolder& folder, const OpeLogEntry& entry) {
                                       const std::string log = folder.Read("OPE/OPE.LOG");
                                       folder.Write(
                                           "OPE/OPE.LOG",
                                           log + OpeLogLine::Build(entry, LocalNow()).substr(0, 100));
                                   }}),
    [](const ::testing::TestParamInfo<CutEntryCase>& info) { return std::string(info.param.name); });

}  // namespace
