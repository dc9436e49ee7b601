// The card reader simulator as a test peer: started as its own process on a fresh pseudo-terminal linked as
// COM<n> in a private folder (QUILMAR_COM_DIR points there), driven through its control channel.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// A folder of the build named by the environment variable `variable`, else found beside the test program's
// own folder (`name` next to <build>/tests).
std::string BuildFolder(const char* variable, const char* name);

class CardSimPeer {
  public:
    // Starts quilmar-cardsim for port COM<port>; `scale` multiplies its own delays. With `usbSocket`, the
    // same reader is also a USB device on that socket, with serial number `serial`.
    explicit CardSimPeer(int port = 1, double scale = 1.0, const std::string& usbSocket = "",
                         std::uint32_t serial = 1);
    ~CardSimPeer();
    CardSimPeer(const CardSimPeer&) = delete;
    CardSimPeer& operator=(const CardSimPeer&) = delete;

    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }
    const std::string& ComDir() const { return comDir_; }
    const std::string& LogPath() const { return logPath_; }

    // Sends one control command and returns its answer line ("OK ..." / "ERR ...").
    std::string Command(const std::string& line);
    // The frames the reader received since the last call, as upper-case hex.
    std::vector<std::string> Frames();
    // The USB driver's I/O controls the reader received since the last call, by name ("cancel", "clear",
    // "write", "read", "fetch", "stall:1", "abort", ...).
    std::vector<std::string> UsbRequests();
    std::string Log() const;

  private:
    std::string ReadLine();
    // The words of a command's answer after its "OK".
    std::vector<std::string> ListAnswer(const std::string& command);

    std::string comDir_;
    std::string logPath_;
    pid_t pid_ = -1;
    int toSim_ = -1;
    int fromSim_ = -1;
    std::string buffered_;
    bool ready_ = false;
};
