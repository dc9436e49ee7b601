#include "platform/usb/DeviceWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/usb/DeviceFolder.h"

namespace usb {

DeviceWatcher::~DeviceWatcher() {
    Close();
}

bool DeviceWatcher::Open(const std::string& folder) {
    Close();
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0 ||
        inotify_add_watch(inotify_, folder.c_str(),
                          IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR) < 0) {
        Close();
        return false;
    }
    folder_ = folder;
    return true;
}

void DeviceWatcher::Close() {
    if (inotify_ >= 0) {
        close(inotify_);
        inotify_ = -1;
    }
    if (wake_ >= 0) {
        close(wake_);
        wake_ = -1;
    }
}

void DeviceWatcher::Stop() {
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
    }
}

bool DeviceWatcher::Stopped() const {
    if (wake_ < 0) {
        return true;
    }
    pollfd p{wake_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

std::vector<DeviceEvent> DeviceWatcher::Wait(int timeoutMs) {
    std::vector<DeviceEvent> events;
    if (inotify_ < 0) {
        return events;
    }
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int ready;
    do {
        ready = poll(fds, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || (fds[1].revents & POLLIN) || !(fds[0].revents & POLLIN)) {
        return events;
    }
    // One buffer of events per call, never read until none is left: a folder whose names keep changing
    // (another member renaming in it as fast as he can) would keep the caller from ever seeing Stop().
    alignas(inotify_event) char buffer[16 * 1024];
    const ssize_t n = read(inotify_, buffer, sizeof buffer);
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof(inotify_event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        if (event.len == 0 || at > n) {
            continue;
        }
        const std::string path = folder_ + "/" + std::string(name, strnlen(name, event.len));
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            // A socket only: lock files and other things left in the folder are no readers.
            if (IsReaderNode(path)) {
                events.push_back({DeviceEvent::Kind::Arrived, path});
            }
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) && !IsHiddenName(path)) {
            events.push_back({DeviceEvent::Kind::Removed, path});
        }
    }
    return events;
}

}  // namespace usb
