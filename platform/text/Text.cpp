#include "platform/text/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace text {

namespace {

// One conversion descriptor per direction and thread: iconv_open is not free, and a descriptor must not be
// shared between threads.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv_open failed for ") + from + " -> " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in` and appends to `out`. Returns how many bytes of `in` were consumed; stops at the first
    // sequence iconv refuses (EILSEQ) or at an incomplete sequence at the end (EINVAL), leaving the error in
    // `err` (0 when everything was converted).
    std::size_t Convert(std::string_view in, std::string& out, int& err) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[1024];
        err = 0;
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    continue;
                }
                err = errno;
                break;
            }
        }
        return in.size() - srcLeft;
    }

    // Converts all of `in`; each sequence iconv refuses is replaced by `replacement` (and `*lossy` set), its
    // length given by `badLength` (at least 1, so that the loop always advances).
    template <typename BadLength>
    std::string ConvertAll(std::string_view in, std::string_view replacement, bool* lossy,
                           BadLength badLength) {
        std::string out;
        out.reserve(in.size() * 3 / 2);
        while (!in.empty()) {
            int err = 0;
            in.remove_prefix(Convert(in, out, err));
            if (err == 0) {
                break;
            }
            in.remove_prefix(std::min(in.size(), std::max<std::size_t>(1, badLength(in))));
            out += replacement;
            if (lossy)
                *lossy = true;
        }
        return out;
    }

  private:
    iconv_t cd_;
};

Converter& ToCp932Converter() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter& FromCp932Converter() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// The UTF-8 sequence at the start of `s` (non-empty): returns its length and sets `valid`. A sequence that is
// not well formed (bad lead byte, missing or bad continuation byte, overlong form, surrogate, beyond
// U+10FFFF) gives the length of its longest valid beginning (at least 1), so that it is replaced once, as
// Unicode recommends, and the byte that broke it is read again.
std::size_t Utf8Sequence(std::string_view s, bool& valid) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    valid = true;
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        valid = false;
        return 1;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const bool ok =
            i < s.size() &&
            (i == 1 ? (static_cast<unsigned char>(s[i]) >= lo && static_cast<unsigned char>(s[i]) <= hi)
                    : (static_cast<unsigned char>(s[i]) >= 0x80 && static_cast<unsigned char>(s[i]) <= 0xBF));
        if (!ok) {
            valid = false;
            return i;
        }
    }
    return len;
}

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ToCp932(std::string_view utf8, bool* lossy) {
    // ASCII is the same bytes in both: most fields (IDs, digits, flags) need no converter.
    if (std::ranges::all_of(utf8, IsAscii)) {
        return std::string(utf8);
    }
    // Either a character CP932 does not have (skip the whole character) or a broken sequence (skip its valid
    // beginning, so that the next good character is kept).
    bool replaced = false;
    std::string cp932 = ToCp932Converter().ConvertAll(utf8, "?", &replaced, [](std::string_view rest) {
        bool valid = false;
        return Utf8Sequence(rest, valid);
    });
    // Some characters have only a look-alike in CP932 (U+00AC is written as the code of U+FFE2, U+301C as
    // that of U+FF5E, U+00A5 as a backslash): their bytes are kept, but they read back as another character,
    // so they are a loss as well.
    const auto readsBack = [&] { return FromCp932(cp932) == utf8; };
    if (lossy != nullptr && (replaced || !readsBack())) {
        *lossy = true;
    }
    return cp932;
}

std::string FromCp932(std::string_view cp932, bool* lossy) {
    if (std::ranges::all_of(cp932, IsAscii)) {
        return std::string(cp932);
    }
    // An unassigned double-byte code is one character; a stray byte (or a lead byte without a valid trail
    // byte) is skipped alone so that the byte after it is read again.
    return FromCp932Converter().ConvertAll(cp932, "\xEF\xBF\xBD", lossy, [](std::string_view rest) {
        return Cp932CharWidth(rest, 0, Cp932Trail::Checked);
    });
}

std::size_t Cp932Length(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return ToCp932(utf8).size();
        }
        ++n;
    }
    return n;  // plain ASCII: one byte a character
}

std::string Cp932Truncate(std::string_view utf8, std::size_t maxBytes) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        bool valid = false;
        const std::size_t len = Utf8Sequence(utf8.substr(pos), valid);
        std::size_t bytes;
        if (!valid || len == 1) {
            bytes = 1;
        } else {
            bytes = ToCp932(utf8.substr(pos, len)).size();
        }
        if (used + bytes > maxBytes) {
            break;
        }
        used += bytes;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}

std::string Cp932TruncateBytes(std::string_view cp932, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < cp932.size()) {
        const std::size_t len = Cp932CharWidth(cp932, pos, Cp932Trail::Any);
        if (pos + len > maxBytes) {
            break;
        }
        pos += len;
    }
    return std::string(cp932.substr(0, pos));
}

bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::size_t Cp932CharWidth(std::string_view cp932, std::size_t pos, Cp932Trail trail) {
    if (pos + 1 >= cp932.size() || !IsCp932LeadByte(static_cast<unsigned char>(cp932[pos]))) {
        return 1;
    }
    const auto next = static_cast<unsigned char>(cp932[pos + 1]);
    const bool isTrail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
    return trail == Cp932Trail::Any || isTrail ? 2 : 1;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsAsciiSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsAsciiSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::int32_t AtoI(std::string_view s) {
    s = TrimLeft(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::uint32_t value = 0;  // unsigned: the wrap-around is defined
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::uint32_t AtoHex(std::string_view s) {
    s = TrimLeft(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && HexValue(s[2]) >= 0) {
        s.remove_prefix(2);
    }
    std::uint32_t value = 0;
    for (char c : s) {
        const int d = HexValue(c);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return negative ? 0u - value : value;
}

std::string StrPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, format, copy);
    }
    va_end(copy);
    return out;
}

std::string ToFullWidthDigits(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        if (c >= '0' && c <= '9') {
            // U+FF10 + digit is EF BC 90 + digit in UTF-8.
            out += "\xEF\xBC";
            out += static_cast<char>(0x90 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

std::string HexEncode(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string HexEncode(std::string_view bytes) {
    return HexEncode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool HexDecode(std::string_view hex, std::vector<std::uint8_t>& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]);
        const int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    out = std::move(bytes);
    return true;
}

}  // namespace text
