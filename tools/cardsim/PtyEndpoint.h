// The reader's end of a pseudo-terminal: the master side, whose slave is the "serial port" the library opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cardsim {

class PtyEndpoint {
  public:
    PtyEndpoint() = default;
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    // Creates the pair; with `link` non-empty, also a symbolic link of that name to the slave (replacing an
    // old link). False with `error` set.
    bool Open(const std::string& link, std::string& error);
    int Fd() const { return fd_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Bytes read without blocking; 0 when nothing is there (also while no one holds the slave open).
    long ReadSome(std::uint8_t* buffer, std::size_t count);
    bool WriteAll(const std::uint8_t* bytes, std::size_t count);

  private:
    int fd_ = -1;
    std::string slavePath_;
    std::string link_;
};

}  // namespace cardsim
