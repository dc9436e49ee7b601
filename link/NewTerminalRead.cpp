#include "link/NewTerminalRead.h"

#include <optional>

#include "db/CTermInfoTable.h"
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
