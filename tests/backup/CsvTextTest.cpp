// The line form and the three field checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backup/CsvText.h"
#include "backup/CsvValidators.h"
#include "platform/text/Text.h"

namespace {

using backup::LineCursor;

TEST(CsvLine, QuotedFieldsKeepInnerQuotesAndTurnEscapesBackIntoCommas) {
    LineCursor cur(R"(ID,"a~&b","say "hi"",,"x"tail,plain)");
    EXPECT_EQ(cur.TakePlain(), "ID");
    EXPECT_EQ(cur.TakeQuoted(), "a,b");
    EXPECT_EQ(cur.TakeQuoted(), "say \"hi\"");
    // An empty field (NULL written) leaves the next field whole.
    EXPECT_EQ(cur.TakeQuoted(), "");
    EXPECT_EQ(cur.TakeQuoted(), "x");
    EXPECT_EQ(cur.TakePlain(), "plain");
    // Past the end every field is empty.
    EXPECT_EQ(cur.TakePlain(), "");
    EXPECT_EQ(cur.TakeQuoted(), "");
}

TEST(CsvLine, AQuotedFieldWithoutItsClosingQuoteIsEmptyAndTheNextKeepsItsPlace) {
    LineCursor cur(R"(ID,"abc,def,"x~&y)");
    EXPECT_EQ(cur.TakePlain(), "ID");
    EXPECT_EQ(cur.TakeQuoted(), "");
    EXPECT_EQ(cur.TakePlain(), "def");
    EXPECT_EQ(cur.TakeQuoted(), "");
}

struct UnendedCase {
    const char* name;
    LineCursor::Unended unended;
    std::vector<std::string> fields;  // "ID,12,34" then ID,"n": plain, plain, plain, then quoted at the end
    std::string rest;                 // what is left for a column read at the very end
};

TEST(CsvLine, AFieldCutShortByTheLineEndRunsToItOrIsEmptyAsTheFileReads) {
    const std::vector<UnendedCase> cases = {
        {"runs to end", LineCursor::Unended::RunsToEnd, {"ID", "12", "34", "n"}, ""},
        {"empty", LineCursor::Unended::Empty, {"ID", "12", "", ""}, "34"},
    };
    for (const UnendedCase& c : cases) {
        LineCursor cur("ID,12,34", c.unended);
        EXPECT_EQ(cur.TakePlain(), c.fields[0]) << c.name;
        EXPECT_EQ(cur.TakePlain(), c.fields[1]) << c.name;
        EXPECT_EQ(cur.TakePlain(), c.fields[2]) << c.name;
        EXPECT_EQ(cur.TakeRest(), c.rest) << c.name;
        LineCursor quoted("ID,\"n\"", c.unended);
        quoted.TakePlain();
        EXPECT_EQ(quoted.TakeQuoted(), c.fields[3]) << c.name;
    }
}

enum class Take { Plain, Quoted };

struct LoneLeadCase {
    const char* name;
    std::string line;
    std::vector<Take> takes;
    std::vector<std::string> runsToEnd;  // as the files whose unended field runs to the line's end read them
    std::vector<std::string> empty;  // as the files whose unended field is empty (card, site, output, ...)
};

// A lead byte with no trail byte after it (0x82 followed by a quote, a comma or the line's end) is a byte of
// its own: it never swallows the mark after it, and the field keeps it, for the restore to refuse.
TEST(CsvLine, ALoneLeadByteHidesNoQuoteCommaOrLineEnd) {
    const std::string lead = "\x82";
    const std::vector<LoneLeadCase> cases = {
        {"before the closing quote",
         "ID,\"AB" + lead + "\",next,",
         {Take::Plain, Take::Quoted, Take::Plain},
         {"ID", "AB" + lead, "next"},
         {"ID", "AB" + lead, "next"}},
        {"before a separator",
         "ID,AB" + lead + ",\"q\",",
         {Take::Plain, Take::Plain, Take::Quoted},
         {"ID", "AB" + lead, "q"},
         {"ID", "AB" + lead, "q"}},
        {"before a separator in a quoted field",
         "ID,\"A\"" + lead + ",next,",
         {Take::Plain, Take::Quoted, Take::Plain},
         {"ID", "A", "next"},
         {"ID", "A", "next"}},
        // A field cut short by the line's end: where an unended field is empty, it reads as empty.
        {"at the end of the line, plain",
         "ID,AB" + lead,
         {Take::Plain, Take::Plain},
         {"ID", "AB" + lead},
         {"ID", ""}},
        {"at the end of the line, quoted",
         "ID,\"AB" + lead + "\"",
         {Take::Plain, Take::Quoted},
         {"ID", "AB" + lead},
         {"ID", ""}},
        {"inside an unquoted field",
         "ID,A" + lead + " B,next,",
         {Take::Plain, Take::Plain, Take::Plain},
         {"ID", "A" + lead + " B", "next"},
         {"ID", "A" + lead + " B", "next"}},
        {"inside a quoted field, before a quote of the value",
         "ID,\"A" + lead + "\"B\",next,",
         {Take::Plain, Take::Quoted, Take::Plain},
         {"ID", "A" + lead + "\"B", "next"},
         {"ID", "A" + lead + "\"B", "next"}},
        // With its trail byte it is one character, whose second byte may be any mark's neighbour.
        {"with its trail byte",
         "ID,\"" + lead + "\xA0\"," + lead + "\x60,",
         {Take::Plain, Take::Quoted, Take::Plain},
         {"ID", lead + "\xA0", lead + "\x60"},
         {"ID", lead + "\xA0", lead + "\x60"}},
    };
    for (const LoneLeadCase& c : cases) {
        for (const auto unended : {LineCursor::Unended::RunsToEnd, LineCursor::Unended::Empty}) {
            const std::vector<std::string>& want =
                unended == LineCursor::Unended::RunsToEnd ? c.runsToEnd : c.empty;
            LineCursor cur(c.line, unended);
            std::vector<std::string> got;
            for (const Take t : c.takes) {
                got.push_back(t == Take::Plain ? std::string(cur.TakePlain()) : cur.TakeQuoted());
            }
            EXPECT_EQ(got, want) << c.name
                                 << (unended == LineCursor::Unended::RunsToEnd ? " (runs to end)"
                                                                               : " (empty)");
        }
    }
}

TEST(CsvLine, TrailByteOfADoubleByteCharacterIsNeverAFieldMark) {
    // 0x81 0x7E is one character whose second byte is "~"; with "&" after it, it is no "~&" escape.
    const std::string tilde = std::string("\x81\x7E", 2) + "&";
    EXPECT_EQ(backup::UnescapeCommas(tilde), tilde);
    EXPECT_EQ(backup::UnescapeCommas("a~&b"), "a,b");
    EXPECT_EQ(backup::EscapeCommas("a,b,"), "a~&b~&");
    EXPECT_TRUE(backup::HoldsChar(tilde + ",", ','));
    EXPECT_FALSE(backup::HoldsChar(tilde, '~'));
    EXPECT_FALSE(backup::HoldsEscape(tilde));
    EXPECT_TRUE(backup::HoldsEscape("a~&b"));
    EXPECT_FALSE(backup::HoldsEscape("a~ &b"));
}

TEST(CsvLine, WholeLinesAreReadUpToTheLineBoundWithEitherLineEnd) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string longLine(backup::kMaxLineBytes, 'x');
    const std::string bytes = "a,b\r\n" + longLine + "\r\n" + longLine + "\nlast";
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    backup::LineReader reader(f);
    std::string line;
    std::vector<std::string> lines;
    while (reader.Next(line)) {
        lines.push_back(line);
    }
    std::fclose(f);
    EXPECT_FALSE(reader.TooLarge());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a,b");
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], longLine);
    EXPECT_EQ(lines[3], "last");
}

