// The text helpers on any bytes: conversions never lose a character they report as converted, lengths agree
// with the converted bytes, truncation never splits a character and keeps as much as fits, and the C-style
// number readers agree with a plain reading.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Text.h"
#include "tests/fuzz/support/Check.h"

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when it is not a well-formed one.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceAt(s, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

void CheckUtf8Side(std::string_view utf8, std::size_t limit) {
    bool lossy = false;
    const std::string cp = text::ToCp932(utf8, &lossy);
    bool backLossy = false;
    const std::string back = text::FromCp932(cp, &backLossy);
    FUZZ_CHECK(IsUtf8(back));
    if (!lossy) {
        FUZZ_CHECK(!backLossy);
        FUZZ_CHECK(back == utf8);  // what converted without loss comes back as it was
        FUZZ_CHECK(text::Cp932Length(utf8) == cp.size());
    }
    const std::string cut = text::Cp932Truncate(utf8, limit);
    FUZZ_CHECK(utf8.substr(0, cut.size()) == cut);
    FUZZ_CHECK(text::Cp932Length(cut) <= limit);
    if (!lossy) {
        FUZZ_CHECK(IsUtf8(cut));
        // As much as fits: the next whole character would pass the limit.
        if (cut.size() < utf8.size()) {
            const std::size_t next = Utf8SequenceAt(utf8, cut.size());
            FUZZ_CHECK(next > 0);
            FUZZ_CHECK(text::Cp932Length(utf8.substr(0, cut.size() + next)) > limit);
        }
    }
}

void CheckCp932Side(std::string_view cp, std::size_t limit) {
    bool lossy = false;
    const std::string utf8 = text::FromCp932(cp, &lossy);
    FUZZ_CHECK(IsUtf8(utf8));
    const std::string cut = text::Cp932TruncateBytes(cp, limit);
    FUZZ_CHECK(cut.size() <= limit && cp.substr(0, cut.size()) == cut);
    // The cut falls on a character boundary, counted from the start by lead bytes.
    std::size_t boundary = 0;
    while (boundary < cut.size()) {
        boundary += text::IsCp932LeadByte(static_cast<unsigned char>(cp[boundary])) ? 2 : 1;
    }
    FUZZ_CHECK(boundary == cut.size() || (boundary == cut.size() + 1 && cut.size() == cp.size()));
    if (cut.size() < cp.size()) {
        FUZZ_CHECK(cut.size() + 1 >= limit);  // at most the one byte of a split character is left out
    }
}

std::int64_t ReferenceAtoI(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i++] == '-';
    }
    std::uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10u + static_cast<std::uint32_t>(s[i] - '0');
    }
    return static_cast<std::int32_t>(negative ? 0u - v : v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t limit = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckUtf8Side(bytes, limit);
    CheckCp932Side(bytes, limit);
    FUZZ_CHECK(text::AtoI(bytes) == ReferenceAtoI(bytes));

    std::vector<std::uint8_t> decoded;
    FUZZ_CHECK(text::HexDecode(text::HexEncode(bytes), decoded));
    FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(decoded.data()), decoded.size()) == bytes);
    const std::string_view trimmed = text::Trim(bytes);
    FUZZ_CHECK(text::Trim(trimmed) == trimmed);
    FUZZ_CHECK(text::EqualsNoCase(bytes, bytes));
    return 0;
}
