#include "db/CTermInfoTable.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/TimeStamp.h"
#include "db/DbPaths.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "platform/os/FileReplace.h"
#include "platform/text/Text.h"

namespace {

constexpr std::string_view kSelectAll = "SELECT * FROM M_TERMINFO";
constexpr std::string_view kOrder = " ORDER BY TERM_ID";

// Each column in the order of the record, as visit(name, value of `rec` as the table stores it, member of
// TermInfoColumns; none for TERM_ID); LAST_UPDATE19 only when the table has it.
template <typename Visit>
void ForEachColumn(const TERMINFO_REC& rec, Visit&& visit) {
    visit("TERM_ID", rec.TERM_ID, TermInfoColumns());
    visit("TENANTO_ID", rec.TENANTO_ID, TermInfoColumns::TenantId());
    visit("TERM_NAME", rec.TERM_NAME, TermInfoColumns::Name());
    visit("TUHO_MODE", std::to_string(rec.TUHO_MODE), TermInfoColumns::Mode());
    const std::size_t items =
        DbSchemaState == kSchemaComplete ? TERMINFO_REC::kItemCount : TERMINFO_REC::kItemCount - 1;
    for (std::size_t n = 0; n < items; ++n) {
        visit("LAST_UPDATE" + std::to_string(n + 1), rec.LAST_UPDATE[n], TermInfoColumns::ItemStamp(n));
    }
    visit("LAST_READDATE", rec.LAST_READDATE, TermInfoColumns::ReadDate());
    visit("LAST_WRITEDATE", rec.LAST_WRITEDATE, TermInfoColumns::WriteDate());
}

// The columns in the order of the record.
std::vector<std::string> ColumnNames() {
    std::vector<std::string> names;
    ForEachColumn(TERMINFO_REC{}, [&](std::string name, const std::string&, TermInfoColumns) {
        names.push_back(std::move(name));
    });
    return names;
}

// A text cut to a CP932 byte capacity, into the field. A character never takes more bytes in CP932 than in
// UTF-8, so a text whose UTF-8 form fits needs no conversion, and it is copied into the field's own storage
// (the list load does this 750000 times).
void AssignCp932(std::string& field, std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        field.assign(utf8);
    } else {
        field = text::Cp932Truncate(utf8, maxBytes);
    }
}

// Where each column of the record sits in the recordset, found once per recordset.
class RowReader {
  public:
    explicit RowReader(const sql::Recordset& rs) {
        const std::vector<std::string> names = ColumnNames();
        indices_.reserve(names.size());
        for (const std::string& name : names) {
            int at = -1;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                if (text::Trim(rs.FieldName(i)) == name) {
                    at = i;
                    break;
                }
            }
            indices_.push_back(at);
        }
    }

    // A NULL (or absent) column leaves its field as it was; any other value is trimmed and cut to the field.
    void Read(const sql::Recordset& rs, TERMINFO_REC& rec) const {
        std::size_t col = 0;
        Text(rs, col++, rec.TERM_ID, TERMINFO_REC::kTermIdBytes);
        Text(rs, col++, rec.TENANTO_ID, TERMINFO_REC::kTenantIdBytes);
        Text(rs, col++, rec.TERM_NAME, TERMINFO_REC::kTermNameBytes);
        if (const auto v = Value(rs, col++)) {
            rec.TUHO_MODE = text::AtoI(text::Trim(*v));
        }
        const std::size_t items = indices_.size() - 6;
        for (std::size_t n = 0; n < items; ++n) {
            Text(rs, col++, rec.LAST_UPDATE[n], TERMINFO_REC::kStampBytes);
        }
        Text(rs, col++, rec.LAST_READDATE, TERMINFO_REC::kStampBytes);
        Text(rs, col++, rec.LAST_WRITEDATE, TERMINFO_REC::kStampBytes);
    }

  private:
    std::optional<std::string_view> Value(const sql::Recordset& rs, std::size_t col) const {
        const int at = indices_[col];
        return at < 0 ? std::nullopt : rs.FieldView(at);
    }
    void Text(const sql::Recordset& rs, std::size_t col, std::string& field, std::size_t maxBytes) const {
        if (const auto v = Value(rs, col)) {
            AssignCp932(field, text::Trim(*v), maxBytes);
        }
    }

    std::vector<int> indices_;
};

int CopyRows(sql::Recordset& rs, std::span<TERMINFO_REC> out) {
    if (rs.RecordCount() < 1) {
        return 0;
    }
    const RowReader reader(rs);
    std::size_t stored = 0;
    for (rs.MoveFirst(); !rs.IsEOF() && stored < out.size(); rs.MoveNext()) {
        reader.Read(rs, out[stored++]);
    }
    return static_cast<int>(stored);
}

std::vector<sql::Value> RowValues(const TERMINFO_REC& rec) {
    std::vector<sql::Value> values;
    ForEachColumn(rec, [&](const std::string&, const std::string& value, TermInfoColumns) {
        values.emplace_back(value);
    });
    return values;
}

