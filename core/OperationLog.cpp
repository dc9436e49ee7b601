#include "core/OperationLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/TimeStamp.h"

namespace {

constexpr std::size_t kTrimAt = 1000;
constexpr std::size_t kKeep = 900;

std::string OperationLogFolder() {
    return AppFolder + "OPE";
}

// An open file descriptor that closes itself.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAt(int fd, std::vector<char>& buf, off_t offset) {
    std::size_t done = 0;
    while (done < buf.size()) {
        const ssize_t n =
            ::pread(fd, buf.data() + done, buf.size() - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;  // the copy stops early at the end of the file
        }
        done += static_cast<std::size_t>(n);
    }
    buf.resize(done);
    return true;
}

}  // namespace

std::string OperationLogPath() {
    return OperationLogFolder() + "/OPE.LOG";
}

void WriteOperationLog(const OpeLogEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    ::mkdir(OperationLogFolder().c_str(), 0755);
    Fd fd(::open(OperationLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.ok()) {
        return;
    }
    const std::string line = OpeLogLine::Build(*entry, LocalNow());
    WriteAll(fd.get(), line.data(), line.size());
}

void RotateOperationLog() {
    const std::string path = OperationLogPath();
    Fd log(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!log.ok()) {
        return;
    }
    struct stat st {};
    if (::fstat(log.get(), &st) != 0) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(st.st_size) / OpeLogLine::kLineBytes;
    if (count < kTrimAt) {
        return;
    }
    std::vector<char> kept(kKeep * OpeLogLine::kLineBytes);
    if (!ReadAt(log.get(), kept, static_cast<off_t>((count - kKeep) * OpeLogLine::kLineBytes))) {
        return;
    }
    const std::string tmp = OperationLogFolder() + "/OPELOG.tmp";
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.ok()) {
        return;
    }
    const bool written = WriteAll(out.get(), kept.data(), kept.size()) && ::fsync(out.get()) == 0;
    if (!out.Close() || !written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
    }
}
