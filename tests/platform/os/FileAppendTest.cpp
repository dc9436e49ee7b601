#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "OsTestSupport.h"
#include "platform/os/FileAppend.h"
#include "platform/os/Process.h"
#include "tests/support/FullDisk.h"

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr const char* kLine = "2031/04/27 13:52:08 受信 L 4F4B\r\n";

struct AppendCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    std::optional<rlim_t> room;         // bytes the disk still takes after the file's end; nothing: no limit
    bool written;
    std::optional<std::string> after;
};

class AppendWholeTest : public ostest::RuntimeTest, public testing::WithParamInterface<AppendCase> {};

TEST_P(AppendWholeTest, TheLineGoesInWholeOrTheFileStaysAsItWas) {
    const AppendCase& c = GetParam();
    const std::string path = dir_ + "/COMM.LOG";
    if (c.before) {
        std::ofstream(path, std::ios::binary) << *c.before;
    }
    bool written = false;
    if (c.room) {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(path, *c.room));
        written = os::AppendWhole(path, kLine);
    } else {
        written = os::AppendWhole(path, kLine);
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(ReadFile(path), c.after);
}

const std::string kOld = "2031/04/27 13:52:07 送信 L 5052\r\n";
const rlim_t kLineSize = std::char_traits<char>::length(kLine);

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendWholeTest,
    testing::Values(AppendCase{"Appended", kOld, std::nullopt, true, kOld + kLine},
                    AppendCase{"MissingFileMade", std::nullopt, std::nullopt, true, std::string(kLine)},
                    AppendCase{"RoomForTheWholeLine", kOld, kLineSize, true, kOld + kLine},
                    AppendCase{"RoomForPartOfTheLine", kOld, kLineSize - 3, false, kOld},
                    AppendCase{"RoomForOneByte", kOld, 1, false, kOld},
                    AppendCase{"NoRoom", kOld, 0, false, kOld},
                    AppendCase{"NoRoomForANewFile", std::nullopt, 10, false, std::string()}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

class AppendWholeFailureTest : public ostest::RuntimeTest {};

TEST_F(AppendWholeFailureTest, AFullDeviceOrAMissingFolderIsReported) {
    const std::string full = dir_ + "/full.log";
    PointAtFullDevice(full);
    EXPECT_FALSE(os::AppendWhole(full, kLine));
    EXPECT_FALSE(os::AppendWhole(dir_ + "/missing/COMM.LOG", kLine));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

// Two programs append to one log while two more find the disk full: every line the writers were told was
// written is there, once and whole, and nothing of the failed appends. A failed append that cut the file
// back to a length it saw before another program's line would take that line with it.
TEST_F(AppendWholeFailureTest, AFailedAppendOfOneProgramNeverTakesAnotherProgramsLines) {
    const std::string log = dir_ + "/OPE.LOG";
    const std::string start = dir_ + "/start";
    const std::string stop = dir_ + "/stop";
    constexpr int kLines = 3000;
    std::vector<std::unique_ptr<os::Process>> writers, full;
    for (const char* tag : {"north", "south"}) {
        writers.push_back(std::make_unique<os::Process>());
        ASSERT_TRUE(
            writers.back()->Start(ostest::PeerPath(), {"append", log, tag, std::to_string(kLines), start}));
    }
    for (int i = 0; i < 2; ++i) {
        full.push_back(std::make_unique<os::Process>());
        ASSERT_TRUE(full.back()->Start(ostest::PeerPath(), {"append-full", log, start, stop}));
    }
    std::ofstream(start) << "go";
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->Wait(120000));
        EXPECT_EQ(writer->ExitCode(), 0) << "every line was written";
    }
    std::ofstream(stop) << "stop";
    for (auto& p : full) {
        ASSERT_TRUE(p->Wait(60000));
        EXPECT_EQ(p->ExitCode(), 0) << "every append on the full disk failed";
    }

    std::map<std::string, int> next{{"north", 0}, {"south", 0}};
    std::istringstream lines(ReadFile(log).value_or(""));
    int unexpected = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        const auto found = next.find(line.substr(0, blank));
        if (blank == std::string::npos || found == next.end() ||
            line != found->first + " " + std::to_string(found->second) + "\r") {
            ++unexpected;
            continue;
        }
        ++found->second;
    }
    EXPECT_EQ(next["north"], kLines);
    EXPECT_EQ(next["south"], kLines);
    EXPECT_EQ(unexpected, 0) << "lines lost, cut or out of order";
}

}  // namespace
