// Arrival and removal of readers in the device folder, seen through inotify: a socket created (or moved in)
// is an arrival, a name removed (or moved out) a removal. Stop() wakes a Wait from another thread.
#pragma once

#include <string>
#include <vector>

namespace usb {

struct DeviceEvent {
    enum class Kind { Arrived, Removed };
    Kind kind;
    std::string path;
};

class DeviceWatcher {
  public:
    DeviceWatcher() = default;
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // Starts watching `folder` (which must exist). Readers already there are not reported: list them with
    // ListReaders after this call, so that none falls between the two.
    bool Open(const std::string& folder);
    void Close();

    // Waits up to `timeoutMs` (-1: without end) for events; empty on time-out, after Stop() or on failure.
    // Returns what one read of the queue gives, so that a folder whose names never stop changing cannot keep
    // it from returning: the caller waits again for the rest.
    std::vector<DeviceEvent> Wait(int timeoutMs);
    // Makes the current and every later Wait return at once (safe from any thread).
    void Stop();
    bool Stopped() const;

  private:
    std::string folder_;
    int inotify_ = -1;
    int wake_ = -1;
};

}  // namespace usb
