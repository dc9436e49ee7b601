#include "platform/serial/Port.h"

// termios2 (the kernel's own structure) instead of <termios.h>: it carries any rate through BOTHER, which
// the rates 14400, 56000, 128000 and 256000 need.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;

struct RateCode {
    std::uint32_t baud;
    unsigned code;
};

constexpr RateCode kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

unsigned RateCodeOf(std::uint32_t baud) {
    for (const auto& r : kRates) {
        if (r.baud == baud) {
            return r.code;
        }
    }
    return BOTHER;
}

// CS5 is 0 itself, so a count outside 5 to 8 is told by the result, not by the code.
bool DataBitsCode(int bits, unsigned& code) {
    switch (bits) {
        case 5:
            code = CS5;
            return true;
        case 6:
            code = CS6;
            return true;
        case 7:
            code = CS7;
            return true;
        case 8:
            code = CS8;
            return true;
        default:
            return false;
    }
}

int MillisLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Port::~Port() {
    Close();
}

std::string Port::ComPath(int n) {
    const std::string name = "COM" + std::to_string(n);
    if (const char* dir = std::getenv("QUILMAR_COM_DIR"); dir != nullptr && *dir != '\0') {
        return std::string(dir) + "/" + name;
    }
    const std::string udev = "/dev/" + name;
    struct stat st {};
    if (stat(udev.c_str(), &st) == 0) {
        return udev;
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

bool Port::Fail() {
    lastError_ = errno;
    return false;
}

bool Port::Open(const std::string& path) {
    if (IsOpen()) {
        lastError_ = EBUSY;
        return false;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Fail();
    }
    // Exclusive in both senses: flock keeps out other programs that lock (and is released when we die),
    // TIOCEXCL keeps out later plain opens.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lastError_ = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        return false;
    }
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        lastError_ = errno;
        close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    // Raw bytes: no echo, no line editing, no character translation, no signals.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ioctl(fd, TCSETS2, &tio);
    fd_ = fd;
    path_ = path;
    lines_ = MakeModemLines(fd, path);
    lastError_ = 0;
    return true;
}

bool Port::Close() {
    if (!IsOpen()) {
        return true;
    }
    lines_.reset();
    // The exclusive mark outlives us while another handle to the device stays open (a pty's far side).
    ioctl(fd_, TIOCNXCL);
    const int fd = fd_;
    fd_ = -1;
    path_.clear();
    parityMarks_ = false;
    marks_.Reset();
    if (close(fd) != 0) {
        return Fail();
    }
    return true;
}

bool Port::GetSettings(LineSettings& s) {
    termios2 tio{};
    if (!IsOpen() || ioctl(fd_, TCGETS2, &tio) != 0) {
        return IsOpen() ? Fail() : false;
    }
    s.baud = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            s.dataBits = 5;
            break;
        case CS6:
            s.dataBits = 6;
            break;
        case CS7:
            s.dataBits = 7;
            break;
        default:
            s.dataBits = 8;
            break;
    }
    if (!(tio.c_cflag & PARENB)) {
        s.parity = Parity::None;
    } else if (tio.c_cflag & CMSPAR) {
        s.parity = (tio.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    } else {
        s.parity = (tio.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    }
    if (!(tio.c_cflag & CSTOPB)) {
        s.stopBits = StopBits::One;
    } else {
        s.stopBits = s.dataBits == 5 ? StopBits::OneAndHalf : StopBits::Two;
    }
    s.parityCheck = (tio.c_iflag & INPCK) != 0;
    s.ctsOutFlow = (tio.c_cflag & CRTSCTS) != 0;
    s.xonXoffOut = (tio.c_iflag & IXON) != 0;
    s.xonXoffIn = (tio.c_iflag & IXOFF) != 0;
    s.dtr = dtr_;
    s.rts = rts_;
    s.dsrOutFlow = dsrOutFlow_;
    return true;
}

bool Port::SetSettings(const LineSettings& s) {
    if (!IsOpen()) {
        return false;
    }
    unsigned size = 0;
    if (!DataBitsCode(s.dataBits, size) || s.baud == 0) {
        lastError_ = EINVAL;
        return false;
    }
    termios2 tio{};
    if (ioctl(fd_, TCGETS2, &tio) != 0) {
        return Fail();
    }
    const unsigned rate = RateCodeOf(s.baud);
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= rate | (rate << IBSHIFT);
    tio.c_ispeed = s.baud;
    tio.c_ospeed = s.baud;

    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= size;
    switch (s.parity) {
        case Parity::None:
            break;
        case Parity::Odd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case Parity::Even:
            tio.c_cflag |= PARENB;
            break;
        case Parity::Mark:
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case Parity::Space:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (s.stopBits != StopBits::One) {
        tio.c_cflag |= CSTOPB;
    }
    // With the parity check on, the kernel marks a byte that fails it (0xFF 0x00 <byte>, a real 0xFF
    // doubled); Read replaces such a byte with a space, neither dropping it nor letting a 0x00 into the text.
    tio.c_iflag &= ~(INPCK | IGNPAR | PARMRK | IXON | IXOFF);
    const bool marks = s.parityCheck && s.parity != Parity::None;
    if (marks) {
        tio.c_iflag |= INPCK | PARMRK;
    }
    if (s.ctsOutFlow || s.rts == LineControl::Handshake) {
        tio.c_cflag |= CRTSCTS;
    }
    if (s.xonXoffOut) {
        tio.c_iflag |= IXON;
    }
    if (s.xonXoffIn) {
        tio.c_iflag |= IXOFF;
    }
    if (ioctl(fd_, TCSETS2, &tio) != 0) {
        return Fail();
    }
    if (lines_) {
        lines_->ControlFlagsHanded(tio.c_cflag);
    }
    if (marks != parityMarks_) {
        marks_.Reset();
    }
    parityMarks_ = marks;
    dsrOutFlow_ = s.dsrOutFlow;
    ApplyControlLines(s);
    return true;
}

void Port::ApplyControlLines(const LineSettings& s) {
    // Handshake and toggle have no Linux form for DTR, and RTS handshake is CRTSCTS above: the line is
    // raised so that the far end sees us ready.
    dtr_ = s.dtr;
    rts_ = s.rts;
    SetDtr(s.dtr != LineControl::Off);
    if (s.rts != LineControl::Handshake) {
        SetRts(s.rts != LineControl::Off);
    }
}

Port::WaitResult Port::WaitReadable(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return WaitResult::TimedOut;
        }
        // A hung-up tty keeps polling readable; only queued bytes are worth another read then.
        int queued = 0;
        if ((p.revents & (POLLHUP | POLLERR)) && (ioctl(fd_, TIOCINQ, &queued) != 0 || queued == 0)) {
            return WaitResult::HungUp;
        }
        return WaitResult::Readable;
    }
}

long Port::Read(void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    const Timeouts t = timeouts_;
    const bool noWait =
        t.readInterval == Timeouts::kNoWait && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    const std::uint64_t total = std::uint64_t{t.readTotalMultiplier} * count + t.readTotalConstant;
    const bool hasTotal = total > 0 && !noWait;
    const auto deadline = Clock::now() + std::chrono::milliseconds(hasTotal ? total : 0);
    const bool hasInterval = t.readInterval > 0 && !noWait;

    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = read(fd_, out + got, count - got);
        if (n > 0) {
            // A read of only the start of a mark gives no byte yet: wait for the rest as for any byte.
            got += parityMarks_ ? marks_.Decode(out + got, static_cast<std::size_t>(n))
                                : static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A raw tty with nothing queued reads as 0 or EAGAIN; anything else is a failed device.
        if (n < 0 && errno != EAGAIN) {
            lastError_ = errno;
            return got > 0 ? static_cast<long>(got) : -1;
        }
        if (noWait) {
            break;
        }
        int wait = -1;
        if (hasTotal) {
            wait = MillisLeft(deadline);
        }
        if (hasInterval && got > 0) {
            const int interval = static_cast<int>(std::min<std::uint32_t>(t.readInterval, 0x7FFFFFFF));
            wait = wait < 0 ? interval : std::min(wait, interval);
        }
        if (wait == 0) {
            break;
        }
        const WaitResult r = WaitReadable(wait);
        if (r == WaitResult::TimedOut) {
            break;
        }
        if (r == WaitResult::HungUp) {
            // The far end is gone (a pty whose master closed): what came so far, else a failure.
            lastError_ = EIO;
            return got > 0 ? static_cast<long>(got) : -1;
        }
    }
    return static_cast<long>(got);
}

long Port::Write(const void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    const std::uint64_t total =
        std::uint64_t{timeouts_.writeTotalMultiplier} * count + timeouts_.writeTotalConstant;
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    std::size_t put = 0;
    while (put < count) {
        const ssize_t n = write(fd_, in + put, count - put);
        if (n > 0) {
            put += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            if (put > 0) {
                break;
            }
            lastError_ = errno;
            return -1;
        }
        const int wait = total > 0 ? MillisLeft(deadline) : -1;
        if (wait == 0) {
            break;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, wait) <= 0 && errno != EINTR) {
            break;
        }
    }
    return static_cast<long>(put);
}

bool Port::Purge(bool receive, bool transmit) {
    if (!IsOpen()) {
        return false;
    }
    const int what = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
    if (!receive && !transmit) {
        return true;
    }
    if (receive) {
        marks_.Reset();
    }
    return ioctl(fd_, TCFLSH, what) == 0 || Fail();
}

int Port::InQueue() {
    int n = 0;
    if (!IsOpen() || ioctl(fd_, TIOCINQ, &n) != 0) {
        return -1;
    }
    return n;
}

int Port::OutQueue() {
    int n = 0;
    if (!IsOpen() || ioctl(fd_, TIOCOUTQ, &n) != 0) {
        return -1;
    }
    return n;
}

bool Port::SetDtr(bool on) {
    return lines_ && lines_->SetDtr(on);
}

bool Port::SetRts(bool on) {
    return lines_ && lines_->SetRts(on);
}

bool Port::SetBreak(bool on) {
    return lines_ && lines_->SetBreak(on);
}

std::uint32_t Port::ModemStatus() {
    return lines_ ? lines_->Status() : 0;
}

std::uint32_t Port::TakeLineErrors() {
    return lines_ ? lines_->TakeLineErrors() : 0;
}

}  // namespace serial
