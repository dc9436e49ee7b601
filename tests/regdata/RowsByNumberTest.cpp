// The rule that puts the rows of a numbered table at the places their own numbers name: the numbers as a
// database holds them (a file another member may have filled with anything its columns take, here a table
// without a type or a check) and the placing of the rows read.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/sql/Sql.h"
#include "regdata/RowsByNumber.h"

namespace {

struct StoredCase {
    const char* name;
    std::vector<std::string> numbers;     // SQL literals, one row of the terminal each
    std::optional<std::size_t> expected;  // the rows counted; nothing: refused
};

class StoredNumbers : public ::testing::TestWithParam<StoredCase> {
  protected:
    void SetUp() override {
        conn_.Create(dir_.File("numbers.db"));
        conn_.Execute("CREATE TABLE N (TERM_ID TEXT, NO)");
        // Another terminal's row, whose number names no place of this one's, is none of its business.
        conn_.Execute("INSERT INTO N VALUES ('87654321', 99)");
    }

    TempDir dir_;
    sql::Connection conn_;
};

TEST_P(StoredNumbers, NameAPlaceOnlyAsPlainNumbersOfTheListEachOnce) {
    for (const std::string& number : GetParam().numbers) {
        conn_.Execute("INSERT INTO N VALUES ('12345678', " + number + ")");
    }
    const regrec::NumberedRows rows{"N", "NO", "WHERE TERM_ID = ?", {std::string("12345678")}};
    EXPECT_EQ(regrec::CountNumberedRows(conn_, rows, 3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredNumbers,
    ::testing::Values(StoredCase{"EveryPlace", {"1", "2", "3"}, 3}, StoredCase{"SomePlaces", {"3", "1"}, 2},
                      StoredCase{"NoRow", {}, 0}, StoredCase{"DigitsAsText", {"'02'", "'3'"}, 2},
                      StoredCase{"Zero", {"0"}, std::nullopt}, StoredCase{"PastTheList", {"4"}, std::nullopt},
                      // A byte field would hold 257 and -255 as 1, and 2^63-1 as 255.
                      StoredCase{"PastAByte", {"257"}, std::nullopt},
                      StoredCase{"Negative", {"-255"}, std::nullopt},
                      StoredCase{"Largest", {"9223372036854775807"}, std::nullopt},
                      StoredCase{"Text", {"'abc'"}, std::nullopt},
                      // atoi would read 1 out of each of these.
                      StoredCase{"DigitsThenText", {"'1abc'"}, std::nullopt},
                      StoredCase{"Fraction", {"1.0"}, std::nullopt},
                      StoredCase{"Blank", {"' 1'"}, std::nullopt}, StoredCase{"Null", {"NULL"}, std::nullopt},
                      StoredCase{"Twice", {"1", "2", "1"}, std::nullopt},
                      StoredCase{"TwoSpellingsOfOne", {"'01'", "1"}, std::nullopt}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

struct Row {
    int number = 0;
    char mark = '-';
};

struct PlaceCase {
    const char* name;
    std::vector<Row> rows;
    std::optional<std::string> places;  // the marks at places 1-3 after, '-' left as it was; nothing: refused
};

class PlaceByNumber : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceByNumber, PutsEachRowAtItsNumberNotAtItsPosition) {
    std::array<Row, 3> places{};
    const auto named = regrec::PlaceByNumber(std::span<const Row>(GetParam().rows), places,
                                             [](const Row& r) { return r.number; });
    ASSERT_EQ(named.has_value(), GetParam().places.has_value());
    if (!named) {
        return;
    }
    const std::string marks{places[0].mark, places[1].mark, places[2].mark};
    EXPECT_EQ(marks, *GetParam().places);
    for (std::size_t p = 0; p < places.size(); ++p) {
        EXPECT_EQ(named->test(p), marks[p] != '-') << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceByNumber,
                         ::testing::Values(PlaceCase{"InTheOrderRead", {{1, 'a'}, {2, 'b'}, {3, 'c'}}, "abc"},
                                           PlaceCase{"OutOfOrderWithAGap", {{3, 'c'}, {1, 'a'}}, "a-c"},
                                           PlaceCase{"OnlyTheLast", {{3, 'c'}}, "--c"},
                                           PlaceCase{"Zero", {{0, 'z'}}, std::nullopt},
                                           PlaceCase{"PastTheList", {{1, 'a'}, {4, 'd'}}, std::nullopt},
                                           PlaceCase{"OnePlaceTwice", {{2, 'b'}, {2, 'x'}}, std::nullopt}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
