// The card search screen's reports: customer, master, patrol, maintenance and simple customer, each one work
// table filled from the search's texts and listed terminals (the customer and master reports also read each
// terminal's guard destinations or groups), then printed by its macro. Shows its own message boxes.
#pragma once

#include "cards/CardSearchPrint.h"

// 1 printed or nothing to print (after "印刷対象のデータがありません。"); 0 when the print work database
// could not be written (after a message box; nothing is printed) or the report application failed.
int PrintCardSearch(const ui::Window* owner, cards::CardSearchReport report,
                    const cards::CardSearchPrintInput& input);
