// Every table class's column map held against the schema the terminal databases are created with: a misspelt
// or misplaced column name fails here instead of every read at run time.
#include "db/tables/MappedTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "db/TermDbSchema.h"

namespace {

TEST(MappedColumnsTest, EveryMappedColumnIsInItsTableOnce) {
    const std::vector<MappedTable> maps = MappedTables();
    std::set<std::string_view> tables;
    for (const MappedTable& map : maps) {
        SCOPED_TRACE(std::string(map.table));
        tables.insert(map.table);
        const sql::TableDef* def = TermDbSchema::Find(map.table);
        ASSERT_NE(def, nullptr) << "no such table";
        ASSERT_FALSE(map.columns.empty());
        std::set<std::string> stored;
        for (const sql::ColumnDef& column : def->columns) {
            stored.insert(column.name);
        }
        std::set<std::string> seen;
        for (const std::string& column : map.columns) {
            EXPECT_TRUE(stored.contains(column)) << column << " is not a column of the table";
            EXPECT_TRUE(seen.insert(column).second) << column << " is mapped twice";
        }
    }
    // Every table a class reads or writes through the engine is covered, M_TERMCONSTRUCT included.
    EXPECT_GE(tables.size(), 22U);
}

}  // namespace
