// The readers the library knows: a table of 127 device entries (path, key, open connection), filled from the
// device folder when the manager starts and kept current by its own thread, which watches the folder for
// arrivals and removals and tells the slot layer about each one. Keys run from 1 and are never reused while
// the library is loaded.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/usb/DeviceConnection.h"
#include "platform/usb/DeviceWatcher.h"

namespace tavrix {

struct DeviceInfoEntry {
    std::unique_ptr<usb::DeviceConnection> handle;  // null: not open
    std::uint32_t key = 0;                          // 0: free entry
    std::string path;                               // empty: none
};

class DeviceManager {
  public:
    static constexpr std::size_t kEntries = 127;
    static constexpr std::size_t kMaxPath = 255;
    // What the callback hears about a key.
    enum Event { kArrived = 0, kRemoved = 1, kPresent = 2 };
    // Runs on the manager's thread (and in Close) with Lock() held.
    using Callback = std::function<void(std::uint32_t key, int event)>;

    DeviceManager() = default;
    ~DeviceManager() { Close(); }
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Starts the manager on `folder` when it is not running, then waits until the readers present at start
    // are reported (at most a second).
    void Create(const std::string& folder, Callback callback);
    // Stops the manager: every entry with a path is reported removed, closed and freed.
    void Close();
    bool Running() const { return thread_.joinable(); }

    // Guards the table and everything the callback changes. Callers hold it around the calls below.
    std::mutex& Lock() { return lock_; }
    // Opens the entry's device; false when the key has no entry or the device does not open.
    bool OpenDriver(std::uint32_t key);
    // Closes the entry's device; false when nothing was open.
    bool CloseDriver(std::uint32_t key);
    usb::DeviceConnection* DeviceHandle(std::uint32_t key);
    int TableIndex(std::uint32_t key) const;
    const DeviceInfoEntry& Entry(std::size_t i) const { return table_[i]; }

  private:
    void Run();
    bool StartWatching();
    void Arrive(const std::string& path, int event);
    void Remove(const std::string& path);
    void ReportStarted();

    std::string folder_;
    Callback callback_;
    std::mutex lock_;
    std::array<DeviceInfoEntry, kEntries> table_;
    std::uint32_t lastKey_ = 0;

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex watchLock_;  // the watcher's opening against Stop from Close
    usb::DeviceWatcher watcher_;
    std::mutex startLock_;
    std::condition_variable startSignal_;
    bool started_ = false;
};

}  // namespace tavrix
