// A Unix stream socket listening at a path, served by a forked process of the test that counts every
// connection made to it and closes it again. The socket is made by the test (root) and given to `owner` with
// `mode`, as the user who owns it would have made it (an agent's socket in somebody's private folder).
//
// The server is a process, not a thread: the tests fork other users' programs while it serves, and a child
// forked while a thread of the test is inside the allocator (a thread that is just starting, say) would
// wait for ever on the allocator's lock that thread held.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/support/ForkedChild.h"

class ListeningSocket {
  public:
    ListeningSocket(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path || ::pipe2(stop_, O_CLOEXEC) != 0 ||
            ::pipe2(count_, O_CLOEXEC) != 0) {
            return;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ok_ = listener_ >= 0 &&
              ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::chown(path.c_str(), owner, group) == 0 && ::chmod(path.c_str(), mode) == 0 &&
              ::listen(listener_, 64) == 0;
        if (ok_) {
            server_ = std::make_unique<ForkedChild>([this] { return Serve(); });
            ok_ = server_->Started();
        }
        Close(count_[1]);
        Close(stop_[0]);
    }
    ~ListeningSocket() { Stop(); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool Ok() const { return ok_; }
    // The connections accepted, once the server is stopped (Stop() is called here when it was not).
    int Connections() {
        Stop();
        return connections_;
    }
    // Ends the server, after the connections made by then are accepted and counted. A byte on the stop pipe
    // ends it even while a forked child of the test still holds the pipe's writing end.
    void Stop() {
        if (server_) {
            const char byte = 0;
            if (::write(stop_[1], &byte, 1) == 1) {
                pollfd answer{count_[0], POLLIN, 0};
                int counted = -1;
                if (::poll(&answer, 1, 30000) == 1 &&
                    ::read(count_[0], &counted, sizeof counted) == sizeof counted) {
                    connections_ = counted;
                }
            }
            server_->Wait(10000);
            server_.reset();
        }
        for (int* fd : {&listener_, &stop_[0], &stop_[1], &count_[0], &count_[1]}) {
            Close(*fd);
        }
    }

  private:
    static void Close(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    // The server's loop, in the forked child: accepts until the stop byte, then takes what is still waiting
    // and tells the count.
    int Serve() {
        Close(stop_[1]);
        Close(count_[0]);
        int connections = 0;
        for (bool stopping = false;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (!stopping && ::poll(fds, 2, -1) < 0) {
                continue;
            }
            stopping = stopping || fds[1].revents != 0;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ++connections;
                ::close(fd);
            } else if (stopping) {
                break;  // stopped, and none is waiting any more
            }
        }
        return ::write(count_[1], &connections, sizeof connections) == sizeof connections ? 0 : 1;
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int count_[2] = {-1, -1};
    bool ok_ = false;
    int connections_ = -1;
    std::unique_ptr<ForkedChild> server_;
};
