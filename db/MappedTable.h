// The column names one table class maps for one table, so that a test can hold every class's map against the
// schema of the terminal database (db/tables/MappedTables.h gathers them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct MappedTable {
    std::string_view table;
    std::vector<std::string> columns;  // in the order the class maps them
};
