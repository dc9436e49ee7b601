/*
 * Checks the trace logging, which writes a day's debug file and a day's communication file only
 * while Settings.TraceLog is set. Each line is the time, two spaces and the formatted text in
 * CP932, ending in CRLF. The tests also check the compact timestamp and password hashing. SetUp
 * resets Settings, so each test starts with tracing off. A FixedClock in scope replaces the clock
 * that both file names and line times read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "core/PasswordHash.h"
#include "core/TimeStamp.h"
#include "platform/text/Text.h"
#include "tests/support/FixedClock.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempProgramFolder.h"

namespace {

class DebugLogTest : public ::testing::Test {
  protected:
    // Resets the global settings before each test, so TraceLog is off unless the test turns it on;
    // otherwise one test's settings would leak into the next.
    void SetUp() override { Settings = AppSettings{}; }
    // Reads the file in the temp folder whose name is the pattern filled in from the current local
    // time, e.g. DBGLog%Y%m%d.LOG.
    std::string Today(const char* pattern) const { return folder_.Read(FormatTime(pattern, LocalNow())); }
    // Counts the entries in the folder root; zero means no log file was created.
    std::size_t FileCount() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_.Root())) {
            ++n;
        }
        return n;
    }

    TempProgramFolder folder_;
};

TEST_F(DebugLogTest, WritesNothingWhileTraceIsOff) {
    WriteDebugLog("MDB接続結果(TERM) RETE:%d", 1, 0);
    WriteCommTrace("x", 0);
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(DebugLogTest, WritesDailyCp932LinesWhileTraceIsOn) {
    Settings.TraceLog = 1;
    WriteDebugLog("MDB接続結果(TERM) RETE:%d", 1, 0);
    WriteDebugLog("%s-%d", 2, "b", 7);
    WriteCommTrace("SEND %s", 1, "FC");
    const std::string dbg = Today("DBGLog%Y%m%d.LOG");
    // The expected line is HH:MM:SS, two spaces, the text, then CRLF; the group captures the text
    // so it can be decoded from CP932.
    const std::regex line("\\d\\d:\\d\\d:\\d\\d  (.*)\r\n");
    std::smatch m;
    // Keeps the first line with its '\n', since regex_match must match the whole string.
    const std::string first = dbg.substr(0, dbg.find('\n') + 1);
    ASSERT_TRUE(std::regex_match(first, m, line)) << first;
    EXPECT_EQ(text::FromCp932(m[1].str()), "MDB接続結果(TERM) RETE:0");
    EXPECT_NE(dbg.find("  b-7\r\n"), std::string::npos);
    EXPECT_NE(Today("CommTraceLog%Y%m%d.LOG").find("  SEND FC\r\n"), std::string::npos);
}

// A line the disk takes only part of leaves nothing behind, so the next line once there is room stands whole.
TEST_F(DebugLogTest, ALineTheDiskCannotTakeWholeLeavesNothingBehind) {
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    Settings.TraceLog = 1;
    struct Log {
        void (*write)(const char* format, int count, ...);
        const char* file;
    };
    for (const Log& log :
         {Log{&WriteDebugLog, "DBGLog20310427.LOG"}, Log{&WriteCommTrace, "CommTraceLog20310427.LOG"}}) {
        log.write("STS:%d", 1, 10);
        {
            // RoomAfter(path, 12) allows 12 more bytes, and "13:52:08  MDB..." is longer, so the
            // disk takes only part of the line; the limit lifts when `full` leaves scope.
            const FileSizeLimit full(FileSizeLimit::RoomAfter(folder_.Path(log.file), 12));
            log.write("MDB接続結果(TERM) RETE:%d", 1, -1);
        }
        log.write("SEND %s", 1, "FC");
        // The cut line left nothing, so the file holds just the lines before and after it.
        EXPECT_EQ(folder_.Read(log.file), "13:52:08  STS:10\r\n13:52:08  SEND FC\r\n") << log.file;
    }
}

TEST_F(DebugLogTest, TheDailyFileAndEachLineTakeTheirTimeFromTheClock) {
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    Settings.TraceLog = 1;
    WriteDebugLog("STS:%d", 1, 10);
    WriteCommTrace("SEND %s", 1, "FC");
    EXPECT_EQ(folder_.Read("DBGLog20310427.LOG"), "13:52:08  STS:10\r\n");
    EXPECT_EQ(folder_.Read("CommTraceLog20310427.LOG"), "13:52:08  SEND FC\r\n");
}

TEST_F(DebugLogTest, MoreThanSixteenArgumentsWritesNothing) {
    Settings.TraceLog = 1;
    // A count of 17 is over the limit of sixteen arguments, so the call writes nothing, not even
    // an empty file.
    WriteDebugLog("%d", 17, 1);
    EXPECT_EQ(FileCount(), 0u);
}

TEST(TimeStampTest, CompactStampIsFourteenDigitsOfNow) {
    std::string s;
    FormatNowCompact(s);
    ASSERT_TRUE(std::regex_match(s, std::regex("\\d{14}"))) << s;
    // The first eight digits are the date as YYYYMMDD.
    EXPECT_EQ(s.substr(0, 8), FormatTime("%Y%m%d", LocalNow()));
}

TEST(TimeStampTest, CompactStampTakesEveryFieldFromTheClockInItsPlace) {
    {
        const FixedClock clock(2031, 4, 27, 13, 52, 8);
        EXPECT_EQ(FormatNowCompact(), "20310427135208");
        EXPECT_EQ(FormatTime("%Y/%m/%d %H:%M:%S", LocalNow()), "2031/04/27 13:52:08");
    }
    // The FixedClock's destructor restores the system clock, so the stamp no longer matches the
    // fixed one.
    EXPECT_NE(FormatNowCompact(), "20310427135208") << "the system clock is back once the fixed one goes";
}

TEST(PasswordHashTest, HashesVerifyAndClearValuesStillCompare) {
    const std::string hash = PasswordHash::Make("pa'ss");
    ASSERT_TRUE(PasswordHash::IsHash(hash));
    EXPECT_EQ(hash.find("pa'ss"), std::string::npos);
    // Two hashes of one password differ, so Make adds a salt.
    EXPECT_NE(PasswordHash::Make("pa'ss"), hash) << "salted";
    EXPECT_TRUE(PasswordHash::Verify(hash, "pa'ss"));
    EXPECT_FALSE(PasswordHash::Verify(hash, "pa'sS"));
    // A stored value that is not a hash is compared with the input as clear text, and the
    // comparison is case sensitive.
    EXPECT_TRUE(PasswordHash::Verify("tolvink", "tolvink"));
    EXPECT_FALSE(PasswordHash::Verify("tolvink", "Tolvink"));
    // An empty stored value never verifies, even against an empty input.
    EXPECT_FALSE(PasswordHash::Verify("", ""));
}

}  // namespace
