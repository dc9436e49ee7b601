// The reader command exports: one reader command each, returning the card's status word (0x9000 = success) or
// the library's result code.
#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "readerlib/CommandTimeouts.h"
#include "readerlib/Library.h"
#include "readerlib/Quoril.h"
#include "readerlib/ReaderCommand.h"
#include "readerlib/TFeliCa_DATA.h"
#include "readerlib/TPORT_CONTROL.h"
#include "readerlib/Transaction.h"

using namespace quoril;
using Timing = ReaderCommand::Timing;

namespace {

std::uint8_t Byte(std::uint32_t v) {
    return static_cast<std::uint8_t>(v);
}

// Big-endian and limited to 16 bits. For example, 0x12345 gives {0x23, 0x45}.
std::array<std::uint8_t, 2> Word(std::uint32_t v) {
    return {Byte(v >> 8), Byte(v)};
}

// The caller's data bytes of a command; a missing buffer is only acceptable when there is nothing to read.
struct CallerData {
    std::span<const std::uint8_t> bytes;
    bool valid = true;
};

// A null pointer is valid only when there is nothing to read. A non-null pointer is taken to hold
// n bytes.
CallerData In(const std::uint8_t* data, std::uint32_t n) {
    if (data == nullptr) {
        return {{}, n == 0};
    }
    return {std::span<const std::uint8_t>(data, n), true};
}

// The status word of a reply without data; on success also `onSuccess`.
template <typename OnSuccess>
std::uint32_t StatusThen(const ReaderCommand& command, OnSuccess&& onSuccess) {
    // onSuccess runs while the port is still held, so it can change the port's state. Its return
    // value replaces kCardOk as the result.
    return command.Run([&](const ReaderReply& reply, AcquiredPort& port) {
        const std::uint32_t status = reply.StatusAt3();
        if (status == kCardOk) {
            return onSuccess(port);
        }
        return status;
    });
}

// The convention with a length byte of L - 2 for the caller.
std::uint32_t ConventionWithLength(const ReaderCommand& command, std::uint8_t* length, std::uint8_t* buffer,
                                   bool valid = true) {
    return command.Run(
        [&](const ReaderReply& reply, AcquiredPort&) {
            // L - 2 drops the trailing status word, and a reply shorter than 2 gives 0. For
            // example, L = 12 gives 10. Byte keeps the low 8 bits, so L = 300 gives 42.
            const std::uint16_t l = reply.Length();
            *length = Byte(l >= 2 ? l - 2 : 0);
            return reply.Convention(buffer);
        },
        valid && length != nullptr && buffer != nullptr);
}

// A Type A/B command with n bytes of caller data, answered by the convention with a length byte.
std::uint32_t DataCommandWithLength(CommandHead head, std::uint32_t n, const std::uint8_t* data,
                                    std::uint8_t* length, std::uint8_t* buffer) {
    // n is cut to its low byte before use, so n = 300 reads only 44 bytes.
    const CallerData in = In(data, Byte(n));
    return ConventionWithLength(ReaderCommand(head).Data(in.bytes).Timed(Timing::Card), length, buffer,
                                in.valid);
}

// Replies that carry a card status word, then data, then the reader's status word: the card status to
// `status`, the L - 4 data bytes to `buffer` (their count to `setLength`), the word after them is the result.
template <typename SetLength>
std::uint32_t StatusDataReply(const ReaderReply& reply, std::uint16_t* status, SetLength&& setLength,
                              std::uint8_t* buffer) {
    const std::uint16_t l = reply.Length();
    // A reply this short has no card status. Status, length and buffer are left untouched, and
    // only the reader status comes back.
    if (l < 3) {
        return reply.StatusAt3();
    }
    *status = reply.WordAt(3);
    // The data follows the two card status bytes at 3. For example, L = 10 gives 6 data bytes at
    // offsets 5 to 10, with the result word at 11.
    const std::uint16_t count = l >= 4 ? l - 4 : 0;
    setLength(count);
    reply.CopyOut(5, count, buffer);
    return reply.WordAt(3u + l - 2u);
}

// The baud rate of a speed code: 9600 or 14400 (high nibble set) doubled by the low nibble.
std::uint32_t BaudOfCode(std::uint8_t code) {
    // Code 0x02 gives 9600 << 2 = 38400. Code 0x13 gives 14400 << 3 = 115200.
    const std::uint32_t base = (code & 0xF0) != 0 ? 14400 : 9600;
    return base << (code & 0x0F);
}

std::uint32_t LedOrBuzzer(std::uint8_t command, std::uint32_t p1, std::uint32_t p2, std::uint32_t a,
                          std::uint32_t b, std::uint32_t c) {
    // Each of a, b and c goes out big-endian, and 18 is passed to Data as the frame length.
    const std::uint8_t data[6] = {Byte(a >> 8), Byte(a), Byte(b >> 8), Byte(b), Byte(c >> 8), Byte(c)};
    return ReaderCommand({kConfigHeader, command, Byte(p1), Byte(p2)}).Data(data, 18).RunStatus();
}

// Stores polling replies' card entries for the FeliCa commands' response times.
void StorePollingEntries(const ReaderReply& reply, std::size_t offset, std::size_t count) {
    std::array<std::uint8_t, TFeliCa_DATA::kTableSize> entries{};
    // At most kTableSize bytes are kept, so longer entries are cut. With no table, the entries are
    // dropped.
    count = std::min(count, entries.size());
    reply.CopyOut(offset, count, entries.data());
    if (TFeliCa_DATA* table = PollingTable(); table != nullptr) {
        table->Store(entries.data(), count);
    }
}

}  // namespace

