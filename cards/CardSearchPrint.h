// What the card search screen hands to its reports. The reports live with the other reports (print/), which
// depend on this folder, never the other way: the screen is given its print function by whoever opens it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {
class Window;
}

namespace cards {

// The reports of the card search: F9 prints the report of the card kind searched (customer, master, patrol,
// maintenance); "簡易印刷" prints the simple customer report.
enum class CardSearchReport { Customer, Master, Patrol, Maintenance, SimpleCustomer };

// One listed terminal of the last search, as its result row shows it.
struct CardSearchPrintRow {
    std::string displayId;  // terminal ID in display form (column 1)
    std::string termName;   // column 2
    std::string termId;     // TERM_ID (column 3)
    std::string areas;  // column 4: customer card: 64 area flags; master card: its group numbers; each + tab
    int groupKind = 0;  // column 5: 1 a patrol-group master card, otherwise tenant groups
};

// The search texts and the listed terminals (rows 1 to the hit count). For the patrol and maintenance
// reports key and holder are the texts the screen shows for the last search.
struct CardSearchPrintInput {
    std::string key;     // card-ID text when searched by card ID, otherwise the serial-number text
    std::string holder;  // holder text
    std::vector<CardSearchPrintRow> rows;
};

// Prints one report; 1 when everything ran (also when there was nothing to print), 0 when a step failed.
// It shows its own message boxes; the screen need not look at the result.
using CardSearchPrintFn =
    std::function<int(const ui::Window* owner, CardSearchReport report, const CardSearchPrintInput& input)>;

}  // namespace cards
