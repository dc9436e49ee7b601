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
    Stalled,  // nothing went either way for the stall time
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

    // Binary transfers on the connection. A fetch takes the first `maxBytes` of the remote file: once they
    // came, the transfer is ended there, whatever size the server announced or sends, and the fetch ends
    // well with them; nothing beyond them is kept. Get writes to a temporary file of this process's own
    // beside `localPath` (os::TempFile, which a later start can tell from a live writer's) and puts it in
    // place of `localPath` only when the fetch ended well, so a failed fetch never leaves a half file. A file
    // this user may not write (os::MayReplace) is never replaced: nothing is fetched, LocalFileError.
    Status Get(const std::string& remoteName, const std::string& localPath, std::uintmax_t maxBytes);
    // Writes the remote file (its first `maxBytes`) into `work`, a temporary file the caller made, and closes
    // it; when the fetch failed, `work` holds what came and the caller drops it.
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

    // What a fetch writes to, how much more it may take, and whether it ended the transfer at that bound.
    struct Sink {
        std::FILE* file = nullptr;
        std::uintmax_t left = 0;
        bool full = false;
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
