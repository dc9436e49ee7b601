#include <gtest/gtest.h>

#include <filesystem>

#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "platform/text/Text.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TempProgramFolder.h"

namespace {

constexpr std::size_t kLine = OpeLogLine::kLineBytes;

class OperationLogTest : public ::testing::Test {
  protected:
    std::string Log() const { return folder_.Read("OPE/OPE.LOG"); }

    // A log of n entries whose detail is the entry's number, so that a trimmed log tells which entries it
    // kept.
    void WriteNumberedEntries(int n) const {
        std::string bytes;
        std::tm when{};
        when.tm_year = 126;
        when.tm_mday = 1;
        for (int i = 0; i < n; ++i) {
            OpeLogEntry e;
            e.Detail = std::to_string(i);
            bytes += OpeLogLine::Build(e, when);
        }
        folder_.Write("OPE/OPE.LOG", bytes);
    }
    static std::string DetailOf(const std::string& log, std::size_t entry) {
        return OpeLogLine::Field(std::string_view(log).substr(entry * kLine, kLine), OpeLogLine::kDetail);
    }

    TempProgramFolder folder_;
};

TEST_F(OperationLogTest, TheLineBeginsWithTheTimeOfWriting) {
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    OpeLogEntry e;
    e.Kind = 7;
    WriteOperationLog(&e);
    EXPECT_EQ(Log().substr(0, 20), std::string("2031/04/27 13:52:08") + '\0');
}

TEST_F(OperationLogTest, StartEntryLaysOutZeroBytesAndBlanks) {
    OpeLogEntry e;  // kind 0, result 0, every text empty
    WriteOperationLog(&e);
    const std::string line = Log();
    ASSERT_EQ(line.size(), kLine);
    EXPECT_EQ(line.substr(166), "\r\n");
    const std::string kind = text::ToCp932("システム起動");
    const std::string ok = text::ToCp932("正常");
    for (std::size_t i = 0; i < 166; ++i) {
        if (i < 19) {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '/' ||
                        line[i] == ':' || line[i] == ' ')
                << i;
        } else if (i == 19 || i == 20 || i == 42 || i == 63 || i == 132 || i == 133) {
            EXPECT_EQ(line[i], '\0') << i;
        } else if (i >= 30 && i < 42) {
            EXPECT_EQ(line[i], kind[i - 30]) << i;
        } else if (i >= 128 && i < 132) {
            EXPECT_EQ(line[i], ok[i - 128]) << i;
        } else {
            EXPECT_EQ(line[i], ' ') << i;
        }
    }
}

TEST_F(OperationLogTest, FieldsLandInTheirSlotsAndReadBack) {
    OpeLogEntry e;
    e.TermId = "12345678";
    e.Kind = OpeLogin;
    e.Detail = "ﾕｰｻﾞ:" + std::string(64, 'd');  // cut at 64 bytes
    e.Result = OpeResultNg;
    e.Operator = std::string(32, 'u');
    WriteOperationLog(&e);
    e.Result = 2;  // neither success nor failure: blank
    e.Detail = "更新";
    WriteOperationLog(&e);
    const std::string log = Log();
    ASSERT_EQ(log.size(), 2 * kLine);
    const std::string_view first(log.data(), kLine);
    EXPECT_EQ(OpeLogLine::Field(first, OpeLogLine::kTermId), "12345678");
    EXPECT_EQ(first[28], '\0');
    EXPECT_EQ(OpeLogLine::Field(first, OpeLogLine::kKind), "ログイン");
    EXPECT_EQ(first[127], '\0');
    EXPECT_EQ(OpeLogLine::Field(first, OpeLogLine::kDetail), "ﾕｰｻﾞ:" + std::string(59, 'd'));
    EXPECT_EQ(OpeLogLine::Field(first, OpeLogLine::kResult), "異常");
    EXPECT_EQ(first[165], '\0');
    EXPECT_EQ(OpeLogLine::Field(first, OpeLogLine::kOperator), std::string(32, 'u'));
    const std::string_view second(log.data() + kLine, kLine);
    EXPECT_EQ(second.substr(128, 5), "     ");
    EXPECT_EQ(OpeLogLine::Field(second, OpeLogLine::kDetail), "更新");
}

TEST_F(OperationLogTest, MissingFolderIsCreated) {
    ASSERT_FALSE(folder_.Exists("OPE"));
    OpeLogEntry e;
    WriteOperationLog(&e);
    WriteOperationLog(&e);
    EXPECT_EQ(Log().size(), 2 * kLine);
}

struct RotationCase {
    int entries;
    std::size_t extraBytes;  // a torn tail that integer division does not count
    std::size_t keptEntries;
    int firstKept;
};

class OperationLogRotationTest : public OperationLogTest,
                                 public ::testing::WithParamInterface<RotationCase> {};

TEST_P(OperationLogRotationTest, TrimsToTheNewest900OnceItHolds1000) {
    const RotationCase c = GetParam();
    WriteNumberedEntries(c.entries);
    if (c.extraBytes > 0) {
        folder_.Write("OPE/OPE.LOG", Log() + std::string(c.extraBytes, 'x'));
    }
    const std::string before = Log();
    RotateOperationLog();
    const std::string after = Log();
    if (c.keptEntries == static_cast<std::size_t>(c.entries)) {
        EXPECT_EQ(after, before);
        return;
    }
    ASSERT_EQ(after.size() / kLine, c.keptEntries);
    EXPECT_EQ(DetailOf(after, 0), std::to_string(c.firstKept));
    EXPECT_EQ(after, before.substr(static_cast<std::size_t>(c.firstKept) * kLine, c.keptEntries * kLine));
    EXPECT_FALSE(folder_.Exists("OPE/OPELOG.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationLogRotationTest,
                         ::testing::Values(RotationCase{999, 0, 999, 0}, RotationCase{1000, 0, 900, 100},
                                           RotationCase{1500, 0, 900, 600}, RotationCase{999, 100, 999, 0},
                                           RotationCase{1000, 100, 900, 100}));

TEST_F(OperationLogTest, RotationThatCannotWriteItsCopyKeepsTheWholeLog) {
    WriteNumberedEntries(1000);
    const std::string before = Log();
    std::filesystem::create_directories(folder_.Path("OPE/OPELOG.tmp/blocker"));  // the copy cannot be made
    RotateOperationLog();
    EXPECT_EQ(Log(), before);
}

TEST_F(OperationLogTest, RotationWithoutLogDoesNothing) {
    RotateOperationLog();
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

}  // namespace