// A line or a file beyond what any backup holds ends the reading there, with nothing of that line given:
// whatever its line end, and for a file whose size is past the bound before it is read, or which only the
// reads find past it (it grows, or it is a stream without a size).
struct BoundCase {
    const char* name;
    std::string bytes;
    std::size_t maxLine;
    std::size_t maxFile;
    std::vector<std::string> lines;  // given before the reading ends
    bool tooLarge;
};

class LineBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(LineBound, EndsTheReadingAtTheFirstLineOrByteBeyondIt) {
    const BoundCase& c = GetParam();
    for (const bool inMemory : {false, true}) {
        std::string buffer = c.bytes;
        std::FILE* f = inMemory ? ::fmemopen(buffer.data(), buffer.size(), "rb") : std::tmpfile();
        ASSERT_NE(f, nullptr);
        if (!inMemory) {
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::rewind(f);
        }
        backup::LineReader reader(f, c.maxLine, c.maxFile);
        std::string line;
        bool ended = true;
        std::vector<std::string> lines;
        while (reader.Next(line, &ended)) {
            lines.push_back(line);
        }
        // A file whose size is already past its bound gives nothing at all.
        const bool refusedUnread = !inMemory && c.bytes.size() > c.maxFile;
        EXPECT_EQ(lines, refusedUnread ? std::vector<std::string>{} : c.lines)
            << (inMemory ? "in memory" : "file");
        EXPECT_EQ(reader.TooLarge(), c.tooLarge) << (inMemory ? "in memory" : "file");
        EXPECT_FALSE(ended);
        EXPECT_EQ(line, "");
        EXPECT_FALSE(reader.Next(line)) << "the reading stays ended";
        std::fclose(f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBound,
    ::testing::Values(BoundCase{"LineOfTheBoundWithCrLf", "12345\r\nab\n", 5, 100, {"12345", "ab"}, false},
                      BoundCase{"LineOfTheBoundUnended", "ab\n12345", 5, 100, {"ab", "12345"}, false},
                      BoundCase{"LineOneBeyondWithLf", "ab\n123456\nlast\n", 5, 100, {"ab"}, true},
                      BoundCase{"LineOneBeyondWithCrLf", "ab\n123456\r\nlast\n", 5, 100, {"ab"}, true},
                      BoundCase{"LineOneBeyondUnended", "ab\n123456", 5, 100, {"ab"}, true},
                      BoundCase{"ZeroBytesWithoutLineEnd", std::string(64, '\0'), 5, 100, {}, true},
                      BoundCase{"FileOfTheBound", "ab\ncd\n", 5, 6, {"ab", "cd"}, false},
                      BoundCase{"FileOneBeyond", "ab\ncd\ne", 5, 6, {"ab", "cd"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* value;
    long min, max;
    int allowEmpty;
    int expected;
};

TEST(FieldChecks, NumberRange) {
    const std::vector<NumberCase> cases = {
        {"", 0, 9, 1, 0},           {"", 0, 9, 0, -1},
        {"007", 0, 9, 1, 0},        {"1a", 0, 9, 1, -1},
        {"-1", 0, 9, 1, -1},        {" 1", 0, 9, 1, -1},
        {"1.0", 0, 9, 1, -1},       {"65535", 0, 65535, 1, 0},
        {"65536", 0, 65535, 1, -1}, {"99999999999999999999", 0, 65535, 1, -1},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(backup::CheckNumberRange(c.value, c.min, c.max, c.allowEmpty), c.expected) << c.value;
    }
}

TEST(FieldChecks, CharsetAndLength) {
    EXPECT_EQ(backup::CheckCharset("12", "0123456789_", 1, 0), 0);
    EXPECT_EQ(backup::CheckCharset("1234567", "0123456789_", 1, 6), -1);
    EXPECT_EQ(backup::CheckCharset("", "01", 0, 4), -1);
    EXPECT_EQ(backup::CheckCharset(text::ToCp932("１"), "0123456789", 1, 0), -1);
    EXPECT_EQ(backup::CheckLength("", -1, 4), 0);
    EXPECT_EQ(backup::CheckLength("12345", -1, 4), -1);
    // 21 double-byte characters are 42 bytes.
    std::string name;
    for (int i = 0; i < 21; ++i) {
        name += "漢";
    }
    EXPECT_EQ(backup::CheckLength(text::ToCp932(name), -1, 40), -1);
    EXPECT_EQ(backup::CheckLength("", -1, 0), 0);
    EXPECT_EQ(backup::CheckLength("a", -1, 0), -1);
}

}  // namespace
