#include "readerlib/TUSB_PORT.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/os/Clock.h"
#include "readerlib/ResultCodes.h"
#include "readerlib/UsbEntryTable.h"

namespace quoril {
namespace {

// How often a reply wait asks the USB library for data.
constexpr std::chrono::milliseconds kPollPause{5};
// A reply's head: status and the two bytes of its length field.
constexpr std::uint32_t kHead = 3;

}  // namespace

std::uint32_t TUSB_PORT::Close() {
    if (!IsOpen()) {
        return kNotOpen;
    }
    running = false;
    serial = 0;
    ClearCounts();
    return kOk;
}

std::uint32_t TUSB_PORT::SendFrame() {
    receivedCount = 0;
    // Without the library nothing is sent, and the reply wait runs into its time-out.
    if (usb_ == nullptr || !usb_->IsLoaded()) {
        return kOk;
    }
    usb_->ReadCancel(serial);
    usb_->ReadBufClear(serial);
    std::uint32_t written = 0;
    if (const std::uint32_t r = usb_->Write(serial, sendBuffer.data(), sendCount, &written); r != 0) {
        return kUsbWriteFailedBase + (r & 0xFF);
    }
    usb_->ReadAsync(serial);
    return kOk;
}

// The reader's USB transfer delivers a reply in one piece, so a reply counts as whole as soon as its head and
// one more byte are in; a short one fails the check byte and is asked for again. Bytes after the check byte
// are dropped, and the reader's buffer is cleared of them.
std::uint32_t TUSB_PORT::ReceiveReply(bool noWait, bool& done) {
    done = false;
    if (usb_ == nullptr) {
        return kNoSuchPort;
    }
    std::uint32_t pos = 0;
    std::uint32_t result = kStopped;
    do {
        std::this_thread::sleep_for(kPollPause);
        if (usb_->IsLoaded()) {
            std::uint32_t count = 0;
            const std::uint32_t r =
                usb_->ReadBufGet(serial, receiveBuffer.data() + pos, kBufferSize - pos, &count);
            if (r != 0 && r != UsbEntryTable::kAborted && r != UsbEntryTable::kNoDevice) {
                return kUsbReadFailedBase + (r & 0xFF);
            }
            // The library is trusted no further than the room it was given.
            pos += std::min<std::uint32_t>(count, kBufferSize - pos);
            receivedCount = pos;
            if (pos > kHead) {
                const std::uint32_t length = (std::uint32_t{receiveBuffer[1]} << 8) | receiveBuffer[2];
                if (pos > length + 4) {
                    usb_->ReadCancel(serial);
                    usb_->ReadBufClear(serial);
                    pos = length + 4;
                    receivedCount = pos;
                }
                result = kOk;
                break;
            }
        }
        if (replyTimeout != 0 && os::TickReached(os::TickCount(), replyDeadline)) {
            if (noWait) {
                done = true;
                return kOk;
            }
            result = kReplyTimeout;
            break;
        }
    } while (running);
    return running ? result : kStopped;
}

}  // namespace quoril
