// The line settings of a tty as the kernel holds them, read from the test's own descriptor on the device (a
// pseudo-terminal has one set of settings, read alike through either side), to check what a port under test
// really set rather than what it believes it set.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct TtyLine {
    std::uint32_t speed = 0;
    std::uint32_t inSpeed = 0;
    bool arbitraryRate = false;  // the speed went through the arbitrary-rate call (no kernel constant)
    int dataBits = 8;
    bool parity = false;
    bool parityOdd = false;
    bool stickParity = false;  // mark or space
    bool twoStopBits = false;
    bool rtsCts = false;
    bool xonOut = false;
    bool xonIn = false;
    bool parityCheck = false;
    bool parityMarks = false;  // a byte failing the check is marked for the reader instead of passed bare
    bool rawInput = false;     // no line editing, echo, signals or character translation on input
    bool rawOutput = false;
    bool localLine = false;  // receiver on, modem-status lines ignored

    bool operator==(const TtyLine&) const = default;
};

// The settings of the tty open on `fd`; nothing when the kernel refused to tell. A pseudo-terminal forces 8
// data bits without parity whatever it is handed, so character size and parity enable are taken from
// `handedFlags` (the control flags the port handed the driver, ScriptedModemLines::HandedControlFlags) when
// given.
std::optional<TtyLine> ReadTtyLine(int fd, std::optional<std::uint32_t> handedFlags);

// Switches the parity check on, as another program may have left the device; false when refused.
bool SetTtyParityCheck(int fd);

std::string Describe(const TtyLine& line);
inline void PrintTo(const TtyLine& line, std::ostream* out) {
    *out << Describe(line);
}
