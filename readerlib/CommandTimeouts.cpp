#include "readerlib/CommandTimeouts.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace quoril {
namespace {

constexpr std::int64_t kLongestTimeout = std::numeric_limits<std::int32_t>::max();

std::int32_t HalfUp(std::uint16_t v) {
    return (v + 1) / 2;
}

// The PMm byte and block count of each FeliCa command the response time is known for.
struct ResponseParameters {
    int pmmByte;  // -1: the fixed parameters of an unknown command
    std::optional<int> n;
};

std::optional<int> ListByte(std::span<const std::uint8_t> list, std::size_t offset) {
    if (offset >= list.size()) {
        return std::nullopt;
    }
    return list[offset];
}

// Without encryption the list is: services m, m codes of 2 bytes, the block count, the blocks.
std::optional<int> BlockCountAfterServices(std::span<const std::uint8_t> list) {
    const auto services = ListByte(list, 0);
    if (!services) {
        return std::nullopt;
    }
    return ListByte(list, 1 + 2 * static_cast<std::size_t>(*services));
}

ResponseParameters ParametersOf(std::uint8_t command, std::span<const std::uint8_t> list) {
    switch (command) {
        case 0x06:
            return {5, BlockCountAfterServices(list)};
        case 0x08:
            return {6, BlockCountAfterServices(list)};
        case 0x10: {
            const auto blocks = BlockCountAfterServices(list);
            if (!blocks) {
                return {4, std::nullopt};
            }
            return {4, *blocks + list[0]};
        }
        case 0x12:
            return {4, 0};
        case 0x14:
            return {5, ListByte(list, 0)};
        case 0x16:
            return {6, ListByte(list, 0)};
        default:
            return {-1, 32};
    }
}

std::int32_t Replace(TPORT_BASE& port, std::int32_t timeout) {
    const std::int32_t old = port.replyTimeout;
    port.replyTimeout = timeout;
    return old;
}

}  // namespace

std::int32_t SetCommandTimeout(TPORT_BASE& port, std::uint16_t v, int kind) {
    return Replace(port, kind == 1 ? kBasicTimeout + HalfUp(v) : kBasicTimeout);
}

std::int32_t SetTypeBTimeout(TPORT_BASE& port, std::uint16_t v, std::uint8_t p2) {
    return Replace(port, kBasicTimeout + (v / 2) * SlotFactorTable[p2 & 7] + (v & 1));
}

std::int32_t SetAutoSearchTimeout(TPORT_BASE& port, std::uint16_t v, std::uint8_t p1, std::uint8_t p2,
                                  std::span<const std::uint8_t> record) {
    const auto at = [&](std::size_t i) -> std::int32_t { return i < record.size() ? record[i] : 0; };
    const std::int32_t repeat = (at(0) << 8) | at(1);
    if (repeat == 0) {
        return Replace(port, 0);
    }
    const std::int64_t slotTime = HalfUp(v) * SlotFactorTable[at(3) & 7];
    const std::int64_t kinds = std::popcount(static_cast<unsigned>(p1 & 0xFE)) + std::popcount(p2 & 0x1Fu);
    // A long card time-out with many repeats can exceed what the reply time-out holds: it then waits as long
    // as it can, never a wrapped (short or negative) time.
    const std::int64_t timeout = (slotTime + v * kinds) * repeat + kBasicTimeout;
    return Replace(port, static_cast<std::int32_t>(std::min<std::int64_t>(timeout, kLongestTimeout)));
}

std::int32_t SetIcTimeout(TPORT_BASE& port, std::uint16_t v) {
    return port.fixedTimeout != 0 ? port.replyTimeout : SetCommandTimeout(port, v, 1);
}

std::optional<std::int32_t> FeliCaResponseTime(const TFeliCa_DATA& table, std::uint8_t command,
                                               std::span<const std::uint8_t, 8> idm,
                                               std::span<const std::uint8_t> list) {
    const ResponseParameters params = ParametersOf(command, list);
    if (!params.n) {
        return std::nullopt;
    }
    int a = 7;
    int b = 7;
    int e = 3;
    if (params.pmmByte >= 0) {
        const std::uint8_t parameter = table.FindPmm(idm)[static_cast<std::size_t>(params.pmmByte)];
        a = parameter & 0x07;
        b = (parameter >> 3) & 0x07;
        e = (parameter >> 6) & 0x03;
    }
    // The card's formula in double precision, with only its constant 0.302 in single precision as the
    // reader's makers give it: a product computed all in single precision can round up across a whole
    // number and give 2 ms more.
    const double units = static_cast<double>((b + 1) * *params.n + (a + 1));
    const double t = static_cast<double>(0.302f) * units * static_cast<double>(1 << (2 * e)) + 1.0;
    return 2 * static_cast<std::int32_t>(t);
}

std::int32_t SetFeliCaTimeout(TPORT_BASE& port, const TFeliCa_DATA& table, std::uint8_t command,
                              std::uint8_t p, std::span<const std::uint8_t, 8> idm,
                              std::span<const std::uint8_t> list) {
    std::int32_t t = FeliCaResponseTime(table, command, idm, list).value_or(kFeliCaFallback);
    if (command == 0x10) {
        t += FeliCaResponseTime(table, 0x12, idm, list).value_or(kFeliCaFallback);
    }
    return Replace(port, (t + 120) * (p + 1) + kBasicTimeout);
}

}  // namespace quoril
