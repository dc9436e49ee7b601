// The size of a database's schema table as its b-tree pages tell it, before SQLite reads an entry: every
// entry of the trees SQLite makes is counted, and pages written by hand are refused within the walk's bound,
// without a read past a page and without holding more than the walk may.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ForeignChange.h"
#include "TempDir.h"
#include "platform/sql/SchemaTable.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/HugeSchema.h"
#include "tests/support/SchemaPages.h"

namespace {

// The walk's answer on the database at `path` for at most `most` entries, through a connection that holds the
// database's lock as the program's does when it asks.
std::string Beyond(const std::string& path, std::size_t most) {
    sqlite3* db = nullptr;
    std::string told = "the database could not be opened";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN; PRAGMA main.schema_version", nullptr, nullptr, nullptr) == SQLITE_OK) {
        told = sql::SchemaTableBeyond(db, "main", most);
    }
    sqlite3_close(db);
    return told;
}

std::string MoreThan(std::size_t most) {
    return "its schema table holds more than " + std::to_string(most) +
           " entries, more than this program makes";
}

const std::string kNoTable = "its schema table's pages are not a table's";

// Pages written by hand: each page's number and its b-tree bytes.
using Pages = std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>>;

// The entries of the database's schema table, as SQLite reads them.
int EntriesOf(const std::string& path) {
    sqlite3* db = nullptr;
    int entries = -1;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        entries = sqlite3_column_int(count, 0);
    }
    sqlite3_finalize(count);
    sqlite3_close(db);
    return entries;
}

// Schemas of 2,500 short tables as SQLite writes them, on small and on large pages: the schema table is a
// tree of several leaves, its last reached through the root's right-most child. It holds exactly as many
// entries as the schema has: that many pass, one fewer is refused.
TEST(SchemaTableTest, EveryEntryOfSQLitesOwnTreeIsCounted) {
    for (const unsigned pageSize : {4096U, 65536U}) {
        SCOPED_TRACE(pageSize);
        const TempDir dir;
        const std::string path = dir.File("schema.db");
        std::ofstream(path).close();
        Plant(path, testschema::ExtraTables(2500, "C0", pageSize));
        std::ifstream file(path, std::ios::binary);
        file.seekg(100);
        ASSERT_EQ(file.get(), 0x05) << "the schema table is a single leaf";
        const int entries = EntriesOf(path);
        ASSERT_GT(entries, 2500);
        EXPECT_EQ(Beyond(path, static_cast<std::size_t>(entries)), "");
        EXPECT_EQ(Beyond(path, static_cast<std::size_t>(entries) - 1), MoreThan(entries - 1));
    }
}

// Schema tables whose pages another member wrote by hand. Each walk runs in a child under a cap of 64 MiB on
// the memory it may map more (the walk needs a few kilobytes), and ends within seconds (60 s only guards a
// hang); a read past a page ends it under the sanitizers.
TEST(SchemaTableTest, PagesWrittenByHandAreRefusedWithinTheWalksBound) {
    using testschema::InteriorTablePage;
    using testschema::LeafTablePage;
    // A leaf of 40 entries two levels below the root, reached through right-most children alone.
    const Pages throughRightMost = {{1, InteriorTablePage(4096, 1, 0, 0, 2)},
                                    {2, InteriorTablePage(4096, 2, 0, 0, 3)},
                                    {3, LeafTablePage(4096, 3, 40)}};
    const struct {
        const char* name;
        unsigned pageSize;
        Pages pages;
        std::size_t most;
        std::string told;
    } cases[] = {
        {"a page of child pointers whose only child is itself",
         4096,
         {{1, InteriorTablePage(4096, 1, 0, 0, 1)}},
         1024,
         MoreThan(1024)},
        {"32,000 child pointers at their own 64 KiB page",
         65536,
         {{1, InteriorTablePage(65536, 1, 32000, 1, 1)}},
         1024,
         MoreThan(1024)},
        {"40 entries reached only through right-most children, for at most 39", 4096, throughRightMost, 39,
         MoreThan(39)},
        {"40 entries reached only through right-most children, for at most 40", 4096, throughRightMost, 40,
         ""},
        {"a child pointer's place at 0xFFF0 on a 4 KiB page",
         4096,
         {{1, InteriorTablePage(4096, 1, 1, 0, 2, 0xFFF0)}, {2, LeafTablePage(4096, 2, 1)}},
         1024,
         kNoTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = dir.File("crafted.db");
        std::ofstream(path).close();
        Plant(path, {"PRAGMA page_size = " + std::to_string(c.pageSize), "CREATE TABLE T (A)"});
        for (const auto& [number, bytes] : c.pages) {
            ASSERT_TRUE(testschema::WriteBTreePage(path, c.pageSize, number, bytes));
        }
        EXPECT_EQ(RunWithAddressSpaceLimit(
                      [&]() -> int {
                          const std::string told = Beyond(path, c.most);
                          std::fprintf(stderr, "told: %s\n", told.c_str());
                          return told == c.told ? 0 : 1;
                      },
                      60000, rlim_t{64} << 20),
                  0)
            << "expected: " << c.told
            << " (1: told otherwise, or stopped by the sanitizers; -1: it did not end)";
    }
}

}  // namespace
