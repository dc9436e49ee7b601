// The guard destination, shared area, group and PIN reports.
#include <algorithm>
#include <array>

#include "core/DebugLog.h"
#include "db/tables/CGroupListTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "print/Fillers.h"
#include "print/ReportRows.h"

using namespace report_text;

namespace {

// The capacity of the arrays the guard destinations are read into.
constexpr std::size_t kDestinations = 64;

// Every guard destination of the terminal in KEIBISAKI_NO order; the number read, -1 on a database error.
int ReadDestinations(const PrintRequest& req, const PrintSource& source,
                     std::array<KEIBISAKI_REC, 64>& dests) {
    // The reset leaves places past the rows read default, which GuardDestinationNumbered and the n
    // checks rely on. The first record carries the terminal key.
    dests = {};
    dests[0].TERM_ID = req.TERM_ID;
    return CKeibisakiTable(*source.term).ReadAllRecords(dests);
}

// An output reference ("O0103"): device "O-01" and contact "03"; both empty when it holds only "_".
std::pair<std::string, std::string> OutputReference(const std::string& ref) {
    // An empty reference also has no character other than "_", so it too gives the empty pair
    // before ref[0] could be read.
    if (ref.find_first_not_of('_') == std::string::npos) {
        return {"", ""};
    }
    const std::string device = ref.size() > 1 ? ref.substr(1, 2) : std::string();
    const std::string contact = ref.size() > 3 ? ref.substr(3, 2) : std::string();
    return {text::StrPrintf("%c-%-2.2s", ref[0], device.c_str()), text::StrPrintf("%-2.2s", contact.c_str())};
}

std::string Interval(const KEIBISAKI_REC& d) {
    // Kind 0 counts minutes. Any remainder past whole hours prints as 30: "90" gives "01時間30分",
    // and so does "75". Other kinds count days: "7" gives "07日".
    const long n = LeadingNumber(d.TEIJI_INT);
    if (d.TEIJI_INT_KIND == 0) {
        return text::StrPrintf("%02ld時間%02d分", n / 60, n % 60 != 0 ? 30 : 0);
    }
    return text::StrPrintf("%02ld日", n);
}

// Groups placed by their GRP_NO (1 to `places`); numbers outside are skipped and counted in the debug log.
template <std::size_t N>
std::array<const GRP_REC*, N> GroupsByNumber(std::span<const GRP_REC> groups, const char* what) {
    // Only the rows GroupRowsRead counts are placed. A later row with the same number replaces the
    // earlier one. With N = 8, GRP_NO 9 is skipped.
    std::array<const GRP_REC*, N> places{};
    int skipped = 0;
    for (const GRP_REC& g : groups.first(GroupRowsRead(groups))) {
        if (g.GRP_NO < 1 || g.GRP_NO > N) {
            ++skipped;
            continue;
        }
        places[g.GRP_NO - 1] = &g;
    }
    if (skipped > 0) {
        WriteDebugLog("%s: %d groups with a number out of range not printed", 2, what, skipped);
    }
    return places;
}

}  // namespace

int PrintGuardDestinations(const PrintRequest& req, const PrintSource& source) {
    KEIBISAKI_REC d;
    d.TERM_ID = req.TERM_ID;
    d.KEIBISAKI_NO = req.KEIBISAKI_NO;
    // The destination is looked up by the terminal and the KEIBISAKI_NO of the request.
    const int found = CKeibisakiTable(*source.term).ReadRecord(&d);
    if (found != 1) {
        return found == 0 ? 1 : 0;  // no such guard destination: nothing to print
    }
    // DisplayTermIdRest keeps the whole rest of the ID rather than six characters. The guard times
    // are stored texts with 秒 appended.
    ReportRow row{DisplayTermIdRest(req.TERM_ID),
                  req.TERM_NAME,
                  d.TENANTO_ID,
                  d.KEIBISAKI_NAME,
                  Label({"なし", "常時", "開始～解除"}, d.TEIJIKANSI_UMU),
                  d.KEIBISAKI_RNAME,
                  Interval(d),
                  d.KEIBISAKI_KBN == 0 ? "専有" : "共用",
                  d.STOP_GARDTIME + "秒",
                  d.START_GARDTIME + "秒"};
    // All device columns come first, then all contact columns: K outputs give K devices, then K
    // contacts.
    for (const std::string& out : d.KEIBI_OUTPUT) {
        row.push_back(OutputReference(out).first);
    }
    for (const std::string& out : d.KEIBI_OUTPUT) {
        row.push_back(OutputReference(out).second);
    }
    return RunReportScript(ReportScript().Table("Ｔ_KeibisakiInfo", {row}).Macro("M_Keibisaki"), source);
}

