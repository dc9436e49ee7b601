#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "OsTestSupport.h"
#include "platform/os/FileAppend.h"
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

}  // namespace
