// An FTP client in place of the Windows Internet functions: a session, one connection with login, binary get
// and put of single files, and an abort that any thread may call to make a pending call return.
// The password is handed to libcurl as an option, never put into a URL, a message or a log.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/os/WriterFile.h"

namespace ftp {

enum class Status {
    Ok,
    SessionFailed,  // the client library could not be started
    BadAddress,     // the server name holds characters no host name has
    ConnectFailed,  // no server answered on that address and port
    LoginDenied,
    TimedOut,
    Aborted,         // Abort() was called
    RemoteMissing,   // the file is not on the server
    LocalFileError,  // the local file could not be read or written
    TransferFailed,
    TooLarge,  // the server sent more than the fetch may take
    Stalled,   // nothing went either way for the stall time
};

struct ConnectRequest {
    std::string host;
    std::uint16_t port = 21;
    std::string user;
    std::string password;
    int connectTimeoutMs = 0;  // 0: the library's own
    // A call (the login, a fetch, an upload) during which nothing comes or goes for this long ends with
    // Stalled; 0: kDefaultStallMs.
    int stallTimeoutMs = 0;
};

inline constexpr int kDefaultStallMs = 30000;

class FtpClient {
  public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // The session; false when the library could not give one.
    bool Open(const std::string& agent);
    bool IsOpen() const { return curl_ != nullptr; }

    // Connects and logs in. May run on a worker thread while another thread waits; Abort() ends it.
    Status Connect(const ConnectRequest& request);
    bool IsConnected() const { return connected_; }

    // Binary transfers on the connection. Get writes to a temporary file of this process's own beside
    // `localPath` (os::TempFile, which a later start can tell from a live writer's) and puts it in place of
    // `localPath` only when the whole file came, so a failed fetch never leaves a half file. A file this user
    // may not write (os::MayReplace) is never replaced: nothing is fetched, LocalFileError. A fetch takes at
    // most `maxBytes`: a server that sends more (whatever size it announced) is cut off at that bound, and
    // the fetch fails with TooLarge.
    Status Get(const std::string& remoteName, const std::string& localPath, std::uintmax_t maxBytes);
    // Writes the remote file into `work`, a temporary file the caller made, and closes it; when the whole
    // file did not come, `work` holds what came (at most `maxBytes`) and the caller drops it.
    Status GetInto(const std::string& remoteName, os::TempFile& work, std::uintmax_t maxBytes);
    Status Put(const std::string& localPath, const std::string& remoteName);

    // Thread-safe: the pending or next call returns Aborted.
    void Abort() { abort_ = true; }
    // Drops the connection; the session stays.
    void Disconnect();
    void Close();

    // What went wrong last, for a log or a message (never the password).
    const std::string& LastErrorText() const { return lastError_; }

    static bool IsValidHost(const std::string& host);

  private:
    Status Perform(const std::string& path);
    static int Progress(void* self, long long, long long dlnow, long long, long long ulnow);

    // What a fetch writes to, and how much more it may take.
    struct Sink {
        std::FILE* file = nullptr;
        std::uintmax_t left = 0;
        bool over = false;
    };
    static size_t WriteToSink(char* data, size_t size, size_t count, void* sink);

    void* curl_ = nullptr;
    std::string baseUrl_;
    bool connected_ = false;
    std::atomic<bool> abort_{false};
    std::string lastError_;
    // The stall bound of the connection, and where the present call stands against it.
    int stallMs_ = kDefaultStallMs;
    long long lastBytes_ = 0;
    std::chrono::steady_clock::time_point lastMove_{};
    bool stalled_ = false;
};

}  // namespace ftp
