#include "readerlib/TCOM_PORT.h"

#include <chrono>
#include <thread>

#include "platform/os/Clock.h"
#include "readerlib/Quoril.h"

namespace quoril {
namespace {

using std::chrono::milliseconds;

// The reader needs this long after the port opens and after each change of the line.
constexpr milliseconds kSettleTime{500};
// A reply's bytes follow one another closely; a gap this long ends a read.
constexpr std::uint32_t kInterByteMs = 50;
// How long the reply wait sleeps between two looks at the line.
constexpr milliseconds kPollPause{1};

bool ParityFromCode(std::uint32_t code, serial::Parity& parity) {
    static constexpr serial::Parity kCodes[] = {serial::Parity::None, serial::Parity::Odd,
                                                serial::Parity::Even, serial::Parity::Mark,
                                                serial::Parity::Space};
    if (code >= std::size(kCodes)) {
        return false;
    }
    parity = kCodes[code];
    return true;
}

bool StopBitsFromCode(std::uint32_t code, serial::StopBits& stopBits) {
    static constexpr serial::StopBits kCodes[] = {serial::StopBits::One, serial::StopBits::OneAndHalf,
                                                  serial::StopBits::Two};
    if (code >= std::size(kCodes)) {
        return false;
    }
    stopBits = kCodes[code];
    return true;
}

}  // namespace

std::uint32_t TCOM_PORT::OpenComPort(const ComLineRequest& request) {
    try {
        if (!line_.OpenCom(number_)) {
            return kOpenFailed;
        }
    } catch (...) {
        return kOpenFailed;
    }
    std::this_thread::sleep_for(kSettleTime);
    line_.TakeLineErrors();
    busy = false;

    serial::Timeouts timeouts;
    timeouts.readInterval = kInterByteMs;
    timeouts.writeTotalMultiplier = 5;
    line_.SetTimeouts(timeouts);

    serial::LineSettings settings;
    bool valid = line_.GetSettings(settings);
    settings.baud = request.baud;
    settings.ctsOutFlow = false;
    settings.dsrOutFlow = false;
    settings.dtr = serial::LineControl::On;
    settings.rts = serial::LineControl::Off;
    settings.xonXoffOut = false;
    settings.xonXoffIn = false;
    settings.dataBits = static_cast<int>(request.byteSize);
    valid = valid && ParityFromCode(request.parity, settings.parity);
    valid = valid && StopBitsFromCode(request.stopBits, settings.stopBits);
    switch (request.flowType) {
        case 1:
            settings.xonXoffOut = true;
            settings.xonXoffIn = true;
            break;
        case 2:
            settings.ctsOutFlow = true;
            break;
        case 3:
            settings.dsrOutFlow = true;
            break;
        default:
            break;
    }
    if (!valid || !line_.SetSettings(settings)) {
        line_.Close();
        return kOpenFailed;
    }
    std::this_thread::sleep_for(kSettleTime);
    return kOk;
}

std::uint32_t TCOM_PORT::Close() {
    if (!IsOpen()) {
        return kNotOpen;
    }
    running = false;
    line_.Purge(true, true);
    if (!line_.Close()) {
        return kCloseFailed;
    }
    ClearCounts();
    return kOk;
}

std::uint32_t TCOM_PORT::SendFrame() {
    line_.Purge(true, true);
    receivedCount = 0;
    line_.TakeLineErrors();
    const long written = line_.Write(sendBuffer.data(), sendCount);
    if (written < 0 || static_cast<std::uint32_t>(written) != sendCount) {
        return kWriteFailed;
    }
    return kOk;
}

std::uint32_t TCOM_PORT::ReceiveReply(bool noWait, bool& done) {
    done = false;
    std::uint32_t r = ReceiveCom(3, true);
    if (r != kOk) {
        if (noWait && r == kReplyTimeout) {
            done = true;
            return kOk;
        }
        return r;
    }
    const std::uint32_t length = (std::uint32_t{receiveBuffer[1]} << 8) | receiveBuffer[2];
    // A length field beyond what the receive buffer holds cannot belong to a reply this library asked for: it
    // is the head spoiled on the line. Drop what follows and let the caller ask for the reply again.
    if (length + 4 > kBufferSize) {
        line_.Purge(true, false);
        return kBadCheckByte;
    }
    return ReceiveCom(length + 1, false);
}

std::uint32_t TCOM_PORT::TakeLineError() {
    const std::uint32_t errors = line_.TakeLineErrors();
    if (errors == 0) {
        return kOk;
    }
    if (errors & serial::kBreak) {
        return kLineBreak;
    }
    if (errors & serial::kFramingError) {
        return kLineFraming;
    }
    if (errors & serial::kOverrun) {
        return kLineOverrun;
    }
    if (errors & serial::kRxOverflow) {
        return kLineInputOverflow;
    }
    if (errors & serial::kParityError) {
        return kLineParity;
    }
    return kLineErrorOther;
}

std::uint32_t TCOM_PORT::ReceiveCom(std::uint32_t count, bool waitFirst) {
    if (!IsOpen() || receivedCount + count > kBufferSize) {
        return kNoSuchPort;
    }
    // The rest of a reply may pause after its head until the reply deadline, and at least one inter-byte gap;
    // it is never waited for without end while the port has a reply time-out.
    std::uint32_t restDeadline = os::TickCount() + kInterByteMs;
    if (os::TickBefore(restDeadline, replyDeadline)) {
        restDeadline = replyDeadline;
    }
    while (running) {
        if (const std::uint32_t lineError = TakeLineError(); lineError != kOk) {
            return lineError;
        }
        const int queued = line_.InQueue();
        if (queued == 0) {
            const std::uint32_t now = os::TickCount();
            const bool timed = replyTimeout != 0;
            if (waitFirst && timed && os::TickReached(now, replyDeadline)) {
                return kReplyTimeout;
            }
            if (!waitFirst && timed && os::TickReached(now, restDeadline)) {
                return kShortRead;
            }
            std::this_thread::sleep_for(kPollPause);
            continue;
        }
        const long n = line_.Read(receiveBuffer.data() + receivedCount, count);
        if (n < 0) {
            return kReadFailed;
        }
        receivedCount += static_cast<std::uint32_t>(n);
        return static_cast<std::uint32_t>(n) < count ? kShortRead : kOk;
    }
    return kStopped;
}

std::uint32_t TCOM_PORT::ChangeBaud(std::uint32_t baud) {
    serial::LineSettings settings;
    if (!line_.GetSettings(settings)) {
        return kCloseFailed;
    }
    if (settings.baud == baud) {
        return kOk;
    }
    settings.baud = baud;
    if (!line_.SetSettings(settings)) {
        return kSpeedSetFailed;
    }
    std::this_thread::sleep_for(kSettleTime);
    return kOk;
}

void TCOM_PORT::Escape(std::uint32_t function) {
    switch (function) {
        case kSetRts:
            line_.SetRts(true);
            break;
        case kClrRts:
            line_.SetRts(false);
            break;
        case kSetDtr:
            line_.SetDtr(true);
            break;
        case kClrDtr:
            line_.SetDtr(false);
            break;
        case kSetBreak:
            line_.SetBreak(true);
            break;
        case kClrBreak:
            line_.SetBreak(false);
            break;
        default:
            // XON/XOFF simulation and device reset have no counterpart on this line.
            break;
    }
}

}  // namespace quoril
