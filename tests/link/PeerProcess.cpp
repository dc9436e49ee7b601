/*
 * Starts and stops test peers as child processes, and provides loopback helpers that tests use to
 * wait for those peers. PeerProcess forks, and the child execs the argument vector, whose first
 * entry must be the program's path. Its destructor sends SIGTERM, polls for the exit for about two
 * seconds, and then kills and reaps the child. MisbehavingFtpServer builds such a vector, running
 * an inline pyftpdlib script whose settings travel as positional arguments in a fixed order. The
 * port and path helpers poll in short sleeps, so a test can wait until a peer is ready before
 * talking to it.
 */
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

PeerProcess::PeerProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // execv needs the pointer array to end with a null entry.
    args.push_back(nullptr);
    // If fork fails, pid_ stays negative, so Running() is false and the destructor does nothing.
    pid_ = fork();
    if (pid_ == 0) {
        execv(args[0], args.data());
        // execv returns only when it fails, for example when the program path does not exist.
        // _exit then ends the forked copy with 127 without running the test binary's exit
        // handlers.
        _exit(127);
    }
}

PeerProcess::~PeerProcess() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    // 200 polls of 10 ms give the child about two seconds to exit after SIGTERM. WNOHANG keeps
    // each poll from blocking.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that is still running is killed, and the blocking waitpid reaps it so that no zombie
    // is left.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

std::vector<std::string> MisbehavingFtpServer(int port, const std::string& folder, const std::string& user,
                                              const std::string& password, const FtpMisbehaviour& how) {
    // A data channel that sends at most its first `stall` bytes and then leaves the loop for good, its socket
    // kept open; or one that sends `drip` bytes, leaves the loop and comes back after `beat` seconds.
    const char* script = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer
port, folder, user, password = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
stall, refuse_size, drip, beat = int(sys.argv[5]), sys.argv[6] == "1", int(sys.argv[7]), int(sys.argv[8]) / 1000
class Data(DTPHandler):
    sent = 0
    wake = None
    def use_sendfile(self):
        return False
    def send(self, data):
        if stall >= 0:
            data = data[:max(stall - self.sent, 0)]
        if drip > 0:
            data = data[:drip]
        n = super().send(data) if data else 0
        self.sent += n
        if stall >= 0 and self.sent >= stall:
            self.del_channel()
        elif drip > 0:
            self.del_channel()
            self.wake = self.ioloop.call_later(beat, lambda: self.add_channel(events=self.ioloop.WRITE))
        return n
    def close(self):
        if self.wake is not None and not self.wake.cancelled:
            self.wake.cancel()
        super().close()
class Control(FTPHandler):
    def ftp_SIZE(self, path):
        if refuse_size:
            self.respond("500 Command \"SIZE\" not understood.")
        else:
            super().ftp_SIZE(path)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm="elradfmw")
Control.authorizer = authorizer
Control.dtp_handler = Data
FTPServer(("127.0.0.1", int(port)), Control).serve_forever()
)";
    // With -c, Python gives the arguments after the script to sys.argv[1] onwards, so the order
    // here must match the script's unpacking. The stall value -1 means never. dripMs is given in
    // milliseconds, and the script divides it by 1000. For example, dripBytes 512 with dripMs 250
    // sends at most 512 bytes per write, then removes the channel and re-adds it 0.25 s later.
    return {"/usr/bin/python3",
            "-c",
            script,
            std::to_string(port),
            folder,
            user,
            password,
            std::to_string(how.stallAfterBytes),
            how.refuseSize ? "1" : "0",
            std::to_string(how.dripBytes),
            std::to_string(how.dripMs)};
}

std::vector<std::string> StallingFtpServer(int port, const std::string& folder, const std::string& user,
                                           const std::string& password, int bytes) {
    // Only the stall is set. SIZE stays answered and the downloads are not dripped.
    return MisbehavingFtpServer(port, folder, user, password, {.stallAfterBytes = bytes});
}

SilentTcpServer::SilentTcpServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) {
        return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding with port 0 lets the kernel choose the port, and getsockname reads it back. On any
    // failure port_ stays 0. The listen backlog lets connections complete without accept ever
    // being called, so clients connect but never receive a byte.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        return;
    }
    port_ = ntohs(a.sin_port);
}

SilentTcpServer::~SilentTcpServer() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Binds port 0 to learn a port the kernel considers free, then closes the socket. The number is
// returned, but nothing keeps the port bound.
int FreeTcpPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool WaitForPath(const std::string& path, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        std::error_code ec;
        // symlink_status counts a dangling symlink as present. The error_code overload keeps a
        // missing path from throwing. An ms of 0 or less returns false without checking.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool WaitForTcpPort(int port, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        // A new socket is made for each attempt, because a socket whose connect failed is not
        // reused. The attempts are 20 ms apart.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (ok) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
