// quilmar-cardsim: a card reader/writer on a pseudo-terminal, for tests and for trying the program by hand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/cardsim/CardSimulator.h"

namespace {

// Printed for any bad argument; main then exits with 2.
void Usage() {
    std::fprintf(
        stderr,
        "usage: quilmar-cardsim [--link PATH] [--log FILE] [--scale F] [--usb SOCKET [--serial HEX]]\n"
        "  --link PATH  also make PATH a symbolic link to the reader's port (e.g. $QUILMAR_COM_DIR/COM1)\n"
        "  --log FILE   append the frame log to FILE instead of standard error\n"
        "  --scale F    multiply the simulator's own delays by F (F > 0)\n"
        "  --usb SOCKET also serve the reader as a USB device on SOCKET (in $QUILMAR_USB_DIR)\n"
        "  --serial HEX the USB reader's 32-bit serial number (default 1; not 0)\n"
        "Commands on standard input: type 'help'.\n");
}

}  // namespace

int main(int argc, char** argv) {
    cardsim::SimOptions options;
    // Each option takes the next argument as its value; a known option given last, or any unknown
    // argument, ends in usage. A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--link" && hasValue) {
            options.link = argv[++i];
        } else if (arg == "--log" && hasValue) {
            options.log = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            // Text that is not a number parses to 0, which the check refuses, e.g. "--scale x".
            options.scale = std::strtod(argv[++i], nullptr);
            if (options.scale <= 0) {
                Usage();
                return 2;
            }
        } else if (arg == "--usb" && hasValue) {
            options.usb = argv[++i];
        } else if (arg == "--serial" && hasValue) {
            // Read as hex, so "ff" gives 255; text with no hex digits parses to 0 and is refused
            // like an explicit 0.
            options.serial = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 16));
            if (options.serial == 0) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }
    // The simulator's Run result is the exit status.
    return cardsim::CardSimulator(options).Run();
}
