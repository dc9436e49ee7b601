// A test peer run as a process of its own (the terminal simulator, the FTP server): started with an argument
// vector, stopped with SIGTERM when the object goes.
#pragma once

#include <string>
#include <vector>

class PeerProcess {
  public:
    explicit PeerProcess(const std::vector<std::string>& argv);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    bool Running() const { return pid_ > 0; }

  private:
    int pid_ = -1;
};

// A server on 127.0.0.1 that takes TCP connections (the kernel does) but never says a word: a peer that never
// greets. Closed when the object goes.
class SilentTcpServer {
  public:
    SilentTcpServer();
    ~SilentTcpServer();
    SilentTcpServer(const SilentTcpServer&) = delete;
    SilentTcpServer& operator=(const SilentTcpServer&) = delete;
    // The port it listens on, 0 when it could not be set up.
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// How a test's FTP server departs from a terminal's.
struct FtpMisbehaviour {
    // Every download stops after its first so many bytes while both connections stay open (-1: never).
    int stallAfterBytes = -1;
    // SIZE is refused (550): no size is told before a download's bytes come.
    bool refuseSize = false;
    // Every download sends so many bytes at a time, one lot every `dripMs` (0: as fast as it can).
    int dripBytes = 0;
    int dripMs = 0;
};

// The arguments of a pyftpdlib server on 127.0.0.1:`port` that serves `folder` to the login `user` /
// `password`, as a terminal's server does, except as `how` says.
std::vector<std::string> MisbehavingFtpServer(int port, const std::string& folder, const std::string& user,
                                              const std::string& password, const FtpMisbehaviour& how);
// One whose every download stops after its first `bytes` bytes while both connections stay open: a server
// that stalls in the middle of a file.
std::vector<std::string> StallingFtpServer(int port, const std::string& folder, const std::string& user,
                                           const std::string& password, int bytes);

// A TCP port on 127.0.0.1 that nobody listens on right now.
int FreeTcpPort();
// Waits until `path` exists or until `ms` have passed.
bool WaitForPath(const std::string& path, int ms);
// Waits until 127.0.0.1:port accepts a connection.
bool WaitForTcpPort(int port, int ms);
