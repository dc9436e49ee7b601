// Arrival and removal of reader sockets in the device folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/usb/DeviceFolder.h"
#include "platform/usb/DeviceWatcher.h"

namespace {

class DeviceWatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the six X's in place, so the template must be a writable array; folder
        // copies the resulting name before the array goes out of scope.
        char dir[] = "/tmp/quilmar-usbdir-XXXXXX";
        folder = mkdtemp(dir);
    }
    // The folder name is put in single quotes so that the shell takes it as one word.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // A bound socket at `name` (what a reader's bridge makes); closed but left in place.
    std::string MakeSocket(const std::string& name) {
        const std::string path = folder + "/" + name;
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        // bind creates the socket's file at path; closing the descriptor leaves that file in the
        // folder as a socket entry to be listed or watched.
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
        return path;
    }

    std::string folder;
};

// Only full paths of sockets are expected, in name order ("a" before "b" though made after it);
// the plain file and the dot-named socket are left out, and a folder that does not exist gives an
// empty list.
TEST_F(DeviceWatcherTest, ListsSocketsByNameAndNothingElse) {
    const std::string b = MakeSocket("b");
    const std::string a = MakeSocket("a");
    std::ofstream(folder + "/plain") << "x";
    MakeSocket(".being-set-up");
    EXPECT_EQ(usb::ListReaders(folder), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(usb::ListReaders(folder + "/missing").empty());
}

// The socket is bound under a hidden name and then renamed into place, so only the rename should
// show as an arrival; the plain file gives no event.
TEST_F(DeviceWatcherTest, SeesArrivalAndRemovalButNoPlainFile) {
    usb::DeviceWatcher watcher;
    ASSERT_TRUE(watcher.Open(folder));
    std::ofstream(folder + "/plain") << "x";
    const std::string hidden = MakeSocket(".reader1");
    const std::string path = folder + "/reader1";
    ASSERT_EQ(rename(hidden.c_str(), path.c_str()), 0);
    std::vector<usb::DeviceEvent> events;
    // Up to 50 waits of 100 ms, about five seconds, ending at the first non-empty batch.
    for (int i = 0; i < 50 && events.empty(); ++i) {
        events = watcher.Wait(100);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, usb::DeviceEvent::Kind::Arrived);
    EXPECT_EQ(events[0].path, path);

    // Unlinking the socket's file should show as one removal of the same path.
    unlink(path.c_str());
    events.clear();
    for (int i = 0; i < 50 && events.empty(); ++i) {
        events = watcher.Wait(100);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, usb::DeviceEvent::Kind::Removed);
    EXPECT_EQ(events[0].path, path);
}

TEST_F(DeviceWatcherTest, StopWakesAWaitOnAnotherThread) {
    usb::DeviceWatcher watcher;
    ASSERT_TRUE(watcher.Open(folder));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watcher.Stop();
    });
    // Wait(-1) has no timeout; only the Stop() from the other thread can end it, with an empty
    // result.
    EXPECT_TRUE(watcher.Wait(-1).empty());
    stopper.join();
    EXPECT_TRUE(watcher.Stopped());
}

// Other users of the folder exchange names in it without a pause: each Wait still returns with what it read,
// so that the thread waiting can see a Stop() between two waits.
TEST_F(DeviceWatcherTest, NamesThatNeverStopChangingDoNotHoldAWait) {
    usb::DeviceWatcher watcher;
    ASSERT_TRUE(watcher.Open(folder));
    std::atomic<bool> done{false};
    std::vector<std::thread> members;
    // Two pairs of plain files, a1/a2 and b1/b2, each swapped by its own thread until done is set.
    for (const std::string pair : {"a", "b"}) {
        std::ofstream(folder + "/" + pair + "1") << "x";
        std::ofstream(folder + "/" + pair + "2") << "x";
        members.emplace_back([&, pair] {
            const std::string one = folder + "/" + pair + "1";
            const std::string two = folder + "/" + pair + "2";
            while (!done) {
                // RENAME_EXCHANGE swaps both names in one step, so the folder keeps changing
                // without either name ever being absent.
                renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, two.c_str(), RENAME_EXCHANGE);
            }
        });
    }
    // The wait runs on its own thread so that the test can bound it at five seconds.
    auto waited = std::async(std::launch::async, [&] { return watcher.Wait(-1); });
    const bool returned = waited.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // done is set whether the wait returned or not, so the swapping threads end and can be joined.
    done = true;
    for (std::thread& member : members) {
        member.join();
    }
    waited.get();
    EXPECT_TRUE(returned) << "the wait went on reading while the names changed";
}

TEST(DeviceFolder, ComesFromTheEnvironmentOrTheDefault) {
    // The trailing slash of the variable's value is dropped; with the variable unset, the default
    // folder is returned.
    setenv("QUILMAR_USB_DIR", "/tmp/x/usb/", 1);
    EXPECT_EQ(usb::DeviceFolder(), "/tmp/x/usb");
    unsetenv("QUILMAR_USB_DIR");
    EXPECT_EQ(usb::DeviceFolder(), "/run/quilmar/usb");
}

}  // namespace
