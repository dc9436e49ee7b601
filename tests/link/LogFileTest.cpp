// The text logs of the link: lines appended whole or not at all, and the trimming at a size limit (the FTP
// log drops its first ten lines at 2048000 bytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "core/AppState.h"
#include "link/CommLog.h"
#include "link/LinkState.h"
#include "link/LogFile.h"
#include "platform/os/FileLock.h"
#include "platform/os/LogQueue.h"
#include "platform/text/Text.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempProgramFolder.h"

// No allocation of this test comes near a gigabyte: one that does (a file of gigabytes read whole) aborts at
// once instead of taking the machine's memory first.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024";
}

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
    LogFile(AppFolder, "FTP", "FTP.LOG").DropFirstLinesAtSize(c.limit, 3);
    EXPECT_EQ(folder_.Read("FTP/FTP.LOG"), c.after);
    EXPECT_TRUE(folder_.TempFilesIn("FTP").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFileTrimTest,
    ::testing::Values(TrimCase{"BelowTheLimit", "a\r\nb\r\nc\r\nd\r\n", 13, "a\r\nb\r\nc\r\nd\r\n"},
                      TrimCase{"AtTheLimit", "a\r\nb\r\nc\r\nd\r\n", 12, "d\r\n"},
                      TrimCase{"ExactlyTheDroppedLines", "a\r\nb\r\nc\r\n", 9, ""},
                      TrimCase{"FewerLinesThanDropped", std::string(40, 'x') + "\r\ny\r\n", 10, ""},
                      TrimCase{"LastLineWithoutItsEnd", "a\r\nb\r\nc\r\nd", 10, "d"}),
    [](const auto& info) { return std::string(info.param.name); });

// FTP steps logged while another program holds the FTP log's lock: the caller goes on at once, and once the
// lock is let go each step's trim and line go in, in order: the first step's trim at the limit, then its
// line, then the second step's, whose trim finds the log below the limit.
TEST(LogFileInOrderTest, StepsLoggedWhileAnotherProgramHoldsTheLockGoInAfterIt) {
    const TempProgramFolder folder;
    const std::string old = "a1234567\r\nb2\r\nc3\r\n";  // 18 bytes
    folder.Write("FTP/FTP.LOG", old);
    os::FileLock other(folder.Path("FTP/.FTP.LOG.lock"), folder.Path("FTP/FTP.LOG"));
    ASSERT_TRUE(other.TryLock());
    const LogFile log(AppFolder, "FTP", "FTP.LOG");
    log.AppendInOrder("工注書込み", LogFile::Trim{18, 2});
    log.AppendInOrder("工注読込み", LogFile::Trim{18, 2});
    EXPECT_EQ(folder.Read("FTP/FTP.LOG"), old);
    other.Unlock();
    os::FinishWritesInOrder();
    EXPECT_EQ(folder.Read("FTP/FTP.LOG"),
              "c3\r\n" + text::ToCp932("工注書込み") + "\r\n" + text::ToCp932("工注読込み") + "\r\n");
    EXPECT_TRUE(folder.TempFilesIn("FTP").empty());
}

// Another member made the FTP log 8 GB (a sparse file, so no disk is used): far beyond the size at which the
// program trims it, so none it wrote. An FTP step's line (the trim at the limit, then the line) neither reads
// it whole, which would take the memory and abort the program, nor writes it back: the line is added. The
// step runs in a child under an address-space limit of its own, so that a read of it whole fails at once in
// any build.
TEST(LogFileOfGigabytesTest, AnFtpLineIsAddedWithoutTrimmingIt) {
    constexpr std::uintmax_t kHuge = std::uintmax_t{8} << 30;
    const TempProgramFolder folder;
    folder.Write("FTP/FTP.LOG", "");
    std::filesystem::resize_file(folder.Path("FTP/FTP.LOG"), kHuge);
    EXPECT_EQ(RunWithAddressSpaceLimit([] {
                  LogFile log(AppFolder, "FTP", "FTP.LOG");
                  log.DropFirstLinesAtSize(2048000, 10);
                  return log.Append("2031/04/27 13:52:08 FTP接続") ? 0 : 10;
              }),
              0)
        << "-1: the child died (an abort, the memory taken); 10: the line not added";
    EXPECT_EQ(std::filesystem::file_size(folder.Path("FTP/FTP.LOG")),
              kHuge + text::ToCp932("2031/04/27 13:52:08 FTP接続").size() + 2);
    EXPECT_TRUE(folder.TempFilesIn("FTP").empty());
}

struct AppendCase {
    const char* name;
    const char* folder;
    const char* file;
    std::optional<rlim_t> room;  // bytes the disk still takes after the log's end; nothing: no limit
    bool fullDevice;             // the log is /dev/full
    bool written;
    bool lineKept;
};

class LogFileAppendTest : public ::testing::TestWithParam<AppendCase> {
  protected:
    TempProgramFolder folder_;
};