int PrintSharedAreas(const PrintRequest& req, const PrintSource& source) {
    std::array<KEIBISAKI_REC, kDestinations> dests;
    const int n = ReadDestinations(req, source, dests);
    // A negative count is a database error and fails the report.
    if (n <= 0) {
        return n == 0 ? 1 : 0;  // no guard destination: nothing to print
    }
    const std::string id = DisplayTermIdRest(req.TERM_ID);
    ReportRow headings{id, req.TERM_NAME};
    std::vector<ReportRow> shared;
    // Always 64 heading columns: the names of the n read, then empty ones.
    for (int i = 0; i < static_cast<int>(kDestinations); ++i) {
        headings.push_back(i < n ? dests[static_cast<std::size_t>(i)].KEIBISAKI_NAME : "");
    }
    for (int i = 0; i < n; ++i) {
        const KEIBISAKI_REC& d = dests[static_cast<std::size_t>(i)];
        // Only shared destinations (KEIBISAKI_KBN 1) get a detail row, with a mark per shared-area
        // flag.
        if (d.KEIBISAKI_KBN != 1) {
            continue;
        }
        ReportRow row{d.KEIBISAKI_NAME};
        for (const auto flag : d.KYOYU_ERIA) {
            row.push_back(flag == 1 ? "○" : "  ");
        }
        shared.push_back(std::move(row));
    }
    const bool any = !shared.empty();
    ReportScript script;
    script.Table("T_KibisakiCD2", {headings}).Table("T_KyouyuMeisai", std::move(shared));
    // Both tables are written even when nothing is shared, which empties T_KyouyuMeisai, but then
    // no macro runs. M_KYOYO2 is added when more than 32 destinations were read, say 40.
    if (any) {
        script.Macro("M_KYOYO");
        if (n > 32) {
            script.Macro("M_KYOYO2");
        }
    }
    return RunReportScript(script, source);
}

