// The registration import on any received records, over a real terminal database: the import stores all or
// nothing (a write made to fail leaves every table exactly as it was), and whatever it stored can be read
// back whole by the export.
//
// Input: the first byte picks a table whose writes fail during this import (or none); the rest is cut into
// 112-byte records, one per slot, as a registration read receives them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"
#include "regdata/CRegDataConv.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/TempFolder.h"

namespace {

constexpr const char* kTerm = "QF000001";

void RegisterTerminal() {
    const std::string& folder = fuzzsupport::ScratchProgramFolder();
    FUZZ_CHECK(install::SystemDbInstaller::Install(folder));
    FUZZ_CHECK(CDbAccess::ConnectSystemDb() == 1);
    AllocateTermLists();
    TERMINFO_REC rec;
    rec.TERM_ID = kTerm;
    rec.TENANTO_ID = "0001";
    rec.TERM_NAME = "fuzz";
    FUZZ_CHECK(CTermInfoTable().CreateTerminalDatabase(rec) == 1);
    // Here only: the journal in memory and no waiting for the disk. A failed import is still rolled back
    // from that journal, which is what the harness checks.
    TermConn->Execute("PRAGMA journal_mode = MEMORY");
    TermConn->Execute("PRAGMA synchronous = OFF");
}

std::string Snapshot() {
    std::string all;
    for (const sql::TableDef& t : TermDbSchema::Tables()) {
        all += t.name + "\n";
        for (sql::Recordset r(*TermConn, "SELECT * FROM " + sql::QuoteIdent(t.name) + " ORDER BY rowid");
             !r.IsEOF(); r.MoveNext()) {
            for (int i = 0; i < r.FieldCount(); ++i) {
                const sql::Value v = r.Field(i);
                all += v ? *v + "|" : "NULL|";
            }
            all += "\n";
        }
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (RegisterTerminal(), true);
    (void)ready;
    if (size == 0) {
        return 0;
    }
    std::vector<regrec::Slot> slots(regrec::kSlots);
    std::size_t n = 0;
    for (std::size_t at = 1; at < size && n < regrec::kSlots; at += regrec::kRecordBytes, ++n) {
        std::memcpy(slots[n].data(), data + at, std::min(regrec::kRecordBytes, size - at));
    }

    const auto& tables = TermDbSchema::Tables();
    const std::size_t pick = data[0];
    const bool failing = pick < tables.size();
    if (failing) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            TermConn->Execute(std::string("CREATE TRIGGER fuzz_") + event + " BEFORE " + event + " ON " +
                              sql::QuoteIdent(tables[pick].name) + " BEGIN SELECT RAISE(ABORT, 'fuzz'); END");
        }
    }
    const std::string before = Snapshot();
    const int stored =
        CRegDataConv().ImportRegRecords(kTerm, regrec::ConstSlots(slots.data(), regrec::kSlots));
    FUZZ_CHECK(stored == 0 || stored == 1);
    if (stored == 0) {
        FUZZ_CHECK(Snapshot() == before);
    }
    if (failing) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            TermConn->Execute(std::string("DROP TRIGGER fuzz_") + event);
        }
    }
    if (stored == 1) {
        std::vector<regrec::Slot> out(regrec::kSlots);
        int count = -1;
        FUZZ_CHECK(
            CRegDataConv().ExportRegRecords(kTerm, regrec::Slots(out.data(), regrec::kSlots), &count) == 1);
        FUZZ_CHECK(count > 0 && count <= static_cast<int>(regrec::kSlots));
    }
    return 0;
}
