/*
 * Runs a message loop on its own thread. Other threads append messages to queue_ under mutex_ and
 * wake the loop through wake_. Run handles one message at a time, and handles a due timer only
 * when the queue is empty. Otherwise it sleeps until the next post or the nearest timer. The quit
 * message ends the loop; Run then drops what is still queued, calls ExitInstance and sets
 * finished_. Join waits for finished_, and on the Qt application thread it keeps delivering the
 * calls the worker may be blocked on.
 */
#include "platform/ui/WorkerThread.h"

#include "platform/ui/UiThreadCalls.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <system_error>

namespace ui {

WorkerThread::~WorkerThread() {
    StopThread();
}

bool WorkerThread::CreateThread() {
    const std::lock_guard lock(mutex_);
    // A thread whose loop has ended but that was never joined still counts as joinable, so
    // starting again needs a Join first.
    if (thread_.joinable())
        return false;
    // Set before the thread exists, so a message posted as soon as this returns is queued instead
    // of refused.
    accepting_ = true;
    finished_ = false;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread could be had (resources, limits): the caller decides, nothing is thrown through it.
        accepting_ = false;
        return false;
    }
    return true;
}

bool WorkerThread::PostThreadMessage(unsigned message, WParam wParam, LParam lParam) {
    {
        const std::lock_guard lock(mutex_);
        if (!accepting_)
            return false;
        // A null payload marks a plain message; Run uses this to choose between the payload
        // handlers and OnThreadMessage.
        queue_.push_back({message, wParam, lParam, nullptr});
    }
    wake_.notify_one();
    return true;
}

bool WorkerThread::PostPayload(unsigned message, WParam wParam, std::unique_ptr<Payload> payload) {
    {
        const std::lock_guard lock(mutex_);
        if (!accepting_)
            return false;
        queue_.push_back({message, wParam, 0, std::move(payload)});
    }
    wake_.notify_one();
    return true;
}

int WorkerThread::Join() {
    // Joining from the worker itself would throw, so that case, like a thread that never started,
    // just returns the stored exit code.
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return exitCode_;
    const QCoreApplication* app = QCoreApplication::instance();
    // On the application thread it polls finished_ every 2 ms and delivers waiting calls; any
    // other thread simply blocks in join.
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        while (!finished_.load()) {
            DeliverWaitingCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    thread_.join();
    return exitCode_;
}

bool WorkerThread::IsRunning() const {
    const std::lock_guard lock(mutex_);
    // This turns false as soon as the quit message is taken, which is before ExitInstance has run.
    return accepting_;
}

void WorkerThread::MapThreadMessage(unsigned message, MessageHandler handler) {
    handlers_[message] = std::move(handler);
}

void WorkerThread::OnThreadMessage(unsigned message, WParam wParam, LParam lParam) {
    const auto it = handlers_.find(message);
    if (it != handlers_.end())
        it->second(wParam, lParam);
}

bool WorkerThread::SetTimer(unsigned id, unsigned milliseconds) {
    // A zero period is refused, because such a timer would be due again on every pass.
    if (milliseconds == 0)
        return false;
    const std::chrono::milliseconds period(milliseconds);
    // The first tick comes one period from now. Setting an existing ID replaces both its period
    // and its due time.
    timers_[id] = {period, std::chrono::steady_clock::now() + period};
    return true;
}

bool WorkerThread::KillTimer(unsigned id) {
    return timers_.erase(id) > 0;
}

void WorkerThread::Run() {
    id_ = std::this_thread::get_id();
    if (InitInstance()) {
        for (;;) {
            std::unique_lock lock(mutex_);
            const auto now = std::chrono::steady_clock::now();
            // The earliest timer that is due, if any; messages come first when both wait.
            unsigned dueTimer = 0;
            bool timerDue = false;
            auto nextDue = std::chrono::steady_clock::time_point::max();
            // Among the due timers the lowest ID wins, because the map is in ID order. nextDue is
            // the earliest due time of all timers and sets how long to sleep.
            for (const auto& [id, timer] : timers_) {
                if (timer.due <= now && !timerDue) {
                    dueTimer = id;
                    timerDue = true;
                }
                nextDue = std::min(nextDue, timer.due);
            }
            // The loop goes round again after each wake-up, so spurious wake-ups and timeouts are
            // checked afresh.
            if (queue_.empty() && !timerDue) {
                if (nextDue == std::chrono::steady_clock::time_point::max()) {
                    wake_.wait(lock);
                } else {
                    wake_.wait_until(lock, nextDue);
                }
                continue;
            }
            if (!queue_.empty()) {
                Message m = std::move(queue_.front());
                queue_.pop_front();
                // Messages queued behind the quit message are never handled; they are dropped
                // below.
                if (m.message == kQuitMessage) {
                    accepting_ = false;
                    break;
                }
                // Unlocked before the handler runs, so other threads can keep posting meanwhile.
                lock.unlock();
                // A payload for an unmapped message is freed when m goes out of scope.
                if (m.payload != nullptr) {
                    const auto it = payloadHandlers_.find(m.message);
                    if (it != payloadHandlers_.end())
                        it->second(m.wParam, std::move(m.payload));
                } else {
                    OnThreadMessage(m.message, m.wParam, m.lParam);
                }
                continue;
            }
            lock.unlock();
            // The next due time counts from this pass, not from the missed due time, so late ticks
            // do not pile up. For example, with a 100 ms period, a timer due at 1000 and handled
            // at 1050 is next due at 1150. It is set before OnTimer, so the handler may kill or
            // reset the same ID.
            Timer& timer = timers_[dueTimer];
            timer.due = now + timer.period;
            OnTimer(dueTimer);
        }
    }
    // Also reached when InitInstance fails. The queue is swapped out under the lock so the payload
    // destructors run without it.
    std::deque<Message> dropped;
    {
        const std::lock_guard lock(mutex_);
        accepting_ = false;
        dropped.swap(queue_);
    }
    dropped.clear();  // with the payloads nobody took
    timers_.clear();
    exitCode_ = ExitInstance();
    // Set last, so a Join that sees it finds exitCode_ already written.
    finished_ = true;
}

}  // namespace ui
