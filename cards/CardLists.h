// The four card lists of a terminal as the card registration page holds them: rows of cell texts, which rows
// were edited, and the limits that depend on the terminal mode. The rules, the serial issue and the save work
// on this, apart from any screen.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "db/tables/CCardTable.h"

namespace cards {

// Lists in the page's tab order (CardListKind): customer, patrol, master, maintenance.
inline constexpr int kLists = 4;

// Grid columns of every card list.
inline constexpr int kColNo = 0;
inline constexpr int kColSerial = 1;
inline constexpr int kColCardId = 2;
inline constexpr int kColName = 3;
inline constexpr int kColPin = 4;
inline constexpr int kColPersonal = 5;
inline constexpr int kColFirstArea = 6;   // customer: guard destinations "01".."64", columns 6 to 69
inline constexpr int kColGroupKind = 6;   // master: 0 none, 1 tenant groups, 2 patrol groups
inline constexpr int kColFirstGroup = 7;  // master: group numbers, columns 7 to 14
inline constexpr int kAreas = 64;
inline constexpr int kGroups = 8;

// The card operation modes (CARD_OPEMODE).
inline constexpr int kOpeHitag = 0;
inline constexpr int kOpeFeliCaStandard = 1;
inline constexpr int kOpeFeliCaGeneral = 2;
inline constexpr int kOpeTypeA = 3;
inline constexpr int kOpeNotSet = 4;

struct CardRow {
    std::string serial;
    std::string cardId;
    std::string name;
    std::string pin;
    std::string personal;
    // Customer: the 64 area cells; master: the 8 group cells. Empty texts for free cells.
    std::vector<std::string> marks;
    int groupKind = 0;  // master only

    // Every cell besides the key (serial in modes 0 and 1, card ID in modes 2 and 3) empty.
    bool OthersEmpty(int list, bool keyIsCardId) const;
};

struct CardList {
    std::vector<CardRow> rows;     // rows[r-1] is grid row r
    std::vector<bool> rowChanged;  // same size as rows
    bool changed = false;
};

struct CardContext {
    int cardOpMode = 0;  // 0-3
    int termMode = 0;    // TUHO_MODE 0-3
    std::string termId;
};

// Small terminals (modes 2 and 3) hold fewer cards.
bool SmallTerminal(int termMode);
// Rows of the list's grid: customer 1000 (200), patrol 100 (30), master 100 (30), maintenance 10.
int ListRows(int list, int termMode);
// Patrol and master cards together: 100 (30).
int PatrolMasterLimit(int termMode);
// Whether a mode keys its cards by the 18-character card ID.
inline bool KeyIsCardId(int cardOpMode) {
    return cardOpMode == kOpeFeliCaGeneral || cardOpMode == kOpeTypeA;
}
// A list's rows, all empty and unchanged.
CardList EmptyList(int list, int termMode);

}  // namespace cards
