// platform/text: CP932 conversion, length and truncation, C-style parsing, StrPrintf and the small helpers.
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

// One row of the round-trip table: the name becomes the suffix of the test's name, and the UTF-8
// and CP932 forms must convert into each other exactly.
struct Cp932Case {
    const char* name;
    std::string utf8;
    std::string cp932;
};

// Characters that map differently in CP932 and in plain Shift-JIS, the NEC and IBM extension rows, and the
// half-width katakana, each with the bytes Windows code page 932 gives them.
const std::vector<Cp932Case> kRoundTrip = {
    {"ascii", "ABC xyz 019", "ABC xyz 019"},
    {"empty", "", ""},
    {"hiragana", "あいう", "\x82\xA0\x82\xA2\x82\xA4"},
    {"kanji", "送信機", "\x91\x97\x90\x4D\x8B\x40"},
    {"nec_circled_one", "①", "\x87\x40"},
    {"nec_circled_twenty", "⑳", "\x87\x53"},
    {"nec_roman_one", "Ⅰ", "\x87\x54"},
    {"nec_kabushiki", "㈱", "\x87\x8A"},
    {"nec_square_mm", "㎜", "\x87\x6F"},
    {"ibm_taka", "髙", "\xFB\xFC"},
    {"ibm_kou", "纊", "\xFA\x5C"},
    {"fullwidth_tilde", "～", "\x81\x60"},
    {"fullwidth_minus", "－", "\x81\x7C"},
    {"double_vertical_line", "∥", "\x81\x61"},
    {"fullwidth_cent", "￠", "\x81\x91"},
    {"fullwidth_not", "￢", "\x81\xCA"},
    {"fullwidth_pound", "￡", "\x81\x92"},
    {"fullwidth_broken_bar", "￤", "\xFA\x55"},
    {"horizontal_bar", "―", "\x81\x5C"},
    {"nec_and_jis_approximately_equal", "≒", "\x81\xE0"},
    {"nec_and_jis_because", "∵", "\x81\xE6"},
    {"nec_and_ibm_roman_small_one", "ⅰ", "\xFA\x40"},
    {"backslash_and_tilde", "\\~", "\\~"},
    {"times_then_ampersand", "×&", "\x81\x7E&"},
    {"trail_byte_is_backslash", "ソ表", "\x83\x5C\x95\x5C"},
    {"halfwidth_katakana", "ｱｲｳｰﾞﾟ", "\xB1\xB2\xB3\xB0\xDE\xDF"},
    {"halfwidth_ideographic_stop", "｡", "\xA1"},
    {"mixed", "A①ｱ漢&", "A\x87\x40\xB1\x8A\xBF&"},
    {"user_defined_area", "\xEE\x80\x80", "\xF0\x40"},
};

// Each row of kRoundTrip runs through all three TEST_P bodies below.
class Cp932RoundTrip : public testing::TestWithParam<Cp932Case> {};

// lossy starts false and is only checked afterwards, so the row passes only if the conversion
// gives the exact bytes and never raises the flag.
TEST_P(Cp932RoundTrip, ToCp932GivesTheWindowsBytes) {
    bool lossy = false;
    EXPECT_EQ(text::ToCp932(GetParam().utf8, &lossy), GetParam().cp932);
    EXPECT_FALSE(lossy);
}

// With the test above, this makes every row a loss-free round trip in both directions.
TEST_P(Cp932RoundTrip, FromCp932GivesTheUtf8Back) {
    bool lossy = false;
    EXPECT_EQ(text::FromCp932(GetParam().cp932, &lossy), GetParam().utf8);
    EXPECT_FALSE(lossy);
}

// Cp932Length must agree with the size ToCp932 would give: double-byte characters count 2 and
// half-width katakana and ASCII count 1.
TEST_P(Cp932RoundTrip, LengthIsTheCp932ByteCount) {
    EXPECT_EQ(text::Cp932Length(GetParam().utf8), GetParam().cp932.size());
}

