#include "reportapp/ReportData.h"

#include <stdexcept>

namespace report {

namespace {

constexpr const char* kLayoutTable = "R_LAYOUT";

std::vector<Row> ReadRows(sql::Connection& conn, const std::string& table) {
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
    if (data.layout.header) {
        const std::vector<Row> header = ReadRows(conn, "T_TERM");
        if (!header.empty()) {
            data.header = header.front();
        }
    }
    for (const LayoutSection& s : data.layout.sections) {
        data.sections.push_back({s, ReadRows(conn, s.table)});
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
