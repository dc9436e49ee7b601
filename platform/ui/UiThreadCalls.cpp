/*
 * Runs calls from worker threads on the UI thread through a locked queue. CallOnUiThreadAndWait
 * queues a call with a promise, posts a queued DeliverWaitingCalls to the application object, and
 * blocks on the future. DeliverWaitingCalls drains the queue one call at a time. A waiting UI
 * thread can also call it directly.
 */
#include "platform/ui/UiThreadCalls.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace ui {

namespace {

struct WaitingCall {
    std::function<void()> call;
    std::promise<void> done;
};

std::mutex callsMutex;
std::deque<std::shared_ptr<WaitingCall>> waitingCalls;

bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // With no application there is no event loop to post to, so the caller is treated as the UI
    // thread and the call runs inline.
    return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

void CallOnUiThreadAndWait(std::function<void()> call) {
    if (OnUiThread()) {
        call();
        return;
    }
    // The entry is shared by the queue and the delivering loop, which keeps the promise alive
    // until it is set.
    auto waiting = std::make_shared<WaitingCall>();
    waiting->call = std::move(call);
    std::future<void> done = waiting->done.get_future();
    {
        const std::lock_guard lock(callsMutex);
        waitingCalls.push_back(waiting);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { DeliverWaitingCalls(); }, Qt::QueuedConnection);
    done.wait();
}

void DeliverWaitingCalls() {
    for (;;) {
        std::shared_ptr<WaitingCall> next;
        {
            const std::lock_guard lock(callsMutex);
            if (waitingCalls.empty())
                return;
            next = waitingCalls.front();
            waitingCalls.pop_front();
        }
        next->call();
        // The promise is set only after the call returns, so the waiting worker sees everything
        // the call wrote.
        next->done.set_value();
    }
}

}  // namespace ui
