// The card list reports: customer (by serial number or by registration number), patrol, master and
// maintenance cards, all into T_CARD_INFO under the page header.
#include <algorithm>
#include <array>
#include <memory>

#include "core/DebugLog.h"
#include "db/CTermInfoTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupListTable.h"
#include "db/tables/CKihonTable.h"
#include "print/Fillers.h"
#include "print/ReportRows.h"

using namespace report_text;

namespace {

// Every area or group list is padded to this many cells so each card line has the same width, even
// with no area set.
constexpr int kSlots = 64;  // columns 9-72 of a card line

// What every card report reads besides its cards; nothing on a database error.
struct CardContext {
    std::string id;
    std::string modeLabel;
    std::string termName;  // of M_TERMINFO
    // TUHO_MODE of M_TERMINFO; 0 blanks each card's personal code.
    std::int32_t termMode = 0;
};

// Needs a KIHON row in the terminal database (ReadRecord exactly 1) and an M_TERMINFO row in the
// system database (any non-negative result); either failure gives nullopt, which every report
// turns into 0.
std::optional<CardContext> ReadContext(const PrintRequest& req, const PrintSource& source) {
    KIHON_REC kihon;
    kihon.TERM_ID = req.TERM_ID;
    TERMINFO_REC info;
    info.TERM_ID = req.TERM_ID;
    if (CKihonTable(*source.term).ReadRecord(&kihon) != 1 ||
        CTermInfoTable(*source.system).ReadRecord(info) < 0) {
        return std::nullopt;
    }
    return CardContext{
        DisplayTermId(req.TERM_ID),
        Label({"HITAGⅡ", "フェリカVorn標準", "フェリカ一般", "TypeA"}, kihon.CARD_OPEMODE, " "),
        info.TERM_NAME, info.TUHO_MODE};
}

// Drops every underscore, so "12_34__" prints as "1234"; a text that was only underscores or empty
// becomes one space so the cell is never empty.
std::string WithoutUnderscores(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
    return s.empty() ? " " : s;
}

bool Blank(const std::string& s) {
    return IsUnset(s) || s.find_first_not_of(' ') == std::string::npos;
}

// Columns 3-7 of a card line. The stored PIN never enters a work table: a set PIN prints as its mask.
ReportRow CardColumns(const CardContext& c, const std::string& serial, const std::string& name,
                      const std::string& pin, const std::string& id18, const std::string& personal) {
    // A set PIN prints as eight asterisks whatever its length; the personal code is blanked when
    // unset or when the terminal's TUHO_MODE is 0.
    return {WithoutUnderscores(serial), OrBlanks(name, 16), Blank(pin) ? Blanks(8) : std::string(8, '*'),
            WithoutUnderscores(id18), (IsUnset(personal) || c.termMode == 0) ? Blanks(3) : personal};
}

// Lays out number, terminal ID, the five card columns, kind, the cells, then name and mode label;
// nameFirst puts the name before the label, otherwise the label comes first.
ReportRow Line(const std::string& number, const CardContext& c, ReportRow card, const std::string& kind,
               const std::vector<std::string>& cells, bool nameFirst, const std::string& name) {
    ReportRow row{number, c.id};
    row.insert(row.end(), card.begin(), card.end());
    row.push_back(kind);
    row.insert(row.end(), cells.begin(), cells.end());
    row.push_back(nameFirst ? name : c.modeLabel);
    row.push_back(nameFirst ? c.modeLabel : name);
    return row;
}

// Packs set areas to the front: with only areas 3 and 10 set, cells 0 and 1 hold Num2(3) and
// Num2(10) and the other 62 hold two spaces.
std::vector<std::string> PackedAreas(const std::array<std::uint8_t, 64>& areas) {
    std::vector<std::string> cells;
    for (int k = 1; k <= 64; ++k) {
        const auto b = areas[static_cast<std::size_t>(k - 1)];
        if (b != 0 && b != '_') {
            cells.push_back(Num2(k));
        }
    }
    cells.resize(kSlots, "  ");
    return cells;
}

// Fills T_TERM, then T_CARD_INFO, then any extra tables in their order, and adds the macro last.
int Run(const PrintRequest& req, const PrintSource& source, const CardContext& c,
        std::vector<ReportRow> lines, const char* macro, bool labelInHeader, ReportScript extra = {}) {
    ReportScript script;
    // The master card report heads its page with the request's terminal name; the others use the
    // name read from M_TERMINFO.
    const std::string& headerName = std::string(macro) == "M_MCARD" ? req.TERM_NAME : c.termName;
    script.Table("T_TERM", {PageHeader(req, headerName, labelInHeader ? c.modeLabel : " ", " ")})
        .Table("T_CARD_INFO", std::move(lines));
    for (const ReportStep& s : extra.Steps()) {
        script.Table(s.table, s.rows);
    }
    script.Macro(macro);
    return RunReportScript(script, source);
}

ReportRow BlankCard(const CardContext& c) {
    return CardColumns(c, " ", "", "", " ", "");
}

// Patrol and maintenance lists always print exactly `lines` rows, the cards read first and blank
// cards after; `lines` must be at least 1, as element 0 carries the read key.
template <class Rec>
int PrintFixedList(const PrintRequest& req, const PrintSource& source, int kind, std::size_t lines,
                   const char* macro) {
    const auto c = ReadContext(req, source);
    if (!c) {
        return 0;
    }
    std::vector<Rec> cards(lines);
    cards[0].TERM_ID = req.TERM_ID;
    const CCardTable table(*source.term);
    // A negative kind reads the maintenance cards, any other value the patrol cards of that kind.
    const int n = kind < 0 ? table.ReadAllHosyuCards(cards) : table.ReadAllJyunkaiCards(kind, cards);
    if (n < 0) {
        return 0;
    }
    if (n == 0) {
        return 1;  // nothing to print
    }
    std::vector<ReportRow> rows;
    const std::vector<std::string> empty(kSlots, "  ");
    for (std::size_t i = 0; i < lines; ++i) {
        const ReportRow card =
            static_cast<int>(i) < n
                ? CardColumns(*c, cards[i].SERIAL_NO, cards[i].CARD_NAME, cards[i].ANSHO_NO,
                              cards[i].ID_18KETA, cards[i].PERSONAL_CODE)
                : BlankCard(*c);
        // Four-digit numbers from 0001; these cards print no areas, only 64 blank cells, and a
        // blank kind.
        rows.push_back(Line(text::StrPrintf("%04zu", i + 1), *c, card, " ", empty, false, c->termName));
    }
    return Run(req, source, *c, std::move(rows), macro, false);
}

}  // namespace

