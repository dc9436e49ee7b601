// The operations a new registration needs from the terminal-database and registration-data layers.
#include "app/TermSelection.h"

#include "core/DebugLog.h"

namespace term_select {

// Writing the default records of a new terminal and copying another terminal's data into it are not part of
// this program yet: a registration therefore stops after the database file, with the write failure.
RegisterServices DefaultRegisterServices() {
    RegisterServices s;
    s.createDefaultRecords = [](const TERMINFO_REC& rec) {
        WriteDebugLog("### 既定レコード作成なし(%s) ### ", 1, rec.TERM_ID.c_str());
        return 0;
    };
    s.copyTermData = [](std::string_view, std::string_view, std::string_view, std::string_view, int,
                        int& reason) {
        reason = 0;
        return 0;
    };
    return s;
}

}  // namespace term_select
