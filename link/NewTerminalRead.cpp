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
    // both files or neither, a crash included. The import's own transaction nests in it.
    TERMINFO_REC row;
    row.TERM_ID = read.TERM_ID;
    const bool committed = CommitWithSystemDb(TermConn, [&] {
        CTermInfoTable info(TermConn);
        if (info.ReadRecord(row) <= 0) {
            return false;
        }
        row.TENANTO_ID = read.TENANTO_ID;
        row.TERM_NAME = read.TERM_NAME;
        row.LAST_UPDATE = read.LAST_UPDATE;
        row.LAST_READDATE = read.LAST_READDATE;
        return info.WriteRecord(row) == 1 && CRegDataConv().ImportRegRecords(row.TERM_ID, records) == 1;
    });
    if (!committed) {
        return std::nullopt;
    }
    return row;
}
