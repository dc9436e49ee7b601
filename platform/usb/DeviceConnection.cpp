/*
 * Talks to a device service over a Unix stream socket. Each request is encoded and sent whole.
 * Each answer comes back as a head holding a status and a payload length, followed by that many
 * payload bytes. Control waits for its answer. Start sends one overlapped request, and Poll
 * gathers that answer without blocking, keeping partial bytes in arrived_. Answers come in request
 * order, so a Control issued while a Start is pending first collects the pending answer through
 * CollectPending. A broken or garbled stream goes through Fail, which closes the socket.
 */
#include "platform/usb/DeviceConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/Clock.h"
#include "platform/os/FileOpen.h"

namespace usb {

DeviceConnection::~DeviceConnection() {
    Close();
}

bool DeviceConnection::Open(const std::string& socketPath) {
    // Closing first means reopening drops the old socket and any pending answer. If connecting
    // fails, the UniqueFd closes the new socket and the object stays closed.
    Close();
    os::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Connected to the socket the door's walk reached at the name, never to whatever a path names by then.
    if (!fd.Ok() || os::ConnectInPlace(fd.Get(), socketPath) != 0) {
        return false;
    }
    fd_ = fd.Release();
    return true;
}

void DeviceConnection::Close() {
    // Every pending and completed state is reset here as well. Complete(Fail(x)) therefore closes
    // first and then records x as a completion that Poll can still report.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    pending_ = false;
    hasCompletion_ = false;
    arrived_.clear();
    completed_.clear();
    completedCode_ = 0;
}

bool DeviceConnection::CheckAlive() {
    if (fd_ < 0) {
        return false;
    }
    // A zero-timeout check: only a hang-up or an error closes the connection; readable data alone
    // leaves it open.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
        Close();
    }
    return fd_ >= 0;
}

std::uint32_t DeviceConnection::Fail(std::uint32_t status) {
    Close();
    return status;
}

