/*
 * Builds outgoing link frames from a fixed table of sixteen templates keyed by the four-letter
 * command word. Each template gives a modem length, a local length, and how the first data bytes
 * are prefilled. BuildFrame fills the buffer with '_' and writes the header, the length as four
 * ASCII digits, the word and the prefix. It then copies the caller's data, cut to fit the room,
 * and adds the identification area only to 128-byte modem frames. SealFrame runs last because its
 * check sum covers every byte from 1 up to the end byte. MarkResend reseals after changing byte 7
 * for the same reason.
 */
#include "link/LinkFrame.h"

#include "link/Crc16.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace linkframe {
namespace {

// What the first data bytes of a template hold before the builder fills it; the rest of the data is "_".
enum class Prefix { None, XwcdZeros, FourFF, LogRequest, RegRequest };

struct Template {
    std::string_view word;
    int modemLength;
    int localLength;
    Prefix prefix;
};

// Words are unique, so the lookup's first match is the only one.
constexpr std::array<Template, 16> kTemplates = {{
    {"END_", 20, 20, Prefix::None},
    {"DSCR", 20, 20, Prefix::None},
    {"DSCA", 20, 20, Prefix::None},
    {"ANSE", 32, 32, Prefix::None},
    {"XWED", 32, 32, Prefix::None},
    {"STTM", 32, 32, Prefix::None},
    {"XRDT", 128, 32, Prefix::RegRequest},
    {"XWDT", 128, 32, Prefix::RegRequest},
    {"XWCD", 132, 132, Prefix::XwcdZeros},
    {"SETK", 128, 88, Prefix::FourFF},
    {"SESK", 128, 88, Prefix::FourFF},
    {"RCOR", 128, 84, Prefix::FourFF},
    {"RCSM", 128, 84, Prefix::FourFF},
    {"RCRM", 128, 84, Prefix::FourFF},
    {"LGDR", 128, 24, Prefix::LogRequest},
    {"LGNR", 128, 24, Prefix::LogRequest},
}};

// Bytes 0-7: the start byte, six ASCII characters, and the re-send counter (kResendByte) starting
// at 0. The length digits follow at byte 8.
constexpr std::uint8_t kHeader[] = {kStart, 'R', '0', '1', 'T', '0', '1', 0x00};

void PutLength(std::uint8_t* frame, int length) {
    char digits[8];
    // Every template length fits four digits: 128 gives "0128". Only those four bytes are copied,
    // and the terminator stays in `digits`.
    std::snprintf(digits, sizeof digits, "%04d", length);
    std::memcpy(frame + kLengthAt, digits, 4);
}

void PutPrefix(std::uint8_t* frame, Prefix prefix) {
    std::uint8_t* d = frame + kDataAt;
    switch (prefix) {
        case Prefix::None:
            break;
        case Prefix::XwcdZeros:
            std::memset(d, 0x00, 4);
            break;
        case Prefix::FourFF:
            std::memset(d, 0xFF, 4);
            break;
        case Prefix::LogRequest:
            d[0] = 0x00;
            d[1] = 0x01;
            d[2] = 0xFF;
            d[3] = 0xFF;
            break;
        case Prefix::RegRequest:
            std::memcpy(d, "0000w099", 8);
            break;
    }
}

}  // namespace

void SealFrame(std::uint8_t* frame, int length) {
    // For L = 20 the end mark goes at 16, the end byte at 17, and the check sum over bytes 1-17 (L
    // - 3 bytes from byte 1) at 18 and 19. The start byte is outside it.
    frame[length - 4] = kEndMark;
    frame[length - 3] = kEndByte;
    const std::uint16_t crc = Crc16(length - 3, frame + 1);
    frame[length - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length - 1] = static_cast<std::uint8_t>(crc >> 8);
}

void MarkResend(std::uint8_t* frame, int length, std::uint8_t counter) {
    // Byte 7 lies inside the checked range, so the old check sum would no longer match.
    frame[kResendByte] = counter;
    SealFrame(frame, length);
}

int BuildFrame(std::span<std::uint8_t, kMaxSendLength> out, std::string_view word, bool modem,
               std::span<const std::uint8_t> idArea, std::span<const std::uint8_t> data,
               std::string_view wordOverride) {
    const auto* t = std::find_if(kTemplates.begin(), kTemplates.end(),
                                 [&](const Template& candidate) { return candidate.word == word; });
    // An unknown word returns 0 before `out` is touched.
    if (t == kTemplates.end()) {
        return 0;
    }
    const int length = modem ? t->modemLength : t->localLength;
    // The whole 132-byte buffer is filled, including the bytes past a shorter frame's length.
    std::fill(out.begin(), out.end(), std::uint8_t{'_'});
    std::memcpy(out.data(), kHeader, sizeof kHeader);
    PutLength(out.data(), length);
    // An override is used only when it is exactly four characters. Any other length falls back to
    // the template's word.
    const std::string_view shownWord = wordOverride.size() == 4 ? wordOverride : t->word;
    std::memcpy(out.data() + kWordAt, shownWord.data(), 4);
    // The prefix is written before the data, which is copied to the same byte 16, so data
    // overwrites the prefix bytes it covers.
    PutPrefix(out.data(), t->prefix);

    // The data room ends where the identification area starts (128-byte modem frames) or at the end mark.
    const bool carriesId = modem && length == 128;
    // LGDR as a modem frame: L = 128, data ends at 108, room 92. As a local frame: L = 24, data
    // ends at 20, room 4. END_ (L = 20) has room 0, so no data is copied.
    const int dataEnd = carriesId ? kIdAreaAt : length - 4;
    const std::size_t room = static_cast<std::size_t>(std::max(0, dataEnd - kDataAt));
    if (!data.empty()) {
        std::memcpy(out.data() + kDataAt, data.data(), std::min(room, data.size()));
    }
    if (carriesId) {
        // Bytes 108-123, just before the end mark at 124 of a 128-byte frame. Longer id data is
        // cut to 16 bytes.
        std::fill(out.data() + kIdAreaAt, out.data() + kIdAreaAt + kIdAreaLength, std::uint8_t{'_'});
        if (!idArea.empty()) {
            std::memcpy(out.data() + kIdAreaAt, idArea.data(),
                        std::min<std::size_t>(kIdAreaLength, idArea.size()));
        }
    }
    SealFrame(out.data(), length);
    return length;
}

bool FrameHasWord(const std::uint8_t* frame, int length, std::string_view word) {
    // Returns false for an empty word or a frame too short to hold the word at byte 12. A
    // five-letter word also compares byte 16.
    if (word.empty() || length < kWordAt + static_cast<int>(word.size())) {
        return false;
    }
    return std::memcmp(frame + kWordAt, word.data(), word.size()) == 0;
}

}  // namespace linkframe
