/*
 * Checks that InitCardNoTable overwrites every entry: CardNo becomes its index plus one in
 * zero-padded uppercase hex, and all three use marks go to zero.
 */
#include "db/tables/CardNoTable.h"

#include <gtest/gtest.h>

TEST(CardNoTableTest, FillNumbersEveryEntryAndClearsItsMarks) {
    CardNoTable[5].KokyakuUsed = 1;
    CardNoTable[1050].JyunkaiUsed = 1;
    CardNoTable[1109].HosyuUsed = 1;
    CardNoTable[7].CardNo = "XYZ";

    InitCardNoTable();

    // For example, index 9 holds 10, written 00A, and index 1109 holds 1110, written 456.
    const struct {
        std::size_t index;
        const char* cardNo;
    } cases[] = {{0, "001"},    {9, "00A"},    {999, "3E8"},  {1000, "3E9"},
                 {1099, "44C"}, {1100, "44D"}, {1109, "456"}, {7, "008"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CardNoTable[c.index].CardNo, c.cardNo) << "entry " << c.index;
    }
    for (std::size_t i = 0; i < CardNoTable.size(); ++i) {
        const CardNoEntry& e = CardNoTable[i];
        ASSERT_EQ(e.CardNo.size(), CardNoEntry::CardNo_LEN) << i;
        ASSERT_EQ(e.KokyakuUsed + e.JyunkaiUsed + e.HosyuUsed, 0) << i;
    }
}
