// The card lists' rules apart from the screen: what typing leaves in a cell, where a card held to the reader
// goes, the checks a list passes before it is saved, and the patrol and master count.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cards/CardLists.h"
#include "cards/CardReaderMessages.h"

namespace cards {

inline constexpr std::string_view kHexChars = "0123456789ABCDEF";
inline constexpr std::string_view kDigitChars = "0123456789";

// The text cut to its leading run of allowed characters.
std::string CutToLeading(std::string_view text, std::string_view allowed);
// What typing leaves in a cell of the column (serial and card ID: hex; PIN and personal code: digits).
std::string FilterTyped(int column, std::string_view text);
// A personal code as the page shows and stores it: "%03d" of its value; empty stays empty.
std::string PersonalCodeText(std::string_view text);

// Where a card read goes in the card operation mode: the column and the text, or nothing (mode 0, a kind
// that does not fit the mode, or an ID that is not exactly its hex digits).
struct CardReadTarget {
    int column = 0;
    std::string text;
};
std::optional<CardReadTarget> TargetOfRead(int cardOpMode, const CardReadRecord& read);

// The first fault of a list's edited rows: its message and the cell to show.
struct CardFault {
    std::string message;
    int list = 0;
    int row = 0;
    int column = 0;
};
using CardLists = std::array<CardList, kLists>;
std::optional<CardFault> ValidateList(const CardLists& lists, int list, const CardContext& context);

// Patrol and master rows whose key cell is filled, counted together.
int CountPatrolMasterCards(const CardLists& lists, int cardOpMode);

// The serial the system gives card number n of the terminal.
std::string SystemSerial(const std::string& termId, int cardNumber);

}  // namespace cards
