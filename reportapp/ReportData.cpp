#include "reportapp/ReportData.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace report {

namespace {

constexpr const char* kLayoutTable = "R_LAYOUT";

// Reads every row of a work table, adding the bytes they hold (each text with its string) to `held`, the
// report's rows so far. A layout may name one table again and again, and each section keeps rows of its own:
// all of them together are held to the bound of one read of the program (far above the largest report: the
// list of 30000 terminals keeps about 12 MB), and a report past it fails as such a read does.
std::vector<Row> ReadRows(sql::Connection& conn, const std::string& table, std::size_t& held) {
    const sql::Recordset exists(conn, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?",
                                {table});
    if (exists.RecordCount() == 0) {
        throw std::runtime_error("the work table " + table + " is missing");
    }
    sql::Recordset rs(conn, "SELECT * FROM " + sql::QuoteIdent(table) + " ORDER BY rowid");
    std::vector<Row> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Row row;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            row.push_back(rs.Field(i).value_or(std::string()));
            held += sizeof(std::string) + row.back().size();
        }
        if (held > sql::kLargestRead) {
            conn.Fail(
                "Recordset", SQLITE_TOOBIG,
                "the rows of the report's sections together are larger than any read of this program (" +
                    std::to_string(sql::kLargestRead >> 20) + " MiB)");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

ReportData LoadReport(sql::Connection& conn, const std::string& macro) {
    sql::Recordset rs(
        conn,
        std::string("SELECT TITLE, HEADER, LANDSCAPE, SECTIONS FROM ") + kLayoutTable + " WHERE MACRO = ?",
        {macro});
    if (rs.IsEOF()) {
        throw std::runtime_error("no layout for the macro " + macro);
    }
    ReportData data;
    data.layout.macro = macro;
    data.layout.title = rs.Field("TITLE").value_or("");
    data.layout.header = rs.Field("HEADER").value_or("0") == "1";
    data.layout.landscape = rs.Field("LANDSCAPE").value_or("0") == "1";
    auto sections = ParseSections(rs.Field("SECTIONS").value_or(""));
    if (!sections) {
        throw std::runtime_error("the layout of " + macro + " does not parse");
    }
    data.layout.sections = std::move(*sections);
    std::size_t held = 0;
    if (data.layout.header) {
        const std::vector<Row> header = ReadRows(conn, "T_TERM", held);
        if (!header.empty()) {
            data.header = header.front();
        }
    }
    for (const LayoutSection& s : data.layout.sections) {
        data.sections.push_back({s, ReadRows(conn, s.table, held)});
    }
    return data;
}

std::string CellText(const Row& row, const LayoutColumn& column, int offset) {
    std::string text;
    for (int c = column.first + offset; c <= column.last + offset; ++c) {
        if (c > column.first + offset) {
            text += ' ';
        }
        if (c - 1 < static_cast<int>(row.size())) {
            text += row[static_cast<std::size_t>(c - 1)];
        }
    }
    if (column.last > column.first) {
        text.erase(text.find_last_not_of(' ') + 1);
    }
    return text;
}

}  // namespace report
