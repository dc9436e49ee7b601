// "Bring the running instance to the front": a second start sends a request over a local socket named after
// the application title; the running instance answers it and calls its handler, which raises the main window.
// The socket lives in the runtime folder (owner-only) and takes requests from the same user only.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace os {

// Second start: asks the instance listening under `appTitle` to come to the front. True when it answered;
// false when nobody listens within `timeoutMs` (an instance that is still starting is given that long).
bool RequestFront(std::string_view appTitle, int timeoutMs = 1000);

class FrontRequestListener {
  public:
    // `onRequest` is called once for every request: on the thread that calls Poll, or on the listener's own
    // thread after StartThread (a Qt caller queues the raise to its UI thread from there).
    FrontRequestListener(std::string_view appTitle, std::function<void()> onRequest);
    ~FrontRequestListener();
    FrontRequestListener(const FrontRequestListener&) = delete;
    FrontRequestListener& operator=(const FrontRequestListener&) = delete;

    // Starts listening. Call it only while holding the SingleInstance lock: a socket a crashed instance left
    // behind is replaced. False when the socket cannot be made.
    bool Listen();
    // Answers the requests that arrive within `timeoutMs` (0: only those already waiting); returns how many.
    int Poll(int timeoutMs);
    // Answers requests on a thread of its own until Stop or destruction.
    bool StartThread();
    void Stop();
    // The listening socket, for an event loop that wants to call Poll(0) when it becomes readable; -1 before
    // Listen.
    int Fd() const { return listenFd_; }

  private:
    bool Answer(int clientFd);

    std::string path_;
    std::function<void()> onRequest_;
    int listenFd_ = -1;
    int wakeFd_ = -1;  // eventfd that ends the thread's wait
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace os
