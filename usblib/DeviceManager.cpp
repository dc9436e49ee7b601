#include "usblib/DeviceManager.h"

#include <chrono>

#include "platform/usb/DeviceFolder.h"

namespace tavrix {
namespace {

using std::chrono::milliseconds;

// How long start-up waits for the present readers, and how often a missing device folder is looked for.
constexpr milliseconds kStartWait{1000};
constexpr milliseconds kFolderRetry{200};

}  // namespace

void DeviceManager::Create(const std::string& folder, Callback callback) {
    if (!Running()) {
        folder_ = folder;
        callback_ = std::move(callback);
        stop_ = false;
        started_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    std::unique_lock wait(startLock_);
    startSignal_.wait_for(wait, kStartWait, [this] { return started_; });
}

void DeviceManager::Close() {
    if (!Running()) {
        return;
    }
    stop_ = true;
    {
        const std::lock_guard guard(watchLock_);
        watcher_.Stop();
    }
    startSignal_.notify_all();
    thread_.join();
    watcher_.Close();
    const std::lock_guard guard(lock_);
    for (DeviceInfoEntry& entry : table_) {
        if (!entry.path.empty() && callback_) {
            callback_(entry.key, kRemoved);
        }
        entry = DeviceInfoEntry{};
    }
}

void DeviceManager::ReportStarted() {
    {
        const std::lock_guard guard(startLock_);
        started_ = true;
    }
    startSignal_.notify_all();
}

bool DeviceManager::StartWatching() {
    {
        const std::lock_guard guard(watchLock_);
        if (stop_ || !watcher_.Open(folder_)) {
            return false;
        }
    }
    // Listed after the watch is set, so that no reader falls between the two.
    for (const std::string& path : usb::ListReaders(folder_)) {
        Arrive(path, kPresent);
    }
    return true;
}

void DeviceManager::Run() {
    // A device folder that is not there yet is looked for again until it comes.
    while (!stop_ && !StartWatching()) {
        ReportStarted();
        std::unique_lock wait(startLock_);
        startSignal_.wait_for(wait, kFolderRetry, [this] { return stop_.load(); });
    }
    ReportStarted();
    while (!stop_) {
        for (const usb::DeviceEvent& event : watcher_.Wait(-1)) {
            if (event.kind == usb::DeviceEvent::Kind::Arrived) {
                Arrive(event.path, kArrived);
            } else {
                Remove(event.path);
            }
        }
    }
}

void DeviceManager::Arrive(const std::string& fullPath, int event) {
    const std::string path = fullPath.substr(0, kMaxPath);
    const std::lock_guard guard(lock_);
    for (DeviceInfoEntry& entry : table_) {
        if (entry.key == 0 || entry.path != path) {
            continue;
        }
        if (entry.handle && entry.handle->IsOpen()) {
            return;  // already known and working: one entry per reader
        }
        // Known, but its device did not open or has died: the reader comes again as a new arrival.
        if (callback_) {
            callback_(entry.key, kRemoved);
        }
        entry = DeviceInfoEntry{};
    }
    for (DeviceInfoEntry& entry : table_) {
        if (entry.key == 0 && entry.path.empty()) {
            entry.path = path;
            entry.key = ++lastKey_;
            if (callback_) {
                callback_(entry.key, event);
            }
            return;
        }
    }
    // A full table ignores further readers.
}

// Every entry of a removed reader is freed, opened or not, so that the table never fills with readers that
// are gone.
void DeviceManager::Remove(const std::string& fullPath) {
    const std::string path = fullPath.substr(0, kMaxPath);
    const std::lock_guard guard(lock_);
    for (DeviceInfoEntry& entry : table_) {
        if (entry.key == 0 || entry.path != path) {
            continue;
        }
        if (callback_) {
            callback_(entry.key, kRemoved);
        }
        entry = DeviceInfoEntry{};
    }
}

int DeviceManager::TableIndex(std::uint32_t key) const {
    if (key == 0) {
        return -1;
    }
    for (std::size_t i = 0; i < table_.size(); ++i) {
        if (table_[i].key == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool DeviceManager::OpenDriver(std::uint32_t key) {
    const int i = TableIndex(key);
    if (i < 0 || table_[i].path.empty()) {
        return false;
    }
    auto connection = std::make_unique<usb::DeviceConnection>();
    if (!connection->Open(table_[i].path)) {
        return false;
    }
    table_[i].handle = std::move(connection);
    return true;
}

bool DeviceManager::CloseDriver(std::uint32_t key) {
    const int i = TableIndex(key);
    if (i < 0 || !table_[i].handle) {
        return false;
    }
    table_[i].handle.reset();
    return true;
}

usb::DeviceConnection* DeviceManager::DeviceHandle(std::uint32_t key) {
    const int i = TableIndex(key);
    return i < 0 ? nullptr : table_[i].handle.get();
}

}  // namespace tavrix
