/*
 * Fills one work table per card search report from the search's key and holder texts and its
 * listed terminals, then runs that report's macro. PrintCardSearch looks the report up in
 * kReports, whose row builder may read each terminal's guard destination lines or group tables
 * through the owner window; an empty result still clears the table but skips the macro and shows a
 * notice.
 */
#include "print/CardSearchReports.h"

#include <filesystem>
#include <vector>

#include "cards/CardSearch.h"
#include "cards/CardSearchReportData.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintWorkDb.h"
#include "print/ReportScript.h"
#include "print/ReportText.h"

using cards::CardSearchPrintInput;
using cards::CardSearchReport;
using report_text::Num;
using report_text::Num2;

namespace {

constexpr int kAreaCount = 64;  // values of a simple report row after its texts
constexpr std::size_t kGroupAreas = cards::SearchGroup::kAreas;
// A tenant-group card prints at most this many of its listed groups.
constexpr std::size_t kMaxCardGroups = 8;

using cards::SelectedAreas;

// Two-digit numbers followed by empty texts up to `width` values.
void AppendNumbers(ReportRow& row, const std::vector<int>& numbers, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        row.push_back(i < numbers.size() ? Num2(numbers[i]) : std::string());
    }
}

// A terminal with no selected area is left out; each other gives its display ID, the key, holder
// and terminal name, then its selected area numbers padded to 64 values.
std::vector<ReportRow> SimpleCustomerRows(const ui::Window*, const CardSearchPrintInput& in) {
    std::vector<ReportRow> rows;
    for (const cards::CardSearchPrintRow& r : in.rows) {
        const std::vector<int> areas = SelectedAreas(r.areas);
        if (areas.empty()) {
            continue;
        }
        ReportRow row{r.displayId, in.key, in.holder, r.termName};
        AppendNumbers(row, areas, kAreaCount);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Per listed terminal a numbered terminal line, then one line per guard destination of a selected area; a
// terminal none of whose areas has a guard destination prints nothing.
std::vector<ReportRow> CustomerRows(const ui::Window* owner, const CardSearchPrintInput& in) {
    std::vector<ReportRow> rows;
    long line = 1;
    std::vector<std::string> dests;
    for (const cards::CardSearchPrintRow& r : in.rows) {
        // Guard destination lines are tab-separated: the first field is matched against Num2 of
        // the area, the second and third print as the last two columns; a line with fewer than two
        // tabs is skipped.
        cards::LoadGuardDestLines(owner, r.termId, dests);
        bool terminalLine = false;
        for (const int a : SelectedAreas(r.areas)) {
            for (const std::string& dest : dests) {
                const std::size_t tab1 = dest.find('\t');
                const std::size_t tab2 = tab1 == std::string::npos ? tab1 : dest.find('\t', tab1 + 1);
                if (tab2 == std::string::npos || dest.substr(0, tab1) != Num2(a)) {
                    continue;
                }
                if (!terminalLine) {
                    // The line number counts only terminals that print, so a skipped terminal
                    // leaves no gap.
                    rows.push_back({in.key, in.holder, Num(line++), r.displayId, "", r.termName});
                    terminalLine = true;
                }
                rows.push_back({in.key, in.holder, "", "", dest.substr(tab1 + 1, tab2 - tab1 - 1),
                                dest.substr(tab2 + 1)});
            }
        }
    }
    return rows;
}

// One numbered row per listed terminal; patrol and maintenance share this layout.
std::vector<ReportRow> PatrolMaintRows(const ui::Window*, const CardSearchPrintInput& in) {
    std::vector<ReportRow> rows;
    long number = 1;
    for (const cards::CardSearchPrintRow& r : in.rows) {
        rows.push_back({Num(number++), in.key, in.holder, r.displayId, r.termName});
    }
    return rows;
}

// Per listed terminal the groups the master card opens: every named patrol group with areas of a patrol-group
// card, or the tenant groups the card lists, in its order.
std::vector<ReportRow> MasterRows(const ui::Window* owner, const CardSearchPrintInput& in) {
    std::vector<ReportRow> rows;
    long line = 1;
    cards::SearchGroupTable table;
    for (const cards::CardSearchPrintRow& r : in.rows) {
        // Group numbers restart at 1 for each terminal and count printed groups only, while line
        // numbers run across all terminals.
        long groupNo = 1;
        const auto add = [&](const cards::SearchGroup& g, const char* kind) {
            ReportRow row{in.key,     in.holder, Num(line++),     r.displayId,
                          r.termName, kind,      Num2(groupNo++), g.name};
            // Only the first areaCount area numbers print, padded to kGroupAreas values.
            AppendNumbers(row, std::vector<int>(g.areas.begin(), g.areas.begin() + g.areaCount), kGroupAreas);
            rows.push_back(std::move(row));
        };
        if (r.groupKind == 1) {
            cards::ReadPatrolGroups(owner, r.termId, table);
            for (int e = 0; e < table.count; ++e) {
                const cards::SearchGroup& g = table.entries[static_cast<std::size_t>(e)];
                if (g.areaCount > 0) {
                    add(g, "巡回");
                }
            }
            continue;
        }
        cards::ReadTenantGroups(owner, r.termId, table);
        const std::vector<std::string> listed = cards::CoverageFields(r.areas);
        // The card's listed fields are parsed as tenant group numbers; a field outside 1 to
        // kEntries, or a group with no areas, prints nothing but still uses one of the eight
        // places.
        for (std::size_t i = 0; i < listed.size() && i < kMaxCardGroups; ++i) {
            const int g = text::AtoI(listed[i]);
            if (g < 1 || g > static_cast<int>(cards::SearchGroupTable::kEntries)) {
                continue;
            }
            const cards::SearchGroup& entry = table.entries[static_cast<std::size_t>(g - 1)];
            if (entry.areaCount > 0) {
                add(entry, "ﾃﾅﾝﾄ");
            }
        }
    }
    return rows;
}

// Ties a report to its work table, its macro and the function that builds its rows.
struct SearchReport {
    CardSearchReport report;
    const char* table;
    const char* macro;
    std::vector<ReportRow> (*rows)(const ui::Window*, const CardSearchPrintInput&);
};

// Patrol and maintenance both fill T_CARDSEARCH_HOSYU and differ only in the macro.
constexpr SearchReport kReports[] = {
    {CardSearchReport::Customer, "T_CARDSEARCH_KOKYAKU", "M_CARDSEARCH_KOKYAKU", CustomerRows},
    {CardSearchReport::Master, "T_CARDSEARCH_MASTER", "M_CARDSEARCH_MASTER", MasterRows},
    {CardSearchReport::Patrol, "T_CARDSEARCH_HOSYU", "M_CARDSEARCH_JYUNKAI", PatrolMaintRows},
    {CardSearchReport::Maintenance, "T_CARDSEARCH_HOSYU", "M_CARDSEARCH_HOSYU", PatrolMaintRows},
    {CardSearchReport::SimpleCustomer, "T_CARDSEARCH_EASY_KOKYAKU", "M_CARDSEARCH_EASY_KOKYAKU",
     SimpleCustomerRows},
};

}  // namespace

int PrintCardSearch(const ui::Window* owner, CardSearchReport report, const CardSearchPrintInput& input) {
    const SearchReport* desc = nullptr;
    // The last matching entry wins; a report absent from the table returns 1 with nothing printed
    // and no message.
    for (const SearchReport& r : kReports) {
        desc = r.report == report ? &r : desc;
    }
    if (desc == nullptr) {
        return 1;
    }
    std::vector<ReportRow> rows = desc->rows(owner, input);
    const bool nothing = rows.empty();
    ReportScript script;
    // The work table is emptied even when there is nothing to print, as every report leaves its last rows.
    script.Table(desc->table, std::move(rows));
    if (!nothing) {
        script.Macro(desc->macro);
    }
    ReportFailure failure = ReportFailure::None;
    // Only a work database failure gets a message here; any other failure returns 0 silently.
    if (RunReportScript(script, &failure) != 1) {
        if (failure == ReportFailure::WorkDb) {
            ShowWorkDbFailure(owner);
        }
        return 0;
    }
    // The notice comes after the script, so the cleared table is written before the user is told.
    if (nothing) {
        ui::MessageBox(owner, "印刷対象のデータがありません。", "印刷", ui::mb::Ok | ui::mb::IconInformation);
    }
    return 1;
}