QUORIL_API std::uint32_t Nm_RwReset() noexcept {
    return StatusThen(ReaderCommand({kReaderHeader, 0x01}), [](AcquiredPort& port) {
        // A successful reset also puts the port's card time-out back to its default. On a failure
        // status, the time-out is left as it was.
        port.SetCardTimeout(kDefaultCardTimeout);
        return kCardOk;
    });
}

QUORIL_API std::uint32_t Nm_RwInfoGet(std::uint8_t* buffer) noexcept {
    return ReaderCommand({kReaderHeader, 0x03}).RunConvention(buffer);
}

QUORIL_API std::uint32_t Nm_CardInfoGet(void*) noexcept {
    return ReaderCommand({kReaderHeader, 0x05}).Run([](const ReaderReply& reply, AcquiredPort&) {
        // The caller's pointer is ignored, and only the result comes back.
        return reply.Convention(nullptr);
    });
}

QUORIL_API std::uint32_t Nm_ChgBps(std::uint32_t speedCode) noexcept {
    const std::uint8_t code = Byte(speedCode);
    return StatusThen(ReaderCommand({kReaderHeader, 0x07, code, 0}), [code](AcquiredPort& port) {
        TPORT_CONTROL* control = PortControl();
        TCOM_PORT* com = control == nullptr ? nullptr : control->FindComPort(port.Number());
        // A port that is not a COM port has no rate to change, so the reader's success stands.
        if (com == nullptr) {
            return kCardOk;
        }
        // The reader now speaks at the new rate: a port that cannot follow has lost it, and must say so.
        const std::uint32_t r = com->ChangeBaud(BaudOfCode(code));
        return r == kOk ? kCardOk : r;
    });
}

QUORIL_API std::uint32_t Nm_CarrierCtl(std::uint32_t on) noexcept {
    const std::uint8_t carrier = Byte(on);
    return StatusThen(ReaderCommand({kReaderHeader, 0x11, carrier, 0}), [carrier](AcquiredPort&) {
        // Only on = 1 waits. Any other value sends its low byte and returns at once.
        if (carrier == 1) {
            // The field needs a moment before a card answers in it.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return kCardOk;
    });
}

QUORIL_API std::uint32_t Nm_CardInfoSet(std::uint32_t p1, std::uint32_t p2) noexcept {
    return ReaderCommand({kReaderHeader, 0x13, Byte(p1), Byte(p2)}).RunStatus();
}

QUORIL_API std::uint32_t Nm_RequestAllA(std::uint32_t p1, std::uint32_t p2, std::uint8_t* buffer) noexcept {
    return ReaderCommand({kReaderHeader, 0x21, Byte(p1), Byte(p2)}).Timed(Timing::Card).RunConvention(buffer);
}

QUORIL_API std::uint32_t Nm_SelectA(std::uint32_t p1, std::uint32_t n, const std::uint8_t* data,
                                    std::uint8_t* length, std::uint8_t* buffer) noexcept {
    return DataCommandWithLength({kReaderHeader, 0x23, Byte(p1), 0}, n, data, length, buffer);
}

QUORIL_API std::uint32_t Nm_AtsGet(std::uint32_t p1, std::uint8_t* length, std::uint8_t* buffer) noexcept {
    return ConventionWithLength(ReaderCommand({kReaderHeader, 0x25, Byte(p1), 0}).Timed(Timing::Card), length,
                                buffer);
}

QUORIL_API std::uint32_t Nm_ParamChg(std::uint32_t p1, std::uint32_t n, const std::uint8_t* data,
                                     std::uint8_t* length, std::uint8_t* buffer) noexcept {
    return DataCommandWithLength({kReaderHeader, 0x27, Byte(p1), 0}, n, data, length, buffer);
}

QUORIL_API std::uint32_t Nm_HaltA(std::uint32_t p1, std::uint8_t* length, std::uint8_t* buffer) noexcept {
    // Unlike its neighbours this one reports the whole length, status word included.
    return ReaderCommand({kReaderHeader, 0x29, Byte(p1), 0})
        .Timed(Timing::Card)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                *length = Byte(reply.Length());
                return reply.Convention(buffer);
            },
            length != nullptr && buffer != nullptr);
}