// Lists only the cards read, up to 1000, in the order ReadAllKokyakuCards returns for mode 0. A
// read error gives 0; no card gives 1 and nothing is printed.
int PrintCustomerCards(const PrintRequest& req, const PrintSource& source) {
    const auto c = ReadContext(req, source);
    if (!c) {
        return 0;
    }
    std::vector<KOKYAKU_CARD_REC> cards(1000);
    cards[0].TERM_ID = req.TERM_ID;
    const int n = CCardTable(*source.term).ReadAllKokyakuCards(cards, 0);
    if (n <= 0) {
        return n < 0 ? 0 : 1;
    }
    std::vector<ReportRow> rows;
    for (int i = 0; i < n; ++i) {
        const KOKYAKU_CARD_REC& k = cards[static_cast<std::size_t>(i)];
        rows.push_back(
            Line(text::StrPrintf("%03d", i + 1), *c,
                 CardColumns(*c, k.SERIAL_NO, k.CARD_NAME, k.ANSHO_NO, k.ID_18KETA, k.PERSONAL_CODE), " ",
                 PackedAreas(k.ERIA_CH), true, c->termName));
    }
    return Run(req, source, *c, std::move(rows), "M_KCARD", true);
}

int PrintCustomerCardsByRegNo(const PrintRequest& req, const PrintSource& source) {
    const auto c = ReadContext(req, source);
    if (!c) {
        return 0;
    }
    std::vector<KOKYAKU_CARD_REC> cards(1000);
    cards[0].TERM_ID = req.TERM_ID;
    const int n = CCardTable(*source.term).ReadAllKokyakuCards(cards, 1);
    if (n <= 0) {
        return n < 0 ? 0 : 1;
    }
    // 200 registration-number places; a card whose number has no slot is left out, never written elsewhere.
    std::array<const KOKYAKU_CARD_REC*, 200> byRegNo{};
    int last = 0;
    int skipped = 0;
    for (int i = 0; i < n; ++i) {
        const KOKYAKU_CARD_REC& k = cards[static_cast<std::size_t>(i)];
        if (k.CARDREG_NO < 1 || k.CARDREG_NO > 200) {
            ++skipped;
            continue;
        }
        // A second card with the same number replaces the first in its slot, so only the later one
        // in read order prints.
        byRegNo[static_cast<std::size_t>(k.CARDREG_NO - 1)] = &k;
        last = std::max(last, static_cast<int>(k.CARDREG_NO));
    }
    if (skipped > 0) {
        WriteDebugLog("customer cards: %d with a registration number outside 1-200 not printed", 1, skipped);
    }
    std::vector<ReportRow> rows;
    // When every card was skipped, last stays 0 and the report runs with the header and no card
    // lines.
    for (int r = 1; r <= last; ++r) {
        const KOKYAKU_CARD_REC* k = byRegNo[static_cast<std::size_t>(r - 1)];
        const ReportRow card =
            k != nullptr
                ? CardColumns(*c, k->SERIAL_NO, k->CARD_NAME, k->ANSHO_NO, k->ID_18KETA, k->PERSONAL_CODE)
                : ReportRow{Blanks(8), Blanks(16), Blanks(8), Blanks(18), Blanks(3)};
        rows.push_back(Line(text::StrPrintf("%03d", r), *c, card, " ",
                            k != nullptr ? PackedAreas(k->ERIA_CH) : std::vector<std::string>(kSlots, "  "),
                            true, c->termName));
    }
    return Run(req, source, *c, std::move(rows), "M_KCARD", true);
}

