/*
 * Serves the simulated reader over a Unix socket, driven by an outside poll loop. Plug makes the
 * listening socket; AddPollFds and then Serve let Accept add connections under rising ids, and
 * each connection's bytes go through its parser to Handle. A write reaches the sink with its
 * connection id, and the reply returns through Deliver into that connection's buffer, where a
 * waiting read is answered. The fault and fail settings are shared by all connections and each is
 * used up by the first answer it applies to. Every request is journaled in requests_ until
 * TakeRequests.
 */
#include "tools/cardsim/UsbEndpoint.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cardsim {
namespace {

// Statuses sent in answers: the first for a control code with no case below, the second when a
// serial or local number request has under 4 bytes of room.
constexpr std::uint32_t kInvalidFunction = 1;
constexpr std::uint32_t kInsufficientBuffer = 122;

// One table serves both lookups, so a code missing here is journaled in hex and its name maps to
// 0.
constexpr std::pair<std::uint32_t, const char*> kRequestNames[] = {
    {UsbCode::kSerialNumber, "serial"}, {UsbCode::kRead, "read"},        {UsbCode::kWrite, "write"},
    {UsbCode::kReset, "reset"},         {UsbCode::kClearStall, "stall"}, {UsbCode::kAbort, "abort"},
    {UsbCode::kClearBuffer, "clear"},   {UsbCode::kFetch, "fetch"},      {UsbCode::kLocalNumber, "local"},
    {UsbCode::kCancel, "cancel"},
};

}  // namespace

std::string UsbEndpoint::RequestName(std::uint32_t code) {
    for (const auto& [known, name] : kRequestNames) {
        if (known == code) {
            return name;
        }
    }
    char hex[16];
    // Unknown codes come out as eight upper-case hex digits, e.g. 0x12AB gives "000012AB".
    std::snprintf(hex, sizeof hex, "%08X", code);
    return hex;
}

std::uint32_t UsbEndpoint::RequestCode(const std::string& name) {
    for (const auto& [code, known] : kRequestNames) {
        if (name == known) {
            return code;
        }
    }
    return 0;
}

std::vector<std::string> UsbEndpoint::TakeRequests() {
    // Leaves the journal empty, so each request is returned by one call only.
    return std::exchange(requests_, {});
}

UsbEndpoint::~UsbEndpoint() {
    Unplug();
}

bool UsbEndpoint::Plug(const std::string& socketPath, std::uint32_t serial, std::string& error) {
    // A second Plug first drops the earlier socket and its connections.
    Unplug();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, hence >=.
    if (socketPath.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + socketPath;
        return false;
    }
    // The socket is made listening under a hidden name and then renamed into place, so that whoever sees it
    // arrive can connect at once.
    const std::string hidden = socketPath.substr(0, socketPath.rfind('/') + 1) + ".new-" +
                               socketPath.substr(socketPath.rfind('/') + 1);
    // The hidden name is five bytes longer, so it can fail even when the path passed: "/d/usb0"
    // becomes "/d/.new-usb0". With no '/' in the path, rfind gives npos, npos + 1 wraps to 0, and
    // ".new-" goes before the whole path.
    if (hidden.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + socketPath;
        return false;
    }
    // size() + 1 copies the terminating zero too; the check above keeps it inside sun_path.
    std::memcpy(address.sun_path, hidden.c_str(), hidden.size() + 1);
    // Non-blocking, so Accept's loop ends with a failed accept4 once the queue is empty.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // A hidden name left behind earlier would make bind fail.
    unlink(hidden.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
        rename(hidden.c_str(), socketPath.c_str()) != 0) {
        // Whichever of bind, listen or rename fails, the hidden name is removed and the socket
        // closed.
        error = "bind " + socketPath + ": " + std::strerror(errno);
        unlink(hidden.c_str());
        close(fd);
        return false;
    }
    // Set only on success, so Plugged stays false after any failure.
    listener_ = fd;
    path_ = socketPath;
    serial_ = serial;
    return true;
}