QUORIL_API std::uint32_t Nm_RequestAllB(std::uint32_t p1, std::uint32_t p2, std::uint8_t* buffer) noexcept {
    return ReaderCommand({kReaderHeader, 0x31, Byte(p1), Byte(p2)})
        .Timed(Timing::TypeB)
        .RunConvention(buffer);
}

QUORIL_API std::uint32_t Nm_Attrib(std::uint32_t n, const std::uint8_t* data, std::uint8_t* length,
                                   std::uint8_t* buffer) noexcept {
    return DataCommandWithLength({kReaderHeader, 0x33}, n, data, length, buffer);
}

QUORIL_API std::uint32_t Nm_HaltB(std::uint32_t n, const std::uint8_t* data, std::uint8_t* length,
                                  std::uint8_t* buffer) noexcept {
    return DataCommandWithLength({kReaderHeader, 0x39}, n, data, length, buffer);
}

QUORIL_API std::uint32_t Nm_WakeupAllB(std::uint32_t p1, std::uint32_t p2, std::uint8_t* buffer) noexcept {
    return ReaderCommand({kReaderHeader, 0x3B, Byte(p1), Byte(p2)})
        .Timed(Timing::TypeB)
        .RunConvention(buffer);
}

QUORIL_API std::uint32_t Nm_SelfChk(std::uint32_t p1, std::uint32_t p2) noexcept {
    const std::uint32_t r =
        ReaderCommand({kReaderHeader, 0xF1, Byte(p1), Byte(p2)}).Timed(Timing::NoAnswer).RunExchange();
    // A command timed for no answer treats a reply time-out as success. That is 0 here and kCardOk
    // in Nm_RwRestart. Any other result, including a reply, is passed through.
    return r == kReplyTimeout ? 0 : r;
}

QUORIL_API std::uint32_t Nm_RwRestart() noexcept {
    const std::uint32_t r =
        ReaderCommand({kConfigHeader, 0x81}).Padded(10).Timed(Timing::NoAnswer).RunExchange();
    return r == kReplyTimeout ? kCardOk : r;
}

QUORIL_API std::uint32_t Nm_RwLed(std::uint32_t p1, std::uint32_t p2, std::uint32_t a, std::uint32_t b,
                                  std::uint32_t c) noexcept {
    return LedOrBuzzer(0x83, p1, p2, a, b, c);
}

QUORIL_API std::uint32_t Nm_RwBuzzer(std::uint32_t p1, std::uint32_t p2, std::uint32_t a, std::uint32_t b,
                                     std::uint32_t c) noexcept {
    return LedOrBuzzer(0x85, p1, p2, a, b, c);
}

QUORIL_API std::uint32_t Nm_RwSts(std::uint16_t* status) noexcept {
    return ReaderCommand({kConfigHeader, 0x8B})
        .Padded(10)
        .Run(
            [status](const ReaderReply& reply, AcquiredPort&) {
                // status is written only when the reply has at least 3 bytes. The result comes
                // from the convention either way.
                if (reply.Length() >= 3) {
                    *status = reply.WordAt(3);
                }
                return reply.Convention(nullptr);
            },
            status != nullptr);
}