// Patrol cards of kind 1, always 100 numbered lines.
int PrintPatrolCards(const PrintRequest& req, const PrintSource& source) {
    return PrintFixedList<JYUNKAI_CARD_REC>(req, source, 1, 100, "M_JCARD");
}

int PrintMaintenanceCards(const PrintRequest& req, const PrintSource& source) {
    return PrintFixedList<HOSYU_CARD_REC>(req, source, -1, 10, "M_HCARD");
}

// Master cards are the patrol cards of kind 0; the page also lists tenant groups 1-64 and patrol
// groups 1-8.
int PrintMasterCards(const PrintRequest& req, const PrintSource& source) {
    const auto c = ReadContext(req, source);
    if (!c) {
        return 0;
    }
    std::vector<JYUNKAI_CARD_REC> cards(100);
    cards[0].TERM_ID = req.TERM_ID;
    std::array<GRP_REC, 64> tenants{};
    tenants[0].TERM_ID = req.TERM_ID;
    std::array<GRP_REC, 8> patrols{};
    patrols[0].TERM_ID = req.TERM_ID;
    const CGroupListTable groups(*source.term);
    const int n = CCardTable(*source.term).ReadAllJyunkaiCards(0, cards);
    // Each group read must return exactly 1; any other result, or a failed card read, gives 0.
    if (n < 0 || groups.ReadAllTenantoGroups(tenants) != 1 || groups.ReadAllJyunkaiGroups(patrols) != 1) {
        return 0;
    }
    // Without a master card or without group rows there is nothing to print; a group's empty name prints as
    // blanks.
    if (n == 0 || GroupRowsRead(tenants) == 0 || GroupRowsRead(patrols) == 0) {
        return 1;
    }
    std::vector<ReportRow> rows;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        std::vector<std::string> cells(kSlots, "  ");
        ReportRow card = BlankCard(*c);
        std::string kind = " ";
        if (static_cast<int>(i) < n) {
            const JYUNKAI_CARD_REC& m = cards[i];
            card = CardColumns(*c, m.SERIAL_NO, m.CARD_NAME, m.ANSHO_NO, m.ID_18KETA, m.PERSONAL_CODE);
            // A first group byte of 0xFF marks a patrol-group card, anything else a tenant-group
            // card.
            kind = m.ERIA_GRP[0] == 0xFF ? "巡回" : "テナント";
            for (std::size_t k = 0; k < m.ERIA_GRP.size(); ++k) {
                const auto g = m.ERIA_GRP[k];
                // Cell k holds Num2 of the k-th group byte, so group numbers stay at their
                // positions rather than being packed; 0, 0xFF and '_' leave the cell blank.
                if (g != 0 && g != 0xFF && g != '_') {
                    cells[k] = Num2(g);
                }
            }
        }
        rows.push_back(Line(text::StrPrintf("%03zu", i + 1), *c, card, kind, cells, false, req.TERM_NAME));
    }
    // The group lists beside the cards, each group at its number.
    const auto groupRows = [&](std::span<const GRP_REC> read, int first, int count) {
        std::vector<ReportRow> out;
        for (int g = first; g < first + count; ++g) {
            std::string name = Blanks(16);
            for (const GRP_REC& r : read) {
                // If several rows carry the same number, the last one with a name wins.
                if (r.GRP_NO == g && !r.GRP_NAME.empty()) {
                    name = OrBlanks(r.GRP_NAME, 16);
                }
            }
            out.push_back({c->id, Num2(g), name});
        }
        return out;
    };
    ReportScript extra;
    // Tenant groups print in four tables of 16: T_TNTGRP16_1 holds groups 1-16 and T_TNTGRP16_4
    // groups 49-64.
    for (int part = 0; part < 4; ++part) {
        extra.Table("T_TNTGRP16_" + std::to_string(part + 1), groupRows(tenants, 1 + 16 * part, 16));
    }
    extra.Table("T_JYUNKAI_GRP", groupRows(patrols, 1, 8));
    return Run(req, source, *c, std::move(rows), "M_MCARD", true, extra);
}
