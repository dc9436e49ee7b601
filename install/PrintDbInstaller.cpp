/*
 * Writes the print work tables and the report layout rows into Prt_Data.mdb. Install either
 * updates an existing file in place or builds a new database under NewFile's temporary name and
 * then publishes it. In both cases Lay does the writing inside one transaction, and any exception
 * rolls that transaction back before it is rethrown.
 */
#include "install/PrintDbInstaller.h"

#include "db/PrintDbSchema.h"
#include "install/NewFile.h"
#include "install/ReportLayouts.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"

namespace install {

namespace {

bool HasTable(sql::Connection& conn, const std::string& name) {
    const sql::Recordset rs(conn, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {name});
    return rs.RecordCount() > 0;
}

// Adds what is missing and replaces the layouts, all in one transaction.
void Lay(sql::Connection& conn) {
    conn.BeginTrans();
    try {
        for (const sql::TableDef& def : PrintWorkTableDefs()) {
            if (!HasTable(conn, def.name)) {
                sql::CreateTable(conn, def);
            }
        }
        if (!HasTable(conn, kReportLayoutTable)) {
            sql::CreateTable(conn, ReportLayoutTableDef());
        }
        // Emptied before refilling so that layouts dropped from ReportLayouts do not remain; since
        // this runs inside the transaction, a failure leaves the old rows as they were.
        conn.Execute(std::string("DELETE FROM ") + kReportLayoutTable);
        for (const report::ReportLayout& l : ReportLayouts()) {
            sql::InsertOne(conn,
                           std::string("INSERT INTO ") + kReportLayoutTable +
                               " (MACRO, TITLE, HEADER, LANDSCAPE, SECTIONS) VALUES (?, ?, ?, ?, ?)",
                           {l.macro, l.title, sql::Num(l.header ? 1 : 0), sql::Num(l.landscape ? 1 : 0),
                            report::FormatSections(l.sections)});
        }
        conn.CommitTrans();
    } catch (...) {
        if (conn.TransactionDepth() > 0) {
            conn.RollbackTrans();
        }
        throw;
    }
}

}  // namespace

bool PrintDbInstaller::Install(const std::filesystem::path& programDir) {
    const std::filesystem::path folder = programDir / kFolder;
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / kFileName;
    if (std::filesystem::exists(target)) {
        sql::Connection conn;
        conn.Open(target.string(), PrintDbOwnSchema());
        Lay(conn);
        return false;
    }
    NewFile file(target);
    {
        // The connection is scoped to this block so the database is closed before Publish syncs
        // the temporary file and links it into place.
        sql::Connection conn;
        conn.Create(file.TempPath().string());
        Lay(conn);
    }
    // Returns false when another process created the target in the meantime; NewFile's destructor
    // then removes the temporary file.
    return file.Publish();
}

}  // namespace install
