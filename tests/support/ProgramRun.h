// A change to the databases run as the program runs it, for the tests that run one again and again in forked
// children from one saved state of the program folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermList.h"

namespace program_run {

// `change` with the management database open and the terminal list loaded before it, as at any time the
// program runs, and every connection closed after it.
inline std::function<bool()> AsTheProgram(std::function<bool()> change) {
    return [change = std::move(change)] {
        CDbAccess::ConnectSystemDb();
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
        const bool done = change();
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn}) {
            slot->Reset();
        }
        return done;
    };
}

// Registers a terminal as the terminal selection does: its database, its list row and its default records.
// TermConn is left on its database. true when registered.
inline bool Register(const std::string& id, const std::string& tenant, const std::string& name, int mode) {
    TERMINFO_REC rec;
    rec.TERM_ID = id;
    rec.TENANTO_ID = tenant;
    rec.TERM_NAME = name;
    rec.TUHO_MODE = mode;
    return CTermInfoTable().CreateTerminalDatabase(rec) == 1;
}

// Puts the folder back as its saved copy holds it.
inline void PutBack(const std::string& folder, const std::string& saved) {
    std::filesystem::remove_all(folder);
    std::filesystem::copy(saved, folder);
}

}  // namespace program_run