bool DeviceConnection::Send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. Short sends
        // loop until every byte is out.
        const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool DeviceConnection::ReadExact(std::uint8_t* into, std::size_t count, int timeoutMs,
                                 std::uint32_t& failure) {
    // The timeout covers the whole read, not each chunk. For example, with 500 ms and the first
    // bytes arriving after 300 ms, the next poll waits at most 200 ms.
    const std::uint32_t start = os::TickCount();
    std::size_t done = 0;
    while (done < count) {
        const std::uint32_t spent = os::TicksElapsed(start, os::TickCount());
        const int left = timeoutMs - static_cast<int>(spent);
        if (left <= 0) {
            failure = Status::kTimeout;
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            // A poll error other than EINTR counts as the device gone, as does recv returning 0
            // when the peer closed.
            failure = ready == 0 ? Status::kTimeout : Status::kDeviceGone;
            return false;
        }
        const ssize_t n = recv(fd_, into + done, count - done, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failure = Status::kDeviceGone;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t DeviceConnection::ReadAnswer(std::uint32_t outMax, Bytes& data, int timeoutMs) {
    std::uint8_t head[kAnswerHead];
    std::uint32_t failure = Status::kDeviceGone;
    if (!ReadExact(head, sizeof head, timeoutMs, failure)) {
        return Fail(failure);
    }
    const std::uint32_t status = GetU32(head);
    const std::uint32_t length = GetU32(head + 4);
    // The length is checked against the caller's room and the protocol maximum before any resize.
    // A bad head leaves the stream out of step, so the connection is closed.
    if (length > outMax || length > kMaxPayload) {
        return Fail(Status::kInvalidData);
    }
    data.resize(length);
    if (length > 0 && !ReadExact(data.data(), length, timeoutMs, failure)) {
        data.clear();
        // An answer that stops inside its data leaves the stream unusable: garbled, unless the device left.
        return Fail(failure == Status::kDeviceGone ? failure : Status::kInvalidData);
    }
    return status;
}

void DeviceConnection::Complete(std::uint32_t status) {
    pending_ = false;
    hasCompletion_ = true;
    completedStatus_ = status;
    completedCode_ = pendingCode_;
    arrived_.clear();
}

bool DeviceConnection::TakeArrived() {
    for (;;) {
        // Never more than the answer itself: whatever follows it belongs to the next one.
        std::size_t wanted = kAnswerHead;
        // Reads only the head until it is whole, then head plus length. For example, a head giving
        // length 3 makes wanted equal to kAnswerHead plus 3, so no byte of a following answer is
        // taken.
        if (arrived_.size() >= kAnswerHead) {
            const std::uint32_t length = GetU32(arrived_.data() + 4);
            if (length > pendingMax_ || length > kMaxPayload) {
                completed_.clear();
                Complete(Fail(Status::kInvalidData));
                return true;
            }
            wanted += length;
        }
        if (arrived_.size() == wanted) {
            completed_.assign(arrived_.begin() + kAnswerHead, arrived_.end());
            Complete(GetU32(arrived_.data()));
            return true;
        }
        const std::size_t have = arrived_.size();
        // Grown to wanted and shrunk back to what recv delivered, so arrived_ only ever holds
        // received bytes.
        arrived_.resize(wanted);
        const ssize_t n = recv(fd_, arrived_.data() + have, wanted - have, MSG_DONTWAIT);
        arrived_.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
        // EINTR loops and retries. EAGAIN returns false, meaning the answer is not complete yet.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            completed_.clear();
            Complete(Fail(Status::kDeviceGone));
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

std::uint32_t DeviceConnection::CollectPending(int timeoutMs) {
    // No byte of the answer has arrived yet, so it is read with blocking straight into completed_.
    if (arrived_.empty()) {
        const std::uint32_t status = ReadAnswer(pendingMax_, completed_, timeoutMs);
        Complete(status);
        return status;
    }
    // An answer that has begun comes whole at once; one still cut short now leaves the stream unusable.
    if (!TakeArrived()) {
        completed_.clear();
        Complete(Fail(Status::kInvalidData));
    }
    return completedStatus_;
}

std::uint32_t DeviceConnection::Control(std::uint32_t code, const std::uint8_t* in, std::uint32_t inLen,
                                        std::uint8_t* out, std::uint32_t outMax, std::uint32_t& outLen,
                                        int timeoutMs) {
    outLen = 0;
    if (fd_ < 0) {
        return Status::kDeviceGone;
    }
    // Arguments are checked before anything is sent, so a refused call leaves the connection and
    // any pending request untouched.
    if (inLen > kMaxPayload || (inLen > 0 && in == nullptr) || (outMax > 0 && out == nullptr)) {
        return Status::kInvalidData;
    }
    // The request goes out before the pending answer is collected; the device still answers the
    // earlier request first.
    if (!Send(EncodeRequest(code, in, inLen, outMax))) {
        return Fail(Status::kDeviceGone);
    }
    if (pending_) {
        // The device answers the overlapped control before this one.
        const std::uint32_t first = CollectPending(timeoutMs);
        // Collecting the earlier answer closed the connection, so that failure is returned.
        // Otherwise the earlier completion stays recorded for Poll.
        if (fd_ < 0) {
            return first;
        }
    }
    Bytes data;
    const std::uint32_t status = ReadAnswer(outMax, data, timeoutMs);
    // out cannot be null here: a non-empty answer has a length of at most outMax, and out was
    // checked whenever outMax is above 0.
    if (!data.empty()) {
        std::memcpy(out, data.data(), data.size());
        outLen = static_cast<std::uint32_t>(data.size());
    }
    return status;
}

std::uint32_t DeviceConnection::Start(std::uint32_t code, const std::uint8_t* in, std::uint32_t inLen,
                                      std::uint32_t outMax) {
    if (fd_ < 0) {
        return Status::kDeviceGone;
    }
    if (pending_) {
        return Status::kBusy;
    }
    if (inLen > kMaxPayload || (inLen > 0 && in == nullptr)) {
        return Status::kInvalidData;
    }
    if (!Send(EncodeRequest(code, in, inLen, outMax))) {
        return Fail(Status::kDeviceGone);
    }
    // Success means only that the request was sent; the answer is reported through Poll.
    pending_ = true;
    pendingCode_ = code;
    pendingMax_ = outMax;
    arrived_.clear();
    hasCompletion_ = false;
    completed_.clear();
    return Status::kSuccess;
}

bool DeviceConnection::Poll(std::uint32_t& status) {
    // Never blocks. Once recorded, a completion keeps being reported until the next Start or
    // Close.
    if (pending_ && fd_ >= 0) {
        TakeArrived();
    }
    if (!hasCompletion_) {
        // The connection is gone without a recorded answer, for example after CheckAlive closed
        // it.
        if (fd_ < 0) {
            status = Status::kDeviceGone;
            return true;
        }
        return false;
    }
    status = completedStatus_;
    return true;
}

}  // namespace usb
