// A worker thread with its message queue: a window posts it work with its handle, the worker answers the
// window on the UI thread with a heap record the window frees; the worker's own timer ticks on the worker;
// quit ends it.
#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTest.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WorkerThread.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace ui;

// Thread messages sent to the worker and window messages sent back to the UI thread, numbered
// above kAppMessageBase.
constexpr unsigned kStart = kAppMessageBase + 304;
constexpr unsigned kStop = kAppMessageBase + 305;
constexpr unsigned kRead = kAppMessageBase + 306;

// Made on the heap by the worker; whoever handles kRead owns it and frees it.
struct Record {
    int sequence;
    std::thread::id thread;
};

class Poller : public WorkerThread {
  public:
    Poller() {
        // WParam carries the window handle to answer. Timer 10 starts here, so ticks begin only
        // after kStart.
        MapThreadMessage(kStart, [this](WParam window, LParam) {
            notify_ = static_cast<WindowHandle>(window);
            SetTimer(10, 20);
        });
        MapThreadMessage(kStop, [this](WParam, LParam) { KillTimer(10); });
    }
    // Atomic because the worker writes these and the test thread reads them.
    std::atomic<bool> initOnWorker{false};
    std::atomic<int> exitCalls{0};

  protected:
    bool InitInstance() override {
        // InitInstance runs on the worker, so this is true only when its thread ID is the thread's
        // own.
        initOnWorker = std::this_thread::get_id() == ThreadId();
        return true;
    }
    int ExitInstance() override {
        ++exitCalls;
        // Join returns this value.
        return 5;
    }
    void OnTimer(unsigned id) override {
        if (id != 10)
            return;
        // The pre-increment makes the first record's sequence 1.
        auto record = std::make_unique<Record>(Record{++ticks_, std::this_thread::get_id()});
        // Ownership passes to the message only when the post succeeds; otherwise the unique_ptr
        // frees the record.
        if (PostMessage(notify_, kRead, reinterpret_cast<WParam>(record.get())))
            record.release();
    }

  private:
    WindowHandle notify_ = 0;
    int ticks_ = 0;
};

// A window of the UI thread for the worker to answer.
class WorkerThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApp();
        ASSERT_TRUE(window.Create());
    }
    static DialogTemplate Small() {
        DialogTemplate t;
        t.cx = 50;
        t.cy = 50;
        return t;
    }
    Dialog window{Small()};
};

TEST_F(WorkerThreadTest, RoundTripFromWindowToWorkerAndBackWithTimersOnTheWorker) {
    std::vector<int> sequences;
    std::vector<std::thread::id> senders;
    const std::thread::id uiThread = std::this_thread::get_id();
    // The handler takes ownership, so each record is freed here after it is read.
    window.MapMessage(kRead, [&](WParam w, LParam) {
        const std::unique_ptr<Record> record(reinterpret_cast<Record*>(w));
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        sequences.push_back(record->sequence);
        senders.push_back(record->thread);
        return LResult{0};
    });
    Poller poller;
    // Posting before CreateThread fails.
    EXPECT_FALSE(poller.PostThreadMessage(kStart)) << "not started yet";
    ASSERT_TRUE(poller.CreateThread());
    ASSERT_TRUE(poller.PostThreadMessage(kStart, static_cast<WParam>(window.Handle())));
    // Runs the UI thread until three records have been handled.
    ASSERT_TRUE(test::RunUntil([&] { return sequences.size() >= 3; }));
    poller.PostThreadMessage(kStop);
    EXPECT_TRUE(poller.PostQuitMessage());
    // Join returns the 5 from ExitInstance, which runs exactly once.
    EXPECT_EQ(poller.Join(), 5);
    EXPECT_FALSE(poller.IsRunning());
    EXPECT_FALSE(poller.PostThreadMessage(kStart)) << "an ended thread takes no more messages";
    EXPECT_TRUE(poller.initOnWorker.load());
    EXPECT_EQ(poller.exitCalls.load(), 1);
    // More ticks may arrive before kStop is handled, so only the first three are checked.
    EXPECT_EQ(std::vector<int>(sequences.begin(), sequences.begin() + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_NE(senders.front(), uiThread);
}

// A worker that sends (rather than posts) waits for the window's answer, computed on the UI thread.
TEST_F(WorkerThreadTest, SendFromAWorkerWaitsForTheAnswerOfTheUiThread) {
    const std::thread::id uiThread = std::this_thread::get_id();
    // Answers w + l, so sending 40 and 2 gives 42.
    window.MapMessage(kRead, [&](WParam w, LParam l) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        return static_cast<LResult>(w) + l;
    });
    std::atomic<LResult> answer{0};
    std::atomic<bool> done{false};
    // A plain thread's SendMessage blocks until the UI thread, running in RunUntil, computes the
    // answer.
    std::thread worker([&] {
        answer = SendMessage(window.Handle(), kRead, 40, 2);
        done = true;
    });
    EXPECT_TRUE(test::RunUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    const WindowHandle gone = window.Handle();
    window.DestroyWindow();
    // A destroyed window's handle answers 0.
    EXPECT_EQ(SendMessage(gone, kRead, 1, 1), 0) << "a window that is gone answers nothing";
}

TEST_F(WorkerThreadTest, WaitCursorLastsAsLongAsItsObject) {
    // The cursor shows only while a WaitCursor object lives.
    EXPECT_FALSE(WaitCursor::Showing());
    {
        const WaitCursor wait;
        EXPECT_TRUE(WaitCursor::Showing());
    }
    EXPECT_FALSE(WaitCursor::Showing());
}

}  // namespace
