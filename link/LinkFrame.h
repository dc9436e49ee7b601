// Layout of the link frames both sides exchange, and the building of the frames the system sends from their
// templates (modem form with the identification area, or the shorter local form of the serial cable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace linkframe {

inline constexpr std::uint8_t kStart = 0xFC;
inline constexpr std::uint8_t kEndMark = 0x7E;
inline constexpr std::uint8_t kEndByte = 0xFB;
inline constexpr int kMaxSendLength = 132;  // the longest frame the system sends (XWCD)
inline constexpr int kMaxReceiveLength = 150;
inline constexpr int kResendByte = 7;
inline constexpr int kLengthAt = 8;
inline constexpr int kWordAt = 12;
inline constexpr int kDataAt = 16;
inline constexpr int kIdAreaAt = 108;  // in every 128-byte modem frame
inline constexpr int kIdAreaLength = 16;
inline constexpr int kAccessCodeAt = 120;  // the last 4 bytes of the identification area
inline constexpr int kRecordLength = 112;  // registration record carried by XWCD / XRCD
inline constexpr int kPageLength = 100;    // LGDA / LGNA page
inline constexpr int kForcedParamLength = 68;
inline constexpr int kControlOutputLength = 64;
inline constexpr int kSensorEntryLength = 54;

// Copies the template of `word` (END_, DSCR, DSCA, ANSE, XWED, STTM, XRDT, XWDT, XWCD, SETK, SESK, RCOR,
// RCSM, RCRM, LGDR, LGNR) into `out`, puts `data` at byte 16 (cut to the template's data room), fits the
// modem or local form, and computes the check sum. `wordOverride` replaces the word bytes (XRV2, XWV3, ...)
// when not empty. Returns the frame length L, or 0 for an unknown word.
int BuildFrame(std::span<std::uint8_t, kMaxSendLength> out, std::string_view word, bool modem,
               std::span<const std::uint8_t> idArea, std::span<const std::uint8_t> data,
               std::string_view wordOverride = {});

// Writes 0x7E 0xFB at L-4, L-3 and the check sum over bytes 1..L-3 at L-2 (low) and L-1 (high).
void SealFrame(std::uint8_t* frame, int length);

// Sets the re-send counter (byte 7) and seals the frame again.
void MarkResend(std::uint8_t* frame, int length, std::uint8_t counter);

// True when the frame's command word (bytes 12-15, and byte 16 for the five-letter forms "ANSE_" and
// "ANSE2") is `word`. Only the word position counts: a word inside the data never matches.
bool FrameHasWord(const std::uint8_t* frame, int length, std::string_view word);

}  // namespace linkframe