void UsbEndpoint::Unplug() {
    if (listener_ >= 0) {
        // The name goes first, so that a watcher sees the removal while the connections still close.
        unlink(path_.c_str());
        close(listener_);
        listener_ = -1;
    }
    // Connections are closed even when no listener is open.
    for (auto& [id, c] : connections_) {
        close(c.fd);
    }
    connections_.clear();
}

void UsbEndpoint::AddPollFds(std::vector<pollfd>& fds) const {
    if (listener_ >= 0) {
        fds.push_back({listener_, POLLIN, 0});
    }
    for (const auto& [id, c] : connections_) {
        fds.push_back({c.fd, POLLIN, 0});
    }
}

void UsbEndpoint::Serve(const std::vector<pollfd>& fds, std::size_t first, const FrameSink& sink) {
    for (std::size_t i = first; i < fds.size(); ++i) {
        // Hang-up and error pass too, so a closed peer reaches recv, which returns 0 or fails, and
        // is dropped.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        if (fds[i].fd == listener_) {
            Accept();
            continue;
        }
        const auto it = std::find_if(connections_.begin(), connections_.end(),
                                     [&](const auto& entry) { return entry.second.fd == fds[i].fd; });
        // Dropping the connection also drops any read parked on it.
        if (it != connections_.end() && !ReadRequests(it->first, it->second, sink)) {
            close(it->second.fd);
            connections_.erase(it);
        }
    }
}

void UsbEndpoint::Accept() {
    for (;;) {
        // Accepted sockets are blocking; ReadRequests uses MSG_DONTWAIT. Ids start at 1 and are
        // never reused, so a late Deliver for a dropped connection cannot reach a newer one.
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        Connection c;
        c.fd = fd;
        connections_.emplace(nextId_++, std::move(c));
    }
}

bool UsbEndpoint::ReadRequests(int id, Connection& c, const FrameSink& sink) {
    std::uint8_t buffer[4096];
    // One recv per readiness; bytes still pending keep POLLIN set for the next round.
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        return false;
    }
    if (n < 0) {
        return true;
    }
    c.parser.Feed(buffer, static_cast<std::size_t>(n));
    // One recv can hold several requests or part of one; the parser keeps the part for the next
    // Feed.
    while (const auto request = c.parser.Next()) {
        Handle(id, c, *request, sink);
    }
    return !c.parser.Broken();
}

void UsbEndpoint::Handle(int id, Connection& c, const usb::Request& request, const FrameSink& sink) {
    std::string name = RequestName(request.code);
    // The pipe is added only when 4 input bytes are present, e.g. "stall:2".
    if (request.code == UsbCode::kClearStall && request.in.size() >= 4) {
        name += ":" + std::to_string(usb::GetU32(request.in.data()));
    }
    // Journaled before the mute check, so requests on a hung connection still show.
    requests_.push_back(std::move(name));
    if (c.mute) {
        return;
    }
    // A read still waiting is answered before anything else, so that answers keep the order of requests.
    AnswerParked(c, true);
    // Checked before the switch, so a refused write never reaches the sink and a refused read
    // never parks.
    if (const auto fail = failNext_.find(request.code); fail != failNext_.end()) {
        const std::uint32_t status = fail->second;
        failNext_.erase(fail);
        Send(c, status);
        return;
    }
    switch (request.code) {
        case UsbCode::kSerialNumber:
        case UsbCode::kLocalNumber: {
            // Room of 3 bytes gets the error and no number; 4 or more gets the serial.
            if (request.outMax < 4) {
                Send(c, kInsufficientBuffer);
                return;
            }
            Bytes out(4);
            usb::PutU32(out.data(), serial_);
            Send(c, usb::Status::kSuccess, out);
            return;
        }
        case UsbCode::kRead:
            // Any earlier parked read was already answered or aborted above; this one is answered
            // now if data wait, else by Deliver.
            c.parked = request.outMax;
            AnswerParked(c, false);
            return;
        case UsbCode::kWrite:
            // The success answer goes out before the sink runs, so a reply the sink delivers at
            // once lands after it.
            Send(c, usb::Status::kSuccess);
            sink(id, request.in);
            return;
        case UsbCode::kClearBuffer:
            // A parked read is untouched here; it was already settled above.
            c.incoming.clear();
            Send(c, usb::Status::kSuccess);
            return;
        case UsbCode::kFetch: {
            // Takes from the front: 10 bytes waiting and outMax 4 send 4 and leave 6. An empty
            // buffer gives success with no data.
            const std::size_t n = std::min<std::size_t>(c.incoming.size(), request.outMax);
            const Bytes out(c.incoming.begin(), c.incoming.begin() + static_cast<long>(n));
            c.incoming.erase(c.incoming.begin(), c.incoming.begin() + static_cast<long>(n));
            Send(c, usb::Status::kSuccess, out);
            return;
        }
        case UsbCode::kReset:
        case UsbCode::kClearStall:
        case UsbCode::kAbort:
        case UsbCode::kCancel:
            Send(c, usb::Status::kSuccess);
            return;
        default:
            Send(c, kInvalidFunction);
            return;
    }
}

