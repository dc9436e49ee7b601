// Trimming of a text log at its size limit (the FTP log drops its first ten lines at 2048000 bytes).
#include <gtest/gtest.h>

#include "link/LogFile.h"
#include "tests/support/TempProgramFolder.h"

namespace {

struct TrimCase {
    const char* name;
    std::string before;
    std::uintmax_t limit;
    std::string after;
};

class LogFileTrimTest : public ::testing::TestWithParam<TrimCase> {
  protected:
    TempProgramFolder folder_;
};

TEST_P(LogFileTrimTest, DropsTheFirstLinesOnceTheLimitIsReached) {
    const TrimCase& c = GetParam();
    folder_.Write("FTP/FTP.LOG", c.before);
    LogFile(AppFolder, "FTP", "FTP.LOG").DropFirstLinesAtSize(c.limit, 3, "FTP_W.LOG");
    EXPECT_EQ(folder_.Read("FTP/FTP.LOG"), c.after);
    EXPECT_FALSE(folder_.Exists("FTP/FTP_W.LOG"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFileTrimTest,
    ::testing::Values(TrimCase{"BelowTheLimit", "a\r\nb\r\nc\r\nd\r\n", 13, "a\r\nb\r\nc\r\nd\r\n"},
                      TrimCase{"AtTheLimit", "a\r\nb\r\nc\r\nd\r\n", 12, "d\r\n"},
                      TrimCase{"ExactlyTheDroppedLines", "a\r\nb\r\nc\r\n", 9, ""},
                      TrimCase{"FewerLinesThanDropped", std::string(40, 'x') + "\r\ny\r\n", 10, ""},
                      TrimCase{"LastLineWithoutItsEnd", "a\r\nb\r\nc\r\nd", 10, "d"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
