/*
 * Keeps one program-wide table of serial ports indexed by COM number, where an entry counts as
 * open only while its `open` flag is 1. ERS_Open creates and opens a serial::Port, stores it, sets
 * the flag, and then applies the open configuration word and 1000 ms read and write time-outs.
 * Every other call finds its port through OpenPort, which returns null unless ERS_CheckPort finds
 * the number in range and open. Calls on such a port return an error code or 0 without touching a
 * device. ERS_Close destroys the port object and clears the flag, so the number can be opened
 * again.
 */
#include "link/Ers.h"

#include "core/DebugLog.h"
#include "link/SerialConfigWord.h"
#include "platform/serial/Port.h"

#include <array>
#include <memory>

namespace {

// Valid numbers run 1 to kMaxPort. The table has kMaxPort + 1 entries so a number indexes it
// directly: port 256 is entry 256.
constexpr int kMaxPort = 256;

// One entry per port number, indexed by the number itself (entry 0 unused). Only `open` decides whether a
// port counts as open.
struct PortEntry {
    std::unique_ptr<serial::Port> port;
    int open = 0;
};

// A function-local static, so the table exists on first use, with every entry empty and closed.
std::array<PortEntry, kMaxPort + 1>& PortTable() {
    static std::array<PortEntry, kMaxPort + 1> table;
    return table;
}

bool InRange(int port) {
    return port >= 1 && port <= kMaxPort;
}

// ERS_CheckPort checks the range before the table is indexed, so the access below is always in
// bounds.
serial::Port* OpenPort(int port) {
    if (ERS_CheckPort(port) != 0) {
        return nullptr;
    }
    return PortTable()[static_cast<std::size_t>(port)].port.get();
}

// Reads the port's time-outs, lets `change` set its part, hands them back (the other part is kept).
template <class Change>
int ChangeTimeouts(int port, int milliseconds, Change change) {
    serial::Port* p = OpenPort(port);
    if (p == nullptr) {
        return 1;
    }
    // A negative time would turn into a huge unsigned value, so it returns 2. The port is checked
    // first, so an unopened port reports 1 even with a negative time.
    if (milliseconds < 0) {
        return 2;
    }
    // Read-modify-write: only the fields the lambda assigns change, so setting the read time keeps
    // the write time and the reverse.
    serial::Timeouts t = p->GetTimeouts();
    change(t, static_cast<std::uint32_t>(milliseconds));
    p->SetTimeouts(t);
    return 0;
}

}  // namespace

int ERS_CheckPort(int port) {
    if (!InRange(port)) {
        return 1;
    }
    return PortTable()[static_cast<std::size_t>(port)].open == 1 ? 0 : 1;
}

int ERS_Open(int port, int /*inQueueSize*/, int /*outQueueSize*/) {
    WriteCommTrace("ERS_Open %s", 1, "Start");
    if (!InRange(port)) {
        WriteCommTrace("ERS_Open Err Ret=%d", 1, 1);
        return 1;
    }
    PortEntry& entry = PortTable()[static_cast<std::size_t>(port)];
    // A second open of the same number returns 2 and leaves the port already open untouched.
    if (entry.open == 1) {
        WriteCommTrace("ERS_Open Err Ret=%d", 1, 2);
        return 2;
    }
    const std::string device = serial::Port::ComPath(port);
    WriteCommTrace("ERS_Open CommPort=>%s", 1, device.c_str());
    // The port reaches the table only after Open succeeds. On failure the unique_ptr frees it and
    // the entry stays closed.
    auto opened = std::make_unique<serial::Port>();
    if (!opened->Open(device)) {
        WriteCommTrace("ERS_Open Err Ret=3 ErrCode=%ld", 1, static_cast<long>(opened->LastError()));
        return 3;
    }
    // The kernel sizes its own queues; the sizes asked for need no call.
    entry.port = std::move(opened);
    // Must be set before the three setup calls: each goes through OpenPort, which would otherwise
    // answer 1.
    entry.open = 1;
    ERS_SetCommMode(port, kErsOpenWord);
    ERS_SetReadTimeout(port, 1000);
    ERS_SetWriteTimeout(port, 1000);
    WriteCommTrace("ERS_Open %s", 1, "End");
    entry.port->TakeLineErrors();
    return 0;
}

int ERS_Close(int port) {
    WriteCommTrace("ERS_Close(%d) %s", 2, port, "Start");
    if (ERS_CheckPort(port) != 0) {
        WriteCommTrace("ERS_Close Err Ret=%d", 1, 1);
        return 1;
    }
    PortEntry& entry = PortTable()[static_cast<std::size_t>(port)];
    // close() releases the descriptor even when it reports an error, so the entry is closed either way;
    // the error still reaches the caller and the trace.
    const bool closed = entry.port->Close();
    // Read before the reset below destroys the port object that holds it.
    const int error = entry.port->LastError();
    entry.port.reset();
    entry.open = 0;
    if (!closed) {
        WriteCommTrace("ERS_Close Err Ret=2 ErrCode:%ld", 1, static_cast<long>(error));
        return 2;
    }
    WriteCommTrace("ERS_Close %s", 1, "End");
    return 0;
}

int ERS_SetCommMode(int port, SerialConfigWord word) {
    serial::Port* p = OpenPort(port);
    if (p == nullptr) {
        return 1;
    }
    serial::LineSettings settings;
    // Short-circuit order: settings are read, changed by the word, then written back. The first
    // failing step returns 2, and no later step runs.
    if (!p->GetSettings(settings) || !ApplySerialConfigWord(word, settings) || !p->SetSettings(settings)) {
        return 2;
    }
    return 0;
}

int ERS_SetReadTimeout(int port, int milliseconds) {
    return ChangeTimeouts(port, milliseconds, [](serial::Timeouts& t, std::uint32_t ms) {
        // With ERS_SetReadTimeout(p, 1000) this gives interval 1000, total constant 1000 and
        // multiplier 0, so the total wait does not grow with the byte count.
        t.readInterval = ms;
        t.readTotalConstant = ms;
        t.readTotalMultiplier = 0;
    });
}

int ERS_SetWriteTimeout(int port, int milliseconds) {
    return ChangeTimeouts(port, milliseconds, [](serial::Timeouts& t, std::uint32_t ms) {
        t.writeTotalMultiplier = 0;
        t.writeTotalConstant = ms;
    });
}

int ERS_Read(int port, void* buffer, int count) {
    serial::Port* p = OpenPort(port);
    // Returns 0 for an unopened port or a count of 0 or less, the same value a read that got no
    // bytes returns.
    if (p == nullptr || count <= 0) {
        return 0;
    }
    const long n = p->Read(buffer, static_cast<std::size_t>(count));
    // An error result (negative) also becomes 0, so the return value is never negative.
    return n > 0 ? static_cast<int>(n) : 0;
}

int ERS_Write(int port, const void* buffer, int count) {
    serial::Port* p = OpenPort(port);
    if (p == nullptr || count <= 0) {
        return 0;
    }
    const long n = p->Write(buffer, static_cast<std::size_t>(count));
    return n > 0 ? static_cast<int>(n) : 0;
}

int ERS_Purge(int port) {
    serial::Port* p = OpenPort(port);
    if (p == nullptr) {
        return 1;
    }
    p->Purge(true, false);
    return 0;
}