QUORIL_API std::uint32_t Nm_AutoSearchCard(std::uint32_t p1, std::uint32_t p2, std::uint32_t n,
                                           const std::uint8_t* record, std::uint16_t* length,
                                           std::uint8_t* buffer) noexcept {
    // As in DataCommandWithLength, n is cut to its low byte.
    const CallerData in = In(record, Byte(n));
    return ReaderCommand({kConfigHeader, 0x8F, Byte(p1), Byte(p2)})
        .Data(in.bytes)
        .Timed(Timing::AutoSearch)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                const std::uint16_t l = reply.Length();
                *length = static_cast<std::uint16_t>(l >= 2 ? l - 2 : 0);
                const std::uint32_t result = reply.Convention(buffer);
                // Cards count as found when byte 3 is above 7 or when any of the low five bits of
                // byte 4 is set.
                const bool cardsFound = reply.ByteAt(3) > 7 || (reply.ByteAt(4) & 0x1F) != 0;
                // Entries are stored only for a successful reply with more than 21 bytes after the
                // status word. They are taken from offset 7, L - 6 bytes long. For example, L = 30
                // stores 24 bytes.
                if (result == kCardOk && l >= 2 && l - 2 > 21 && cardsFound) {
                    StorePollingEntries(reply, 7, l - 6u);
                }
                return result;
            },
            in.valid && length != nullptr && buffer != nullptr);
}

QUORIL_API std::uint32_t Nm_IcReqest(std::uint32_t p1) noexcept {
    return ReaderCommand({kCardHeader, 0x41, Byte(p1), 0}).Padded(10).Timed(Timing::Card).RunStatus();
}

QUORIL_API std::uint32_t Nm_IcSelect(std::uint16_t* status, std::uint16_t* length,
                                     std::uint8_t* buffer) noexcept {
    return ReaderCommand({kCardHeader, 0x43})
        .Padded(10)
        .Timed(Timing::Card)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                // The card status goes to `status` and the full 16-bit data count goes to
                // `length`.
                return StatusDataReply(
                    reply, status, [length](std::uint16_t count) { *length = count; }, buffer);
            },
            status != nullptr && length != nullptr && buffer != nullptr);
}

QUORIL_API std::uint32_t Nm_IcHalt() noexcept {
    return ReaderCommand({kCardHeader, 0x49}).Padded(10).Timed(Timing::Card).RunStatus();
}

QUORIL_API std::uint32_t Nm_Polling(std::uint32_t systemCode, std::uint32_t timeSlot,
                                    std::uint8_t* reply) noexcept {
    const std::uint8_t data[3] = {Byte(systemCode >> 8), Byte(systemCode), Byte(timeSlot)};
    return ReaderCommand({kCardHeader, 0x51})
        .Data(data)
        .Timed(Timing::Card)
        .Run(
            [reply](const ReaderReply& answer, AcquiredPort&) {
                const std::uint32_t result = answer.Convention(reply);
                const std::uint16_t l = answer.Length();
                // The reply has already been copied to the caller whatever the outcome. Entries
                // are stored from offset 5, L - 2 bytes long, only on success with L above 21.
                if (result == kCardOk && l > 21) {
                    StorePollingEntries(answer, 5, l - 2u);
                }
                return result;
            },
            reply != nullptr);
}

QUORIL_API std::uint32_t Nm_RwTypeSw(std::uint32_t p1) noexcept {
    return ReaderCommand({kConfigHeader, 0xA1, Byte(p1), 0}).Padded(10).RunStatus();
}

QUORIL_API std::uint32_t Nm_RwCrcCtl(std::uint32_t p1, std::uint32_t p2, std::uint32_t value) noexcept {
    const auto data = Word(value);
    return ReaderCommand({kConfigHeader, 0xA3, Byte(p1), Byte(p2)}).Data(data, 10).RunStatus();
}

QUORIL_API std::uint32_t Nm_IcThrough(std::uint32_t p1, std::uint32_t p2, std::uint32_t n,
                                      const std::uint8_t* data, std::uint16_t* status, std::uint8_t* length,
                                      std::uint8_t* buffer) noexcept {
    const CallerData in = In(data, Byte(n));
    const std::size_t count = in.bytes.size();
    // The frame length is computed from the data count. For example, 10 bytes give 10 + 5 + 13 % 8
    // = 20, and 3 bytes give 3 + 5 + 6 = 14.
    const auto frameLength = static_cast<std::uint16_t>(count + 5 + (count + 3) % 8);
    return ReaderCommand({kConfigHeader, 0xA5, Byte(p1), Byte(p2)})
        .Data(in.bytes, frameLength)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                return StatusDataReply(
                    reply, status, [length](std::uint16_t c) { *length = Byte(c); }, buffer);
            },
            in.valid && status != nullptr && length != nullptr && buffer != nullptr);
}

