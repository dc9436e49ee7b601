// The logs of a team on one data folder under load: programs that log faster than they could take the lock
// for each entry on its own lose nothing, and a program's end waits for the locks of its logs that another
// program holds ten seconds in all, however many logs are held, then tells once for each log what it could
// not write and why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "platform/os/Clock.h"
#include "platform/os/FileLock.h"
#include "platform/os/LogQueue.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempProgramFolder.h"

namespace {

using std::chrono::steady_clock;
constexpr std::size_t kLine = OpeLogLine::kLineBytes;

class BusyLogTest : public ::testing::Test {
  protected:
    void SetUp() override { Settings = AppSettings{}; }
    void TearDown() override { Settings = AppSettings{}; }

    std::string Log() const { return folder_.Read("OPE/OPE.LOG"); }

    // In a child: its standard error goes to the file `name` of the folder.
    bool ErrorsTo(const std::string& name) const {
        const int fd = ::open(folder_.Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        return fd >= 0 && ::dup2(fd, STDERR_FILENO) >= 0;
    }
    // The time now (steady, the same clock in every process) in the file `name`, and read back.
    void NoteTime(const std::string& name) const {
        folder_.Write(name, std::to_string(steady_clock::now().time_since_epoch().count()));
    }
    steady_clock::time_point NotedTime(const std::string& name) const {
        return steady_clock::time_point(steady_clock::duration(std::stoll(folder_.Read(name))));
    }
    // Waits, a minute at most, until the file `name` is in the folder: one program's word to another.
    bool Told(const std::string& name) const {
        return os::PollUntil(60000, 1, [&] { return folder_.Exists(name); });
    }

    TempProgramFolder folder_;
};

// An entry of the program `program` whose detail is its number.
OpeLogEntry Numbered(int program, int i) {
    OpeLogEntry e;
    e.TermId = "6183027" + std::to_string(program);
    e.Kind = OpeTerminalControl;
    e.Detail = std::to_string(i);
    e.Operator = "program" + std::to_string(program);
    return e;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Three members' programs log 40,000 operations each at once and end (through the exit's handlers, as the
// program ends). Taking the lock, opening and closing the log for each entry on its own, the queue drained
// far slower than the entries came, and the exit gave up tens of thousands of them. Every entry is in the
// log, whole, each program's in the order it made them; no exit tells of any it could not write, and none
// hangs.
TEST_F(BusyLogTest, ThreeProgramsLoggingAtOnceLoseNoEntry) {
    constexpr int kPrograms = 3;
    constexpr int kEntries = 40000;
    std::vector<std::unique_ptr<ForkedChild>> programs;
    for (int p = 0; p < kPrograms; ++p) {
        programs.push_back(std::make_unique<ForkedChild>([this, p]() -> int {
            if (!ErrorsTo("errors-" + std::to_string(p)) ||
                !os::PollUntil(60000, 1, [this] { return folder_.Exists("go"); })) {
                return 99;
            }
            for (int i = 0; i < kEntries; ++i) {
                const OpeLogEntry e = Numbered(p, i);
                WriteOperationLog(&e);
            }
            NoteTime("ending-" + std::to_string(p));
            std::exit(0);
        }));
        ASSERT_TRUE(programs.back()->Started());
    }
    folder_.Write("go", "");

    std::vector<std::optional<steady_clock::time_point>> ended(kPrograms);
    os::PollUntil(300000, 5, [&] {
        bool all = true;
        for (int p = 0; p < kPrograms; ++p) {
            if (!ended[p] && programs[p]->Ended()) {
                ended[p] = steady_clock::now();
            }
            all = all && ended[p].has_value();
        }
        return all;
    });
    for (int p = 0; p < kPrograms; ++p) {
        ASSERT_TRUE(ended[p]) << "program " << p << " still running";
        EXPECT_EQ(programs[p]->Wait(0), 0) << p;
        EXPECT_LT(*ended[p] - NotedTime("ending-" + std::to_string(p)), std::chrono::seconds(60))
            << "program " << p << "'s exit hung";
        EXPECT_EQ(folder_.Read("errors-" + std::to_string(p)), "") << p;
    }

    const std::string log = Log();
    ASSERT_EQ(log.size(), std::size_t{kPrograms} * kEntries * kLine);
    std::map<std::string, int> next;
    for (std::size_t at = 0; at < log.size(); at += kLine) {
        const std::string_view line = std::string_view(log).substr(at, kLine);
        ASSERT_EQ(line.substr(kLine - 2), "\r\n") << "a line cut at " << at;
        const std::string program = OpeLogLine::Field(line, OpeLogLine::kOperator);
        const std::string expected = std::to_string(next[program]++);
        ASSERT_EQ(OpeLogLine::Field(line, OpeLogLine::kDetail), expected) << program << " out of order";
    }
    ASSERT_EQ(next.size(), std::size_t{kPrograms});
    for (const auto& [program, count] : next) {
        EXPECT_EQ(count, kEntries) << program;
    }
}

// Entries made while another program held the lock go in under one hold of it once it lets go. The other
// program takes the lock again and again as they go in, and finds the log between two of its holds with none
// of them, or with all of them (or at most once with those a write already under way when it let go had
// taken). Written one at a time, each taking the lock on its own, they left room for the other program in
// between every two of them, and a busy team's entries came faster than they went.
TEST_F(BusyLogTest, EntriesThatWaitedGoInTogetherUnderOneHoldOfTheLock) {
    constexpr std::size_t kWaiting = 1000;
    const std::string seeded = OpeLogLine::Build(Numbered(7, 1), std::tm{});
    folder_.Write("OPE/OPE.LOG", seeded);
    os::FileLock other(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    std::string made;
    for (std::size_t i = 0; i < kWaiting; ++i) {
        const FixedClock clock(2031, 4, 27, 13, 52, 8);
        const OpeLogEntry e = Numbered(3, static_cast<int>(i));
        made += OpeLogLine::Build(e, LocalNow());
        WriteOperationLog(&e);
    }
    ASSERT_EQ(Log(), seeded);

    other.Unlock();
    std::vector<std::size_t> between;  // the entries found under each hold of the other program
    const bool allIn = os::PollUntil(60000, 0, [&] {
        if (!other.TryLock()) {
            return false;
        }
        const std::size_t in = (Log().size() - seeded.size()) / kLine;
        other.Unlock();
        if (in > 0 && in < kWaiting && (between.empty() || between.back() != in)) {
            between.push_back(in);
        }
        return in == kWaiting;
    });
    ASSERT_TRUE(allIn);
    EXPECT_LE(between.size(), 1u) << "the entries went in by " << between.size() << " holds of the lock";
    EXPECT_TRUE(os::FinishWritesInOrder(std::chrono::minutes(1)).empty());
    EXPECT_TRUE(Log() == seeded + made);
}

// The shut-down's wait counts only the time another program holds a lock: with none of it left, the entries
// of a log nobody holds still go in, however many there are, and only those of the log another program
// keeps locked are given up.
TEST_F(BusyLogTest, TheShutDownGivesUpOnlyWhatWaitsForALockAnotherHolds) {
    constexpr int kWaiting = 2000;
    Settings.TraceLog = 1;
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    const std::string debugLog = "DBGLog20310427.LOG";
    folder_.Write("OPE/OPE.LOG", "");
    folder_.Write(debugLog, "");
    os::FileLock opeLock(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    os::FileLock debugLock(folder_.Path("." + debugLog + ".lock"), folder_.Path(debugLog));
    ASSERT_TRUE(opeLock.TryLock());
    ASSERT_TRUE(debugLock.TryLock());
    std::string made;
    for (int i = 0; i < kWaiting; ++i) {
        const OpeLogEntry e = Numbered(2, i);
        made += OpeLogLine::Build(e, LocalNow());
        WriteOperationLog(&e);
        WriteDebugLog("STS:%d", 1, i);
    }

    opeLock.Unlock();
    const std::vector<os::Unwritten> lost = os::FinishWritesInOrder(std::chrono::milliseconds::zero());
    EXPECT_TRUE(Log() == made) << "of " << made.size() << " bytes the log took " << Log().size();
    EXPECT_EQ(folder_.Read(debugLog), "");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].path, folder_.Path(debugLog));
    EXPECT_EQ(lost[0].why, os::Written::LockHeld);
    ASSERT_EQ(lost[0].entries.size(), std::size_t{kWaiting});
    EXPECT_EQ(lost[0].entries.back(), "13:52:08  STS:" + std::to_string(kWaiting - 1) + "\r\n");
}

// The shut-down's wait counts the time another program holds a lock, not the time the queue takes for a
// write of its own. A write of its own waits for the lock another program holds, appends its entry once he
// lets go, and then goes on for twice the whole wait; the other program takes the lock again just before the
// next entry is tried and keeps it for a moment. That entry still goes in: the slow write, and the wait
// before it, cost it none of the wait.
TEST_F(BusyLogTest, ASlowWriteOfItsOwnCostsALaterEntryNoneOfTheShutDownsWait) {
    constexpr std::chrono::seconds kWithin{3};
    constexpr auto kSlow = 2 * kWithin;
    folder_.Write("OPE/OPE.LOG", "");
    // The other program: holds the log's lock until told to let go, and takes it again when told, then
    // for a tenth of a second.
    ForkedChild other([this]() -> int {
        os::FileLock lock(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
        if (!lock.TryLock()) {
            return 2;
        }
        folder_.Write("held", "");
        if (!Told("let-go")) {
            return 3;
        }
        lock.Unlock();
        if (!Told("take-again") || !lock.TryLock()) {
            return 4;
        }
        folder_.Write("held-again", "");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock.Unlock();
        return 0;
    });
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(Told("held"));

    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    const std::string first = OpeLogLine::Build(Numbered(6, 1), LocalNow());
    const OpeLogEntry later = Numbered(6, 2);
    const std::string made = first + OpeLogLine::Build(later, LocalNow());
    int foundHeld = 0;  // by the first try here and those of the queue
    os::WriteInOrder(
        [&](os::LockWait wait) {
            const os::Written done = os::AppendWhole(OperationLogPath(), first, wait);
            if (done == os::Written::LockHeld) {
                // Found held twice by the queue: it has waited for the other program between the two.
                if (++foundHeld == 3) {
                    folder_.Write("found-held", "");
                }
                return done;
            }
            std::this_thread::sleep_for(kSlow);
            folder_.Write("take-again", "");
            return Told("held-again") ? done : os::Written::No;
        },
        OperationLogPath(), first);
    WriteOperationLog(&later);
    ASSERT_EQ(os::QueuedBytes(OperationLogPath()), made);

    ASSERT_TRUE(Told("found-held"));
    folder_.Write("let-go", "");
    const std::vector<os::Unwritten> lost = os::FinishWritesInOrder(kWithin);
    EXPECT_EQ(other.Wait(60000), 0);
    EXPECT_TRUE(lost.empty()) << os::UnwrittenSummary(lost.front());
    EXPECT_EQ(Log(), made);
}

// Another member's program holds the locks of both the operation log and the debug log while this one shuts
// down and ends as the program ends (the shut-down's trim, then the exit's handlers). The end waits ten
// seconds in all for both (not ten for each log), writes nothing it gave up, and tells once for each log how
// many entries it could not write and why, then the entries themselves.
TEST_F(BusyLogTest, AnExitWithBothLogsLockedByAnotherEndsWithinOneWait) {
    const std::string debugLog = "DBGLog20310427.LOG";
    const std::string seededLog = OpeLogLine::Build(Numbered(7, 1), std::tm{});
    folder_.Write("OPE/OPE.LOG", seededLog);
    folder_.Write(debugLog, "13:52:07  seed\r\n");
    os::FileLock opeLock(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    os::FileLock debugLock(folder_.Path("." + debugLog + ".lock"), folder_.Path(debugLog));
    ASSERT_TRUE(opeLock.TryLock());
    ASSERT_TRUE(debugLock.TryLock());

    constexpr int kQueued = 4;
    ForkedChild program([&]() -> int {
        if (!ErrorsTo("errors")) {
            return 99;
        }
        Settings.TraceLog = 1;
        const FixedClock clock(2031, 4, 27, 13, 52, 8);
        for (int i = 1; i <= kQueued; ++i) {
            OpeLogEntry e = Numbered(4, i);
            e.Detail = "queued-" + std::to_string(i);
            WriteOperationLog(&e);
            WriteDebugLog("STS:%d", 1, i);
        }
        NoteTime("ending");
        RotateOperationLog();
        std::exit(0);
    });
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(60000), 0) << "-1: still running after 60 s";
    const auto took = steady_clock::now() - NotedTime("ending");
    EXPECT_GE(took, std::chrono::seconds(9)) << "gave up before its wait";
    EXPECT_LT(took, std::chrono::seconds(15)) << "each log waited on its own";
    EXPECT_EQ(Log(), seededLog);
    EXPECT_EQ(folder_.Read(debugLog), "13:52:07  seed\r\n");

    const std::string told = folder_.Read("errors");
    const std::string held = " に書き込めませんでした（ほかのプログラムがロックを放しませんでした）: ";
    EXPECT_EQ(Occurrences(told, OperationLogPath() + " に"), 1u) << told;
    EXPECT_EQ(Occurrences(told, folder_.Path(debugLog) + " に"), 1u) << told;
    EXPECT_EQ(Occurrences(told, OperationLogPath() + held + std::to_string(kQueued) + " 行\n"), 1u) << told;
    EXPECT_EQ(Occurrences(told, folder_.Path(debugLog) + held + std::to_string(kQueued) + " 行\n"), 1u)
        << told;
    for (int i = 1; i <= kQueued; ++i) {
        EXPECT_EQ(Occurrences(told, "  2031/04/27 13:52:08 61830274 端末制御 queued-" + std::to_string(i) +
                                        " 正常 program4\n"),
                  1u)
            << told;
        EXPECT_EQ(Occurrences(told, "  13:52:08  STS:" + std::to_string(i) + "\n"), 1u) << told;
    }
}

// An entry that waited for another program's lock longer than the exit's whole wait before the program
// began to end still gets that whole wait: the exit counts only the time it waits itself, and writes the
// entry once the other program lets go, two seconds into it.
TEST_F(BusyLogTest, AnEntryQueuedLongBeforeTheExitStillGetsTheExitsWholeWait) {
    constexpr auto kBefore = os::kEndWait + std::chrono::seconds(1);
    constexpr auto kInto = std::chrono::seconds(2);
    const std::string seeded = OpeLogLine::Build(Numbered(7, 1), std::tm{});
    folder_.Write("OPE/OPE.LOG", seeded);
    os::FileLock other(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    const OpeLogEntry e = Numbered(8, 1);
    const std::string made = OpeLogLine::Build(e, LocalNow());

    ForkedChild program([&]() -> int {
        if (!ErrorsTo("errors")) {
            return 99;
        }
        WriteOperationLog(&e);
        std::this_thread::sleep_for(kBefore);
        folder_.Write("ending", "");
        std::exit(0);
    });
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(Told("ending"));
    std::this_thread::sleep_for(kInto);
    other.Unlock();
    EXPECT_EQ(program.Wait(60000), 0) << "-1: still running after a minute";
    EXPECT_EQ(Log(), seeded + made);
    EXPECT_EQ(folder_.Read("errors"), "");
}

// A log that lost entries for two reasons: those that found the disk full once another program let go of
// its lock, and later ones the shut-down gave up while the other program held the lock again. Each reason
// is told on its own, with its own entries and count.
TEST_F(BusyLogTest, EntriesOfOneLogLostForTwoReasonsAreToldApart) {
    const std::string seeded = OpeLogLine::Build(Numbered(7, 1), std::tm{});
    folder_.Write("OPE/OPE.LOG", seeded);
    os::FileLock other(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    std::vector<std::string> made;
    const auto logAt = [&made](int second) {
        const FixedClock clock(2031, 4, 27, 13, 52, second);
        const OpeLogEntry e = Numbered(9, second);
        made.push_back(OpeLogLine::Build(e, LocalNow()));
        WriteOperationLog(&e);
    };
    ASSERT_TRUE(other.TryLock());
    logAt(11);
    logAt(12);
    {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(OperationLogPath(), 0));
        other.Unlock();
        ASSERT_TRUE(os::PollUntil(60000, 1, [] { return os::QueuedBytes(OperationLogPath()).empty(); }));
    }
    ASSERT_TRUE(other.TryLock());
    logAt(13);
    logAt(14);
    logAt(15);
    const std::vector<os::Unwritten> lost = os::FinishWritesInOrder(std::chrono::milliseconds::zero());
    other.Unlock();

    EXPECT_EQ(Log(), seeded);
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0].path, OperationLogPath());
    EXPECT_EQ(lost[0].why, os::Written::NoRoom);
    EXPECT_EQ(lost[0].entries, std::vector<std::string>(made.begin(), made.begin() + 2));
    EXPECT_EQ(os::UnwrittenSummary(lost[0]),
              OperationLogPath() + " に書き込めませんでした（ディスクに空きがありません）: 2 行");
    EXPECT_EQ(lost[1].path, OperationLogPath());
    EXPECT_EQ(lost[1].why, os::Written::LockHeld);
    EXPECT_EQ(lost[1].entries, std::vector<std::string>(made.begin() + 2, made.end()));
    EXPECT_EQ(
        os::UnwrittenSummary(lost[1]),
        OperationLogPath() + " に書き込めませんでした（ほかのプログラムがロックを放しませんでした）: 3 行");
}

// Entries that waited for another program's lock and then find the log unable to take them: the shut-down
// tells them once, with their count and the true reason, and what the log took of them stays whole.
struct UnwrittenCase {
    const char* name;
    std::optional<rlim_t> room;  // bytes the disk takes after the log's end; nothing: no limit
    bool folderAtTheName;        // another member put a folder at the log's name while he held its lock
    std::size_t kept;            // the entries that went in
    os::Written why;
    const char* told;
};

class BusyLogUnwrittenTest : public BusyLogTest, public ::testing::WithParamInterface<UnwrittenCase> {};

TEST_P(BusyLogUnwrittenTest, WhatTheLogCannotTakeIsToldOnceWithItsCountAndWhy) {
    const UnwrittenCase& c = GetParam();
    const std::string seeded = OpeLogLine::Build(Numbered(7, 1), std::tm{});
    folder_.Write("OPE/OPE.LOG", seeded);
    os::FileLock other(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        const FixedClock clock(2031, 4, 27, 13, 52, 10 + i);
        const OpeLogEntry e = Numbered(5, i);
        made.push_back(OpeLogLine::Build(e, LocalNow()));
        WriteOperationLog(&e);
    }
    ASSERT_EQ(os::QueuedBytes(OperationLogPath()), made[0] + made[1] + made[2]);

    std::optional<FileSizeLimit> full;
    if (c.room) {
        full.emplace(FileSizeLimit::RoomAfter(OperationLogPath(), *c.room));
    }
    if (c.folderAtTheName) {
        std::filesystem::rename(OperationLogPath(), folder_.Path("OPE/OPE.LOG.kept"));
        std::filesystem::create_directory(OperationLogPath());
    }
    other.Unlock();
    const std::vector<os::Unwritten> lost = os::FinishWritesInOrder(std::chrono::minutes(1));
    full.reset();

    std::string kept = seeded;
    for (std::size_t i = 0; i < c.kept; ++i) {
        kept += made[i];
    }
    EXPECT_EQ(folder_.Read(c.folderAtTheName ? "OPE/OPE.LOG.kept" : "OPE/OPE.LOG"), kept);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].path, OperationLogPath());
    EXPECT_EQ(lost[0].why, c.why);
    EXPECT_EQ(lost[0].entries,
              std::vector<std::string>(made.begin() + static_cast<std::ptrdiff_t>(c.kept), made.end()));
    EXPECT_EQ(os::UnwrittenSummary(lost[0]), OperationLogPath() + " に書き込めませんでした（" + c.told +
                                                 "）: " + std::to_string(made.size() - c.kept) + " 行");
    EXPECT_TRUE(os::FinishWritesInOrder(std::chrono::minutes(1)).empty()) << "told once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyLogUnwrittenTest,
    ::testing::Values(UnwrittenCase{"RoomForNoEntry", kLine - 20, false, 0, os::Written::NoRoom,
                                    "ディスクに空きがありません"},
                      UnwrittenCase{"RoomForTwoEntriesAndAPart", 2 * kLine + 50, false, 2,
                                    os::Written::NoRoom, "ディスクに空きがありません"},
                      // The disk ends where the second entry ends, or a byte after it: the cut-back keeps
                      // both entries it took whole, and no byte of the third.
                      UnwrittenCase{"RoomForExactlyTwoEntries", 2 * kLine, false, 2, os::Written::NoRoom,
                                    "ディスクに空きがありません"},
                      UnwrittenCase{"RoomForTwoEntriesAndOneByte", 2 * kLine + 1, false, 2,
                                    os::Written::NoRoom, "ディスクに空きがありません"},
                      UnwrittenCase{"AFolderAtTheLogsName", std::nullopt, true, 0, os::Written::No,
                                    "書き込みを拒否されました"}),
    [](const ::testing::TestParamInfo<UnwrittenCase>& info) { return std::string(info.param.name); });

}  // namespace
