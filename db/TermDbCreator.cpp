#include "db/TermDbCreator.h"

#include <cstdio>

#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "db/TermDbSchema.h"
#include "platform/os/FileReplace.h"

int TermDbCreator::CreateEmptyMdbFile(const std::string& path) {
    try {
        sql::Connection conn;
        conn.Create(path);
        conn.Close();
        return 1;
    } catch (const sql::Error& e) {
        const std::string description = e.Items().empty() ? e.what() : e.Items().front().description;
        std::printf("%s\n", description.c_str());
        std::fflush(stdout);
        return 0;
    }
}

int TermDbCreator::RecreateTermDbFile(std::string_view termId) {
    const auto path = DbPaths::TermDbPath(termId);
    if (!path) {
        return 0;
    }
    // Whether the deletion worked shows in the creation, which refuses an existing file. A file this user may
    // not write is not deleted (os::MayReplace), and neither is its journal. A rollback journal left by a
    // crash goes with its database: SQLite would otherwise play it back into the new file.
    if (os::MayReplace(*path)) {
        sql::RemoveFile(*path);
        sql::RemoveFile(*path + "-journal");
    }
    return CreateEmptyMdbFile(*path);
}

int TermDbCreator::CreateTermDb(std::string_view termId) {
    return CreateTermDb(termId, TermDbSchema::Tables());
}

int TermDbCreator::CreateTermDb(std::string_view termId, const std::vector<sql::TableDef>& tables) {
    if (RecreateTermDbFile(termId) == 0) {
        return kFileFailed;
    }
    if (CDbAccess::ConnectTermDb(termId) == 0) {
        return kConnectFailed;
    }
    bool allCreated = true;
    for (const sql::TableDef& table : tables) {
        if (CreateTable(table) != 1) {
            allCreated = false;
            break;
        }
    }
    CDbAccess::DisconnectTermDb();
    return allCreated ? kDone : kTableFailed;
}

int TermDbCreator::CreateTable(const sql::TableDef& table) {
    try {
        sql::CreateTable(*TermConn, table);
        return 1;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(TermConn);
        return 0;
    }
}