// The lambda names each instance after its row, so every name in the table must be unique and
// usable as a test name.
INSTANTIATE_TEST_SUITE_P(Table, Cp932RoundTrip, testing::ValuesIn(kRoundTrip),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading is many-to-one here, so ToCp932 can give only one of the two codes; the round-trip table
// fixes which code it writes for 纊.
TEST(Cp932, DuplicateCodesOfTheNecSelectedIbmRowsReadAsTheSameCharacter) {
    // 纊 and ∵ have two codes each (NEC-selected IBM row and IBM row); both read back as one character.
    EXPECT_EQ(text::FromCp932("\xED\x40"), "纊");
    EXPECT_EQ(text::FromCp932("\xFA\x5C"), "纊");
    EXPECT_EQ(text::FromCp932("\x81\xE6"), "∵");
    EXPECT_EQ(text::FromCp932("\x87\x9A"), "∵");
}

// The wave dash shares its code with the full-width tilde, so it reads back as the other
// character; kLookAlike checks that the flag is raised for it.
TEST(Cp932, WaveDashIsWrittenAsTheFullWidthTilde) {
    // U+301C is what Shift-JIS readers give for 0x8160; CP932 reads 0x8160 as U+FF5E.
    EXPECT_EQ(text::ToCp932("〜"), "\x81\x60");
    EXPECT_EQ(text::FromCp932("\x81\x60"), "～");
}

// One input and its expected output; the three tables below use it for FromCp932, ToCp932 and
// look-alike writes.
struct BadCase {
    const char* name;
    std::string in;
    std::string out;
};

// clang-format off
const std::vector<BadCase> kBadCp932 = {
    {"lone_0x80", "A\x80" "B", "A\xEF\xBF\xBD" "B"},
    {"lone_0xA0", "\xA0", "\xEF\xBF\xBD"},
    {"lone_0xFD_FE_FF", "\xFD\xFE\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"lead_at_end", "AB\x82", "AB\xEF\xBF\xBD"},
    {"lead_then_digit_keeps_digit", "\x82" "0", "\xEF\xBF\xBD" "0"},
    {"unassigned_pair_with_ascii_trail", "\x82" "A", "\xEF\xBF\xBD"},
    {"lead_then_space_keeps_space", "\x81 x", "\xEF\xBF\xBD x"},
    {"unassigned_pair_is_one_character", "\x85\x40Z", "\xEF\xBF\xBDZ"},
    {"lead_then_control", "\x88\x0A" "a", "\xEF\xBF\xBD\x0A" "a"},
};
// clang-format on

class Cp932Bad : public testing::TestWithParam<BadCase> {};

// Each bad unit becomes U+FFFD. A lead byte followed by a byte outside the trail ranges (a digit,
// space or control) stands alone and the next byte is read by itself. A lead and a byte inside the
// trail ranges form an unassigned pair and are replaced once as a whole, so the 'A' after 0x82 is
// consumed.
TEST_P(Cp932Bad, ReplacedAndFlagged) {
    bool lossy = false;
    EXPECT_EQ(text::FromCp932(GetParam().in, &lossy), GetParam().out);
    EXPECT_TRUE(lossy);
}

INSTANTIATE_TEST_SUITE_P(Table, Cp932Bad, testing::ValuesIn(kBadCp932),
                         [](const auto& info) { return std::string(info.param.name); });

// clang-format off
const std::vector<BadCase> kBadUtf8 = {
    {"not_in_cp932_latin", "caf\xC3\xA9!", "caf?!"},
    {"not_in_cp932_emoji", "a\xF0\x9F\x98\x80" "b", "a?b"},
    {"stray_continuation", "a\x80" "b", "a?b"},
    {"truncated_at_end", "a\xE3\x81", "a?"},
    {"truncated_before_ascii", "\xE3\x81" "a", "?a"},
    {"overlong_slash", "\xC0\xAF", "??"},
    {"surrogate", "\xED\xA0\x80", "???"},
    {"beyond_10ffff", "\xF4\x90\x80\x80", "????"},
    {"invalid_lead_ff", "\xFF" "あ", "?\x82\xA0"},
};
// clang-format on

class Utf8Bad : public testing::TestWithParam<BadCase> {};

// A truncated sequence gives one '?', while an overlong form, a surrogate or a value past U+10FFFF
// gives one '?' per byte. Cp932Length counts those '?' too, so it still equals the output size.
TEST_P(Utf8Bad, ReplacedAndFlagged) {
    bool lossy = false;
    EXPECT_EQ(text::ToCp932(GetParam().in, &lossy), GetParam().out);
    EXPECT_TRUE(lossy);
    EXPECT_EQ(text::Cp932Length(GetParam().in), GetParam().out.size());
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Bad, testing::ValuesIn(kBadUtf8),
                         [](const auto& info) { return std::string(info.param.name); });

// Characters CP932 holds only as a look-alike: written as the look-alike's code, which reads back as the
// look-alike, so the conversion is not loss-free. (U+00A6 has no look-alike in CP932 at all.)
// clang-format off
const std::vector<BadCase> kLookAlike = {
    {"not_sign_as_fullwidth_not", "\xC2\xAC", "\x81\xCA"},
    {"cent_as_fullwidth_cent", "\xC2\xA2", "\x81\x91"},
    {"pound_as_fullwidth_pound", "\xC2\xA3", "\x81\x92"},
    {"yen_as_backslash", "\xC2\xA5", "\\"},
    {"overline_as_tilde", "\xE2\x80\xBE", "~"},
    {"em_dash_as_horizontal_bar", "\xE2\x80\x94", "\x81\x5C"},
    {"double_vertical_line_as_parallel", "\xE2\x80\x96", "\x81\x61"},
    {"minus_as_fullwidth_hyphen_minus", "\xE2\x88\x92", "\x81\x7C"},
    {"wave_dash_as_fullwidth_tilde", "\xE3\x80\x9C", "\x81\x60"},
    {"wave_dash_among_round_trips", "A\xE3\x80\x9C\xEF\xBD\x9E", "A\x81\x60\x81\x60"},
    {"tag_character_dropped", "a\xF3\xA0\x80\x81" "b", "ab"},
    {"broken_bar_has_none", "\xC2\xA6", "?"},
};
// clang-format on

class Cp932LookAlike : public testing::TestWithParam<BadCase> {};

// The written bytes are the look-alike's, the flag is raised, and reading them back never gives
// the input. A tag character gives no byte at all and the broken bar gives '?', and Cp932Length
// follows both.
TEST_P(Cp932LookAlike, WrittenAsTheLookAlikeAndFlagged) {
    bool lossy = false;
    const std::string bytes = text::ToCp932(GetParam().in, &lossy);
    EXPECT_EQ(bytes, GetParam().out);
    EXPECT_TRUE(lossy);
    EXPECT_NE(text::FromCp932(bytes), GetParam().in);
    EXPECT_EQ(text::Cp932Length(GetParam().in), GetParam().out.size());
}

INSTANTIATE_TEST_SUITE_P(Table, Cp932LookAlike, testing::ValuesIn(kLookAlike),
                         [](const auto& info) { return std::string(info.param.name); });

// UTF-8 of one scalar value.
std::string Utf8Of(char32_t c) {
    std::string s;
    // The value range picks 1 to 4 bytes with no validation, so callers must skip surrogates. For
    // U+3042: below 0x10000, so 0xE0|0x3, 0x80|(0xC1&0x3F) and 0x80|(0x42&0x3F) give E3 81 82.
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Walks every scalar value, 0x110000 minus the 2048 surrogates, which are skipped because they
// have no well-formed UTF-8. Only conversions without the flag must read back unchanged, so
// look-alikes and '?' are exempt. ASSERT stops at the first failing character instead of reporting
// thousands.
TEST(Cp932, EveryCharacterConvertedWithoutLossReadsBackUnchanged) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string utf8 = Utf8Of(c);
        bool lossy = false;
        const std::string bytes = text::ToCp932(utf8, &lossy);
        if (!lossy) {
            ASSERT_EQ(text::FromCp932(bytes), utf8) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

// The flag is only ever set and never cleared, so a caller can collect it over several calls;
// starting at true shows that a clean conversion leaves it as it is.
TEST(Cp932, LossyFlagIsLeftAloneOnGoodInput) {
    bool lossy = true;
    text::ToCp932("あ", &lossy);
    EXPECT_TRUE(lossy);
    text::FromCp932("\x82\xA0", &lossy);
    EXPECT_TRUE(lossy);
}

// Each of the 65536 byte pairs is followed by a lead byte, so every input also ends on a lone
// lead.
TEST(Cp932, EveryByteAndEveryPairConvertsWithoutHanging) {
    // All 65536 two-byte inputs, and each followed by a lead byte: nothing crashes, the output is valid UTF-8
    // and never longer than 3 bytes per input byte.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string in{static_cast<char>(a), static_cast<char>(b), '\x82'};
            const std::string out = text::FromCp932(in);
            // One input byte gives at most one 3-byte UTF-8 character, including U+FFFD, so three
            // bytes per input byte is the ceiling.
            ASSERT_LE(out.size(), in.size() * 3);
            bool lossy = false;
            text::ToCp932(out, &lossy);  // what we read is always valid UTF-8
        }
    }
}

// 5000 repetitions give 45000 UTF-8 bytes and 25000 CP932 bytes, and the trailing é must still
// come out as '?' after all of them.
TEST(Cp932, LongTextCrossesTheInternalBuffer) {
    std::string utf8, cp932;
    for (int i = 0; i < 5000; ++i) {
        utf8 += "漢①ｱ";
        cp932 += "\x8A\xBF\x87\x40\xB1";
    }
    utf8 += "\xC3\xA9";
    EXPECT_EQ(text::ToCp932(utf8), cp932 + "?");
    // The expected UTF-8 drops é's 2 bytes, because the CP932 side has no '?' to stand for it.
    EXPECT_EQ(text::FromCp932(cp932), utf8.substr(0, utf8.size() - 2));
}

// Eight threads make 2000 round trips each. Each thread counts failures in its own slot, so no
// counter is shared, and join happens before any slot is read.
TEST(Cp932, ConvertsFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                if (text::FromCp932(text::ToCp932("髙①～ｱ")) != "髙①～ｱ")
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

struct TruncateCase {
    std::string utf8;
    std::size_t max;
    std::string expected;
};

// The byte budget is in CP932 bytes, and only whole characters are kept. For "ABC漢字" with 4: ABC
// takes 3 and 漢 would need 2 more (5), so the result is ABC. With 6, 字 would need 7, so it is
// still ABC漢.
TEST(Cp932Truncate, NeverSplitsACharacter) {
    const std::vector<TruncateCase> cases = {
        {"ABCDEF", 4, "ABCD"},
        {"ABC漢字", 4, "ABC"},  // 1 byte before the double-byte character: it does not fit
        {"ABC漢字", 5, "ABC漢"},
        {"ABC漢字", 6, "ABC漢"},
        {"ABC漢字", 7, "ABC漢字"},
        {"ABC漢字", 100, "ABC漢字"},
        {"漢", 1, ""},
        {"漢", 0, ""},
        {"ｱｲｳ漢", 3, "ｱｲｳ"},  // half-width katakana are 1 byte each
        {"ｱｲｳ漢", 4, "ｱｲｳ"},
        {"ｱｲｳ漢", 5, "ｱｲｳ漢"},
        {"①②③", 5, "①②"},
        {"a\u00E9b", 2, "a\u00E9"},  // a character CP932 lacks counts as its one "?"
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::Cp932Truncate(c.utf8, c.max), c.expected) << c.utf8 << " / " << c.max;
        // Every case must also meet the invariant: the truncated text's CP932 length is never
        // above max.
        EXPECT_LE(text::Cp932Length(text::Cp932Truncate(c.utf8, c.max)), c.max);
    }
}

// Works on CP932 bytes. At 3 the cut would fall between 漢's lead and trail bytes, so it falls back
// to 2.
TEST(Cp932Truncate, BytesNeverEndOnALeadByte) {
    const std::string s = "AB\x8A\xBF\x8E\x9A";  // AB漢字
    EXPECT_EQ(text::Cp932TruncateBytes(s, 2), "AB");
    EXPECT_EQ(text::Cp932TruncateBytes(s, 3), "AB");  // 1 byte before the double-byte character
    EXPECT_EQ(text::Cp932TruncateBytes(s, 4), "AB\x8A\xBF");
    EXPECT_EQ(text::Cp932TruncateBytes(s, 5), "AB\x8A\xBF");
    EXPECT_EQ(text::Cp932TruncateBytes(s, 6), s);
    EXPECT_EQ(text::Cp932TruncateBytes(s, 60), s);
    EXPECT_EQ(text::Cp932TruncateBytes("\xB1\xB2\xB3", 2), "\xB1\xB2");  // half-width katakana are single
    // The trail byte 0x5C is the same byte as ASCII '\', so a 1-byte cut drops the whole pair.
    // Pairs must be found by reading from the start, not by looking at the last byte alone.
    EXPECT_EQ(text::Cp932TruncateBytes("\x83\\A", 1), "");  // a trail byte 0x5C is no '\' of its own
    EXPECT_EQ(text::Cp932TruncateBytes("\x83\\A", 2), "\x83\\");
}

TEST(Cp932, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        // Lead bytes are 0x81–0x9F and 0xE0–0xFC. Every other value is single, including 0x80,
        // 0xA0, the half-width katakana 0xA1–0xDF and 0xFD–0xFF.
        const bool expected = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(text::IsCp932LeadByte(static_cast<unsigned char>(c)), expected) << c;
    }
}

// The byte string, the position to read at, and the width expected under each Cp932Trail mode.
struct CharWidthCase {
    std::string bytes;
    std::size_t pos;
    std::size_t any;      // width with any byte taken after a lead byte
    std::size_t checked;  // width with only a trail byte taken
};

// Any pairs a lead byte with whatever byte follows it. Checked pairs it only with a trail in
// 0x40–0x7E or 0x80–0xFC, as the boundary rows show. A lead byte at the end is width 1 in both
// modes. The NUL row needs the two-argument string, or the literal would stop at the NUL.
TEST(Cp932, CharWidthPairsALeadByteWithTheByteAfterIt) {
    const std::vector<CharWidthCase> cases = {
        {"\x81\x40", 0, 2, 2},  // the first lead byte, the first trail byte
        {"\x9F\x7E", 0, 2, 2}, {"\xE0\x80", 0, 2, 2},
        {"\xFC\xFC", 0, 2, 2},  // the last lead byte, the last trail byte
        {"\x80\x40", 0, 1, 1},  // just below, between and above the lead ranges
        {"\xA0\x40", 0, 1, 1}, {"\xDF\x40", 0, 1, 1},
        {"\xFD\x40", 0, 1, 1}, {"\xB1\xB2", 0, 1, 1},  // half-width katakana
        {"\x81\x3F", 0, 2, 1},                         // just outside the trail ranges
        {"\x81\x7F", 0, 2, 1}, {"\x81\xFD", 0, 2, 1},
        {"\x81,", 0, 2, 1},    {std::string("\x81\0", 2), 0, 2, 1},
        {"\x81", 0, 1, 1},                                 // a lead byte at the end of the text
        {"A\xE0", 1, 1, 1},    {"\x8A\x81\x40", 1, 2, 2},  // read from where it is asked, not from the start
    };
    for (const CharWidthCase& c : cases) {
        EXPECT_EQ(text::Cp932CharWidth(c.bytes, c.pos, text::Cp932Trail::Any), c.any)
            << text::HexEncode(c.bytes) << " at " << c.pos;
        EXPECT_EQ(text::Cp932CharWidth(c.bytes, c.pos, text::Cp932Trail::Checked), c.checked)
            << text::HexEncode(c.bytes) << " at " << c.pos;
    }
}

TEST(Trim, AsciiWhiteSpaceOnly) {
    EXPECT_EQ(text::Trim(" \t\r\n\v\fab c\r\n"), "ab c");
    EXPECT_EQ(text::TrimLeft("  ab  "), "ab  ");
    EXPECT_EQ(text::TrimRight("  ab  "), "  ab");
    EXPECT_EQ(text::Trim("   "), "");
    EXPECT_EQ(text::Trim(""), "");
    // Only space, \t, \r, \n, \v and \f are trimmed; U+3000 is a multibyte character and stays.
    EXPECT_EQ(text::Trim("\u3000a\u3000"), "\u3000a\u3000");  // the ideographic space is not ASCII
}

TEST(EqualsNoCase, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(text::EqualsNoCase("Yamada-01", "yAMADA-01"));
    EXPECT_TRUE(text::EqualsNoCase("", ""));
    EXPECT_FALSE(text::EqualsNoCase("yamada", "yamada "));
    // '@' and '`' differ by 0x20 just as a case pair does, so folding must be limited to A–Z and
    // a–z.
    EXPECT_FALSE(text::EqualsNoCase("@", "`")) << "0x40 and 0x60 are no letters";
    EXPECT_FALSE(text::EqualsNoCase("[", "{"));
    EXPECT_FALSE(text::EqualsNoCase("\uFF21", "\uFF41")) << "full-width letters compare as they are";
    EXPECT_TRUE(text::EqualsNoCase("山田A", "山田a"));
}

struct AtoICase {
    const char* in;
    std::int32_t value;
};

// Parses like C atoi: leading white space, one optional sign, then digits up to the first
// non-digit; no digits gives 0. Overflow wraps modulo 2^32, so 2147483648 gives INT32_MIN,
// 4294967295 gives -1 and 4294967297 gives 1.
TEST(AtoI, CStyleParsing) {
    // clang-format off
    const std::vector<AtoICase> cases = {
        {"0", 0},        {"123", 123},         {"  42", 42},     {"\t\n-17", -17},  {"+8", 8},
        {"12abc", 12},   {"abc", 0},           {"", 0},          {"-", 0},          {"+-1", 0},
        {"- 1", 0},      {"007", 7},           {"3.9", 3},       {"1 2", 1},        {"１２", 0},
        {"2147483647", INT32_MAX},             {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN},             {"4294967295", -1},
        {"4294967296", 0},                     {"4294967297", 1},
        {"99999999999", static_cast<std::int32_t>(99999999999LL % 4294967296LL)},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(text::AtoI(c.in), c.value) << '"' << c.in << '"';
}

// Only the low bits are kept. For example, 300 becomes 300 − 256 = 44 in a byte, 70000 becomes
// 70000 − 65536 = 4464 in 16 signed bits, and -256 ≡ 0 mod 256.
TEST(AtoI, WrapsIntoNarrowFields) {
    EXPECT_EQ(text::WrapU8(text::AtoI("255")), 255);
    EXPECT_EQ(text::WrapU8(text::AtoI("256")), 0);
    EXPECT_EQ(text::WrapU8(text::AtoI("300")), 44);
    EXPECT_EQ(text::WrapU8(text::AtoI("-1")), 255);
    EXPECT_EQ(text::WrapI16(text::AtoI("32767")), 32767);
    EXPECT_EQ(text::WrapI16(text::AtoI("32768")), -32768);
    EXPECT_EQ(text::WrapI16(text::AtoI("65535")), -1);
    EXPECT_EQ(text::WrapI16(text::AtoI("70000")), 4464);
    EXPECT_EQ(text::WrapU16(text::AtoI("65536")), 0);
    EXPECT_EQ(text::WrapU16(text::AtoI("-1")), 65535);
    EXPECT_EQ(text::WrapU16(text::AtoI("65537")), 1);
    EXPECT_EQ(text::WrapI32(text::AtoI("4294967296")), 0);
    EXPECT_EQ(text::WrapI32(4294967295LL), -1);
    EXPECT_EQ(text::WrapU8(-256), 0);
}

struct HexCase {
    const char* in;
    std::uint32_t value;
};

// An optional 0x or 0X is skipped, and parsing stops at the first non-hex digit. Only the low 32
// bits are kept, so "123456789" keeps its last eight digits and "100000000" gives 0. "-1" negates
// in unsigned arithmetic to 0xFFFFFFFF.
TEST(AtoHex, CStyleParsing) {
    // clang-format off
    const std::vector<HexCase> cases = {
        {"0", 0},           {"ff", 0xFF},        {"FF", 0xFF},          {"0x1A", 0x1A},    {"0X1a", 0x1A},
        {"  7f", 0x7F},     {"12g4", 0x12},      {"g", 0},              {"", 0},           {"0x", 0},
        {"0xg", 0},         {"FFFFFFFF", 0xFFFFFFFF},                   {"100000000", 0},  {"123456789", 0x23456789},
        {"-1", 0xFFFFFFFF}, {"+10", 0x10},       {"DEADbeef", 0xDEADBEEF},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(text::AtoHex(c.in), c.value) << '"' << c.in << '"';
}

TEST(StrPrintf, FormatsLikePrintf) {
    EXPECT_EQ(text::StrPrintf("%d", 42), "42");
    EXPECT_EQ(text::StrPrintf("%02d:", 5), "05:");
    // Precision cuts a string and width pads it: "%-2.2s" gives "AB" from "AB123456", and "X "
    // from "X".
    EXPECT_EQ(text::StrPrintf("%-2.2s-%-6.6s", "AB123456", "123456"), "AB-123456");
    EXPECT_EQ(text::StrPrintf("%-2.2s-%-6.6s", "X", "12"), "X -12    ");
    EXPECT_EQ(text::StrPrintf("%04X", 0xBEEFu), "BEEF");
    EXPECT_EQ(text::StrPrintf("%s=%s", "名前", "値"), "名前=値");
    EXPECT_EQ(text::StrPrintf("%%"), "%");
    EXPECT_EQ(text::StrPrintf("%s", ""), "");
    const std::string big(5000, 'x');
    // A 5000-character argument must come back whole, so the output is not limited to some fixed
    // size.
    EXPECT_EQ(text::StrPrintf("[%s]", big.c_str()), "[" + big + "]");
}

TEST(FullWidthDigits, OnlyDigitsChange) {
    EXPECT_EQ(text::ToFullWidthDigits("0123456789"), "０１２３４５６７８９");
    EXPECT_EQ(text::ToFullWidthDigits("第3回-A"), "第３回-A");
    EXPECT_EQ(text::ToFullWidthDigits(""), "");
    // Each full-width digit is 2 bytes in CP932, so two digits measure 4.
    EXPECT_EQ(text::Cp932Length(text::ToFullWidthDigits("12")), 4u);
    EXPECT_EQ(text::ToCp932(text::ToFullWidthDigits("09")), "\x82\x4F\x82\x58");
}

TEST(Hex, EncodeAndDecode) {
    // Each byte becomes two uppercase hex digits; the explicit length keeps the leading NUL in the
    // view.
    EXPECT_EQ(text::HexEncode(std::string_view("\x00\x01\xAB\xff", 4)), "0001ABFF");
    const std::vector<std::uint8_t> bytes = {0xDE, 0xAD, 0x00, 0x7F};
    EXPECT_EQ(text::HexEncode(bytes), "DEAD007F");
    EXPECT_EQ(text::HexEncode(std::string_view()), "");

    std::vector<std::uint8_t> out;
    ASSERT_TRUE(text::HexDecode("dead007F", out));
    EXPECT_EQ(out, bytes);
    ASSERT_TRUE(text::HexDecode("", out));
    EXPECT_TRUE(out.empty());

    // out is filled in advance so the last check can show that a failed decode leaves it as it
    // was.
    out = {1, 2};
    // An odd length, a non-hex character or white space each make the decode fail.
    EXPECT_FALSE(text::HexDecode("ABC", out));
    EXPECT_FALSE(text::HexDecode("0G", out));
    EXPECT_FALSE(text::HexDecode(" 0", out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));  // untouched on failure
}

}  // namespace
