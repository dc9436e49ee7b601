// The FeliCa command exports. Each card command is timed with the card's own maximum response time, worked
// out from the PMm it reported when it was polled.
#include <algorithm>
#include <array>
#include <cstring>

#include "readerlib/CommandTimeouts.h"
#include "readerlib/Library.h"
#include "readerlib/Quoril.h"
#include "readerlib/ReaderCommand.h"
#include "readerlib/TFeliCa_DATA.h"

using namespace quoril;

namespace {

constexpr std::size_t kIdmSize = 8;
constexpr std::size_t kKeySize = 8;
// The data-length byte of the frame holds the IDm and the list.
constexpr std::uint32_t kMaxListSize = 255 - kIdmSize;

// Kept for the reader's authentication; no command sends them.
std::array<std::array<std::uint8_t, kKeySize>, 3> gAuthKeys{};

std::uint8_t Byte(std::uint32_t v) {
    return static_cast<std::uint8_t>(v);
}

// The frame data of a card command: the IDm, then the caller's parameter list.
struct CardCommandData {
    // Holds the largest frame data the one-byte length allows: 8 IDm bytes plus kMaxListSize list
    // bytes.
    std::array<std::uint8_t, 255> bytes{};
    std::size_t size = 0;
    bool valid = false;

    // valid stays false and size stays 0 in three cases: the IDm is null, a non-empty list is
    // null, or n exceeds kMaxListSize. A null list with n = 0 is accepted and gives the 8 IDm
    // bytes alone. For example, n = 247 gives size 255, while n = 248 is rejected.
    CardCommandData(const std::uint8_t* idm, std::uint32_t n, const std::uint8_t* list) {
        if (idm == nullptr || (list == nullptr && n != 0) || n > kMaxListSize) {
            return;
        }
        std::memcpy(bytes.data(), idm, kIdmSize);
        if (n > 0) {
            std::memcpy(bytes.data() + kIdmSize, list, n);
        }
        size = kIdmSize + n;
        valid = true;
    }
    // Empty when the data is invalid, since size stays 0.
    std::span<const std::uint8_t> All() const { return std::span(bytes).first(size); }
};

// Read and write, with or without encryption: the reply data (from the card's IDm on) to the caller.
std::uint32_t BlockCommand(std::uint8_t readerCommand, std::uint8_t feliCaCommand, std::uint32_t p2,
                           const std::uint8_t* idm, std::uint32_t n, const std::uint8_t* list,
                           std::uint16_t* length, std::uint8_t* buffer) {
    const CardCommandData data(idm, n, list);
    // The argument checks are not acted on here. They are handed to Run as its second argument,
    // with the length and buffer pointers included.
    const bool valid = data.valid && length != nullptr && buffer != nullptr;
    return ReaderCommand({kCardHeader, readerCommand, 0, Byte(p2)})
        .Data(data.All())
        .TimedFeliCa(feliCaCommand)
        .Run(
            [&](const ReaderReply& reply, AcquiredPort&) {
                const std::uint16_t l = reply.Length();
                // The caller's length is the reply length minus 2, set only for a reply of at
                // least 3 bytes. For example, L = 20 gives 18. A shorter reply leaves *length as
                // it was.
                if (l >= 3) {
                    *length = static_cast<std::uint16_t>(l - 2);
                }
                return reply.Convention(buffer);
            },
            valid);
}

}  // namespace

QUORIL_API std::uint32_t FeliCa_SetAuthKey(const std::uint8_t* key1, const std::uint8_t* key2,
                                           const std::uint8_t* key3) noexcept {
    const std::uint8_t* keys[] = {key1, key2, key3};
    // All three keys must be present. If any is null, none is copied, so the keys already held
    // stay intact.
    if (std::any_of(std::begin(keys), std::end(keys), [](const std::uint8_t* k) { return k == nullptr; })) {
        return kBadArgument;
    }
    // Each key is exactly kKeySize bytes, taken from the caller's pointer in order key1, key2,
    // key3.
    for (std::size_t i = 0; i < gAuthKeys.size(); ++i) {
        std::memcpy(gAuthKeys[i].data(), keys[i], kKeySize);
    }
    return 0;
}

QUORIL_API std::uint32_t FeliCa_SetAuthenticationKey(std::uint32_t p1, const std::uint8_t* key1,
                                                     const std::uint8_t* key2) noexcept {
    std::array<std::uint8_t, 2 * kKeySize> data{};
    // With a missing key, the 16 data bytes stay zero and the false flag goes to Run.
    const bool valid = key1 != nullptr && key2 != nullptr;
    if (valid) {
        std::memcpy(data.data(), key1, kKeySize);
        std::memcpy(data.data() + kKeySize, key2, kKeySize);
    }
    return ReaderCommand({kConfigHeader, 0x8D, Byte(p1), 0})
        .Data(data)
        .Run([](const ReaderReply& reply, AcquiredPort&) { return reply.StatusAt3(); }, valid);
}

QUORIL_API std::uint32_t FeliCa_Authentication(std::uint32_t p1, std::uint32_t p2, const std::uint8_t* idm,
                                               std::uint32_t n, const std::uint8_t* list) noexcept {
    const CardCommandData data(idm, n, list);
    // The parameter list is sent after the IDm, as in BlockCommand. 0x10 is the code passed to
    // TimedFeliCa for this command's timing.
    return ReaderCommand({kCardHeader, 0x53, Byte(p1), Byte(p2)})
        .Data(data.All())
        .TimedFeliCa(0x10)
        .Run([](const ReaderReply& reply, AcquiredPort&) { return reply.StatusAt3(); }, data.valid);
}

QUORIL_API std::uint32_t FeliCa_Read(std::uint32_t p2, const std::uint8_t* idm, std::uint32_t n,
                                     const std::uint8_t* list, std::uint16_t* length,
                                     std::uint8_t* buffer) noexcept {
    // The four block exports differ only in the reader command code and the FeliCa code given to
    // BlockCommand. Argument checking, timing and the length rule are shared.
    return BlockCommand(0x55, 0x14, p2, idm, n, list, length, buffer);
}

QUORIL_API std::uint32_t FeliCa_Write(std::uint32_t p2, const std::uint8_t* idm, std::uint32_t n,
                                      const std::uint8_t* list, std::uint16_t* length,
                                      std::uint8_t* buffer) noexcept {
    return BlockCommand(0x57, 0x16, p2, idm, n, list, length, buffer);
}

QUORIL_API std::uint32_t FeliCa_ReadWithoutEncryption(std::uint32_t p2, const std::uint8_t* idm,
                                                      std::uint32_t n, const std::uint8_t* list,
                                                      std::uint16_t* length, std::uint8_t* buffer) noexcept {
    return BlockCommand(0x59, 0x06, p2, idm, n, list, length, buffer);
}

QUORIL_API std::uint32_t FeliCa_WriteWithoutEncryption(std::uint32_t p2, const std::uint8_t* idm,
                                                       std::uint32_t n, const std::uint8_t* list,
                                                       std::uint16_t* length, std::uint8_t* buffer) noexcept {
    return BlockCommand(0x5B, 0x08, p2, idm, n, list, length, buffer);
}