TEST_P(LogFileAppendTest, TheLineGoesInWholeOrNotAtAllAndTheResultSaysWhich) {
    const AppendCase& c = GetParam();
    const std::string relative = std::string(c.folder) + "/" + c.file;
    const std::string old = text::ToCp932("2031/04/27 13:52:07 送信 L 5052") + "\r\n";
    if (c.fullDevice) {
        PointAtFullDevice(folder_.Path(relative));
    } else {
        folder_.Write(relative, old);
    }
    LogFile log(AppFolder, c.folder, c.file);
    const std::string line = "2031/04/27 13:52:08 受信 L 4F4B" + std::string(40, ' ');
    bool written = false;
    if (c.room) {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(folder_.Path(relative), *c.room));
        written = log.Append(line);
    } else {
        written = log.Append(line);
    }
    EXPECT_EQ(written, c.written);
    if (!c.fullDevice) {
        EXPECT_EQ(folder_.Read(relative), c.lineKept ? old + text::ToCp932(line) + "\r\n" : old);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFileAppendTest,
    ::testing::Values(AppendCase{"CommLogWithRoom", "COMM", "COMM.LOG", std::nullopt, false, true, true},
                      AppendCase{"CommLogRoomForPart", "COMM", "COMM.LOG", 30, false, false, false},
                      AppendCase{"CommLogNoRoom", "COMM", "COMM.LOG", 0, false, false, false},
                      AppendCase{"CommLogOnAFullDevice", "COMM", "COMM.LOG", std::nullopt, true, false,
                                 false},
                      AppendCase{"FtpLogRoomForPart", "FTP", "FTP.LOG", 72, false, false, false},
                      AppendCase{"FtpLogRoomForAll", "FTP", "FTP.LOG", 73, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame logged while the disk is full leaves no part of its line to run into the next frame's line.
TEST(CommLogFullDisk, AFrameLineTheDiskCannotTakeLeavesNothingBehind) {
    const TempProgramFolder folder;
    const FixedClock clock(2031, 4, 27, 13, 52, 8);
    const AppSettings saved = Settings;
    Settings.Log = 1;
    const std::string frame = "\xFC" + std::string("0000000000") + "22" + "SETD" + "1234" + "\xFB\x12\x34";
    std::copy(frame.begin(), frame.end(), CommLink.txBuf.begin());
    CommLink.txLen = static_cast<int>(frame.size());
    CommLink.commMode = 1;
    WriteCommLog(0);
    const std::string first = folder.Read("COMM/COMM.LOG");
    {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(folder.Path("COMM/COMM.LOG"), 100));
        WriteCommLog(0);
    }
    EXPECT_EQ(folder.Read("COMM/COMM.LOG"), first);
    WriteCommLog(0);
    EXPECT_EQ(folder.Read("COMM/COMM.LOG"), first + first);
    Settings = saved;
}

// Two programs on one program folder: one logs its FTP steps while two others reach the size limit and trim
// the log. What stays is every line of the writer from some point on, up to its last, without a gap.
TEST(LogFileSharedTest, LinesWrittenWhileAnotherProgramTrimsAreKept) {
    const TempProgramFolder folder;
    constexpr int kWritten = 3000;
    constexpr std::uintmax_t kLimit = 20000;
    const std::string stop = folder.Path("stop");
    ForkedChild writer([] {
        LogFile log(AppFolder, "FTP", "FTP.LOG");
        for (int i = 0; i < kWritten; ++i) {
            if (!log.Append("工注書込み " + std::to_string(i))) {
                return 1;
            }
        }
        return 0;
    });
    const auto trimmer = [&] {
        while (!std::filesystem::exists(stop)) {
            LogFile(AppFolder, "FTP", "FTP.LOG").DropFirstLinesAtSize(kLimit, 10);
        }
        return 0;
    };
    ForkedChild first(trimmer), second(trimmer);
    ASSERT_TRUE(writer.Started() && first.Started() && second.Started());
    EXPECT_EQ(writer.Wait(120000), 0);
    folder.Write("stop", "");
    EXPECT_EQ(first.Wait(60000), 0);
    EXPECT_EQ(second.Wait(60000), 0);

    std::istringstream log(text::FromCp932(folder.Read("FTP/FTP.LOG")));
    std::vector<int> written;
    int unexpected = 0;
    for (std::string line; std::getline(log, line);) {
        const std::string prefix = "工注書込み ";
        if (!line.starts_with(prefix) || !line.ends_with("\r")) {
            ++unexpected;
            continue;
        }
        written.push_back(std::stoi(line.substr(prefix.size())));
    }
    EXPECT_EQ(unexpected, 0) << "lines cut or mixed";
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), kWritten - 1) << "the last lines are there";
    int gaps = 0;
    for (std::size_t i = 1; i < written.size(); ++i) {
        gaps += written[i] == written[i - 1] + 1 ? 0 : 1;
    }
    EXPECT_EQ(gaps, 0) << "lines lost between " << written.front() << " and " << written.back();
}

}  // namespace
