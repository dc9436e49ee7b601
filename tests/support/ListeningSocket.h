// A Unix stream socket listening at a path, served by a thread of the test that counts every connection made
// to it and closes it again. The socket is made by the test (root) and given to `owner` with `mode`, as the
// user who owns it would have made it (an agent's socket in somebody's private folder).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

class ListeningSocket {
  public:
    ListeningSocket(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path || ::pipe2(stop_, O_CLOEXEC) != 0) {
            return;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ok_ = listener_ >= 0 &&
              ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::chown(path.c_str(), owner, group) == 0 && ::chmod(path.c_str(), mode) == 0 &&
              ::listen(listener_, 64) == 0;
        if (ok_) {
            thread_ = std::thread([this] { Run(); });
        }
    }
    ~ListeningSocket() { Stop(); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool Ok() const { return ok_; }
    // The connections accepted so far.
    int Connections() const { return connections_; }
    // Ends the serving thread, after the connections made by then are accepted and counted.
    void Stop() {
        if (thread_.joinable()) {
            ::close(stop_[1]);
            stop_[1] = -1;
            thread_.join();
        }
        for (int* fd : {&listener_, &stop_[0], &stop_[1]}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

  private:
    void Run() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                return;
            }
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (fds[1].revents != 0) {
                    return;  // stopped, and none is waiting any more
                }
                continue;
            }
            ++connections_;
            ::close(fd);
        }
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    bool ok_ = false;
    std::atomic<int> connections_{0};
    std::thread thread_;
};