namespace {

// The guard destination list beside a group report: numbers first to last, the short name of each.
std::vector<ReportRow> DestinationList(const std::string& id, const std::array<KEIBISAKI_REC, 64>& dests,
                                       int n, int first, int last) {
    std::vector<ReportRow> rows;
    // One row per number from first to last, found by KEIBISAKI_NO. A number with no destination
    // prints " ", an unset short name 24 blanks.
    for (int k = first; k <= last; ++k) {
        const KEIBISAKI_REC* d = GuardDestinationNumbered(dests, n, k);
        rows.push_back({id, Num2(k), d != nullptr ? OrBlanks(d->KEIBISAKI_RNAME, 24) : " "});
    }
    return rows;
}

template <std::size_t N>
std::vector<ReportRow> GroupRows(const std::string& id, const std::array<const GRP_REC*, N>& groups) {
    std::vector<ReportRow> rows;
    // One row for every place 1 to N. An empty place prints 16 blanks and empty members, and a
    // member "00" prints as two blanks.
    for (std::size_t i = 0; i < N; ++i) {
        const GRP_REC* g = groups[i];
        ReportRow row{id, Num2(static_cast<long>(i) + 1),
                      g != nullptr ? OrBlanks(g->GRP_NAME, 16) : Blanks(16)};
        for (std::size_t m = 0; m < GRP_REC::kMembers; ++m) {
            const std::string member = g != nullptr ? g->GRP_ERIA[m] : "";
            row.push_back(member == "00" ? "  " : member);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

template <std::size_t N>
int PrintGroups(const PrintRequest& req, const PrintSource& source, bool tenant) {
    std::array<KEIBISAKI_REC, kDestinations> dests;
    const int n = ReadDestinations(req, source, dests);
    std::array<GRP_REC, N> groups{};
    groups[0].TERM_ID = req.TERM_ID;
    const CGroupListTable table(*source.term);
    // A failed destination read or group read fails the report.
    if (n < 0 || (tenant ? table.ReadAllTenantoGroups(groups) : table.ReadAllJyunkaiGroups(groups)) != 1) {
        return 0;
    }
    // A group's name may be empty (a registration read stores them so): it prints as blanks. Only a terminal
    // without guard destinations or without group rows has nothing to print.
    if (n == 0 || GroupRowsRead(groups) == 0) {
        return 1;
    }
    const std::string id = DisplayTermId(req.TERM_ID);
    ReportScript script;
    script.Table("T_TERM", {PageHeader(req, req.TERM_NAME, " ", " ")});
    // Tenant groups list all 64 numbers in one table. Patrol groups split them into 1–32 and
    // 33–64.
    if (tenant) {
        script.Table("T_KEIBILIST", DestinationList(id, dests, n, 1, 64));
    } else {
        script.Table("T_KEIBILIST", DestinationList(id, dests, n, 1, 32));
        script.Table("T_KEIBILIST2", DestinationList(id, dests, n, 33, 64));
    }
    script.Table("T_TNTGRP", GroupRows(id, GroupsByNumber<N>(groups, tenant ? "tenant" : "patrol")));
    script.Macro(tenant ? "M_TenantGrp" : "M_JyunkaiGrp");
    return RunReportScript(script, source);
}

constexpr std::size_t kPinEntries = 100;

template <class MakeRow>
int PrintPins(const PrintRequest& req, const PrintSource& source, const char* first, const char* second,
              const char* macro, MakeRow makeRow) {
    std::array<KAIJYOANSHO_REC, kPinEntries> pins{};
    pins[0].TERM_ID = req.TERM_ID;
    if (CKaijyoAnshoTable(*source.term).ReadAllRecords(pins) != 1) {
        return 0;
    }
    // The rows read fill the array from its start; every entry has its number 1-100.
    const int n = static_cast<int>(
        std::find_if(pins.begin(), pins.end(), [](const KAIJYOANSHO_REC& p) { return p.ERIA_NO == 0; }) -
        pins.begin());
    if (n == 0) {
        return 1;  // nothing to print
    }
    const std::string id = DisplayTermId(req.TERM_ID);
    std::vector<ReportRow> rows[2];
    const KAIJYOANSHO_REC blank{};
    // Always 100 rows, numbered by position rather than by ERIA_NO. i / 50 sends numbers 1–50 to
    // the first table and 51–100 to the second: i = 49 is number 50, i = 50 is number 51. Places
    // past n use an empty record, so their fields print as blanks.
    for (int i = 0; i < static_cast<int>(kPinEntries); ++i) {
        rows[i / 50].push_back(makeRow(id, i + 1, i < n ? pins[static_cast<std::size_t>(i)] : blank));
    }
    // The second heading names the controller: DEVICE_NO 3 gives "C03".
    const std::string controller = text::StrPrintf("C%02d", req.DEVICE_NO);
    return RunReportScript(ReportScript()
                               .Table("T_TERM", {PageHeader(req, req.TERM_NAME, controller, " ")})
                               .Table(first, std::move(rows[0]))
                               .Table(second, std::move(rows[1]))
                               .Macro(macro),
                           source);
}

}  // namespace

int PrintTenantGroups(const PrintRequest& req, const PrintSource& source) {
    // Tenant groups have 64 numbered places.
    return PrintGroups<64>(req, source, true);
}

int PrintPatrolGroups(const PrintRequest& req, const PrintSource& source) {
    // Patrol groups have 8 numbered places.
    return PrintGroups<8>(req, source, false);
}

int PrintPinSettings(const PrintRequest& req, const PrintSource& source) {
    // The PIN list is what this report is for: it prints the PINs themselves.
    return PrintPins(req, source, "T_ANSHO01", "T_ANSHO02", "M_AnshoSet",
                     [](const std::string& id, int number, const KAIJYOANSHO_REC& p) {
                         // The number prints as three digits ("007"); an unset name prints 16
                         // blanks, an unset PIN 8.
                         return ReportRow{id, text::StrPrintf("%03d", number), OrBlanks(p.NAME, 16),
                                          OrBlanks(p.ANSHO_NO, 8)};
                     });
}

int PrintCardPinSelect(const PrintRequest& req, const PrintSource& source) {
    const int device = req.DEVICE_NO;
    return PrintPins(
        req, source, "T_CARDANSHO01", "T_CARDANSHO02", "M_ANSHOSEL",
        [device](const std::string& id, int number, const KAIJYOANSHO_REC& p) {
            // A mark needs DEVICE_NO within 1 to the size of the entry's device list, with that
            // device's flag set to 1. A DEVICE_NO of 0, or one past the list, marks no row.
            const bool accepted = device >= 1 && device <= static_cast<int>(p.DEVICE.size()) &&
                                  p.DEVICE[static_cast<std::size_t>(device - 1)] == 1;
            return ReportRow{id, text::StrPrintf("%03d", number), accepted ? "○" : " ", OrBlanks(p.NAME, 16)};
        });
}
