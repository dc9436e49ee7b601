// The other process of the cross-process tests: each command does one thing to the named objects and reports
// by its exit code (0 done, 1 refused, 2 bad use) or by a file it creates. Started as "xdg-open" it stands in
// for the desktop's handler: it writes its arguments to $FAKE_XDG_OUT and exits with $FAKE_XDG_EXIT.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileLock.h"
#include "platform/os/FrontRequestListener.h"
#include "platform/os/NamedSemaphore.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/SingleInstance.h"
#include "tests/support/FullDisk.h"

namespace {

void Touch(const std::string& path) {
    std::ofstream(path) << "ready";
}

// Waits up to 30 s for `path`: the peers of one test start together once the test creates it.
bool WaitForStart(const std::string& path) {
    return os::PollUntil(30000, 1, [&] { return access(path.c_str(), F_OK) == 0; });
}

[[noreturn]] void WaitToBeKilled() {
    for (;;)
        pause();
}

int WriteArgs(const std::string& file, const std::vector<std::string>& args) {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& a : args) {
        out << a << '\0';
    }
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    if (self.size() >= 8 && self.compare(self.size() - 8, 8, "xdg-open") == 0) {
        const char* out = std::getenv("FAKE_XDG_OUT");
        const char* code = std::getenv("FAKE_XDG_EXIT");
        if (out != nullptr) {
            WriteArgs(out, std::vector<std::string>(argv + 1, argv + argc));
        }
        return code != nullptr ? std::atoi(code) : 0;
    }
    if (argc < 2) {
        return 2;
    }
    const std::string cmd = argv[1];
    const std::vector<std::string> a(argv + 2, argv + argc);

    if (cmd == "hold-instance" && a.size() == 2) {
        os::SingleInstance instance(a[0]);
        if (!instance.TryAcquire())
            return 1;
        Touch(a[1]);
        WaitToBeKilled();
    }
    if (cmd == "try-instance" && a.size() == 1) {
        return os::SingleInstance(a[0]).TryAcquire() ? 0 : 1;
    }
    if (cmd == "hold-lock" && a.size() == 2) {
        os::FileLock lock(a[0]);
        if (!lock.TryLock())
            return 1;
        Touch(a[1]);
        WaitToBeKilled();
    }
    if (cmd == "try-lock" && a.size() == 2) {  // a lock file of this user's only ("owner") or of the writers
                                               // of the lock file's folder ("writers")
        const std::string folder = a[0].substr(0, a[0].rfind('/'));
        os::FileLock own(a[0]);
        os::FileLock writers(a[0], folder);
        return (a[1] == "owner" ? own : writers).TryLock() ? 0 : 1;
    }
    if (cmd == "append" && a.size() == 4) {  // <log> <tag> <count> <start>: lines "<tag> <n>", each written
        if (!WaitForStart(a[3]))
            return 2;
        const int count = std::atoi(a[2].c_str());
        for (int i = 0; i < count; ++i) {
            if (!os::AppendWhole(a[0], a[1] + " " + std::to_string(i) + "\r\n"))
                return 1;
        }
        return 0;
    }
    if (cmd == "append-full" &&
        a.size() == 3) {  // <log> <start> <stop>: a disk that takes nothing, until stopped
        const FileSizeLimit full(0);
        if (!WaitForStart(a[1]))
            return 2;
        while (access(a[2].c_str(), F_OK) != 0) {
            if (os::AppendWhole(a[0], "full disk\r\n"))
                return 1;
        }
        return 0;
    }
    if (cmd == "listen" && a.size() == 2) {  // answers one request within 10 s, then ends
        int requests = 0;
        os::FrontRequestListener listener(a[0], [&] { ++requests; });
        if (!listener.Listen())
            return 1;
        Touch(a[1]);
        const std::uint32_t start = os::TickCount();
        while (requests == 0 && os::TicksElapsed(start, os::TickCount()) < 10000) {
            listener.Poll(100);
        }
        return requests == 1 ? 0 : 1;
    }
    if (cmd == "listen-forever" && a.size() == 2) {
        os::FrontRequestListener listener(a[0], [] {});
        if (!listener.Listen())
            return 1;
        Touch(a[1]);
        WaitToBeKilled();
    }
    if (cmd == "ask" && (a.size() == 1 || a.size() == 2)) {
        return os::RequestFront(a[0], a.size() == 2 ? std::atoi(a[1].c_str()) : 5000) ? 0 : 1;
    }
    if (cmd == "sem-post" && a.size() == 1) {
        os::NamedSemaphore sem(a[0], 0);
        return sem.IsOpen() && sem.Post() ? 0 : 1;
    }
    if (cmd == "shm-write" && a.size() == 2) {
        os::SharedMemory shm(a[0], sizeof(std::uint32_t));
        if (!shm.IsOpen())
            return 1;
        const auto value = static_cast<std::uint32_t>(std::strtoul(a[1].c_str(), nullptr, 0));
        std::memcpy(shm.Data(), &value, sizeof value);
        return 0;
    }
    if (cmd == "write-args" && !a.empty()) {
        return WriteArgs(a[0], std::vector<std::string>(a.begin() + 1, a.end()));
    }
    if (cmd == "exit" && a.size() == 1) {
        return std::atoi(a[0].c_str());
    }
    if (cmd == "kill-self") {
        raise(SIGKILL);
    }
    if (cmd == "sleep" && a.size() == 1) {
        usleep(static_cast<useconds_t>(std::atoi(a[0].c_str())) * 1000u);
        return 0;
    }
    return 2;
}
