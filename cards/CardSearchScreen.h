// What the two card search screens (31 and its condition dialog 32) share: their caption and their lists of
// card kinds and key kinds.
#pragma once

#include <string>

namespace ui {
class ComboBox;
}

namespace cards {

// "顧客", "マスタ", "巡回" or "保守" for the search card kinds 0 to 3.
const char* CardKindLabel(int kind);

// "<nn>:カード検索", with the terminal mode's name in parentheses while a terminal is selected.
std::string CardSearchCaption(int screen);

// The card kinds in `cardKinds` and "８桁" (serial number), "１８桁" (card ID) in `keyKinds`.
void FillSearchKindLists(ui::ComboBox& cardKinds, ui::ComboBox& keyKinds);

}  // namespace cards