QUORIL_API std::uint32_t Nm_HsRwInfoGet(std::uint8_t* a, std::uint8_t* b, std::uint8_t* c, std::uint16_t* d,
                                        std::uint16_t* e) noexcept {
    return ReaderCommand({kConfigHeader, 0xB3})
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                if (reply.Length() >= 3) {
                    // a takes bytes 3 to 10 and b takes bytes 11 to 18. c, d and e are zeroed
                    // rather than read from the reply.
                    reply.CopyOut(3, 8, a);
                    reply.CopyOut(11, 8, b);
                    std::fill(c, c + 8, 0);
                    *d = 0;
                    *e = 0;
                }
                return reply.Convention(nullptr);
            },
            a != nullptr && b != nullptr && c != nullptr && d != nullptr && e != nullptr);
}

QUORIL_API std::uint32_t Nm_HsRwSelfChk(std::uint32_t p2, std::int16_t* a, std::int16_t* b,
                                        std::int16_t* c) noexcept {
    return ReaderCommand({kConfigHeader, 0xB5, 0, Byte(p2)})
        .Timed(Timing::PortOwn)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                if (reply.Length() >= 3) {
                    *a = static_cast<std::int8_t>(reply.ByteAt(3));
                    *b = 0;
                    *c = 0;
                }
                return reply.Convention(nullptr);
            },
            a != nullptr && b != nullptr && c != nullptr);
}

QUORIL_API std::uint32_t Nm_HsCardSearchStart(std::uint32_t p1) noexcept {
    return ReaderCommand({kConfigHeader, 0xB9, Byte(p1), 0}).RunStatus();
}

QUORIL_API std::uint32_t Nm_HsSamInfoGet(std::uint32_t p1, std::uint8_t* buffer) noexcept {
    return ReaderCommand({kConfigHeader, 0xBB, Byte(p1), 0}).Padded(10).RunConvention(buffer);
}

namespace {

constexpr std::size_t kInfoBlockSize = 128;

std::uint32_t InfoBlockSet(std::uint8_t command, const std::uint8_t* data) {
    // All 128 bytes are read from the caller's pointer, so a null pointer is never valid. The
    // frame length is fixed at 138.
    const CallerData in = In(data, kInfoBlockSize);
    return ReaderCommand({kConfigHeader, command})
        .Data(in.bytes, 138)
        .Run([](const ReaderReply& reply, AcquiredPort&) { return reply.StatusAt3(); }, in.valid);
}

}  // namespace

QUORIL_API std::uint32_t Nm_HsSamInfoSet(const std::uint8_t* data) noexcept {
    return InfoBlockSet(0xBD, data);
}

QUORIL_API std::uint32_t Nm_HsEepInfoSet(const std::uint8_t* data) noexcept {
    return InfoBlockSet(0xBF, data);
}

QUORIL_API std::uint32_t Nm_RwChgIcRcvTmo(std::uint32_t value) noexcept {
    const auto data = Word(value);
    // The port's card time-out takes the same low 16 bits, but only after the reader accepts the
    // change.
    const auto v = static_cast<std::uint16_t>(value);
    return StatusThen(ReaderCommand({kConfigHeader, 0xA7}).Data(data, 10), [v](AcquiredPort& port) {
        port.SetCardTimeout(v);
        return kCardOk;
    });
}

QUORIL_API std::uint32_t Nm_RwRadioCtl(std::uint32_t p1, std::uint32_t p2, std::uint32_t d0, std::uint32_t d1,
                                       std::uint32_t d2, std::uint32_t d3, std::uint32_t d4) noexcept {
    const std::uint8_t data[5] = {Byte(d0), Byte(d1), Byte(d2), Byte(d3), Byte(d4)};
    return ReaderCommand({kConfigHeader, 0xA9, Byte(p1), Byte(p2)}).Data(data, 10).RunStatus();
}