// A LIKE pattern that matches `s` character for character ('\' escapes the wildcards and itself).
std::string LikeLiteral(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

int CTermInfoTable::ListTerminals(std::span<TERMINFO_REC> out, std::string_view idPrefix,
                                  std::string_view idNumber, std::string_view namePart) {
    std::vector<std::string> conditions;
    sql::Params params;
    if (!idPrefix.empty() && !idNumber.empty()) {
        conditions.emplace_back("TERM_ID = ?");
        params.emplace_back(std::string(idPrefix) + std::string(idNumber));
    } else if (!idPrefix.empty()) {
        conditions.emplace_back("TERM_ID LIKE ? ESCAPE '\\'");
        params.emplace_back(LikeLiteral(idPrefix) + "%");
    } else if (!idNumber.empty()) {
        conditions.emplace_back("TERM_ID LIKE ? ESCAPE '\\'");
        params.emplace_back("%" + LikeLiteral(idNumber));
    }
    if (!namePart.empty()) {
        conditions.emplace_back("TERM_NAME LIKE ? ESCAPE '\\'");
        params.emplace_back("%" + LikeLiteral(namePart) + "%");
    }
    std::string statement(kSelectAll);
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        statement += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    }
    statement += kOrder;
    try {
        sql::Recordset rs(**slot_, statement, params);
        return CopyRows(rs, out);
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return -1;
    }
}

int CTermInfoTable::ReadAllRecords(std::span<TERMINFO_REC> out) {
    try {
        sql::Recordset rs(**slot_, std::string(kSelectAll) + std::string(kOrder));
        return CopyRows(rs, out);
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return -1;
    }
}

int CTermInfoTable::ReadRecord(TERMINFO_REC& rec) {
    try {
        sql::Recordset rs(**slot_, std::string(kSelectAll) + " WHERE TERM_ID = ?" + std::string(kOrder),
                          {rec.TERM_ID});
        const long count = rs.RecordCount();
        if (count > 0) {
            rs.MoveFirst();
            RowReader(rs).Read(rs, rec);
        }
        return static_cast<int>(count);
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return -1;
    }
}

int CTermInfoTable::WriteRecord(const TERMINFO_REC& rec) {
    try {
        const std::vector<std::string> names = ColumnNames();
        const std::vector<sql::Value> values = RowValues(rec);
        UpdateOrAddRow(**slot_, "M_TERMINFO", "WHERE TERM_ID = ?", {rec.TERM_ID}, names, values);
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return 0;
    }
}

int CTermInfoTable::UpdateColumns(const TERMINFO_REC& rec, TermInfoColumns columns) {
    std::string assignments;
    sql::Params params;
    ForEachColumn(rec, [&](const std::string& name, const std::string& value, TermInfoColumns member) {
        if (member.IsEmpty() || !columns.Has(member)) {
            return;
        }
        assignments += (assignments.empty() ? "" : ", ") + name + " = ?";
        params.emplace_back(value);
    });
    if (assignments.empty()) {
        return 0;
    }
    params.emplace_back(rec.TERM_ID);
    try {
        return (*slot_)->Execute("UPDATE M_TERMINFO SET " + assignments + " WHERE TERM_ID = ?", params) > 0
                   ? 1
                   : 0;
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return 0;
    }
}

bool CTermInfoTable::AddRecord(const TERMINFO_REC& rec) {
    auto rs = sql::Recordset::OpenTable(*SystemConn, "M_TERMINFO", "WHERE TERM_ID = ?", {rec.TERM_ID});
    if (rs.RecordCount() > 0) {
        return false;
    }
    rs.AddNew(ColumnNames(), RowValues(rec));
    return true;
}

int CTermInfoTable::DeleteRecord(std::string_view termId) {
    // The row goes first, under the mark of an unfinished change; settling the mark then removes the file of
    // the terminal that is no longer listed. A process killed in between leaves the mark for start-up to
    // settle the same way, so a terminal is never listed without its database. Only an ID that names a file
    // safely has a file (and a mark).
    std::optional<UnfinishedRegistration> mark;
    if (const auto path = DbPaths::TermDbPath(termId)) {
        // A database this user may not write is not deleted, and so the terminal stays listed with it.
        if (!os::MayReplace(*path)) {
            return 0;
        }
        mark.emplace(std::string(termId));
        if (!mark->IsMarked()) {
            return 0;
        }
    }
    try {
        (*slot_)->Execute("DELETE FROM M_TERMINFO WHERE TERM_ID = ?", {std::string(termId)});
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return 0;
    }
    return 1;
}

int CTermInfoTable::GetColumnCount() {
    try {
        // The columns are known once the statement is prepared: no row needs reading (start-up counts them
        // before it loads the whole list).
        const sql::Recordset rs(**slot_, std::string(kSelectAll) + std::string(kOrder) + " LIMIT 0");
        return rs.FieldCount();
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return 0;
    }
}

int CTermInfoTable::ColumnCountInFile(const std::string& path) {
    try {
        sql::Connection conn;
        conn.OpenReadOnly(path);
        // The columns a SELECT * hands out, generated ones included.
        const sql::Recordset rs(conn,
                                "SELECT count(*) FROM pragma_table_xinfo('M_TERMINFO') WHERE hidden <> 1");
        return text::AtoI(rs.Field(0).value_or("0"));
    } catch (const sql::Error&) {
        return 0;
    }
}

int SetItemUpdateDate(int item, std::string_view termId) {
    if (item < 0 || static_cast<std::size_t>(item) >= TERMINFO_REC::kItemCount) {
        return 0;
    }
    const std::string stamp = FormatNowCompact();
    const auto slot = static_cast<std::size_t>(item);
    CurrentTerminal.LAST_UPDATE[slot] = stamp;
    // Only the item's own stamp: another program on the same folder may have renamed the terminal or stamped
    // other items since this one selected it.
    if (CTermInfoTable().UpdateColumns(CurrentTerminal, TermInfoColumns::ItemStamp(slot)) == 0) {
        return 0;
    }
    TERMINFO_REC* entry = FindTermListEntry(termId);
    if (entry == nullptr) {
        return 0;
    }
    entry->LAST_UPDATE[slot] = stamp;
    return 1;
}
