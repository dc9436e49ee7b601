/*
 * Builds the print work database schema once per process. Each work table comes from its entry in
 * kWorkTables, and R_LAYOUT comes from a fixed definition. MakeWorkTables runs only through
 * PrintWorkTableDefs, whose function-local static builds the vector on first call.
 * PrintDbOwnSchema copies that vector, appends R_LAYOUT and keeps the joined schema in its own
 * static, so every caller receives the same references for the rest of the run.
 */
#include "db/PrintDbSchema.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace install {

namespace {

// One work table: its name, how many columns it has, and which positions among them are stored as
// LONG rather than MEMO.
struct WorkTable {
    const char* name;
    int columns;
    std::initializer_list<int> numberColumns;  // 1-based
};

// Column counts are the number of values each filler inserts.
constexpr WorkTable kWorkTables[] = {
    {"T_TERM", 6, {5}},
    {"T_TERMLIST", 9, {}},
    {"T_HAPPORIREKI", 11, {}},
    {"T_ERRORLOG", 7, {}},
    {"T_bukken", 30, {}},
    {"T_Kihon", 32, {}},
    {"T_SIG", 50, {}},
    {"T_CARD_INFO", 74, {}},
    {"T_TNTGRP16_1", 3, {}},
    {"T_TNTGRP16_2", 3, {}},
    {"T_TNTGRP16_3", 3, {}},
    {"T_TNTGRP16_4", 3, {}},
    {"T_JYUNKAI_GRP", 3, {}},
    {"T_KEIBILIST", 3, {}},
    {"T_KEIBILIST2", 3, {}},
    {"T_TNTGRP", 11, {}},
    {"T_ANSHO01", 4, {}},
    {"T_ANSHO02", 4, {}},
    {"T_CARDANSHO01", 4, {}},
    {"T_CARDANSHO02", 4, {}},
    {"Ｔ_KeibisakiInfo", 18, {}},
    {"T_KibisakiCD2", 66, {}},
    {"T_KyouyuMeisai", 65, {}},
    {"T_TERM_IN01", 15, {}},
    {"T_TERM_IN02", 24, {}},
    {"T_TERM_IN03", 12, {}},
    {"T_TERM_OUT", 8, {}},
    {"T_ACSCNTDEV", 23, {}},
    {"T_TENANTO01", 6, {2}},
    {"T_TENANTO02", 6, {2}},
    {"T_TOKKAI00", 22, {}},
    {"T_TOKKAI01", 51, {}},
    {"T_TOKKAI02", 51, {}},
    {"T_TOKKAI03", 51, {}},
    {"T_TOKOUT", 61, {}},
    {"T_TOKMAIL01", 18, {}},
    {"T_TOKMAIL02", 18, {}},
    {"T_SCHEDULE", 71, {}},
    {"T_TOKUTEIBI", 123, {}},
    {"T_NYUTAI", 10, {}},
    {"T_ADDRESS", 18, {}},
    {"T_MAILDATA", 15, {}},
    {"T_CARDSEARCH_EASY_KOKYAKU", 68, {}},
    {"T_CARDSEARCH_KOKYAKU", 6, {}},
    {"T_CARDSEARCH_HOSYU", 5, {1}},
    {"T_CARDSEARCH_MASTER", 16, {}},
};

std::vector<sql::TableDef> MakeWorkTables() {
    std::vector<sql::TableDef> defs;
    for (const WorkTable& t : kWorkTables) {
        sql::TableDef def{t.name, {}, {}};
        // Columns are C1..Cn, and a column is LONG only when its position appears in
        // numberColumns; T_TENANTO01 thus gets C2 as LONG and C1, C3..C6 as MEMO.
        for (int c = 1; c <= t.columns; ++c) {
            bool number = false;
            for (const int n : t.numberColumns) {
                number = number || n == c;
            }
            def.columns.push_back({"C" + std::to_string(c), number ? "LONG" : "MEMO"});
        }
        defs.push_back(std::move(def));
    }
    return defs;
}

}  // namespace

const std::vector<sql::TableDef>& PrintWorkTableDefs() {
    static const std::vector<sql::TableDef> defs = MakeWorkTables();
    return defs;
}

const sql::TableDef& ReportLayoutTableDef() {
    static const sql::TableDef def{kReportLayoutTable,
                                   {{"MACRO", "TEXT(64)", true},
                                    {"TITLE", "TEXT(64)"},
                                    {"HEADER", "INT"},
                                    {"LANDSCAPE", "INT"},
                                    {"SECTIONS", "MEMO"}},
                                   {"MACRO"}};
    return def;
}

const sql::OwnSchemaRef& PrintDbOwnSchema() {
    // Built inside a lambda so the copy and append happen only on the first call; later calls
    // return the same shared pointer.
    static const sql::OwnSchemaRef schema = [] {
        std::vector<sql::TableDef> tables = PrintWorkTableDefs();
        tables.push_back(ReportLayoutTableDef());
        return std::make_shared<const sql::OwnSchema>(tables);
    }();
    return schema;
}

}  // namespace install
