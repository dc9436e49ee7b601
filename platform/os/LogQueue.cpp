#include "platform/os/LogQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace os {

namespace {

// The queue and the one thread that works through it. The thread is started when a write first has to wait
// and ends when the queue is empty, so that an idle program runs no thread of it (a process forked meanwhile
// finds none that it lacks).
class LogQueue {
  public:
    // The program's queue. It is never destroyed, so that a write asked for while the program ends, after
    // other objects have gone, still finds it; whatever it holds then is written before the program ends.
    static LogQueue& Program() {
        static LogQueue* const queue = [] {
            auto* made = new LogQueue;
            std::atexit([] { Program().Finish(); });
            ::pthread_atfork([] { Program().mutex_.lock(); }, [] { Program().mutex_.unlock(); },
                             [] { Program().ForkedOff(); });
            return made;
        }();
        return *queue;
    }

    void Write(LogWrite write, const std::string& path, const std::string& bytes) {
        std::unique_lock lock(mutex_);
        // Tried here only while no write waits, so that none overtakes another. The queue's lock is held
        // meanwhile, so no other thread's write slips in between; the attempt waits for nothing.
        if (jobs_.empty() && write(LockWait::Once) != Written::LockHeld) {
            return;
        }
        jobs_.push_back(Job{std::move(write), path, bytes});
        if (working_) {
            return;
        }
        try {
            std::thread([this] { Work(); }).detach();
            working_ = true;
        } catch (const std::system_error&) {
            // No thread to be had (the system's limit): the write waits for its lock here, as it always may.
            const LogWrite waiting = std::move(jobs_.back().write);
            jobs_.pop_back();
            waiting(LockWait::Patient);
        }
    }

    std::string Queued(const std::string& path) const {
        const std::lock_guard lock(mutex_);
        std::string bytes;
        for (const Job& job : jobs_) {
            if (job.path == path) {
                bytes += job.bytes;
            }
        }
        return bytes;
    }

    void Finish() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !working_; });
    }

  private:
    struct Job {
        LogWrite write;
        std::string path;
        std::string bytes;
    };

    LogQueue() = default;

    // In a child just forked, with the queue's lock taken before the fork: the writes queued are the
    // parent's, which its own thread writes, and that thread is not in the child.
    void ForkedOff() {
        jobs_.clear();
        working_ = false;
        mutex_.unlock();
    }

    // Runs the queued writes in order, each staying in the queue (and so ahead of every later write) until
    // it has run.
    void Work() {
        std::unique_lock lock(mutex_);
        while (!jobs_.empty()) {
            const LogWrite write = jobs_.front().write;
            lock.unlock();
            write(LockWait::Patient);
            lock.lock();
            jobs_.pop_front();
        }
        working_ = false;
        idle_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool working_ = false;  // a thread works through the queue
};

}  // namespace

void WriteInOrder(LogWrite write, const std::string& path, const std::string& bytes) {
    LogQueue::Program().Write(std::move(write), path, bytes);
}

void AppendInOrder(const std::string& path, const std::string& bytes) {
    WriteInOrder([path, bytes](LockWait wait) { return AppendWhole(path, bytes, wait); }, path, bytes);
}

std::string QueuedBytes(const std::string& path) {
    return LogQueue::Program().Queued(path);
}

void FinishWritesInOrder() {
    LogQueue::Program().Finish();
}

}  // namespace os
