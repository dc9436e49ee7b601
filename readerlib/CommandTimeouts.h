// The reply time-outs of the reader commands, in milliseconds. Most are built on the port's card time-out
// value v (CardTimeoutTable): the reader answers within about half of it plus its own processing time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "readerlib/TFeliCa_DATA.h"

namespace quoril {

inline constexpr std::int32_t kBasicTimeout = 700;
// For the commands the reader answers late or not at all.
inline constexpr std::int32_t kNoAnswerTimeout = 1;
// The FeliCa part of a command whose parameter list cannot be read.
inline constexpr std::int32_t kFeliCaFallback = 6000;

// 1 + the number of time slots of a slot-count code (codes 5 to 7 count as 2).
inline constexpr std::int32_t SlotFactorTable[8] = {2, 3, 5, 9, 17, 2, 2, 2};

// Card commands: 700 + ceil(v / 2).
std::int32_t CardCommandTimeout(std::uint16_t v);
// Type B commands, by the command's p2 (slot-count code).
std::int32_t TypeBTimeout(std::uint16_t v, std::uint8_t p2);
// Automatic card search; 0 (no deadline) when the search record's repeat count is 0. Bytes the record lacks
// count as 0.
std::int32_t AutoSearchTimeout(std::uint16_t v, std::uint8_t p1, std::uint8_t p2,
                               std::span<const std::uint8_t> record);

// The FeliCa maximum response time (doubled) of a card command to the card `idm`, from the PMm the polling
// table holds for it; nothing when the parameter list is too short to read.
std::optional<std::int32_t> FeliCaResponseTime(const TFeliCa_DATA& table, std::uint8_t command,
                                               std::span<const std::uint8_t, 8> idm,
                                               std::span<const std::uint8_t> list);
// The reply time-out of a FeliCa command with the frame's p2 byte `p`.
std::int32_t FeliCaTimeout(const TFeliCa_DATA& table, std::uint8_t command, std::uint8_t p,
                           std::span<const std::uint8_t, 8> idm, std::span<const std::uint8_t> list);

}  // namespace quoril
