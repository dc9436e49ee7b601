// The schema a database of the program holds, exactly: what its schema table (sqlite_master) lists, entry by
// entry, as the program's own definitions make it (some of its tables may not be made yet). A connection
// opened or attached with one uses the database only while the file holds that and nothing more (Sql.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/Schema.h"

namespace sql {

class OwnSchema {
  public:
    // One entry of the schema table: its type ("table", "index"), name, table, and the texts it may hold (the
    // CREATE text CreateTableSql writes, and any form an earlier build wrote). An index SQLite makes itself
    // for a key has no text.
    struct Entry {
        std::string type;
        std::string name;
        std::string table;
        std::vector<std::string> texts;
    };

    // The tables as CreateTableSql makes them, each with the index SQLite makes for its key.
    explicit OwnSchema(const std::vector<TableDef>& tables);
    // The entries as they are given.
    explicit OwnSchema(std::vector<Entry> entries);

    // Accepts also the text an earlier build of the program wrote for one of the tables (the definition as it
    // was then; same name). The database is never rewritten to the current form.
    OwnSchema& AcceptEarlierForm(const TableDef& earlier);

    // Compares the rows of a schema table with the schema, one row at a time, in any order.
    class Comparison {
      public:
        explicit Comparison(const OwnSchema& schema);
        // true when the row is one of the schema's entries, as the schema has it, named by no row before it
        // and with a b-tree of its own (a root page no row before it names, never the schema table's).
        bool Row(std::string_view type, std::string_view name, std::string_view table, long long rootPage,
                 std::optional<std::string_view> text);
        // After the last row: the first index the rows lacked of a table they hold, or nullptr. A table
        // itself may be missing (the program makes a database's tables one by one in an empty file); a
        // statement on it fails as SQLite's "no such table".
        const Entry* Missing() const;

      private:
        const OwnSchema& schema_;
        std::vector<bool> seen_;
        std::size_t seenCount_ = 0;
        std::vector<long long> rootPages_;
    };

    // The most entries a schema table may hold for the check to read it: far more than the schema's own, so
    // that a few entries of anyone else's are read and named, and a schema table many times larger is refused
    // before SQLite reads it whole.
    std::size_t MostEntriesRead() const { return 2 * entries_.size() + 64; }

  private:
    const Entry* Find(std::string_view name) const;

    std::vector<Entry> entries_;  // by name
};

}  // namespace sql
