// The frames the system sends, spelled out byte by byte from their published layout, apart from the program's
// own template table: a byte moved in a template, a field filled at the wrong place or a length digit off by
// one shows against these.
#pragma once

#include "link/Crc16.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace expected {

// One request as the templates give it: its lengths on the modem line and on the serial cable, and the data
// bytes from byte 16 on that the template holds before the job fills anything ("_" after them).
struct Request {
    std::string_view word;
    int modemLength;
    int localLength;
    std::string_view prefix;
};

using namespace std::string_view_literals;

inline constexpr Request kRequests[] = {
    {"END_", 20, 20, ""sv},
    {"DSCR", 20, 20, ""sv},
    {"DSCA", 20, 20, ""sv},
    {"ANSE", 32, 32, ""sv},
    {"XWED", 32, 32, ""sv},
    {"STTM", 32, 32, ""sv},
    {"XRDT", 128, 32, "0000w099"sv},
    {"XWDT", 128, 32, "0000w099"sv},
    {"XWCD", 132, 132, "\x00\x00\x00\x00"sv},
    {"SETK", 128, 88, "\xFF\xFF\xFF\xFF"sv},
    {"SESK", 128, 88, "\xFF\xFF\xFF\xFF"sv},
    {"RCOR", 128, 84, "\xFF\xFF\xFF\xFF"sv},
    {"RCSM", 128, 84, "\xFF\xFF\xFF\xFF"sv},
    {"RCRM", 128, 84, "\xFF\xFF\xFF\xFF"sv},
    {"LGDR", 128, 24, "\x00\x01\xFF\xFF"sv},
    {"LGNR", 128, 24, "\x00\x01\xFF\xFF"sv},
};

// The template of `word`; the request words of other terminal generations (XRV2, XWV3) share XRDT's and
// XWDT's.
inline const Request* FindRequest(std::string_view word) {
    std::string key(word);
    if (key.size() == 4 && (key.compare(0, 2, "XR") == 0 || key.compare(0, 2, "XW") == 0) && key[2] == 'V') {
        key = key.compare(0, 2, "XR") == 0 ? "XRDT" : "XWDT";
    }
    for (const Request& r : kRequests) {
        if (r.word == key) {
            return &r;
        }
    }
    return nullptr;
}

// A whole frame: 0xFC, "R01T01", re-send counter 0, the length as four digits, the word, the data room (the
// template's prefix, overwritten by `data`, "_" after it), on a 128-byte frame the identification area at
// 108-123, then 0x7E 0xFB and the CRC-16/ARC of bytes 1 to L-3, low byte first.
inline std::string Frame(std::string_view word, int length, std::string_view data,
                         std::string_view idArea = {}) {
    std::string f =
        "\xFC"
        "R01T01";
    f += '\0';
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", length);
    f += digits;
    f += word;
    const bool carriesId = length == 128;
    const std::size_t dataEnd = carriesId ? 108 : static_cast<std::size_t>(length - 4);
    std::string room(dataEnd - 16, '_');
    if (const Request* r = FindRequest(word); r != nullptr) {
        room.replace(0, r->prefix.size(), r->prefix);
    }
    room.replace(0, std::min(data.size(), room.size()), data.substr(0, room.size()));
    f += room;
    if (carriesId) {
        std::string id(idArea);
        id.resize(16, '_');
        f += id;
    }
    f += "\x7E\xFB";
    const std::uint16_t crc =
        Crc16(static_cast<int>(f.size()) - 1, reinterpret_cast<const std::uint8_t*>(f.data()) + 1);
    f += static_cast<char>(crc & 0xFF);
    f += static_cast<char>(crc >> 8);
    return f;
}

// The same frame in the form of the given line.
inline std::string Frame(std::string_view word, bool modem, std::string_view data,
                         std::string_view idArea = {}) {
    const Request* r = FindRequest(word);
    const int length = r == nullptr ? 0 : (modem ? r->modemLength : r->localLength);
    return Frame(word, length, data, idArea);
}

// Upper-case hexadecimal, as the terminal simulator writes the frames it received.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// Bytes that differ from each other and from their neighbours, so that a field put one byte off shows.
inline std::string Pattern(std::size_t size, int step, int offset) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((static_cast<int>(i) * step + offset) & 0xFF);
    }
    return bytes;
}

// A 16-bit count, big-endian, as the request frames carry it.
inline std::string BigEndian16(int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

}  // namespace expected
