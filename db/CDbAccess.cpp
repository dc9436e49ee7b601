/*
 * Opens, closes and reports errors for the process-wide connection slots. Each connect builds a
 * fresh sql::Connection and opens it through OpenInto, which reports a thrown sql::Error via
 * ReportAdoErrors and returns false; only then is the slot's content decided: terminal slots stay
 * empty on failure, while the system slot takes the unopened object. Disconnects go through
 * CloseSlot: TermConn is reset only after a successful close, the card-search and CSV slots
 * always, and the system slot never. CodeMeaning turns a COM-style code into the text
 * PrintComError shows.
 */
#include "db/CDbAccess.h"

#include <cstdio>
#include <memory>

#include "core/DebugLog.h"
#include "db/DbPaths.h"
#include "db/SystemDbSchema.h"
#include "db/TermDbSchema.h"

namespace {

constexpr unsigned long kInvalidPointer = 0x80004003UL;  // what using an empty connection reference gives
constexpr unsigned long kUnspecifiedFailure = 0x80004005UL;
constexpr unsigned long kInterfaceFacility = 4;
constexpr unsigned long kFirstInterfaceCode = 512;

// Splits the code into the failure bit (bit 31), the facility (bits 16-28) and the low 16 bits.
// Example: 0x80040205 has the failure bit set, facility 4 and low 0x205 = 517, giving "IDispatch
// error #5"; a low of exactly 512 falls through to the unknown form.
std::string CodeMeaning(unsigned long code) {
    if (code == kInvalidPointer) {
        return "Invalid pointer";
    }
    const unsigned long low = code & 0xFFFFUL;
    const bool failure = (code & 0x80000000UL) != 0;
    const unsigned long facility = (code >> 16) & 0x1FFFUL;
    if (failure && facility == kInterfaceFacility && low > kFirstInterfaceCode) {
        return "IDispatch error #" + std::to_string(low - kFirstInterfaceCode);
    }
    char buf[40];
    // With no width the 0 flag pads nothing, so 0x80004005 prints as "Unknown error 0x80004005";
    // the 40-byte buffer holds even a 16-digit value.
    std::snprintf(buf, sizeof buf, "Unknown error 0x%0lX", code);
    return buf;
}

enum class Access { ReadWrite, ReadOnly };

// Opens a fresh connection object on an existing file. On failure the errors are reported and the object is
// handed back unopened, so that the caller decides whether the slot keeps it.
// The connection uses the file only while its schema is exactly `own`.
bool OpenInto(const std::shared_ptr<sql::Connection>& conn, const std::string& path,
              const sql::OwnSchemaRef& own, Access access = Access::ReadWrite) {
    try {
        if (access == Access::ReadOnly) {
            conn->OpenReadOnly(path, own);
        } else {
            conn->Open(path, own);
        }
        return true;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(conn.get());
        return false;
    }
}

int ConnectTermSlot(DbConnection& slot, std::string_view termId, const sql::OwnSchemaRef& own,
                    Access access = Access::ReadWrite) {
    // Empties the slot first, so any failure below, an ID that names no file included, leaves it
    // empty instead of holding the earlier connection.
    slot.Reset();
    const auto path = DbPaths::TermDbPath(termId);
    if (!path) {
        return 0;
    }
    auto conn = std::make_shared<sql::Connection>();
    if (!OpenInto(conn, *path, own, access)) {
        return 0;
    }
    // Only a connection that opened enters the slot.
    slot.Reset(std::move(conn));
    return 1;
}

// Closes what the slot holds; true when there was nothing to close or the close went through.
bool CloseSlot(const DbConnection& slot) {
    if (slot.IsEmpty()) {
        return true;
    }
    try {
        slot->Close();
        return true;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(slot);
        return false;
    }
}

void DisconnectVisitSlot(DbConnection& slot) {
    // The close result is dropped: the slot is emptied even when the close threw, unlike
    // DisconnectTermDb.
    CloseSlot(slot);
    slot.Reset();
}

}  // namespace

void PrintComError(const ComError& error) {
    std::printf("Error\n");
    std::printf("\tCode = %08lx\n", error.code);
    std::printf("\tCode meaning = %s\n", CodeMeaning(error.code).c_str());
    std::printf("\tSource = %s\n", error.source.c_str());
    std::printf("\tDescription = %s\n", error.description.c_str());
    std::fflush(stdout);
}

