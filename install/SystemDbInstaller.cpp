/*
 * Creates the management database at NewFile's temporary path and builds both tables in one
 * transaction before publishing it under the final name. When the file already exists, it returns
 * false without touching anything.
 */
#include "install/SystemDbInstaller.h"

#include "db/SystemDbSchema.h"
#include "install/NewFile.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"

namespace install {

bool SystemDbInstaller::Install(const std::filesystem::path& programDir) {
    const std::filesystem::path folder = programDir / kFolder;
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / kFileName;
    if (std::filesystem::exists(target)) {
        return false;
    }
    NewFile file(target);
    {
        // The block ends the connection's lifetime before Publish renames the file.
        sql::Connection conn;
        conn.Create(file.TempPath().string());
        conn.BeginTrans();
        sql::CreateTable(conn, TermInfoTableDef());
        sql::CreateTable(conn, UserTableDef());
        conn.CommitTrans();
    }
    return file.Publish();
}

}  // namespace install
