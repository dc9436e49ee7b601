/*
 * Holds the helpers and the out-of-line members behind the record builder and reader. They turn
 * key letters into numbers, carry text between UTF-8 and CP932 fields in both directions, read and
 * write decimal fields, and apply the fill rules of text fields. RecordOut writes into the
 * caller's slot, so Start must come before any field call: the field calls keep part of the zeros
 * and fill it lays down.
 */
#include "regdata/RegRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Text.h"

namespace regrec {

// Reads at most the three characters after the first and stops at the first non-digit, so "q2a"
// gives 2 and a one-character key gives 0.
int KeyNumber(std::string_view key) {
    int n = 0;
    for (std::size_t i = 1; i < key.size() && i < 4; ++i) {
        if (key[i] < '0' || key[i] > '9') {
            break;
        }
        n = n * 10 + (key[i] - '0');
    }
    return n;
}

std::string_view SlotKey(const Slot& slot) {
    return {reinterpret_cast<const char*>(slot.data()), 4};
}

std::string TextBytes(std::string_view utf8, std::size_t width) {
    return text::Cp932TruncateBytes(text::ToCp932(utf8), width);
}

std::string FieldText(const std::uint8_t* bytes, std::size_t width) {
    const auto* chars = reinterpret_cast<const char*>(bytes);
    std::size_t len = 0;
    while (len < width && chars[len] != '\0') {
        ++len;
    }
    // A double-byte character the field cut in two (its lead byte left alone at the end) is dropped rather
    // than turned into a replacement mark.
    const std::string_view field(chars, len);
    std::size_t pos = 0;
    // The walk stops at the first lead byte that counts as one byte wide, so that byte and
    // everything after it are left out of the text.
    while (pos < len) {
        const std::size_t w = text::Cp932CharWidth(field, pos, text::Cp932Trail::Any);
        if (w == 1 && text::IsCp932LeadByte(static_cast<unsigned char>(field[pos]))) {
            break;
        }
        pos += w;
    }
    return text::FromCp932(field.substr(0, pos));
}

long long DecValue(std::string_view digits, long long fallback) {
    std::size_t i = 0;
    // Only blanks before the digits are skipped. A blank among or after them makes the field not a
    // number: "  42" gives 42, " 4 2" gives the fallback, and all blanks give the fallback because
    // no digit was counted.
    while (i < digits.size() && digits[i] == ' ') {
        ++i;
    }
    long long value = 0;
    std::size_t count = 0;
    for (; i < digits.size() && digits[i] != '\0'; ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9') {
            return fallback;
        }
        value = value * 10 + (c - '0');
        ++count;
    }
    return count == 0 ? fallback : value;
}

bool IsUnset(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '_'; });
}

void RecordOut::Start(std::string_view key, std::uint8_t fill) {
    // The whole slot is zeroed first so that bytes 112-127, which the fill does not reach, are
    // zero whatever the slot held before.
    std::memset(rec_, 0, kSlotBytes);
    std::memset(rec_, fill, kRecordBytes);
    Put(0, key.substr(0, 4));
}

void RecordOut::Put(std::size_t off, std::string_view bytes) {
    std::memcpy(rec_ + off, bytes.data(), bytes.size());
}

void RecordOut::Raw(std::size_t off, std::span<const std::uint8_t> bytes) {
    std::memcpy(rec_ + off, bytes.data(), bytes.size());
}

void RecordOut::Dec(std::size_t off, std::size_t width, long long value) {
    // The digits are cut to their first characters, not their last: 42 in width 4 gives "0042",
    // and 12345 in width 3 gives "123".
    const std::string digits = text::StrPrintf("%0*lld", static_cast<int>(width), value);
    Put(off, std::string_view(digits).substr(0, width));
}

void RecordOut::DecTextByte(std::size_t off, const std::string& text) {
    rec_[off] = static_cast<std::uint8_t>(text::AtoI(text));
}

void RecordOut::Text(std::size_t off, std::size_t width, const std::string& text, Empty empty, Pad pad) {
    const bool unset = empty == Empty::FillIfUnset ? IsUnset(text) : text.empty();
    if (unset) {
        if (empty == Empty::Blanks) {
            std::memset(rec_ + off, kBlank, width);
        }
        return;
    }
    // With Pad::Zero, "AB" in a 5-byte field filled with '_' gives 'A','B',0,0,0. With Pad::Keep
    // it gives 'A','B','_','_','_'.
    if (pad == Pad::Zero) {
        std::memset(rec_ + off, 0, width);
    }
    Put(off, TextBytes(text, width));
}

void RecordOut::Bytes(std::size_t off, std::size_t width, const std::string& text) {
    std::memset(rec_ + off, 0, width);
    Put(off, TextBytes(text, width));
}

std::string RecordIn::Dec2(int value) {
    return text::StrPrintf("%02d", value);
}

}  // namespace regrec
