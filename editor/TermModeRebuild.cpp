#include "editor/TermModeRebuild.h"

#include <cstdio>
#include <memory>
#include <string>

#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "db/TableTransaction.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"

namespace editor {
namespace {

// Removes a database of this rebuild's own and its journal, in the folder the rebuild walked.
void RemoveDatabaseFile(const os::WalkedName& db) {
    os::RemoveFile(db);
    os::RemoveFile(db.Sibling(db.Name() + "-journal"));
}

// Builds the complete new database at `path` through TermConn (emptied again afterwards): the tables, then
// the default records of the terminal's new mode.
bool BuildDatabase(const os::WalkedName& building, const TERMINFO_REC& changed,
                   const std::vector<sql::TableDef>& tables) {
    RemoveDatabaseFile(building);
    const std::string& path = building.Path();
    if (TermDbCreator::CreateEmptyMdbFile(path) == 0)
        return false;
    auto conn = std::make_shared<sql::Connection>();
    try {
        conn->Open(path, TermDbSchema::Own());
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(conn.get());
        return false;
    }
    TermConn.Reset(std::move(conn));
    bool built = true;
    for (const sql::TableDef& table : tables) {
        if (TermDbCreator::CreateTable(table) != 1) {
            built = false;
            break;
        }
    }
    built = built && CTermInfoTable::WriteTerminalDefaults(changed) == 1;
    TermConn.Reset();
    return built;
}

// Puts the complete database at `building` in the place of `target` together with the M_TERMINFO row: the
// row is written in a management transaction that commits only after the file has moved, and the old file
// is kept under a second name until then so that a failed commit can put it back. Every name is one of the
// folder walked once to the target: another member's link put at the folder's path meanwhile changes nothing.
bool ReplaceDatabase(const os::WalkedName& building, const os::WalkedName& target,
                     const TERMINFO_REC& changed) {
    const os::WalkedName kept = target.Sibling(target.Name() + "." + os::WriterTag() + ".old");
    RemoveDatabaseFile(kept);
    if (!os::LinkFile(target, kept)) {
        std::perror(kept.Path().c_str());
        return false;
    }
    bool moved = false;
    bool committed = false;
    try {
        TableTransaction system(*SystemConn);
        // The mode alone: the name and the stamps stay as any program on the folder left them.
        if (CTermInfoTable().UpdateColumns(changed, TermInfoColumns::Mode()) == 1) {
            moved = os::ReplaceFile(building, target);
            if (!moved)
                std::perror(target.Path().c_str());
            else
                system.Commit();
            committed = moved;
        }
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(SystemConn);
    }
    if (moved && !committed && !os::ReplaceFile(kept, target)) {
        // The old database could not be put back: it stays under the second name rather than being lost.
        std::perror(target.Path().c_str());
        return false;
    }
    os::RemoveFile(kept);
    return committed;
}

}  // namespace

int RebuildTerminalForMode(const TERMINFO_REC& changed) {
    return RebuildTerminalForMode(changed, TermDbSchema::Tables());
}

int RebuildTerminalForMode(const TERMINFO_REC& changed, const std::vector<sql::TableDef>& tables) {
    const auto targetPath = DbPaths::TermDbPath(changed.TERM_ID);
    if (!targetPath)
        return kRebuildFailed;
    const os::WalkedName target(*targetPath);
    // The old database goes only where this user may delete it: refused before anything is built or closed.
    if (!os::MayReplace(target)) {
        std::perror(targetPath->c_str());
        return kOldDatabaseKept;
    }
    // Names of this process's own: another program may change the same terminal's mode at the same time.
    const os::WalkedName building = target.Sibling(target.Name() + "." + os::WriterTag() + ".new");
    CDbAccess::DisconnectTermDb();
    const bool done = BuildDatabase(building, changed, tables) && ReplaceDatabase(building, target, changed);
    RemoveDatabaseFile(building);
    CDbAccess::ConnectTermDb(changed.TERM_ID);
    if (!done)
        return kRebuildFailed;
    if (TERMINFO_REC* entry = FindTermListEntry(changed.TERM_ID))
        *entry = changed;
    return kRebuilt;
}

}  // namespace editor
