// Registration of a new terminal: its M_TERMINFO row and the default records of its database. Defined here,
// with the table classes it writes through, rather than beside the rest of CTermInfoTable in db/.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TableTransaction.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/COutputDevTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CSignalTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokMailTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "db/tables/CTokuteibiTable.h"
#include "platform/text/Text.h"
#include "platform/ui/App.h"
#include "platform/ui/WaitCursor.h"

namespace {

// What every default row of a new terminal is made from.
struct NewTerminal {
    const TERMINFO_REC& info;
    std::string stamp;  // one creation time for every row
};

bool TermConstructRow(const NewTerminal& t) {
    const CTermConstructTable table;
    TERMCONSTRUCT_REC rec{};
    rec.TERM_ID = t.info.TERM_ID;
    table.InitRecord(rec);
    return table.InsertRecord(rec) == 1;
}

bool KeibisakiRow(const NewTerminal& t) {
    const CKeibisakiTable table;
    KEIBISAKI_REC rec;
    table.InitRecord(&rec);
    rec.TERM_ID = t.info.TERM_ID;
    rec.TENANTO_ID = t.info.TENANTO_ID;
    rec.KEIBISAKI_NO = "01";
    rec.KEIBISAKI_NAME = t.info.TERM_NAME;
    // The short name holds 24 bytes: cut on a character boundary, never inside a two-byte character.
    rec.KEIBISAKI_RNAME = text::Cp932Truncate(t.info.TERM_NAME, KEIBISAKI_REC::KEIBISAKI_RNAME_LEN);
    rec.UPDATE = t.stamp;
    return table.InsertRecord(&rec) == 1;
}

bool KihonRow(const NewTerminal& t) {
    const CKihonTable table;
    KIHON_REC rec;
    table.InitRecord(&rec);
    rec.TERM_ID = t.info.TERM_ID;
    rec.TENANTO_ID = t.info.TENANTO_ID;
    rec.BUKKEN_NAME = t.info.TERM_NAME;
    rec.PD_UMU = static_cast<std::uint8_t>(t.info.TUHO_MODE);
    if (t.info.TUHO_MODE == 3) {
        rec.TUHOSAKI_COMMFORM_A = 5;
        rec.TUHOSAKI_COMMFORM_B = 5;
        rec.TUHOSAKI_COMMFORM_C = 5;
    }
    if (t.info.TUHO_MODE == 2 || t.info.TUHO_MODE == 3) {
        rec.KEYBOX_ERIA = 1;
    }
    rec.UPDATE = t.stamp;
    return table.WriteRecord(&rec) == 1;
}

// Rows numbered 1..count of one table, each from the table's own defaults; stops at the first failing row.
template <class Table, class Rec, class Number, class Write>
bool NumberedRows(const NewTerminal& t, int count, Number number, Write write) {
    const Table table;
    for (int n = 1; n <= count; ++n) {
        Rec rec;
        table.InitRecord(&rec);
        rec.TERM_ID = t.info.TERM_ID;
        rec.UPDATE = t.stamp;
        number(rec, n);
        if (write(table, rec) != 1) {
            return false;
        }
    }
    return true;
}

bool TokMailRows(const NewTerminal& t) {
    return NumberedRows<CTokMailTable, TOKMAIL_REC>(
        t, 20, [](TOKMAIL_REC& r, int n) { r.MAIL_NO = static_cast<std::uint8_t>(n); },
        [](const CTokMailTable& table, const TOKMAIL_REC& r) { return table.WriteRecord(&r); });
}

// The terminal's own channels ("T01") of one channel table.
template <class Table, class Rec, std::size_t kCount>
bool TermChannelRows(const NewTerminal& t) {
    return NumberedRows<Table, Rec>(
        t, static_cast<int>(kCount),
        [](Rec& r, int n) {
            r.SOUCHI_ID = "T01";
            r.CHID = static_cast<std::uint8_t>(n);
        },
        [](const Table& table, const Rec& r) { return table.WriteRecord(&r); });
}

bool KaijyoAnshoRows(const NewTerminal& t) {
    return NumberedRows<CKaijyoAnshoTable, KAIJYOANSHO_REC>(
        t, static_cast<int>(CKaijyoAnshoTable::kMaxRecords),
        [](KAIJYOANSHO_REC& r, int n) { r.ERIA_NO = static_cast<std::uint8_t>(n); },
        [](const CKaijyoAnshoTable& table, const KAIJYOANSHO_REC& r) { return table.InsertRecord(&r); });
}

// One row per terminal from the table's defaults, stamped unless `kStamped` is false.
template <class Table, class Rec, bool kStamped = true>
bool TermRow(const NewTerminal& t) {
    const Table table;
    Rec rec;
    table.InitRecord(&rec);
    rec.TERM_ID = t.info.TERM_ID;
    if (kStamped) {
        rec.UPDATE = t.stamp;
    }
    return table.WriteRecord(&rec) == 1;
}

// The 8 patrol groups, then the 64 tenant groups from the same record. Every row of a family is tried even
// after one fails; a failed patrol family skips the tenant groups.
bool GroupRows(const NewTerminal& t) {
    const CGroupTable table;
    GRP_REC rec;
    table.InitRecord(&rec);
    rec.TERM_ID = t.info.TERM_ID;
    rec.UPDATE = t.stamp;
    const auto family = [&](int selector, std::size_t count) {
        bool all = true;
        for (std::size_t n = 1; n <= count; ++n) {
            rec.GRP_NO = static_cast<std::uint8_t>(n);
            all = table.WriteRecord(selector, &rec) == 1 && all;
        }
        return all;
    };
    return family(CGroupTable::kJyunkai, CGroupTable::kMaxJyunkaiGroups) &&
           family(CGroupTable::kTenanto, CGroupTable::kMaxTenantoGroups);
}

bool CardCountRow(const NewTerminal& t) {
    const CCardTable table;
    CARDCOUNT_REC rec;
    table.InitCardCount(&rec);
    rec.TERM_ID = t.info.TERM_ID;
    rec.UPDATE = t.stamp;
    return table.InsertCardCount(&rec) == 1;
}

// The default records in the order they are written.
constexpr auto kDefaultRecords = std::to_array<bool (*)(const NewTerminal&)>({
    TermConstructRow, KeibisakiRow, KihonRow, TokMailRows,
    TermChannelRows<CInputDevTable, INPUTDEV_REC, CInputDevTable::kTermChannels>,
    TermChannelRows<COutputDevTable, OUTPUTDEV_REC, COutputDevTable::kTermContacts>,
    TermRow<CSignalTable, SIGNAL_REC>, KaijyoAnshoRows, TermRow<CTokKaisenTable, TOKKAISEN_REC>,
    TermRow<CTokuteiOutTable, TOKUTEI_OUT_REC>, GroupRows, CardCountRow,
    TermRow<CScheduleTable, SCHEDULE_REC>, TermRow<CTokuteibiTable, TOKUTEIBI_REC>,
    TermRow<CNyutaiTable, NYUTAI_REC>, TermRow<CAddressTable, ADDRESS_REC>,
    TermRow<CMailTable, MAIL_REC, false>,  // the mail settings keep an empty stamp
});

// Takes back what the terminal side committed when the registration then failed: every row of the terminal
// in every table, in one transaction. A fill that closed TermConn leaves nothing to do here: the caller's
// mark removes the whole file.
void RemoveTerminalRows(const std::string& termId) {
    if (TermConn.IsEmpty()) {
        return;
    }
    try {
        sql::Connection& conn = *TermConn;
        TableTransaction transaction(conn);
        for (const sql::TableDef& table : TermDbSchema::Tables()) {
            conn.Execute("DELETE FROM " + sql::QuoteIdent(table.name) + " WHERE TERM_ID = ?", {termId});
        }
        transaction.Commit();
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(TermConn);
    }
}

}  // namespace

