/*
 * Maps the search card kinds 0 to 3 to their labels and builds the screens' caption and combo-box
 * lists from the same label array, so list positions match the kinds.
 */
#include "cards/CardSearchScreen.h"

#include "core/AppState.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/ComboBox.h"

namespace cards {

namespace {

constexpr const char* kKindLabels[] = {"顧客", "マスタ", "巡回", "保守"};

}  // namespace

const char* CardKindLabel(int kind) {
    // Out-of-range kinds give an empty label instead of reading past the array.
    return kind >= 0 && kind < 4 ? kKindLabels[kind] : "";
}

std::string CardSearchCaption(int screen) {
    if (CurrentTerminal.TERM_ID.empty())
        return text::StrPrintf("%02d:カード検索", screen);
    // Screen 31 in mode 1 reads "31:カード検索 (PDモード)".
    return text::StrPrintf("%02d:カード検索 (%s)", screen, TerminalModeName(Settings.PcMode));
}

void FillSearchKindLists(ui::ComboBox& cardKinds, ui::ComboBox& keyKinds) {
    for (const char* label : kKindLabels)
        cardKinds.AddString(label);
    keyKinds.AddString("８桁");
    keyKinds.AddString("１８桁");
}

}  // namespace cards
