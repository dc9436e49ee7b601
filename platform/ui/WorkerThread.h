// A worker thread with a message queue of its own: messages posted to it (from any thread) are handled on it
// in the order they were posted; timers set on it tick on it; the quit message ends its loop. A worker
// reaches a window of the UI thread with ui::PostMessage on the window's handle.
#pragma once

#include "platform/ui/Payload.h"
#include "platform/ui/UiTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ui {

class WorkerThread {
  public:
    using MessageHandler = std::function<void(WParam, LParam)>;

    WorkerThread() = default;
    // Tells a running thread to quit and waits for it: the object never goes away under its own thread. By
    // the time this runs a derived class is already gone, so a derived class with overrides calls
    // StopThread() in its own destructor.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread; InitInstance runs on it (false ends it at once, through ExitInstance). False when
    // it is running already or no thread could be started.
    bool CreateThread();
    // Any thread; false when the thread has not started or has ended.
    bool PostThreadMessage(unsigned message, WParam wParam = 0, LParam lParam = 0);
    // With an owned payload: the handler (MapThreadPayload) owns it from then on; a payload not taken — the
    // thread has ended, the queue is dropped at its end, another type — is freed with its message.
    template <class T>
    bool PostThreadMessage(unsigned message, WParam wParam, std::unique_ptr<T> payload) {
        return PostPayload(message, wParam, MakePayload(std::move(payload)));
    }
    bool PostQuitMessage() { return PostThreadMessage(kQuitMessage); }
    // Waits until the thread has ended; its exit code (ExitInstance's result). On the UI thread it keeps
    // delivering what the worker waits for meanwhile (its message boxes, its sent messages), so a worker
    // that asks the UI thread something just before it ends cannot deadlock the shut-down.
    int Join();
    // Tells the thread to quit and waits for it (nothing when it has ended or never started).
    void StopThread() {
        PostQuitMessage();
        Join();
    }
    bool IsRunning() const;
    std::thread::id ThreadId() const { return id_.load(); }

    // Handlers by message number, set before the thread starts.
    void MapThreadMessage(unsigned message, MessageHandler handler);
    template <class T>
    void MapThreadPayload(unsigned message, std::function<void(WParam, std::unique_ptr<T>)> handler) {
        payloadHandlers_[message] = [handler = std::move(handler)](WParam wParam,
                                                                   std::unique_ptr<Payload> payload) {
            if (auto value = TakePayload<T>(payload))
                handler(wParam, std::move(value));
        };
    }

  protected:
    // These run on the worker thread.
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    virtual void OnThreadMessage(unsigned message, WParam wParam, LParam lParam);
    virtual void OnTimer(unsigned /*id*/) {}
    // Timers of this thread (call them on the thread); setting an ID again restarts it.
    bool SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);

  private:
    struct Message {
        unsigned message;
        WParam wParam;
        LParam lParam;
        std::unique_ptr<Payload> payload;
    };
    bool PostPayload(unsigned message, WParam wParam, std::unique_ptr<Payload> payload);
    struct Timer {
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    void Run();

    std::thread thread_;
    std::atomic<std::thread::id> id_{};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Message> queue_;
    bool accepting_ = false;
    std::map<unsigned, Timer> timers_;  // worker thread only
    std::map<unsigned, MessageHandler> handlers_;
    std::map<unsigned, std::function<void(WParam, std::unique_ptr<Payload>)>> payloadHandlers_;
    std::atomic<bool> finished_{false};
    int exitCode_ = 0;
};

}  // namespace ui
