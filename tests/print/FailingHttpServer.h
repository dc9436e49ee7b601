// A print server of the test's own that fails every request, on a free port of 127.0.0.1: it hangs up each
// connection as soon as it is made, or answers each request with an HTTP error status and closes the
// connection. Served on a thread of its own until the object goes. (A server that takes connections and never
// answers is SilentTcpServer.)
#pragma once

#include <atomic>
#include <string>
#include <thread>

class FailingHttpServer {
  public:
    // `status` 0: hangs up at once; else the HTTP status every request is answered with (403, 404, 503, ...).
    explicit FailingHttpServer(int status);
    ~FailingHttpServer();
    FailingHttpServer(const FailingHttpServer&) = delete;
    FailingHttpServer& operator=(const FailingHttpServer&) = delete;

    // "127.0.0.1:<port>", as CUPS_SERVER names a server; empty when it could not be set up.
    std::string Address() const;

  private:
    void Serve();
    // Reads the request's head, answers it and closes the connection gracefully, so the answer arrives.
    void Answer(int fd) const;

    int status_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
