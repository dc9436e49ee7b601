#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "platform/os/FileLock.h"
#include "platform/os/LogQueue.h"
#include "platform/text/Text.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempProgramFolder.h"

namespace {

constexpr std::size_t kLine = OpeLogLine::kLineBytes;

// An entry whose detail is its number.
std::string NumberedEntry(int i) {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mday = 1;
    OpeLogEntry e;
    e.Detail = std::to_string(i);
    e.Operator = "op" + std::to_string(i);
    return OpeLogLine::Build(e, when);
}

class OperationLogTest : public ::testing::Test {
  protected:
    std::string Log() const { return folder_.Read("OPE/OPE.LOG"); }

    // A log of n entries whose detail is the entry's number, so that a trimmed log tells which entries it
    // kept.
    void WriteNumberedEntries(int n) const {
        std::string bytes;
        for (int i = 0; i < n; ++i) {
            bytes += NumberedLine(i);
        }
        folder_.Write("OPE/OPE.LOG", bytes);
    }
    static std::string NumberedLine(int i) { return NumberedEntry(i); }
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
    EXPECT_TRUE(folder_.TempFilesIn("OPE").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationLogRotationTest,
                         ::testing::Values(RotationCase{999, 0, 999, 0}, RotationCase{1000, 0, 900, 100},
                                           RotationCase{1500, 0, 900, 600}, RotationCase{999, 100, 999, 0},
                                           RotationCase{1000, 100, 900, 100}));

TEST_F(OperationLogTest, RotationThatCannotWriteItsCopyKeepsTheWholeLog) {
    WriteNumberedEntries(1000);
    const std::string before = Log();
    {
        const FileSizeLimit full(100);  // the copy cannot be written whole
        RotateOperationLog();
    }
    EXPECT_EQ(Log(), before);
    EXPECT_TRUE(folder_.TempFilesIn("OPE").empty());
}

TEST_F(OperationLogTest, RotationWithoutLogDoesNothing) {
    RotateOperationLog();
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

// A disk that fills up takes part of a line; what it took is cut back, and the entries written once there is
// room again stand whole right after the old ones.
class OperationLogFullDiskTest : public OperationLogTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(OperationLogFullDiskTest, ALineTheDiskTakesOnlyPartOfLeavesNothingBehind) {
    WriteNumberedEntries(2);
    {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(OperationLogPath(), GetParam()));
        OpeLogEntry lost;
        lost.Detail = "lost";
        WriteOperationLog(&lost);
    }
    EXPECT_EQ(Log().size(), 2 * kLine);
    OpeLogEntry after;
    after.TermId = "40000001";
    after.Kind = OpeEnvSettings;
    after.Detail = "after";
    after.Operator = "chief";
    WriteOperationLog(&after);
    const std::string log = Log();
    ASSERT_EQ(log.size(), 3 * kLine);
    EXPECT_EQ(DetailOf(log, 1), "1");
    const std::string_view last = std::string_view(log).substr(2 * kLine);
    EXPECT_EQ(OpeLogLine::Field(last, OpeLogLine::kTermId), "40000001");
    EXPECT_EQ(OpeLogLine::Field(last, OpeLogLine::kKind), "環境設定");
    EXPECT_EQ(OpeLogLine::Field(last, OpeLogLine::kDetail), "after");
    EXPECT_EQ(OpeLogLine::Field(last, OpeLogLine::kResult), "正常");
    EXPECT_EQ(OpeLogLine::Field(last, OpeLogLine::kOperator), "chief");
}

INSTANTIATE_TEST_SUITE_P(RoomLeft, OperationLogFullDiskTest,
                         ::testing::Values(0, 1, 100, kLine - 2, kLine - 1));

TEST_F(OperationLogTest, AFullDeviceLosesTheEntryQuietly) {
    PointAtFullDevice(OperationLogPath());
    OpeLogEntry e;
    WriteOperationLog(&e);
    RotateOperationLog();
    EXPECT_TRUE(std::filesystem::is_symlink(OperationLogPath()));
}

// Something at the name of the log's lock that is refused (here a folder): the entry is lost as on a full
// disk, at once. It does not wait in the queue for a lock it can never have, holding up every later entry of
// every log.
TEST_F(OperationLogTest, ALockThatIsRefusedLosesTheEntryAndHoldsUpNoOther) {
    Settings = AppSettings{};
    Settings.TraceLog = 1;
    std::filesystem::create_directories(folder_.Path("OPE/.OPE.LOG.lock"));
    OpeLogEntry e;
    e.Detail = "refused";
    WriteOperationLog(&e);
    EXPECT_EQ(os::QueuedBytes(OperationLogPath()), "");
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    WriteDebugLog("after %s", 1, "refused");
    EXPECT_EQ(folder_.Read("DBGLog20310427.LOG"), "13:52:08  after refused\r\n");
    Settings = AppSettings{};
}

// A log that an earlier version left damaged: each whole line is still one entry, and the trim keeps whole
// lines only.
struct DamageCase {
    const char* name;
    int cut;            // the entry written short (-1: none)
    std::size_t cutTo;  // the bytes of it that reached the file
    std::size_t front;  // bytes of the end of a line before the first one
};

class OperationLogDamageTest : public OperationLogTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(OperationLogDamageTest, WholeLinesStayEntriesAndTheTrimKeepsOnlyThem) {
    const DamageCase& c = GetParam();
    constexpr int kEntries = 1200;
    std::string bytes = NumberedLine(9999).substr(kLine - c.front);
    std::vector<int> whole;
    for (int i = 0; i < kEntries; ++i) {
        const std::string line = NumberedLine(i);
        bytes += i == c.cut ? line.substr(0, c.cutTo) : line;
        if (i != c.cut) {
            whole.push_back(i);
        }
    }
    const std::vector<std::string_view> lines = OpeLogLine::WholeLines(bytes);
    ASSERT_EQ(lines.size(), whole.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], NumberedLine(whole[i])) << i;
    }
    folder_.Write("OPE/OPE.LOG", bytes);
    RotateOperationLog();
    const std::string after = Log();
    ASSERT_EQ(after.size(), 900 * kLine);
    for (std::size_t i = 0; i < 900; ++i) {
        ASSERT_EQ(after.substr(i * kLine, kLine), NumberedLine(whole[whole.size() - 900 + i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperationLogDamageTest,
    ::testing::Values(DamageCase{"Whole", -1, 0, 0}, DamageCase{"CutInTheMiddle", 500, 100, 0},
                      DamageCase{"CutBeforeItsLineFeed", 500, kLine - 1, 0},
                      DamageCase{"CutToOneByte", 10, 1, 0}, DamageCase{"CutAmongTheNewest", 1100, 140, 0},
                      DamageCase{"LastCut", 1199, 60, 0}, DamageCase{"TornFront", -1, 0, 50},
                      DamageCase{"TornFrontAndCut", 700, 20, 167}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Two programs on one program folder: one writes its entries while others end and trim the log. No entry
// is lost: the log holds every entry of the writer from some point on, in order, up to its last, in whole
// lines. Entries written between a trim's read and its rename, or into the log a trim has just replaced,
// would leave a gap.
TEST_F(OperationLogTest, EntriesWrittenWhileAnotherProgramTrimsAreKept) {
    WriteNumberedEntries(999);
    constexpr int kWritten = 1500;
    const std::string stop = folder_.Path("stop");
    ForkedChild writer([] {
        OpeLogEntry e;
        e.TermId = "61830274";
        e.Kind = OpeTerminalControl;
        e.Operator = "writer";
        for (int i = 0; i < kWritten; ++i) {
            e.Detail = std::to_string(i);
            WriteOperationLog(&e);
        }
        // The entries that found the log locked go in; the trimmers keep taking the lock, so this may take
        // longer than the shut-down would wait.
        return os::FinishWritesInOrder(std::chrono::minutes(2)).empty() ? 0 : 1;
    });
    const auto trimmer = [&] {
        while (!std::filesystem::exists(stop)) {
            RotateOperationLog();
        }
        return 0;
    };
    ForkedChild first(trimmer), second(trimmer);
    ASSERT_TRUE(writer.Started() && first.Started() && second.Started());
    EXPECT_EQ(writer.Wait(120000), 0);
    folder_.Write("stop", "");
    EXPECT_EQ(first.Wait(60000), 0);
    EXPECT_EQ(second.Wait(60000), 0);

    const std::string log = Log();
    ASSERT_EQ(log.size() % kLine, 0u) << "only whole lines";
    ASSERT_GE(log.size() / kLine, 900u);
    std::vector<int> written;
    for (std::size_t i = 0; i < log.size() / kLine; ++i) {
        const std::string_view line = std::string_view(log).substr(i * kLine, kLine);
        if (OpeLogLine::Field(line, OpeLogLine::kOperator) == "writer") {
            written.push_back(std::stoi(OpeLogLine::Field(line, OpeLogLine::kDetail)));
        }
    }
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), kWritten - 1) << "the last entries are there";
    int gaps = 0;
    for (std::size_t i = 1; i < written.size(); ++i) {
        gaps += written[i] == written[i - 1] + 1 ? 0 : 1;
    }
    EXPECT_EQ(gaps, 0) << "entries lost between " << written.front() << " and " << written.back();
}

// Another program holds the log's lock (it writes or trims the log) while this one logs operations: each
// entry is stamped when it is made, the caller goes on at once, the history shows the entries after what the
// file holds, and once the lock is let go they go in after the file's entries, in the order they were made,
// with any made meanwhile behind them. The shut-down's trim waits for them.
TEST_F(OperationLogTest, EntriesMadeWhileAnotherProgramHoldsTheLockGoInAfterItInOrder) {
    // With them the log holds more than the trim leaves: it keeps them, once each.
    WriteNumberedEntries(998);
    const std::string old = Log();
    os::FileLock other(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    std::string made;
    const auto log = [&made](int second, const char* detail) {
        const FixedClock clock(2031, 4, 27, 13, 52, second);
        OpeLogEntry e;
        e.TermId = "61830274";
        e.Kind = OpeTerminalControl;
        e.Detail = detail;
        e.Result = OpeResultNg;
        e.Operator = "waiter";
        made += OpeLogLine::Build(e, LocalNow());
        WriteOperationLog(&e);
    };
    log(8, "first");
    log(9, "second");
    EXPECT_EQ(Log(), old) << "written while another program held the lock";
    EXPECT_EQ(ReadOperationLog(), old + made) << "the history shows the waiting entries last";

    other.Unlock();
    log(10, "third");  // behind the two, whether or not they are in yet
    RotateOperationLog();
    const std::string kept = (old + made).substr(101 * kLine);
    EXPECT_EQ(Log(), kept);
    EXPECT_EQ(ReadOperationLog(), kept);
}

// A program that ends without the shut-down's wait (exit after the entries were made): the end of the
// process waits for them at most ten seconds while another program keeps the lock, then says on standard
// error once, with their count, how many lines of which log it could not write and why.
TEST_F(OperationLogTest, TheEndOfTheProcessWaitsTenSecondsAtMostAndTellsWhatItCouldNotWrite) {
    WriteNumberedEntries(2);
    const std::string old = Log();
    os::FileLock other(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    const std::string errors = folder_.Path("stderr.txt");
    const auto start = std::chrono::steady_clock::now();
    ForkedChild program([&]() -> int {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            return 9;
        }
        for (int i = 0; i < 3; ++i) {
            OpeLogEntry e;
            WriteOperationLog(&e);
        }
        std::exit(0);
    });
    EXPECT_EQ(program.Wait(30000), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(9));
    EXPECT_LE(took, std::chrono::seconds(15));
    EXPECT_EQ(
        folder_.Read("stderr.txt"),
        OperationLogPath() + " に書き込めませんでした（ほかのプログラムがロックを放しませんでした）: 3 行\n");
    EXPECT_EQ(Log(), old);
}

// A log far larger than the program keeps it (another member made it so): only its end is read, the history
// shows its newest entries, and the exit trims it back to them. What stands before the first whole line read
// (the end of a line, a hole of zeros, a line cut short after one) is no entry.
struct LargeLogCase {
    const char* name;
    std::size_t hole;     // bytes of zeros first (a sparse file)
    std::string front;    // bytes after the hole, before the entries
    int entries;          // numbered entries after them
    std::size_t tornEnd;  // bytes of a line cut short at the end
};

class OperationLogLargeTest : public OperationLogTest, public ::testing::WithParamInterface<LargeLogCase> {};

TEST_P(OperationLogLargeTest, TheHistoryShowsTheNewestEntriesAndTheExitTrimsItBack) {
    const LargeLogCase& c = GetParam();
    std::string entries;
    for (int i = 0; i < c.entries; ++i) {
        entries += NumberedLine(i);
    }
    std::filesystem::create_directories(folder_.Path("OPE"));
    {
        std::ofstream out(folder_.Path("OPE/OPE.LOG"), std::ios::binary);
        out.seekp(static_cast<std::streamoff>(c.hole));
        out << c.front << entries << NumberedLine(c.entries).substr(0, c.tornEnd);
    }
    ASSERT_GE(std::filesystem::file_size(OperationLogPath()), std::uintmax_t{20} << 20);

    const std::optional<std::string> shown = ReadOperationLog();
    ASSERT_TRUE(shown);
    const std::vector<std::string_view> lines = OpeLogLine::WholeLines(*shown);
    ASSERT_GE(lines.size(), std::min<std::size_t>(static_cast<std::size_t>(c.entries), 999));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], NumberedLine(c.entries - static_cast<int>(lines.size() - i))) << i;
    }

    RotateOperationLog();
    const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(c.entries), 900);
    EXPECT_EQ(Log(), entries.substr(entries.size() - kept * kLine));
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationLogLargeTest,
                         ::testing::Values(LargeLogCase{"Entries", 0, "", 125000, 0},
                                           LargeLogCase{"EntriesAndALineCutAtTheEnd", 0, "", 125000, 100},
                                           LargeLogCase{"AHoleThenEntries", 20u << 20, "", 50, 0},
                                           LargeLogCase{"AHoleThenTheEndOfALine", 20u << 20,
                                                        NumberedEntry(7777).substr(60), 30, 0},
                                           LargeLogCase{"AHoleThenALineCutShort", 20u << 20,
                                                        NumberedEntry(7777).substr(0, 60), 30, 0}),
                         [](const ::testing::TestParamInfo<LargeLogCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