void UsbEndpoint::Deliver(int connection, const Bytes& bytes) {
    const auto it = connections_.find(connection);
    if (it == connections_.end()) {
        return;
    }
    it->second.incoming.insert(it->second.incoming.end(), bytes.begin(), bytes.end());
    AnswerParked(it->second, false);
}

// A completed read shows the bytes in the driver's buffer without taking them: they are taken by the fetch.
void UsbEndpoint::AnswerParked(Connection& c, bool abortWhenEmpty) {
    if (!c.parked) {
        return;
    }
    // Only a newer request aborts an empty wait; Deliver leaves the read parked.
    if (c.incoming.empty()) {
        if (abortWhenEmpty) {
            c.parked.reset();
            Send(c, usb::Status::kAborted);
        }
        return;
    }
    // Shows up to the room and leaves all bytes in incoming: 3 bytes with room 64 shows 3, and all
    // 3 stay for the fetch.
    const std::uint32_t room = *c.parked;
    const std::size_t n = std::min<std::size_t>(c.incoming.size(), room);
    c.parked.reset();
    SendReadAnswer(c, room, Bytes(c.incoming.begin(), c.incoming.begin() + static_cast<long>(n)));
}

void UsbEndpoint::SendReadAnswer(Connection& c, std::uint32_t room, const Bytes& out) {
    // Cleared before use, so one fault spoils exactly one answer on whatever connection comes
    // first; an aborted read never gets here and leaves the fault pending.
    const std::optional<AnswerFault> fault = answerFault_;
    answerFault_.reset();
    if (!fault) {
        Send(c, usb::Status::kSuccess, out);
        return;
    }
    usb::Bytes bytes =
        usb::EncodeAnswer(usb::Status::kSuccess, out.data(), static_cast<std::uint32_t>(out.size()));
    switch (*fault) {
        case AnswerFault::Cut:
            // The head and one data byte, then silence.
            bytes.resize(usb::kAnswerHead + 1);
            c.mute = true;
            break;
        case AnswerFault::Garbled:
            // Overwrites the field at offset 4 of the head, then sends the head alone.
            usb::PutU32(bytes.data() + 4, 0xFFFFFFF0);
            bytes.resize(usb::kAnswerHead);
            c.mute = true;
            break;
        case AnswerFault::Long: {
            Bytes longer(out);
            // Zero-padded to 16 bytes past the room: room 64 gives 80 data bytes, the first ones
            // from out.
            longer.resize(std::size_t{room} + 16, 0);
            bytes = usb::EncodeAnswer(usb::Status::kSuccess, longer.data(),
                                      static_cast<std::uint32_t>(longer.size()));
            break;
        }
    }
    SendRaw(c, bytes);
}

void UsbEndpoint::Send(Connection& c, std::uint32_t status, const Bytes& out) {
    SendRaw(c, usb::EncodeAnswer(status, out.data(), static_cast<std::uint32_t>(out.size())));
}

void UsbEndpoint::SendRaw(Connection& c, const Bytes& bytes) {
    std::size_t done = 0;
    // On EINTR or EAGAIN it waits up to 100 ms for room and tries again, so a peer that stops
    // reading holds this loop; any other failure ends quietly and the connection goes when a later
    // recv fails.
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = send(c.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{c.fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace cardsim