int CDbAccess::ReportAdoErrors(const DbConnection& conn) {
    return ReportAdoErrors(conn.Get());
}

int CDbAccess::ReportAdoErrors(const sql::Connection* conn) {
    if (conn == nullptr) {
        // An empty slot yields one invalid-pointer report instead of an error list.
        PrintComError(ComError{kInvalidPointer, {}, {}});
        return 0;
    }
    for (const sql::ErrorItem& e : conn->Errors()) {
        std::printf("Error #%ld\n", e.number);
        std::printf(" %s\n", e.description.c_str());
        std::printf(" (Source: %s)\n", e.source.c_str());
        std::printf(" (SQL State: %s)\n", e.sqlState.c_str());
        std::printf(" (NativeError: %ld)\n", e.nativeError);
    }
    std::fflush(stdout);
    return 0;
}

int CDbAccess::ReportFailure(const std::exception& failure) {
    // The exception text goes out as the description, under the unspecified-failure code
    // 0x80004005.
    PrintComError(ComError{kUnspecifiedFailure, {}, failure.what()});
    return 0;
}

int CDbAccess::ConnectSystemDb() {
    const std::string path = DbPaths::SystemDbPath();
    WriteDebugLog("MDB接続(SYSTEM) NAME:%s", 1, path.c_str());
    auto conn = std::make_shared<sql::Connection>();
    const int result = OpenInto(conn, path, install::SystemDbOwnSchema()) ? 1 : 0;
    // The slot takes the new object whether it opened or not, replacing any earlier system
    // connection.
    SystemConn.Reset(std::move(conn));
    WriteDebugLog("MDB接続結果(SYSTEM) RETE:%d", 1, result);
    return result;
}

void CDbAccess::DisconnectSystemDb() {
    // Nothing is logged when nothing is connected; after closing, the slot is not reset and keeps
    // the closed object.
    if (SystemConn.IsEmpty()) {
        return;
    }
    WriteDebugLog("MDB切断(%s)", 1, "SYSTEM");
    const int result = CloseSlot(SystemConn) ? 1 : 0;
    WriteDebugLog("MDB切断結果　(SYSTEM) RETE:%d", 1, result);
}

int CDbAccess::ConnectTermDb(std::string_view termId) {
    const auto path = DbPaths::TermDbPath(termId);
    // The path is computed here only for the log; ConnectTermSlot looks it up again and connects
    // nothing when there is none.
    WriteDebugLog("MDB接続(TERM) NAME:%s", 1, path ? path->c_str() : "");
    const int result = ConnectTermSlot(TermConn, termId, TermDbSchema::Own());
    WriteDebugLog("MDB接続結果(TERM) RETE:%d", 1, result);
    return result;
}

void CDbAccess::DisconnectTermDb() {
    if (TermConn.IsEmpty()) {
        WriteDebugLog("MDB切断結果(TERM) RETE:%d", 1, 1);
        return;
    }
    WriteDebugLog("MDB切断(%s)", 1, "TERM");
    if (!CloseSlot(TermConn)) {
        // The slot keeps the object; the next connect releases it.
        WriteDebugLog("MDB切断結果(TERM) RETE:%d", 1, 0);
        return;
    }
    TermConn.Reset();
    WriteDebugLog("MDB切断結果(TERM) RETE:%d", 1, 1);
}

int CDbAccess::ConnectCardSearchDb(std::string_view termId) {
    // The card search and its reports only read, one terminal database after the other.
    return ConnectTermSlot(CardSearchConn, termId, TermDbSchema::Own(), Access::ReadOnly);
}

void CDbAccess::DisconnectCardSearchDb() {
    DisconnectVisitSlot(CardSearchConn);
}

int CDbAccess::ConnectCsvDb(std::string_view termId) {
    return ConnectTermSlot(CsvConn, termId, TermDbSchema::Own());
}

void CDbAccess::DisconnectCsvDb() {
    DisconnectVisitSlot(CsvConn);
}

void CDbAccess::UpdateOrAddRow(sql::Connection& conn, std::string_view table, std::string_view clause,
                               const sql::Params& params, const std::vector<std::string>& names,
                               const std::vector<sql::Value>& values) {
    // Any sql::Error from opening the table, updating or adding passes to the caller, since
    // nothing here catches it.
    sql::Recordset rs = sql::Recordset::OpenTable(conn, table, clause, params);
    if (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Update(names, values);
    } else {
        rs.AddNew(names, values);
    }
}
