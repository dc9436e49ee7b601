#include "link/NewTerminalRead.h"

#include "db/CTermInfoTable.h"
#include "db/SystemDbAttachment.h"
#include "regdata/CRegDataConv.h"

NewTerminalRead RegisterReadTerminal(const TERMINFO_REC& rec, regrec::ConstSlots records) {
    // The import runs inside the registration, once the file and the default records are in place.
    std::optional<bool> imported;
    const auto import = [&] {
        imported = CRegDataConv().ImportRegRecords(rec.TERM_ID, records) == 1;
        return *imported;
    };
    if (CTermInfoTable().CreateTerminalDatabase(rec, import) == 1) {
        return NewTerminalRead::Registered;
    }
    return imported == false ? NewTerminalRead::NotImported : NewTerminalRead::NotCreated;
}

std::optional<TERMINFO_REC> UpdateReadTerminal(const TERMINFO_REC& read, regrec::ConstSlots records) {
    // As a restore does: the row and the records commit in one transaction of TermConn, so SQLite commits
    // both files or neither, a crash included. The import's own transaction nests in it. Of the row only the
    // columns the read sets: the mode and the write stamp stay as any program left them.
    const TermInfoColumns readColumns = TermInfoColumns::TenantId() | TermInfoColumns::Name() |
                                        TermInfoColumns::ItemStamps() | TermInfoColumns::ReadDate();
    TERMINFO_REC row;
    row.TERM_ID = read.TERM_ID;
    const bool committed = CommitWithSystemDb(TermConn, [&] {
        CTermInfoTable info(TermConn);
        return info.UpdateColumns(read, readColumns) == 1 && info.ReadRecord(row) == 1 &&
               CRegDataConv().ImportRegRecords(row.TERM_ID, records) == 1;
    });
    if (!committed) {
        return std::nullopt;
    }
    return row;
}
