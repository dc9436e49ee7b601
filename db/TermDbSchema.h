// The tables of a terminal database (MDB/T<TERM_ID>.mdb): every column in its stored order and Access type,
// kept as data so that creation, tests and the table classes read one definition.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/sql/OwnSchema.h"
#include "platform/sql/Schema.h"

class TermDbSchema {
  public:
    // The report kinds, in the order their columns follow each other in M_TOKMAIL, M_TOKKAISEN and
    // M_TOKUTEI_OUT ("<word>_TUHOSAKI", and "<word>_END" in M_TOKKAISEN).
    static constexpr std::size_t kReportKindCount = 28;
    static const std::array<std::string_view, kReportKindCount>& ReportKindWords();

    // The 23 tables in the order a new terminal database creates them.
    static const std::vector<sql::TableDef>& Tables();

    // One table by name (exact upper-case name as stored), nullptr when it is not a terminal-database table.
    static const sql::TableDef* Find(std::string_view tableName);

    // A terminal database's schema, exactly: the 23 tables (the same for every kind of terminal), and the
    // older M_KIHON without AUTO_UPLOAD.
    static const sql::OwnSchemaRef& Own();

    // Creates every table, in order, on an open connection; throws sql::Error at the first refusal. The
    // tables before the refused one stay. Also the quickest way for a test to get an empty terminal database.
    static void CreateAll(sql::Connection& conn);
};
