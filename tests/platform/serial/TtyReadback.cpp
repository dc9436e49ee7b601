/*
 * Reads the settings of a tty through the kernel's termios2 interface into a TtyLine, switches the
 * input parity check on, and turns a TtyLine into a short text for test messages. ReadTtyLine and
 * SetTtyParityCheck each fetch the current termios2 with TCGETS2 first. Describe works only on the
 * struct it is handed.
 */
#include "TtyReadback.h"

// The kernel's own structure, which carries the rates that have no constant (BOTHER).
#include <asm/termbits.h>
#include <sys/ioctl.h>

std::optional<TtyLine> ReadTtyLine(int fd, std::optional<std::uint32_t> handedFlags) {
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        return std::nullopt;
    }
    // Only the character size and the parity enable come from handedFlags when it is given; odd,
    // stick, stop bits and flow control are still read from the kernel's c_cflag.
    const tcflag_t format = handedFlags ? static_cast<tcflag_t>(*handedFlags) : tio.c_cflag;
    TtyLine line;
    line.speed = tio.c_ospeed;
    line.inSpeed = tio.c_ispeed;
    // True only when the baud field holds BOTHER, meaning the rates sit as plain numbers in
    // c_ospeed and c_ispeed.
    line.arbitraryRate = (tio.c_cflag & CBAUD) == BOTHER;
    switch (format & CSIZE) {
        case CS5:
            line.dataBits = 5;
            break;
        case CS6:
            line.dataBits = 6;
            break;
        case CS7:
            line.dataBits = 7;
            break;
        // CS8 is the one CSIZE value left, so it lands here.
        default:
            line.dataBits = 8;
            break;
    }
    line.parity = (format & PARENB) != 0;
    line.parityOdd = (tio.c_cflag & PARODD) != 0;
    line.stickParity = (tio.c_cflag & CMSPAR) != 0;
    line.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    line.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    line.xonOut = (tio.c_iflag & IXON) != 0;
    line.xonIn = (tio.c_iflag & IXOFF) != 0;
    line.parityCheck = (tio.c_iflag & INPCK) != 0;
    // POSIX applies PARMRK only while IGNPAR is clear, because IGNPAR drops a bad byte instead of
    // marking it.
    line.parityMarks = (tio.c_iflag & PARMRK) != 0 && (tio.c_iflag & IGNPAR) == 0;
    // A single set bit among these local or input flags makes the input count as cooked.
    line.rawInput = (tio.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) == 0 &&
                    (tio.c_iflag & (IGNBRK | BRKINT | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IUCLC)) == 0;
    line.rawOutput = (tio.c_oflag & OPOST) == 0;
    // Both bits must be set; CREAD alone or CLOCAL alone gives false.
    line.localLine = (tio.c_cflag & (CREAD | CLOCAL)) == (CREAD | CLOCAL);
    return line;
}

bool SetTtyParityCheck(int fd) {
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        return false;
    }
    // Read, modify, then write back, so every other flag keeps the value the kernel already held.
    tio.c_iflag |= INPCK;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

std::string Describe(const TtyLine& l) {
    std::string s = std::to_string(l.speed) + "/" + std::to_string(l.inSpeed) +
                    (l.arbitraryRate ? "(any)" : "") + " " + std::to_string(l.dataBits);
    // Parity letters: off gives N; stick with odd gives M, stick alone gives S; otherwise O or E.
    // For example, 9600 both ways with 8 bits, even parity and one stop bit gives "9600/9600 8E1".
    s += !l.parity ? "N" : l.stickParity ? (l.parityOdd ? "M" : "S") : (l.parityOdd ? "O" : "E");
    s += l.twoStopBits ? "2" : "1";
    // With parity off the letter N hides PARODD and CMSPAR, so leftover bits of that kind are
    // spelled out.
    if (!l.parity && (l.parityOdd || l.stickParity)) {
        s += " (parity-kind bits without parity)";
    }
    const auto flag = [&s](bool on, const char* name) {
        if (on) {
            s += std::string(" ") + name;
        }
    };
    flag(l.rtsCts, "rtscts");
    flag(l.xonOut, "ixon");
    flag(l.xonIn, "ixoff");
    flag(l.parityCheck, "inpck");
    flag(l.parityMarks, "parmrk");
    flag(!l.rawInput, "cooked-input");
    flag(!l.rawOutput, "cooked-output");
    flag(!l.localLine, "not-local");
    return s;
}
