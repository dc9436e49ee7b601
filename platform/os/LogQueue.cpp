#include "platform/os/LogQueue.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace os {

namespace {

using Clock = std::chrono::steady_clock;

// How long the queue's thread waits before it tries a held lock again: as often as a waiting append does for
// as long as it waits (AppendWhole), so that a write keeps its chance against other programs that take the
// lock often; less often after that, so that a lock another program keeps for hours costs next to nothing.
constexpr std::chrono::milliseconds kRetry{1};
constexpr std::chrono::seconds kRetryOften{10};
constexpr std::chrono::milliseconds kRetryKept{20};

// The queue and the one thread that works through it. The thread is started when a write first has to wait
// and ends when the queue is empty, so that an idle program runs no thread of it (a process forked meanwhile
// finds none that it lacks).
class LogQueue {
  public:
    // The program's queue. It is never destroyed, so that a write asked for while the program ends, after
    // other objects have gone, still finds it; whatever it holds then is written, or told as lost, before the
    // program ends.
    static LogQueue& Program() {
        static LogQueue* const queue = [] {
            auto* made = new LogQueue;
            std::atexit([] { Program().End(); });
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

    std::vector<Unwritten> Finish(std::chrono::milliseconds within) {
        std::unique_lock lock(mutex_);
        const Clock::time_point start = Clock::now();
        changed_.wait_until(lock, start + within, [this] { return jobs_.empty(); });
        // The attempt under way ends (it waits for no lock), and no other begins: what is still queued then
        // is never written, so that nothing told as lost goes in after all.
        givingUp_ = true;
        retry_.notify_all();
        changed_.wait(lock, [this] { return !working_; });
        givingUp_ = false;
        waited_ += Clock::now() - start;
        std::vector<Unwritten> lost;
        for (Job& job : jobs_) {
            if (!job.bytes.empty()) {
                lost.push_back(Unwritten{std::move(job.path), std::move(job.bytes)});
            }
        }
        jobs_.clear();
        return lost;
    }

  private:
    struct Job {
        LogWrite write;
        std::string path;
        std::string bytes;
    };

    LogQueue() = default;

    // At the end of the process: what the shut-down has not waited for is waited for as long as is left of
    // kEndWait, and what is still not written is told, as no log can tell it.
    void End() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kEndWait - waited_);
        for (const Unwritten& lost : Finish(std::max(left, std::chrono::milliseconds::zero()))) {
            const auto lines =
                std::max<std::ptrdiff_t>(1, std::count(lost.bytes.begin(), lost.bytes.end(), '\n'));
            std::fprintf(stderr,
                         "%s: %td 行を書き込めませんでした（ほかのプログラムがロックを放しませんでした）。\n",
                         lost.path.c_str(), lines);
        }
    }

    // In a child just forked, with the queue's lock taken before the fork: the writes queued are the
    // parent's, which its own thread writes, and that thread is not in the child.
    void ForkedOff() {
        jobs_.clear();
        working_ = false;
        givingUp_ = false;
        waited_ = {};
        mutex_.unlock();
    }

    // Runs the queued writes in order, each staying in the queue (and so ahead of every later write) until
    // it has run: one that finds its lock held is tried again until the lock is had, or the queue is given
    // up.
    void Work() {
        std::unique_lock lock(mutex_);
        std::optional<Clock::time_point> held;  // since when the first write has found its lock held
        while (!jobs_.empty() && !givingUp_) {
            const LogWrite write = jobs_.front().write;
            lock.unlock();
            const Written done = write(LockWait::Once);
            lock.lock();
            if (done == Written::LockHeld) {
                const Clock::time_point now = Clock::now();
                held = held.value_or(now);
                retry_.wait_for(lock, now - *held < kRetryOften ? kRetry : kRetryKept,
                                [this] { return givingUp_; });
                continue;
            }
            jobs_.pop_front();
            held.reset();
            changed_.notify_all();
        }
        working_ = false;
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a write has run, or the thread has ended
    std::condition_variable retry_;    // the queue is given up: the thread stops waiting to try again
    std::deque<Job> jobs_;
    bool working_ = false;      // a thread works through the queue
    bool givingUp_ = false;     // Finish gives up what is queued: the thread tries nothing more
    Clock::duration waited_{};  // by Finish, in all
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

std::vector<Unwritten> FinishWritesInOrder(std::chrono::milliseconds within) {
    return LogQueue::Program().Finish(within);
}

}  // namespace os