QUORIL_API std::uint32_t Nm_IcBitThrough(std::uint32_t p1, std::uint32_t p2, std::uint32_t d0,
                                         std::uint32_t bitCount, const std::uint8_t* data,
                                         std::uint8_t* bitCountOut, std::uint8_t* buffer) noexcept {
    const std::uint8_t bits = Byte(bitCount);
    // g is the number of bytes needed for `bits` bits: 12 bits give 2 and 0 bits give 0. bits is
    // at most 255, so g is at most 32, which fits frameData after its two leading bytes.
    const std::size_t g = (bits + 7u) / 8u;
    const CallerData in = In(data, static_cast<std::uint32_t>(g));
    std::array<std::uint8_t, 2 + 32> frameData{};
    frameData[0] = Byte(d0);
    frameData[1] = bits;
    std::copy(in.bytes.begin(), in.bytes.end(), frameData.begin() + 2);
    // For example, g = 2 gives a frame length of 2 + 7 + 7 % 8 = 16.
    const auto frameLength = static_cast<std::uint16_t>(g + 7 + (g + 5) % 8);
    return ReaderCommand({kCardHeader, 0xAB, Byte(p1), Byte(p2)})
        .Data(std::span(frameData).first(g + 2), frameLength)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                if (reply.Length() < 3) {
                    return reply.StatusAt3();
                }
                const std::uint8_t replyBits = reply.ByteAt(3);
                // The reply's bit count sets how many bytes follow at offset 4 and where the
                // result word sits. For example, 12 bits give 2 bytes at 4 and 5, with the word at
                // 6.
                const std::size_t count = (replyBits + 7u) / 8u;
                *bitCountOut = replyBits;
                reply.CopyOut(4, count, buffer);
                return std::uint32_t{reply.WordAt(4 + count)};
            },
            in.valid && bitCountOut != nullptr && buffer != nullptr);
}

QUORIL_API std::uint32_t Nm_Ic(std::uint32_t header, std::uint32_t length, const std::uint8_t* data,
                               std::uint16_t* lengthOut, std::uint8_t* buffer) noexcept {
    // The port is taken directly rather than through ReaderCommand, so the frame is laid out by
    // hand. A failed hold returns its reason.
    AcquiredPort port;
    if (!port.Held()) {
        return port.Result();
    }
    const auto l = static_cast<std::uint16_t>(length);
    // The frame and its check byte must fit the send buffer.
    if (!In(data, l).valid || l > kReplyDataMax || lengthOut == nullptr || buffer == nullptr) {
        return kBadArgument;
    }
    // The layout is the header byte, then the 16-bit length big-endian, then the data.
    std::array<std::uint8_t, 3 + kReplyDataMax> frame;
    frame[0] = Byte(header);
    frame[1] = Byte(l >> 8);
    frame[2] = Byte(l);
    if (l > 0) {
        std::copy(data, data + l, frame.begin() + 3);
    }
    PutRawFrame(port.Port(), std::span(frame).first(3u + l));
    // The card time-out replaces the reply time-out for this one exchange. The old value is
    // restored before the result is examined.
    const std::int32_t saved = SetIcTimeout(port.Port(), port.CardTimeout());
    const std::uint32_t r = port.Exchange();
    port.Port().replyTimeout = saved;
    if (r != kOk) {
        return r;
    }
    const ReaderReply reply = port.Reply();
    const std::uint16_t replyLength = reply.Length();
    *lengthOut = replyLength;
    // All replyLength bytes from offset 3 go to the caller. The result is the last two of them, or
    // StatusAt3 for a reply shorter than 2.
    reply.CopyOut(3, replyLength, buffer);
    return replyLength >= 2 ? reply.WordAt(3u + replyLength - 2u) : reply.StatusAt3();
}

QUORIL_API std::uint32_t Nm_StdSnd(std::uint32_t count, const std::uint8_t* bytes,
                                   std::uint32_t flags) noexcept {
    AcquiredPort port;
    if (!port.Held()) {
        return port.Result();
    }
    // One byte is kept free when a check byte is to be added, so count may then be at most
    // kBufferSize - 1.
    const std::uint32_t room = TPORT_BASE::kBufferSize - ((flags & kAddCheckByte) ? 1 : 0);
    if (!In(bytes, count).valid || count > room) {
        return kBadArgument;
    }
    PutRawFrame(port.Port(), In(bytes, count).bytes);
    TPORT_BASE& object = port.Port();
    const std::int32_t saved = object.replyTimeout;
    // With kNoReplyWait, the no-answer time-out replaces the reply time-out, and the resulting
    // time-out is reported as kCardOk.
    if (flags & kNoReplyWait) {
        object.replyTimeout = kNoAnswerTimeout;
    }
    const std::uint32_t r = SendReceive(port.Number(), flags);
    // The saved reply time-out is restored whatever SendReceive returned.
    object.replyTimeout = saved;
    if ((flags & kNoReplyWait) && r == kReplyTimeout) {
        return kCardOk;
    }
    return r;
}
