#include "editor/PageWrite.h"

#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/SystemDbAttachment.h"
#include "db/TableTransaction.h"
#include "db/TermList.h"

namespace editor {

bool UpdateDeviceConfig(const std::function<void(TERMCONSTRUCT_REC&)>& change, const std::string& stamp,
                        TERMCONSTRUCT_REC* written) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = CurrentTerminal.TERM_ID;
    const CTermConstructTable table;
    if (table.ReadRecord(config) != 1)
        return false;
    change(config);
    config.UPDATE = stamp;
    if (table.UpdateRecord(config) != 1)
        return false;
    if (written != nullptr)
        *written = config;
    return true;
}

const char* WriteWithItemStamp(int item, const std::string& stamp, const std::function<const char*()>& rows,
                               const char* const& thrown) {
    const auto slot = static_cast<std::size_t>(item);
    if (item < 0 || slot >= TERMINFO_REC::kItemCount)
        return kTermInfoFailed;
    // The item stamp lives in the management database: attached, it commits with the page's rows.
    const SystemDbAttachment system(TermConn);
    if (!system.IsAttached())
        return kTermInfoFailed;
    bool stamping = false;
    try {
        TableTransaction transaction(*TermConn);
        if (const char* failure = rows(); failure != nullptr)
            return failure;
        stamping = true;
        // The item's own stamp alone: what another program stored in the row since this one selected the
        // terminal (a new name, other stamps) stays.
        TERMINFO_REC terminal = CurrentTerminal;
        terminal.LAST_UPDATE[slot] = stamp;
        if (CTermInfoTable(TermConn).UpdateColumns(terminal, TermInfoColumns::ItemStamp(slot)) != 1)
            return kTermInfoFailed;
        transaction.Commit();
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(TermConn);
        return stamping ? kTermInfoFailed : thrown;
    }
    CurrentTerminal.LAST_UPDATE[slot] = stamp;
    if (TERMINFO_REC* entry = FindTermListEntry(CurrentTerminal.TERM_ID))
        entry->LAST_UPDATE[slot] = stamp;
    return nullptr;
}

}  // namespace editor
