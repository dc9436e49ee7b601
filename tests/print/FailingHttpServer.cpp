/*
 * Runs a loopback TCP listener on a port the kernel picks, served by one background thread until
 * the destructor sets stop_ and joins it. With status 0 each accepted connection is closed
 * unanswered. Otherwise Answer reads up to the end of the request head, writes a status line with
 * an empty body, then half-closes and drains whatever follows before Serve closes the socket.
 */
#include "FailingHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a connection may keep the server waiting for its next bytes.
constexpr int kReadMs = 5000;

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

std::string StatusLine(int status) {
    const char* text = status == 403   ? "Forbidden"
                       : status == 404 ? "Not Found"
                       : status == 503 ? "Service Unavailable"
                                       : "Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + text + "\r\n";
}

}  // namespace

FailingHttpServer::FailingHttpServer(int status) : status_(status) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding with sin_port still 0 lets the kernel choose the port, and getsockname reads the
    // chosen one back into a. On any failure port_ stays 0, no thread starts and Address returns
    // an empty string.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

FailingHttpServer::~FailingHttpServer() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string FailingHttpServer::Address() const {
    return port_ == 0 ? std::string() : "127.0.0.1:" + std::to_string(port_);
}

void FailingHttpServer::Serve() {
    while (!stop_) {
        // The 20 ms poll bounds how long the destructor's join waits after stop_ is set, since
        // accept is only called once a connection is pending.
        if (!Readable(fd_, 20)) {
            continue;
        }
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        if (status_ != 0) {
            Answer(client);
        }
        ::close(client);
    }
}

void FailingHttpServer::Answer(int fd) const {
    std::string head;
    char buffer[4096];
    // The loop stops at the blank line ending the head, on close, or after 5 s without new bytes.
    // A head split over two reads is joined before the search, and a connection idle for 5 s still
    // gets the answer.
    while (head.find("\r\n\r\n") == std::string::npos && Readable(fd, kReadMs)) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string answer = StatusLine(status_) + "Content-Length: 0\r\nConnection: close\r\n\r\n";
    if (::write(fd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
        return;
    }
    // What the client still sends (the request's body) is read and dropped: closing with it unread would
    // reset the connection, and the answer with it.
    ::shutdown(fd, SHUT_WR);
    while (Readable(fd, kReadMs) && ::read(fd, buffer, sizeof buffer) > 0) {
    }
}
