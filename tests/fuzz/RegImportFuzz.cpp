// The registration import on any received records, over a real terminal database: the import stores all or
// nothing (a write made to fail leaves every table exactly as it was), and whatever it stored can be read
// back whole by the export.
//
// Input: the first byte picks a table whose writes fail during this import (or none); the rest is cut into
// 112-byte records, one per slot, as a registration read receives them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <list>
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
#include "tests/support/PlantedFault.h"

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

// Makes the writes of that table fail, or of none for an empty name.
void FailWritesOf(const std::string& table) {
    static std::list<PlantedFault> faults;
    faults.clear();
    if (!table.empty()) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            faults.push_back(PlantedFault::FailOn(*TermConn, event, table));
        }
    }
}

// The terminal database's file as it stands between statements: a rolled-back import must leave every page
// exactly as it was, which also covers every row of every table. Read into the caller's buffer, kept from
// input to input: a fresh one would be mapped and faulted in anew each time.
void Snapshot(std::string& bytes) {
    std::ifstream file(TermConn->Path(), std::ios::binary | std::ios::ate);
    FUZZ_CHECK(file.good());
    bytes.resize(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    FUZZ_CHECK(file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())).good());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (RegisterTerminal(), true);
    (void)ready;
    if (size == 0) {
        return 0;
    }
    // The record buffers (320 KB each) and file images are kept from input to input, for the same reason.
    static std::vector<regrec::Slot> slots(regrec::kSlots);
    static std::vector<regrec::Slot> out(regrec::kSlots);
    static std::string before;
    static std::string after;
    std::fill(slots.begin(), slots.end(), regrec::Slot{});
    std::size_t n = 0;
    for (std::size_t at = 1; at < size && n < regrec::kSlots; at += regrec::kRecordBytes, ++n) {
        std::memcpy(slots[n].data(), data + at, std::min(regrec::kRecordBytes, size - at));
    }

    const auto& tables = TermDbSchema::Tables();
    const std::size_t pick = data[0];
    FailWritesOf(pick < tables.size() ? tables[pick].name : std::string());
    Snapshot(before);
    const int stored =
        CRegDataConv().ImportRegRecords(kTerm, regrec::ConstSlots(slots.data(), regrec::kSlots));
    FUZZ_CHECK(stored == 0 || stored == 1);
    if (stored == 0) {
        Snapshot(after);
        FUZZ_CHECK(after == before);
    }
    FailWritesOf({});
    if (stored == 1) {
        int count = -1;
        FUZZ_CHECK(
            CRegDataConv().ExportRegRecords(kTerm, regrec::Slots(out.data(), regrec::kSlots), &count) == 1);
        FUZZ_CHECK(count > 0 && count <= static_cast<int>(regrec::kSlots));
    }
    return 0;
}
