/*
 * Checks the three signal-code rules against fixed cases: what typing keeps, what a field shows
 * once left, and what validation accepts or refuses. Each failure reports its input.
 */
#include "editor/SignalCodeRules.h"

#include <gtest/gtest.h>

namespace {

// Typing keeps the leading run of one kind, digits or underscores: "5_" stops at the underscore,
// and "a1" keeps nothing.
TEST(SignalCodeRulesTest, Typing) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"12a", "12"}, {"_5", "_"}, {"5_", "5"}, {"__", "__"}, {"", ""}, {"a1", ""}, {"999", "999"}};
    for (const auto& c : cases)
        EXPECT_EQ(editor::FilterSignalCodeTyping(c.typed), c.kept) << c.typed;
}

TEST(SignalCodeRulesTest, Leaving) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {{"", "___"},   {"_", "___"}, {"__", "___"}, {"___", "___"},
                 {"12", "012"}, {"7", "007"}, {"999", "999"}};
    for (const auto& c : cases)
        EXPECT_EQ(editor::SignalCodeOnLeave(c.text), c.shown) << c.text;
}

TEST(SignalCodeRulesTest, Validating) {
    EXPECT_EQ(editor::ValidateSignalCode(" 7 "), "007");
    EXPECT_EQ(editor::ValidateSignalCode("___"), "___");
    EXPECT_EQ(editor::ValidateSignalCode(""), "___");
    // Underscores between digits drop out, and the digits pad left to three.
    EXPECT_EQ(editor::ValidateSignalCode("1_2"), "012");
    EXPECT_EQ(editor::ValidateSignalCode("000"), "000");
    EXPECT_FALSE(editor::ValidateSignalCode("1a"));
    EXPECT_FALSE(editor::ValidateSignalCode("1 2"));
}

}  // namespace
