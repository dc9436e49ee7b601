// One registration record: 112 bytes of fixed-width fields at the start of a 128-byte slot, the first four
// bytes its key. RecordOut builds one field by field, RecordIn reads one; both take the same field calls, so
// a record layout written once as a template over the two (see RecordLayouts.h) is its builder and its
// parser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace regrec {

constexpr std::size_t kRecordBytes = 112;
constexpr std::size_t kSlotBytes = 128;
constexpr std::size_t kSlots = 2560;

// The same type as a slot of CommJob.Records, so the session's area is handed over as it stands.
using Slot = std::array<std::uint8_t, kSlotBytes>;
using Slots = std::span<Slot, kSlots>;
using ConstSlots = std::span<const Slot, kSlots>;

constexpr std::uint8_t kFill = '_';
constexpr std::uint8_t kBlank = ' ';

// What an empty text leaves in its field, and when a text counts as empty.
enum class Empty {
    Fill,         // an empty text leaves the field as filled
    Blanks,       // an empty text gives blanks
    FillIfUnset,  // empty, or only '_': the field stays as filled
};

// How a non-empty text is written: the field zeroed first (a shorter text is followed by zero bytes), or the
// characters only, the rest of the field keeping its fill.
enum class Pad { Zero, Keep };

// The decimal value of the three characters after a key's letter ("q255" gives 255): leading digits, no
// digit gives 0.
int KeyNumber(std::string_view key);
// The key of a slot: its first four bytes.
std::string_view SlotKey(const Slot& slot);

// Bytes the record carries for a UTF-8 text: its CP932 form, cut to `width` bytes at a character boundary.
std::string TextBytes(std::string_view utf8, std::size_t width);
// The UTF-8 text of a field: the bytes up to the first zero byte (at most `width`), a lead byte whose trail
// byte is cut off dropped.
std::string FieldText(const std::uint8_t* bytes, std::size_t width);
// Exchanges the two bytes of a 16-bit value in place (the records carry 16-bit numbers high byte first).
inline void SwapBytes16(std::uint16_t* value) {
    *value = static_cast<std::uint16_t>((*value << 8) | (*value >> 8));
}

// The decimal value of a text of digits (leading blanks allowed, a zero byte ends it); `fallback` for a text
// that is not such a number.
long long DecValue(std::string_view digits, long long fallback = 0);
// True when the text is empty or holds nothing but '_'.
bool IsUnset(std::string_view text);

class RecordOut {
  public:
    static constexpr bool kBuilding = true;

    // `record` is a whole slot (128 bytes).
    explicit RecordOut(std::uint8_t* record) : rec_(record) {}

    // 128 zero bytes, bytes 0-111 `fill`, then the key.
    void Start(std::string_view key, std::uint8_t fill = kFill);
    std::uint8_t* Data() const { return rec_; }

    // Section letters, separators and fillers: written on export, passed over on import.
    void Put(std::size_t off, std::string_view bytes);
    void Raw(std::size_t off, std::span<const std::uint8_t> bytes);
    // '0' + value.
    template <class T>
    void Digit(std::size_t off, const T& value) {
        rec_[off] = static_cast<std::uint8_t>('0' + static_cast<std::uint8_t>(value));
    }
    // The value as one binary byte.
    template <class T>
    void Byte(std::size_t off, const T& value) {
        rec_[off] = static_cast<std::uint8_t>(value);
    }
    // 0 gives '_', n gives n + 47.
    template <class T>
    void Plus47(std::size_t off, const T& value) {
        rec_[off] = value == 0 ? kFill : static_cast<std::uint8_t>(value + 47);
    }
    // A 16-bit number high byte first.
    template <class T>
    void U16(std::size_t off, const T& value) {
        const auto v = static_cast<std::uint16_t>(value);
        rec_[off] = static_cast<std::uint8_t>(v >> 8);
        rec_[off + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
    // "%0<width>d" of the value, its first `width` characters.
    void Dec(std::size_t off, std::size_t width, long long value);
    template <class T>
    void DecField(std::size_t off, std::size_t width, const T& value) {
        Dec(off, width, static_cast<long long>(value));
    }
    // The decimal value of a 2-character text as one binary byte (an empty text gives 0).
    void DecTextByte(std::size_t off, const std::string& text);
    // The field's bytes: a text as its CP932 form.
    void Text(std::size_t off, std::size_t width, const std::string& text, Empty empty = Empty::Fill,
              Pad pad = Pad::Zero);
    // A field sent whole ("as they are"): the text's bytes, then zero bytes to the field's width.
    void Bytes(std::size_t off, std::size_t width, const std::string& text);
    // Four address bytes as they are.
    template <class A>
    void Quad(std::size_t off, const A& bytes) {
        for (std::size_t i = 0; i < 4; ++i) {
            rec_[off + i] = static_cast<std::uint8_t>(bytes[i]);
        }
    }

  private:
    std::uint8_t* rec_;
};

class RecordIn {
  public:
    static constexpr bool kBuilding = false;

    explicit RecordIn(const std::uint8_t* record) : rec_(record) {}

    const std::uint8_t* Data() const { return rec_; }
    std::uint8_t At(std::size_t off) const { return rec_[off]; }

    void Put(std::size_t, std::string_view) {}
    // byte − '0'. A byte below '0' (no field can hold a negative value) leaves the field 0.
    template <class T>
    void Digit(std::size_t off, T& value) {
        value = rec_[off] >= '0' ? static_cast<T>(rec_[off] - '0') : T{};
    }
    template <class T>
    void Byte(std::size_t off, T& value) {
        value = static_cast<T>(rec_[off]);
    }
    // '_' gives 0, any other byte b gives b − 47 (a byte below 47 gives 0).
    template <class T>
    void Plus47(std::size_t off, T& value) {
        const std::uint8_t b = rec_[off];
        value = (b == kFill || b < 47) ? T{} : static_cast<T>(b - 47);
    }
    template <class T>
    void U16(std::size_t off, T& value) {
        value = static_cast<T>((rec_[off] << 8) | rec_[off + 1]);
    }
    // The decimal value of a field of digits (leading blanks allowed, ended by its width or a zero byte);
    // a field that is not such a number gives `fallback`.
    long long Dec(std::size_t off, std::size_t width, long long fallback = 0) const {
        return DecValue(std::string_view(reinterpret_cast<const char*>(rec_ + off), width), fallback);
    }
    template <class T>
    void DecField(std::size_t off, std::size_t width, T& value) {
        value = static_cast<T>(Dec(off, width));
    }
    void DecTextByte(std::size_t off, std::string& text) { text = Dec2(rec_[off]); }
    void Text(std::size_t off, std::size_t width, std::string& text, Empty = Empty::Fill, Pad = Pad::Zero) {
        text = FieldText(rec_ + off, width);
    }
    void Bytes(std::size_t off, std::size_t width, std::string& text) { text = FieldText(rec_ + off, width); }
    template <class A>
    void Quad(std::size_t off, A& bytes) {
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[i] = rec_[off + i];
        }
    }

    static std::string Dec2(int value);

  private:
    const std::uint8_t* rec_;
};

}  // namespace regrec
