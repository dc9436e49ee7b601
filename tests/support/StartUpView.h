// What a fresh start-up shows of the registered terminals, for the crash tests: the terminal list after
// start-up has settled the unfinished changes of registration, and the files of the database folder.
#pragma once

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"

namespace start_up_view {

// Opens SystemConn, settles the marks and loads TermList as start-up does; one line per listed terminal.
inline std::string ListedTerminals() {
    std::ostringstream out;
    if (CDbAccess::ConnectSystemDb() != 1) {
        return "management database not opened\n";
    }
    UnfinishedRegistration::SettleAll();
    TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
    for (std::int32_t i = 0; i < TermCount; ++i) {
        const TERMINFO_REC& e = TermList[static_cast<std::size_t>(i)];
        out << "list " << e.TERM_ID << ' ' << e.TENANTO_ID << ' ' << e.TERM_NAME << ' ' << e.TUHO_MODE
            << '\n';
    }
    return out.str();
}

// The names of the files in `folder`, sorted, without SQLite's own journals: a kill may leave one that holds
// nothing yet, or a super-journal that no database names yet; neither is part of a database.
inline std::set<std::string> DatabaseFiles(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (!name.ends_with("-journal") && name.find("-mj") == std::string::npos) {
            files.insert(name);
        }
    }
    return files;
}

}  // namespace start_up_view
