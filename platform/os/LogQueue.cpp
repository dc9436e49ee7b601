#include "platform/os/LogQueue.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace os {

namespace {

using Clock = std::chrono::steady_clock;

// How long the queue's thread waits before it tries held locks again: as often as a waiting append does for
// as long as it waits (AppendWhole), so that a write keeps its chance against other programs that take the
// lock often; less often after that, so that a lock another program keeps for hours costs next to nothing.
constexpr std::chrono::milliseconds kRetry{1};
constexpr std::chrono::seconds kRetryOften{10};
constexpr std::chrono::milliseconds kRetryKept{20};

// What a queued write is: a write of its own (a trim, a log's own rule), or an append of `bytes` to the log
// at `path`, which goes in with the other appends to that log queued with it.
struct Job {
    LogWrite write;  // none for an append
    std::string path;
    std::string bytes;

    Written Run(LockWait wait) const { return write ? write(wait) : AppendWhole(path, bytes, wait); }
};

// What the queue's thread writes under one hold of a lock: a write of its own at the front of the queue, or
// the appends to one log queued before the first such write (which may act on any log), all of them, in
// their order. The jobs it points to stay in place until the thread takes them out (a deque keeps its
// elements where they are as others join at its end).
struct Batch {
    const Job* own = nullptr;
    std::string path;
    std::vector<std::string_view> entries;
    std::vector<std::size_t> taken;  // the places of its jobs in the queue, ascending

    // The first batch whose log is none of `held` (the logs found held since the thread last waited); none
    // when there is no such batch before the first write of its own that waits for one found held.
    static std::optional<Batch> Next(const std::deque<Job>& jobs, const std::vector<std::string>& held) {
        if (jobs.front().write) {
            return held.empty() ? std::optional(Batch{&jobs.front(), jobs.front().path, {}, {0}})
                                : std::nullopt;
        }
        std::optional<Batch> batch;
        for (std::size_t i = 0; i < jobs.size() && !jobs[i].write; ++i) {
            const std::string& path = jobs[i].path;
            if (!batch && std::find(held.begin(), held.end(), path) == held.end()) {
                batch = Batch{nullptr, path, {}, {}};
            }
            if (batch && path == batch->path) {
                batch->entries.push_back(jobs[i].bytes);
                batch->taken.push_back(i);
            }
        }
        return batch;
    }

    Appended Run(LockWait wait) const {
        if (own) {
            const Written done = own->write(wait);
            return {done, done == Written::Yes ? 1U : 0U};
        }
        return AppendEntries(path, entries, wait);
    }
};

// Adds `bytes` to what `lost` tells of the log at `path` for the reason `why`.
void Note(std::vector<Unwritten>& lost, const std::string& path, Written why, std::string bytes) {
    if (bytes.empty()) {
        return;
    }
    auto same = std::find_if(lost.begin(), lost.end(),
                             [&](const Unwritten& told) { return told.path == path && told.why == why; });
    if (same == lost.end()) {
        same = lost.insert(lost.end(), Unwritten{path, why, {}});
    }
    same->entries.push_back(std::move(bytes));
}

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