int CTermInfoTable::WriteTerminalDefaults(const TERMINFO_REC& rec) {
    try {
        TableTransaction term(*TermConn);
        const NewTerminal terminal{rec, FormatNowCompact()};
        for (const auto& write : kDefaultRecords) {
            if (!write(terminal)) {
                return 0;
            }
        }
        term.Commit();
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(TermConn);
        return 0;
    }
}

int CTermInfoTable::CreateDefaultRecords(const TERMINFO_REC& rec, const std::function<bool()>& fill) {
    // The M_TERMINFO row is added first (an ID registered already is refused there) and commits last, after
    // the terminal's own rows: the terminal is registered only once everything of it is written, and a
    // caller's mark of the unfinished registration removes the file of one that never got that far.
    std::optional<TableTransaction> system;
    try {
        system.emplace(*SystemConn);
        if (!AddRecord(rec)) {
            return 0;
        }
    } catch (const sql::Error&) {
        ReportAdoErrors(SystemConn);
        return 0;
    }
    if (WriteTerminalDefaults(rec) == 0) {
        return 0;
    }
    bool registered = !fill || fill();
    if (registered) {
        try {
            system->Commit();
        } catch (const sql::Error&) {
            ReportAdoErrors(SystemConn);
            registered = false;
        }
    }
    if (!registered) {
        RemoveTerminalRows(rec.TERM_ID);
        return 0;
    }
    return 1;
}

int CTermInfoTable::CreateTerminalDatabase(const TERMINFO_REC& rec, const std::function<bool()>& fill) {
    std::optional<ui::WaitCursor> waiting;
    if (ui::App::Instance() != nullptr) {
        waiting.emplace();
    }
    // A registered terminal's database is never replaced: the registration fails before any file is touched.
    TERMINFO_REC registered{};
    registered.TERM_ID = rec.TERM_ID;
    if (ReadRecord(registered) != 0) {
        return 0;
    }
    // From before the file is made until the row has committed; a failure (or a crash) before then takes the
    // file away again.
    const UnfinishedRegistration mark(rec.TERM_ID);
    if (!mark.IsMarked() || TermDbCreator::CreateTermDb(rec.TERM_ID) != TermDbCreator::kDone) {
        return 0;
    }
    if (ConnectTermDb(rec.TERM_ID) == 0 || CreateDefaultRecords(rec, fill) == 0) {
        DisconnectTermDb();
        return 0;
    }
    const int count = ReadAllRecords(TermListEntries());
    if (count >= 0) {
        TermCount = count;
    }
    return 1;
}
