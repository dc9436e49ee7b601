// Files an administrator made read-only in folders the user may write: no writer of the program replaces,
// trims or appends to them, and each one that reports tells the failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CsvFile.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TempProgramFolder.h"

namespace {

struct WriterCase {
    const char* name;
    const char* file;  // under the program folder
    // What the file holds before; the writer's run, false when it reported a failure.
    std::function<std::string()> before;
    std::function<bool(const std::string& path)> write;
};

// A log of `n` whole entries, each of its own detail.
std::string NumberedEntries(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        std::tm when{};
        when.tm_year = 129;
        when.tm_mon = 10;
        when.tm_mday = 3;
        OpeLogEntry e;
        e.Kind = 3;
        e.Detail = "entry " + std::to_string(i);
        e.Operator = "op" + std::to_string(i % 7);
        bytes += OpeLogLine::Build(e, when);
    }
    return bytes;
}

class ReadOnlyFileTest : public testing::TestWithParam<WriterCase> {
  protected:
    TempProgramFolder folder_;
};

TEST_P(ReadOnlyFileTest, TheFileStaysByteForByteTheSameFile) {
    const std::string path = folder_.Path(GetParam().file);
    folder_.Write(GetParam().file, GetParam().before());
    const ReadOnlyFile kept(path);

    EXPECT_FALSE(GetParam().write(path));
    EXPECT_TRUE(kept.Unchanged());
    std::vector<std::string> others;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        if (e.path() != path && !e.path().filename().string().starts_with(".")) {
            others.push_back(e.path().filename().string());
        }
    }
    EXPECT_EQ(others, std::vector<std::string>{}) << "a work file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ReadOnlyFileTest,
    testing::Values(
        // The trim at the program's end, over its limit: no entry of this run could go in, and none goes.
        WriterCase{"OperationLogTrim", "OPE/OPE.LOG", [] { return NumberedEntries(1005); },
                   [](const std::string&) {
                       RotateOperationLog();
                       return false;
                   }},
        WriterCase{"OperationLogEntry", "OPE/OPE.LOG", [] { return NumberedEntries(3); },
                   [](const std::string&) {
                       OpeLogEntry e;
                       e.Kind = 5;
                       e.Detail = "ログイン";
                       WriteOperationLog(&e);
                       return false;
                   }},
        WriterCase{"HistoryCsv", "RIREKI/24681357_RIREKI.CSV", [] { return std::string("1,2031/04/27\r\n"); },
                   [](const std::string& path) {
                       return WriteCsvFile(path, {{"2", "2032/01/09", "発報"}, {"3", "2032/01/10", "復旧"}});
                   }}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