    void Write(Job job) {
        std::unique_lock lock(mutex_);
        // Tried here only while no write waits, so that none overtakes another. The queue's lock is held
        // meanwhile, so no other thread's write slips in between; the attempt waits for nothing.
        if (jobs_.empty() && job.Run(LockWait::Once) != Written::LockHeld) {
            return;
        }
        jobs_.push_back(std::move(job));
        if (working_) {
            return;
        }
        try {
            std::thread([this] { Work(); }).detach();
            working_ = true;
        } catch (const std::system_error&) {
            // No thread to be had (the system's limit): the write waits for its lock here, as it always may.
            const Job waiting = std::move(jobs_.back());
            jobs_.pop_back();
            waiting.Run(LockWait::Patient);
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
        finishing_ = Clock::now();
        const Clock::duration heldBefore = held_;
        // Held is what the thread finds held from now on: a round of tries begun before is tried again.
        blocked_ = false;
        again_ = true;
        changed_.wait(lock, [&] { return jobs_.empty() || (blocked_ && held_ - heldBefore >= within); });
        // The attempt under way ends (it waits for no lock), and no other begins: what is still queued then
        // is never written, so that nothing told as lost goes in after all.
        givingUp_ = true;
        retry_.notify_all();
        changed_.wait(lock, [this] { return !working_; });
        givingUp_ = false;
        finishing_.reset();
        std::vector<Unwritten> lost = std::exchange(failed_, {});
        for (Job& job : jobs_) {
            Note(lost, job.path, Written::LockHeld, std::move(job.bytes));
        }
        jobs_.clear();
        return lost;
    }

  private:
    LogQueue() = default;

    // At the end of the process: what the shut-down has not waited for is waited for as long as is left of
    // kEndWait, and what is still not written is told, as no log can tell it.
    void End() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kEndWait - held_);
        for (const Unwritten& lost : Finish(std::max(left, std::chrono::milliseconds::zero()))) {
            std::fprintf(stderr, "%s\n", UnwrittenSummary(lost).c_str());
        }
    }

    // In a child just forked, with the queue's lock taken before the fork: the writes queued are the
    // parent's, which its own thread writes, and that thread is not in the child.
    void ForkedOff() {
        jobs_.clear();
        working_ = false;
        blocked_ = false;
        again_ = false;
        givingUp_ = false;
        finishing_.reset();
        held_ = {};
        failed_.clear();
        mutex_.unlock();
    }

    // Runs the queued writes in order, each staying in the queue (and so ahead of every later write to its
    // log) until it has run: the appends to one log that wait together go in together; a log whose lock is
    // held by another program holds up no other log's appends, and is tried again until its lock is had, or
    // the queue is given up. A write of its own waits for every write queued before it.
    void Work() {
        std::unique_lock lock(mutex_);
        std::optional<Clock::time_point> held;  // since when every write it could run has found its lock held
        Clock::time_point tried{};              // when it last found that
        std::vector<std::string> heldLogs;      // the logs found held since it last waited
        while (!jobs_.empty() && !givingUp_) {
            const std::optional<Batch> batch = Batch::Next(jobs_, heldLogs);
            if (!batch && std::exchange(again_, false)) {
                heldLogs.clear();
                continue;
            }
            if (!batch) {
                const Clock::time_point now = Clock::now();
                if (held) {
                    CountHeld(tried, now);
                }
                held = held.value_or(now);
                tried = now;
                blocked_ = true;
                changed_.notify_all();
                retry_.wait_for(lock, now - *held < kRetryOften ? kRetry : kRetryKept,
                                [this] { return givingUp_; });
                heldLogs.clear();
                continue;
            }
            lock.unlock();
            const Appended done = batch->Run(LockWait::Once);
            lock.lock();
            if (done.written == Written::LockHeld) {
                heldLogs.push_back(batch->path);
                continue;
            }
            held.reset();
            blocked_ = false;
            Settle(*batch, done);
            changed_.notify_all();
        }
        working_ = false;
        blocked_ = false;
        changed_.notify_all();
    }

    // The time from `from` to `to`, which the queue spent waiting for a lock another program held, as far as
    // the shut-down was waiting for the queue then.
    void CountHeld(Clock::time_point from, Clock::time_point to) {
        if (finishing_) {
            held_ += to - std::max(from, *finishing_);
        }
    }

    // Takes the jobs of `batch` out of the queue once it has run: those it wrote, and those it could not
    // write, which the shut-down tells.
    void Settle(const Batch& batch, const Appended& done) {
        for (std::size_t entry = done.entries; entry < batch.taken.size(); ++entry) {
            Job& job = jobs_[batch.taken[entry]];
            Note(failed_, job.path, done.written, std::move(job.bytes));
        }
        // The jobs left behind move up over the batch's, in their order, and the front is dropped.
        std::size_t kept = batch.taken.back() + 1;
        auto taken = batch.taken.rbegin();
        for (std::size_t i = kept; i-- > 0;) {
            if (taken != batch.taken.rend() && *taken == i) {
                ++taken;
            } else {
                jobs_[--kept] = std::move(jobs_[i]);
            }
        }
        jobs_.erase(jobs_.begin(), jobs_.begin() + static_cast<std::ptrdiff_t>(kept));
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a write has run or found its lock held, or the thread has ended
    std::condition_variable retry_;    // the queue is given up: the thread stops waiting to try again
    std::deque<Job> jobs_;
    bool working_ = false;  // a thread works through the queue
    bool blocked_ = false;  // every write it could run found its lock held by another program when last tried
    bool again_ = false;    // Finish began during a round of tries: the logs it found held are tried again
    bool givingUp_ = false;  // Finish gives up what is queued: the thread tries nothing more
    std::optional<Clock::time_point> finishing_;  // since when Finish waits for the queue
    Clock::duration held_{};  // the time Finish waited, in all, while the queue found a lock held by another
    std::vector<Unwritten> failed_;  // what queued writes could not write, since Finish last told it
};

}  // namespace

void WriteInOrder(LogWrite write, const std::string& path, const std::string& bytes) {
    LogQueue::Program().Write(Job{std::move(write), path, bytes});
}

void AppendInOrder(const std::string& path, const std::string& bytes) {
    LogQueue::Program().Write(Job{{}, path, bytes});
}

std::string QueuedBytes(const std::string& path) {
    return LogQueue::Program().Queued(path);
}

std::string UnwrittenSummary(const Unwritten& lost) {
    const char* const why = lost.why == Written::LockHeld ? "ほかのプログラムがロックを放しませんでした"
                            : lost.why == Written::NoRoom ? "ディスクに空きがありません"
                                                          : "書き込みを拒否されました";
    return lost.path + " に書き込めませんでした（" + why + "）: " + std::to_string(lost.entries.size()) +
           " 行";
}

std::vector<Unwritten> FinishWritesInOrder(std::chrono::milliseconds within) {
    return LogQueue::Program().Finish(within);
}

}  // namespace os
