// The search for a card across every terminal: the terminal list from the management database, then each
// terminal's own database, one after the other and read-only, on the card-search connection. Conditions reach
// SQL only as bound values. A terminal whose database is missing, locked or damaged is skipped and named in
// the outcome; a search can be cancelled between terminals.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql/Sql.h"

namespace cards {

// Card kinds of the search screens: 0 customer, 1 master, 2 patrol, 3 maintenance.
inline constexpr int kSearchCustomer = 0;
inline constexpr int kSearchMaster = 1;
inline constexpr int kSearchPatrol = 2;
inline constexpr int kSearchMaint = 3;

struct CardCondition {
    int cardKind = kSearchCustomer;
    int keyKind = 0;     // 0 serial number, 1 18-character card ID
    std::string key;     // serial number or card ID; empty: no key condition
    std::string holder;  // part of the holder's name; empty: no holder condition
};

struct CardQuery {
    std::string text;
    sql::Params params;
};

// The query of one terminal's cards of the condition's kind.
CardQuery BuildCardQuery(const CardCondition& condition);
// A text for LIKE ... ESCAPE '\': "%", "_" and "\" stand for themselves.
std::string EscapeLike(const std::string& text);

struct SearchTerminal {
    std::string termId;
    std::string name;
};
// Every terminal of M_TERMINFO by TERM_ID; false when the list cannot be read.
bool LoadTerminalList(std::vector<SearchTerminal>& terminals);

struct CardHit {
    std::string termId;
    std::string name;
};

struct SearchOutcome {
    std::vector<CardHit> hits;         // sorted by terminal ID
    std::vector<std::string> skipped;  // terminals whose database could not be searched
    bool cancelled = false;
};

// Called before each terminal with its index and the count; false cancels the search there.
using SearchProgress = std::function<bool(std::size_t done, std::size_t total)>;

// One card of a terminal's card query; a NULL column is no value.
struct FoundCard {
    std::optional<std::string> serialNo;
    std::optional<std::string> id18;
    std::optional<std::string> name;
};

// The cards of one terminal that match the condition, in the query's order, from record `from` on: each is
// handed to `take` until it answers false. False when the terminal's database could not be opened or read
// (the cards handed over before a failure stay handed over).
bool ReadTerminalCards(const std::string& termId, const CardCondition& condition, std::size_t from,
                       const std::function<bool(const FoundCard&)>& take);

// Which terminals a search passed over: how many, and the first ten of them.
std::string SkippedTerminalsText(const std::vector<std::string>& skipped);

// Customer and master searches list every matching card; patrol and maintenance searches each terminal once.
SearchOutcome SearchCards(const std::vector<SearchTerminal>& terminals, const CardCondition& condition,
                          const SearchProgress& progress = {});

// The customer card's 64 area flags, each followed by a tab; empty when it cannot be read. `failed`, when
// given, is set when the database opened but the query failed (the caller tells the operator; a database
// that does not open is passed over in silence).
std::string ReadCustomerAreas(const std::string& termId, int keyKind, const std::string& key,
                              bool* failed = nullptr);
// The master card's groups, each followed by a tab ("-1" for 255 and above), and its group-kind flag;
// the flag stays as the caller set it when the terminal's database cannot be opened. After a failed query
// (`failed`, as above) the groups and flag read so far are given.
std::string ReadMasterGroups(const std::string& termId, int keyKind, const std::string& key, int& flag,
                             bool* failed = nullptr);

// The fields of a coverage column (area list or group list): each the text up to its tab.
std::vector<std::string> CoverageFields(const std::string& column);
// The areas an area list selects, ascending: field i (1-64) reading as the number 1 selects area i.
std::vector<int> SelectedAreas(const std::string& areaList);

// Customer, master, patrol and maintenance cards of the listed terminals, a terminal listed twice counted
// twice; terminals that cannot be read are named in `skipped`.
std::array<long, 4> CountCardsByKind(const std::vector<CardHit>& hits, std::vector<std::string>& skipped);

}  // namespace cards
