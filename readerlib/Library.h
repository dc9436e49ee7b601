// The library's process-wide objects: the port control and the FeliCa polling table, alive from attach to
// detach, and the card time-out table of every port number.
#pragma once

#include <array>
#include <cstdint>

namespace quoril {

class TPORT_CONTROL;
class TFeliCa_DATA;

// Null before attach and after detach (every export then reports that it has no port).
TPORT_CONTROL* PortControl() noexcept;
TFeliCa_DATA* PollingTable() noexcept;

// The card time-out value v of each port number, the base of the computed reply time-outs.
inline constexpr std::uint16_t kDefaultCardTimeout = 20;
std::array<std::uint16_t, 256>& CardTimeoutTable() noexcept;

// Set-up and tear-down of the shared library (run from its constructor and destructor functions; tests that
// link the library's code directly call them themselves).
void LibraryAttach() noexcept;
void LibraryDetach() noexcept;

}  // namespace quoril
