// The reply time-outs of the reader commands, in milliseconds. Most are built on the port's card time-out
// value v (CardTimeoutTable): the reader answers within about half of it plus its own processing time. Each
// Set... function sets the port's reply time-out for one command and returns the one it replaces, which the
// caller puts back after the exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "readerlib/TFeliCa_DATA.h"
#include "readerlib/TPORT_BASE.h"

namespace quoril {

inline constexpr std::int32_t kBasicTimeout = 700;
// For the commands the reader answers late or not at all.
inline constexpr std::int32_t kNoAnswerTimeout = 1;
// The FeliCa part of a command whose parameter list cannot be read.
inline constexpr std::int32_t kFeliCaFallback = 6000;

// 1 + the number of time slots of a slot-count code (codes 5 to 7 count as 2).
inline constexpr std::int32_t SlotFactorTable[8] = {2, 3, 5, 9, 17, 2, 2, 2};

// Kind 1 (card commands): 700 + ceil(v / 2); kind 2: 700.
std::int32_t SetCommandTimeout(TPORT_BASE& port, std::uint16_t v, int kind);
// Type B commands, by the command's p2 (slot-count code).
std::int32_t SetTypeBTimeout(TPORT_BASE& port, std::uint16_t v, std::uint8_t p2);
// Automatic card search; 0 (no deadline) when the search record's repeat count is 0. Bytes the record lacks
// count as 0.
std::int32_t SetAutoSearchTimeout(TPORT_BASE& port, std::uint16_t v, std::uint8_t p1, std::uint8_t p2,
                                  std::span<const std::uint8_t> record);
// Nm_Ic: kind 1, unless the port's fixed-time-out setting keeps the port's own.
std::int32_t SetIcTimeout(TPORT_BASE& port, std::uint16_t v);
// A FeliCa command with the frame's p2 byte `p`, timed for the card `idm` by the PMm the polling table holds.
std::int32_t SetFeliCaTimeout(TPORT_BASE& port, const TFeliCa_DATA& table, std::uint8_t command,
                              std::uint8_t p, std::span<const std::uint8_t, 8> idm,
                              std::span<const std::uint8_t> list);

// The FeliCa maximum response time (doubled) of a card command; nothing when the parameter list is too short
// to read.
std::optional<std::int32_t> FeliCaResponseTime(const TFeliCa_DATA& table, std::uint8_t command,
                                               std::span<const std::uint8_t, 8> idm,
                                               std::span<const std::uint8_t> list);

}  // namespace quoril
