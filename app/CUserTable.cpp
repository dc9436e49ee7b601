/*
 * Reads and writes the accounts of M_USER over SystemConn. Each operation catches sql::Error,
 * hands the connection to ReportAdoErrors and returns the failure as its result (0, or -1 for the
 * list), so callers test the return value instead of catching. ReadRow fills a USER_REC from the
 * current row and is shared by the single read and the list read.
 */
#include "app/CUserTable.h"

#include <string>
#include <vector>

#include "platform/text/Text.h"

namespace {

// Same order as the values WriteRecord builds: name, password, authority, display flag.
const std::vector<std::string> kColumns{"USER_NAME", "USER_PASS", "USER_KENGEN", "USER_DSPFLG"};

// A NULL column leaves its field unchanged. The stored password is a hash and is kept whole.
void ReadRow(const sql::Recordset& rs, USER_REC& rec) {
    if (const auto v = rs.Field("USER_NAME")) {
        // Trimmed, then cut to USER_REC::kNameBytes CP932 bytes, so a longer stored name reads
        // back shortened.
        rec.USER_NAME = text::Cp932Truncate(text::Trim(*v), USER_REC::kNameBytes);
    }
    if (const auto v = rs.Field("USER_PASS")) {
        rec.USER_PASS = std::string(text::Trim(*v));
    }
    if (const auto v = rs.Field("USER_KENGEN")) {
        // The numeric columns are parsed with AtoI and then passed through WrapU16 into the
        // record's fields.
        rec.USER_KENGEN = text::WrapU16(text::AtoI(*v));
    }
    if (const auto v = rs.Field("USER_DSPFLG")) {
        rec.USER_DSPFLG = text::WrapU16(text::AtoI(*v));
    }
}

}  // namespace

int CUserTable::ReadRecord(std::string_view name, USER_REC& out) {
    try {
        sql::Recordset rs(*SystemConn, "SELECT * FROM M_USER WHERE USER_NAME = ?", {std::string(name)});
        if (rs.RecordCount() < 1) {
            return 0;
        }
        rs.MoveFirst();
        ReadRow(rs, out);
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(SystemConn);
        return 0;
    }
}

int CUserTable::ReadAllRecords(std::span<USER_REC> out) {
    try {
        sql::Recordset rs(*SystemConn, "SELECT * FROM M_USER WHERE USER_DSPFLG = 1 ORDER BY USER_NAME");
        std::size_t n = 0;
        // Stops at the end of the rows or when `out` is full, whichever comes first. A result
        // equal to out.size() can therefore mean that more listed rows exist and were not read.
        for (rs.MoveFirst(); !rs.IsEOF() && n < out.size(); rs.MoveNext()) {
            ReadRow(rs, out[n++]);
        }
        return static_cast<int>(n);
    } catch (const sql::Error&) {
        ReportAdoErrors(SystemConn);
        return -1;
    }
}

int CUserTable::WriteRecord(const USER_REC& rec) {
    try {
        const std::vector<sql::Value> values{rec.USER_NAME, rec.USER_PASS, std::to_string(rec.USER_KENGEN),
                                             std::to_string(rec.USER_DSPFLG)};
        UpdateOrAddRow(*SystemConn, "M_USER", "WHERE USER_NAME = ?", {rec.USER_NAME}, kColumns, values);
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(SystemConn);
        return 0;
    }
}

int CUserTable::WritePassword(std::string_view name, const std::string& pass) {
    try {
        sql::Recordset rs =
            sql::Recordset::OpenTable(*SystemConn, "M_USER", "WHERE USER_NAME = ?", {std::string(name)});
        if (rs.RecordCount() < 1) {
            return 0;
        }
        rs.MoveFirst();
        rs.Update({"USER_PASS"}, {pass});
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(SystemConn);
        return 0;
    }
}

int CUserTable::DeleteRecord(std::string_view name) {
    try {
        SystemConn->Execute("DELETE FROM M_USER WHERE USER_NAME = ?", {std::string(name)});
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(SystemConn);
        return 0;
    }
}
