// The value mapping every table class shares, on values as the database hands them over.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "db/RowReader.h"
#include "db/RowWriter.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"
#include "support/TempProgramFolder.h"

namespace {

class RowMappingTest : public ::testing::Test {
  protected:
    // Each test gets its own database file in a temporary program folder.
    void SetUp() override { conn_.Create(folder_.Path("mapping.mdb")); }

    // A one-row result whose column V holds the value.
    sql::Recordset Row(const sql::Value& value) { return sql::Recordset(conn_, "SELECT ? AS V", {value}); }

    // Returns the field after reading column V into it, so the start value shows whether the read
    // changed it; for example, NULL leaves 9.
    template <class T>
    T ReadNumber(const sql::Value& value, T start) {
        const sql::Recordset rs = Row(value);
        RowReader(conn_, rs).Number("V", start);
        return start;
    }

    TempProgramFolder folder_;
    sql::Connection conn_;
};

TEST_F(RowMappingTest, TextsAreTrimmedAndKeptWithinTheirLimit) {
    const struct {
        sql::Value stored;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"  ABC  ", 8, "ABC"},
        {" \t\r\n\v\f", 8, ""},
        {"　ABC　", 12, "　ABC　"},  // a full-width blank is not white space
        {std::nullopt, 8, "as handed in"},
        {"", 8, ""},
        {"ABCDEFGHIJ", 8, "ABCDEFGH"},
        {"あいうえお", 5, "あい"},  // 2 bytes each in CP932: never half a character
        {"ｱｲｳｴｵ", 5, "ｱｲｳｴｵ"},      // half-width katakana: 1 byte each
    };
    // Limits count CP932 bytes. For あいうえお at 2 bytes each with limit 5, the third character would
    // end at byte 6, so 4 bytes remain. A NULL leaves the marker.
    for (const auto& c : cases) {
        const sql::Recordset rs = Row(c.stored);
        std::string field = "as handed in";
        RowReader(conn_, rs).Text("V", field, c.limit);
        EXPECT_EQ(field, c.expected) << c.stored.value_or("NULL");
    }
}

TEST_F(RowMappingTest, NumbersAreParsedAndWrapInTheFieldWidth) {
    EXPECT_EQ(ReadNumber<std::uint8_t>("007", 9), 7);
    // Leading blanks are skipped and parsing stops at the first non-digit. Text with no digits
    // gives 0, unlike NULL, which keeps the start value.
    EXPECT_EQ(ReadNumber<std::uint8_t>(" 12a", 9), 12);
    EXPECT_EQ(ReadNumber<std::uint8_t>("abc", 9), 0);
    EXPECT_EQ(ReadNumber<std::uint8_t>(std::nullopt, 9), 9);
    // Values wrap modulo the field width: 300 - 256 = 44, -1 becomes 65535, and 70000 - 65536 =
    // 4464.
    EXPECT_EQ(ReadNumber<std::uint8_t>("300", 9), 44);
    EXPECT_EQ(ReadNumber<std::uint16_t>("-1", 9), 65535);
    EXPECT_EQ(ReadNumber<std::int16_t>("70000", 9), 4464);
    EXPECT_EQ(ReadNumber<std::int32_t>("-2147483648", 9), INT32_MIN);
    EXPECT_EQ(ReadNumber<std::int32_t>("+42", 9), 42);
}

// A cursor hands over what the database keeps as an integer as that number; the field must get what the text
// of the number gives, also beyond 32 bits.
TEST_F(RowMappingTest, IntegersReadAsTheirDecimalTextReads) {
    for (const long long stored : {0LL, 7LL, -1LL, 300LL, 70000LL, 2147483648LL, -2147483649LL, 4294967297LL,
                                   -1099511627776LL - 5, 9223372036854775807LL, -9223372036854775807LL - 1}) {
        // Adding 0 makes V an integer while T stays text, so the same number reaches the reader in
        // both forms.
        sql::Cursor rows(conn_, "SELECT ? + 0 AS V, ? AS T",
                         {std::to_string(stored), std::to_string(stored)});
        ASSERT_TRUE(rows.Next());
        ASSERT_EQ(rows.FieldInteger(0), stored) << "stored as an integer";
        std::int32_t asInteger = 9;
        std::int32_t asText = 9;
        std::int16_t narrow = 9;
        RowReader reader(conn_, rows);
        reader.Number("V", asInteger);
        reader.Number("T", asText);
        reader.Number("V", narrow);
        EXPECT_EQ(asInteger, asText) << stored;
        EXPECT_EQ(asInteger, text::AtoI(std::to_string(stored))) << stored;
        // The int16 field gets the int32 result cut to 16 bits, so 70000 gives 4464.
        EXPECT_EQ(narrow, static_cast<std::int16_t>(asText)) << stored;
    }
}

TEST_F(RowMappingTest, NullInANumberedRunIsADatabaseError) {
    const sql::Recordset rs = Row(std::nullopt);
    std::uint8_t field = 5;
    // With nullIsError, a NULL throws sql::Error, leaves an entry in the connection's error list
    // and keeps the field at 5.
    EXPECT_THROW(RowReader(conn_, rs).Number("V", field, {.nullIsError = true}), sql::Error);
    EXPECT_FALSE(conn_.Errors().empty()) << "the error list tells what happened";
    EXPECT_EQ(field, 5);
}

TEST_F(RowMappingTest, DigitTextsMapToOneNumberPerPlace) {
    std::array<std::uint8_t, 6> field{9, 9, 9, 9, 9, 9};
    const sql::Recordset rs = Row(" 10x2 ");
    // Each place takes its digit, a non-digit gives 0, and places past the trimmed text are 0. So
    // ' 10x2 ' gives 1, 0, 0, 2, 0, 0.
    RowReader(conn_, rs).Digits("V", field);
    EXPECT_EQ(field, (std::array<std::uint8_t, 6>{1, 0, 0, 2, 0, 0}));

    RowWriter writer;
    // On write each flag becomes one digit, so 7 stays 7 and 200 is written as 1.
    writer.Digits("V", std::array<std::uint8_t, 4>{1, 0, 7, 200});
    EXPECT_EQ(writer.Values()[0], "1071") << "a flag beyond one digit is written as set";
}

TEST_F(RowMappingTest, WriterListsNamesAndTextValuesInOrder) {
    RowWriter writer;
    // Text is written as given unless trimOnWrite is set. Numbers go out as decimal text: zeroPad
    // 4 turns 7 into 0007, and the uint8 255 is written as a number, not a character.
    writer.Text("A", "  x  ", 8);
    writer.Text("B", "  x  ", 8, {.trimOnWrite = true});
    writer.Number("C", std::int16_t{-3});
    writer.Number("D", std::int16_t{7}, {.zeroPad = 4});
    writer.Number("E", std::uint8_t{255});
    EXPECT_EQ(writer.Names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(writer.Values(), (std::vector<sql::Value>{"  x  ", "x", "-3", "0007", "255"}));
}

}  // namespace
