// The reader as a USB device: a Unix stream socket in the device folder that answers the reader driver's I/O
// controls. Every program that opens the reader gets a connection of its own, with its own read buffer: a
// frame written on a connection is answered into that connection's buffer. Unplugging removes the socket (the
// folder's watchers see a removal) and drops every connection; plugging creates it again.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/usb/Framing.h"
#include "tools/cardsim/ReaderModel.h"

namespace cardsim {

// The driver's I/O control codes the reader answers.
namespace UsbCode {
inline constexpr std::uint32_t kSerialNumber = 0x94562000;
inline constexpr std::uint32_t kRead = 0x94562004;
inline constexpr std::uint32_t kWrite = 0x94562008;
inline constexpr std::uint32_t kReset = 0x9456200C;
inline constexpr std::uint32_t kClearStall = 0x94562010;
inline constexpr std::uint32_t kAbort = 0x94562014;
inline constexpr std::uint32_t kClearBuffer = 0x94562018;
inline constexpr std::uint32_t kFetch = 0x9456201C;
inline constexpr std::uint32_t kLocalNumber = 0x94562020;
inline constexpr std::uint32_t kCancel = 0x94562030;
}  // namespace UsbCode

class UsbEndpoint {
  public:
    // Called with the connection and the bytes of each write.
    using FrameSink = std::function<void(int connection, const Bytes& frame)>;

    UsbEndpoint() = default;
    ~UsbEndpoint();
    UsbEndpoint(const UsbEndpoint&) = delete;
    UsbEndpoint& operator=(const UsbEndpoint&) = delete;

    bool Plug(const std::string& socketPath, std::uint32_t serial, std::string& error);
    void Unplug();
    bool Plugged() const { return listener_ >= 0; }
    const std::string& Path() const { return path_; }

    // The descriptors to watch (listener and connections), appended to `fds`.
    void AddPollFds(std::vector<pollfd>& fds) const;
    // Serves what the descriptors appended by AddPollFds (from `first` on) have ready.
    void Serve(const std::vector<pollfd>& fds, std::size_t first, const FrameSink& sink);
    // Reply bytes from the reader for `connection` (dropped when it has gone).
    void Deliver(int connection, const Bytes& bytes);
    std::size_t Connections() const { return connections_.size(); }

    // A fault of the socket itself for the next read answer that carries data: cut short after its head and
    // one data byte, a garbled length field, or longer than the read's room. After a cut or garbled answer
    // the connection says nothing more (a device hung half way).
    enum class AnswerFault { Cut, Garbled, Long };
    void SetAnswerFault(AnswerFault fault) { answerFault_ = fault; }

    // The next request with this control code, on any connection, is answered with `status` (a Windows
    // error number) and does nothing else: a refused write delivers no frame, a refused read waits for none.
    void FailNext(std::uint32_t code, std::uint32_t status) { failNext_[code] = status; }
    // The I/O controls received since the last call, oldest first, by name: "serial", "local", "read",
    // "write", "reset", "stall:<pipe>", "abort", "clear", "fetch", "cancel" (else the code in hex).
    std::vector<std::string> TakeRequests();
    // The name of a request code for the journal, "fail" commands and the help text; 0 for an unknown name.
    static std::string RequestName(std::uint32_t code);
    static std::uint32_t RequestCode(const std::string& name);

  private:
    struct Connection {
        int fd = -1;
        usb::RequestParser parser;
        Bytes incoming;                       // the driver's read buffer
        std::optional<std::uint32_t> parked;  // a read waiting for data: its room
        bool mute = false;                    // hung after a spoilt answer
    };

    void Accept();
    // False when the connection must be dropped.
    bool ReadRequests(int id, Connection& c, const FrameSink& sink);
    void Handle(int id, Connection& c, const usb::Request& request, const FrameSink& sink);
    void AnswerParked(Connection& c, bool abortWhenEmpty);
    static void Send(Connection& c, std::uint32_t status, const Bytes& out = {});
    static void SendRaw(Connection& c, const Bytes& bytes);
    // The read answer as the pending fault spoils it (consumed), or whole.
    void SendReadAnswer(Connection& c, std::uint32_t room, const Bytes& out);

    std::string path_;
    std::uint32_t serial_ = 0;
    int listener_ = -1;
    int nextId_ = 1;
    std::map<int, Connection> connections_;
    std::optional<AnswerFault> answerFault_;
    std::map<std::uint32_t, std::uint32_t> failNext_;
    std::vector<std::string> requests_;
};

}  // namespace cardsim
