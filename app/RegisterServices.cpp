// The operations a new registration needs from the terminal-database and registration-data layers.
#include "app/TermSelection.h"

#include "db/CTermInfoTable.h"
#include "regdata/CRegDataConv.h"

namespace term_select {

RegisterServices DefaultRegisterServices() {
    RegisterServices s;
    s.createDefaultRecords = [](const TERMINFO_REC& rec, const std::function<bool()>& fill) {
        return CTermInfoTable().CreateDefaultRecords(rec, fill);
    };
    s.copyTermData = [](std::string_view source, std::string_view dest, std::string_view tenant,
                        std::string_view name, int mode, int& reason) {
        reason = 0;
        return CRegDataConv().CopyTermData(source, dest, tenant, name, mode, &reason);
    };
    return s;
}

}  // namespace term_select
