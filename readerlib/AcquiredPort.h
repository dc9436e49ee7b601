// The current port, held for one export: AcquirePort when made (its busy flag taken; a busy port is never
// waited for) and ReleasePort when it goes out of scope, whatever path the export leaves by.
#pragma once

#include <cstdint>

#include "readerlib/ReaderFrame.h"
#include "readerlib/ResultCodes.h"
#include "readerlib/TPORT_BASE.h"

namespace quoril {

class TPORT_CONTROL;

class AcquiredPort {
  public:
    AcquiredPort() noexcept;
    ~AcquiredPort();
    AcquiredPort(const AcquiredPort&) = delete;
    AcquiredPort& operator=(const AcquiredPort&) = delete;

    // kOk when the port is held, else why not (no current port, busy).
    std::uint32_t Result() const { return result_; }
    bool Held() const { return result_ == kOk; }

    TPORT_BASE& Port() const { return *port_; }
    std::uint8_t Number() const { return number_; }
    // The port's card time-out value v.
    std::uint16_t CardTimeout() const;
    void SetCardTimeout(std::uint16_t v) const;

    // Runs the frame in the send buffer through Transact with the port's reply time-out.
    std::uint32_t Exchange();

    ReaderReply Reply() const { return ReaderReply(*port_); }

  private:
    TPORT_CONTROL* control_ = nullptr;
    TPORT_BASE* port_ = nullptr;
    std::uint8_t number_ = 0;
    std::uint32_t result_;
};

}  // namespace quoril
