#include "platform/ftp/FtpClient.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/os/FileAppend.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"

namespace ftp {
namespace {

CURL* Handle(void* p) {
    return static_cast<CURL*>(p);
}

bool GlobalInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

size_t ReadFromFile(char* data, size_t size, size_t count, void* file) {
    return std::fread(data, size, count, static_cast<std::FILE*>(file));
}

Status StatusOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return Status::Ok;
        case CURLE_LOGIN_DENIED:
            return Status::LoginDenied;
        case CURLE_OPERATION_TIMEDOUT:
            return Status::TimedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return Status::Aborted;
        case CURLE_REMOTE_FILE_NOT_FOUND:
            return Status::RemoteMissing;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return Status::ConnectFailed;
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
            return Status::LocalFileError;
        default:
            return Status::TransferFailed;
    }
}

}  // namespace

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() {
    Close();
}

bool FtpClient::IsValidHost(const std::string& host) {
    // Names and IPv4 addresses only: anything else could change the URL the library is given.
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (const char c : host) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool FtpClient::Open(const std::string& agent) {
    Close();
    if (!GlobalInit()) {
        lastError_ = "library initialisation failed";
        return false;
    }
    curl_ = curl_easy_init();
    if (curl_ == nullptr) {
        lastError_ = "no session";
        return false;
    }
    curl_easy_setopt(Handle(curl_), CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(Handle(curl_), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Handle(curl_), CURLOPT_PROXY, "");  // direct, whatever the environment says
    curl_easy_setopt(Handle(curl_), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Handle(curl_), CURLOPT_XFERINFOFUNCTION, &FtpClient::Progress);
    curl_easy_setopt(Handle(curl_), CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(Handle(curl_), CURLOPT_TRANSFERTEXT, 0L);
    // Active mode: we name our data port to the terminal's server instead of asking it to listen.
    curl_easy_setopt(Handle(curl_), CURLOPT_FTPPORT, "-");
    abort_ = false;
    return true;
}

int FtpClient::Progress(void* self, long long, long long dlnow, long long, long long ulnow) {
    auto* client = static_cast<FtpClient*>(self);
    if (client->abort_) {
        return 1;
    }
    // The library calls this at least once a second, also while nothing comes: a server that stops
    // answering or sending holds the call no longer than the stall bound.
    const auto now = std::chrono::steady_clock::now();
    if (dlnow + ulnow != client->lastBytes_) {
        client->lastBytes_ = dlnow + ulnow;
        client->lastMove_ = now;
        return 0;
    }
    if (now - client->lastMove_ >= std::chrono::milliseconds(client->stallMs_)) {
        client->stalled_ = true;
        return 1;
    }
    return 0;
}

size_t FtpClient::WriteToSink(char* data, size_t size, size_t count, void* p) {
    auto* sink = static_cast<Sink*>(p);
    const std::uintmax_t bytes = static_cast<std::uintmax_t>(size) * count;
    const size_t taken = static_cast<size_t>(std::min(bytes, sink->left));
    if (std::fwrite(data, 1, taken, sink->file) != taken) {
        return 0;  // the library ends the transfer with a write error
    }
    sink->left -= taken;
    // Taking less than came ends the transfer: nothing beyond the bound is read on.
    sink->full = taken < bytes;
    return taken;
}

Status FtpClient::Perform(const std::string& path) {
    char* escaped = curl_easy_escape(Handle(curl_), path.c_str(), static_cast<int>(path.size()));
    const std::string url = baseUrl_ + (escaped != nullptr ? escaped : "");
    curl_free(escaped);
    curl_easy_setopt(Handle(curl_), CURLOPT_URL, url.c_str());
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(Handle(curl_), CURLOPT_ERRORBUFFER, message);
    lastBytes_ = 0;
    lastMove_ = std::chrono::steady_clock::now();
    stalled_ = false;
    const CURLcode code = abort_ ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(Handle(curl_));
    curl_easy_setopt(Handle(curl_), CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_ABORTED_BY_CALLBACK && stalled_ && !abort_) {
        lastError_ = "nothing came or went for " + std::to_string(stallMs_) + " ms";
        return Status::Stalled;
    }
    lastError_ = code == CURLE_OK ? "" : (message[0] != '\0' ? message : curl_easy_strerror(code));
    return StatusOf(code);
}

Status FtpClient::Connect(const ConnectRequest& r) {
    connected_ = false;
    if (!IsOpen()) {
        return Status::SessionFailed;
    }
    if (!IsValidHost(r.host)) {
        lastError_ = "bad server address";
        return Status::BadAddress;
    }
    baseUrl_ = "ftp://" + r.host + ":" + std::to_string(r.port) + "/";
    stallMs_ = r.stallTimeoutMs > 0 ? r.stallTimeoutMs : kDefaultStallMs;
    CURL* c = Handle(curl_);
    curl_easy_setopt(c, CURLOPT_USERNAME, r.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, r.password.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeoutMs));
    // Logging in is the whole request: no listing, no transfer.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    const Status s = Perform("");
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    connected_ = s == Status::Ok;
    return s;
}

Status FtpClient::Get(const std::string& remoteName, const std::string& localPath, std::uintmax_t maxBytes) {
    if (!connected_) {
        return Status::ConnectFailed;
    }
    if (!os::MayReplace(localPath)) {
        lastError_ = "the local file may not be replaced";
        return Status::LocalFileError;
    }
    // A file of this process's own: another program may fetch into the same file at the same time.
    os::TempFile part(localPath);
    const Status s = GetInto(remoteName, part, maxBytes);
    if (s != Status::Ok) {
        return s;
    }
    if (!part.Replace(localPath)) {
        lastError_ = "cannot replace the local file";
        return Status::LocalFileError;
    }
    return Status::Ok;
}

Status FtpClient::GetInto(const std::string& remoteName, os::TempFile& work, std::uintmax_t maxBytes) {
    if (!connected_) {
        return Status::ConnectFailed;
    }
    const int fd = work.Fd() >= 0 ? ::dup(work.Fd()) : -1;
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        lastError_ = "cannot create the local file";
        return Status::LocalFileError;
    }
    CURL* c = Handle(curl_);
    Sink sink{file, maxBytes, false};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpClient::WriteToSink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    Status s = Perform(remoteName);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    if (sink.full && s == Status::LocalFileError) {
        // The write error is the end of the transfer at the bound: what the fetch takes came whole.
        lastError_.clear();
        s = Status::Ok;
    }
    const bool closed = std::fclose(file) == 0 && work.Close();
    if (s == Status::Ok && !closed) {
        lastError_ = "cannot write the local file";
        s = Status::LocalFileError;
    }
    return s;
}

Status FtpClient::Put(const std::string& localPath, const std::string& remoteName) {
    if (!connected_) {
        return Status::ConnectFailed;
    }
    // Read through the door of shared folders: no link another member put at the name since the file was
    // written is followed, and nothing but a regular file is sent.
    std::FILE* file = os::OpenStreamInPlace(localPath);
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0) {
        if (file != nullptr) {
            std::fclose(file);
        }
        lastError_ = "cannot read the local file";
        return Status::LocalFileError;
    }
    CURL* c = Handle(curl_);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, file);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    const Status s = Perform(remoteName);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    std::fclose(file);
    return s;
}

void FtpClient::Disconnect() {
    // The library keeps the control connection with the handle and closes it when the session is closed.
    connected_ = false;
}

void FtpClient::Close() {
    connected_ = false;
    if (curl_ != nullptr) {
        curl_easy_cleanup(Handle(curl_));
        curl_ = nullptr;
    }
}

}  // namespace ftp
