// A database's schema table as its b-tree pages tell it, before SQLite reads an entry: every entry of the
// trees SQLite makes is counted and read as SQLite's own SELECT of the table gives it, and pages written by
// hand are refused within the walk's bound, without a read past a page and without holding more than the walk
// may.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ForeignChange.h"
#include "TempDir.h"
#include "platform/sql/SchemaTable.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/HugeSchema.h"
#include "tests/support/SchemaPages.h"
#include "tests/support/SchemaTableSelect.h"

namespace sql {

// How a failed comparison shows an entry.
void PrintTo(const SchemaTableRow& row, std::ostream* out) {
    *out << "{" << testing::PrintToString(row.type) << ", " << testing::PrintToString(row.name) << ", "
         << testing::PrintToString(row.table) << ", "
         << (row.rootPage ? std::to_string(*row.rootPage) : std::string("(none)")) << ", "
         << (row.text ? testing::PrintToString(*row.text) : std::string("NULL")) << "}";
}

}  // namespace sql

namespace {

// The walk's answer on the database at `path` for at most `most` entries, through a connection that holds the
// database's lock as the program's does when it asks.
std::string Beyond(const std::string& path, std::size_t most) {
    const testschema::LockedDatabase locked(path);
    return locked.Handle() != nullptr ? sql::SchemaTableBeyond(locked.Handle(), "main", most)
                                      : "the database could not be opened";
}

// The entries the walk reads from the database at `path`, through such a connection.
sql::SchemaTableRead Read(const std::string& path, std::size_t most = 5000) {
    const testschema::LockedDatabase locked(path);
    if (locked.Handle() == nullptr) {
        return {"the database could not be opened", {}};
    }
    return sql::ReadSchemaTable(locked.Handle(), "main", most);
}

// The walk's entries of the database at `path` are those SQLite's SELECT of its schema table gives, in its
// order.
void ExpectReadAsSelected(const std::string& path) {
    const std::optional<std::vector<sql::SchemaTableRow>> selected = testschema::SelectSchemaTable(path);
    ASSERT_TRUE(selected.has_value()) << "SQLite cannot read the schema table";
    const sql::SchemaTableRead read = Read(path);
    EXPECT_EQ(read.beyond, "");
    EXPECT_EQ(read.rows, *selected);
}

std::string MoreThan(std::size_t most) {
    return "its schema table holds more than " + std::to_string(most) +
           " entries, more than this program makes";
}

const std::string kNoTable = "its schema table's pages are not a table's";

// Pages written by hand: each page's number and its b-tree bytes.
using Pages = std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>>;

// A database SQLite made with `statements`, in `dir`.
std::string Planted(const TempDir& dir, const std::vector<std::string>& statements) {
    const std::string path = dir.File("schema.db");
    std::ofstream(path).close();
    Plant(path, statements);
    return path;
}

// A database SQLite made of one table on pages of `pageSize` bytes, in `dir`, with `pages` written into it.
std::string Crafted(const TempDir& dir, unsigned pageSize, const Pages& pages) {
    const std::string path =
        Planted(dir, {"PRAGMA page_size = " + std::to_string(pageSize), "CREATE TABLE T (A)"});
    for (const auto& [number, bytes] : pages) {
        EXPECT_TRUE(testschema::WriteBTreePage(path, pageSize, number, bytes)) << "page " << number;
    }
    return path;
}

// Runs `walk` in a child under a cap of 64 MiB on the memory it may map more, and expects it to tell `told`
// within 60 s (which only guards a hang); a read past a buffer ends it under the sanitizers.
void ExpectToldInChild(const std::function<std::string()>& walk, const std::string& told) {
    EXPECT_EQ(RunWithAddressSpaceLimit(
                  [&]() -> int {
                      const std::string answer = walk();
                      std::fprintf(stderr, "told: %s\n", answer.c_str());
                      return answer == told ? 0 : 1;
                  },
                  60000, rlim_t{64} << 20),
              0)
        << "expected: " << told << " (1: told otherwise, or stopped by the sanitizers; -1: it did not end)";
}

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
        const std::string path = Planted(dir, testschema::ExtraTables(2500, "C0", pageSize));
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
        const std::string path = Crafted(dir, c.pageSize, c.pages);
        ExpectToldInChild([&] { return Beyond(path, c.most); }, c.told);
    }
}

// A schema table of one table B whose entry's record is `payload` bytes: 'table', 'B', 'B', its root page (2)
// and its text, after a header of seven bytes (the text's type takes two).
std::string CreateOfPayload(std::size_t payload) {
    return "CREATE TABLE B (" + std::string(payload - 32, 'P') + ")";
}

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

std::size_t Read16At(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (std::size_t{bytes.at(at)} << 8) | bytes.at(at + 1);
}

std::size_t Read32At(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (Read16At(bytes, at) << 16) | Read16At(bytes, at + 2);
}

// The payload size the first cell of the schema table's last leaf tells (a varint of at most two bytes): of
// page 1, or of its right-most child where page 1 lists children (a leaf's entry larger than the first page
// holds).
unsigned LastLeafsPayload(const std::string& path, unsigned pageSize) {
    const std::vector<unsigned char> bytes = FileBytes(path);
    const std::size_t leaf = bytes.at(100) == 0x0d ? 0 : (Read32At(bytes, 108) - 1) * pageSize;
    const std::size_t cell = leaf + Read16At(bytes, leaf + (leaf == 0 ? 108 : 8));
    return bytes.at(cell) < 0x80 ? bytes.at(cell) : ((bytes.at(cell) & 0x7FU) << 7) | bytes.at(cell + 1);
}

// Page 1 and its first child are both a table's interior pages: a tree of two levels of them.
bool TwoInteriorLevels(const std::string& path, unsigned pageSize) {
    const std::vector<unsigned char> bytes = FileBytes(path);
    const std::size_t child = Read32At(bytes, Read16At(bytes, 112));
    return bytes.at(100) == 0x05 && bytes.at((child - 1) * pageSize) == 0x05;
}

// Schema tables that SQLite made, its own CREATEs and a member's entries written with writable_schema: the
// walk reads every entry as SQLite's SELECT of the table gives it, in its order, each column as the schema
// check took it from that read (through the entries' overflow chains, interior pages and UTF-16 texts).
TEST(SchemaTableTest, EntriesOfSQLitesTreesAreReadAsItsSelectGivesThem) {
    std::string wide;
    for (int i = 0; wide.size() < 10000; ++i) {
        wide += (i == 0 ? "" : ", ") + std::string("Column") + std::to_string(i) + " TEXT DEFAULT 'a'";
    }
    const std::vector<std::string> japanese = {
        "CREATE TABLE 登録器 (端末番号 TEXT PRIMARY KEY, 名前 TEXT UNIQUE, 𠮷野 INTEGER)",
        "CREATE INDEX 名前索引 ON 登録器 (名前, 𠮷野)"};
    const auto withEncoding = [&](const std::string& encoding) {
        std::vector<std::string> statements{"PRAGMA encoding = '" + encoding + "'"};
        statements.insert(statements.end(), japanese.begin(), japanese.end());
        return statements;
    };
    const auto payloadOfFirst = [](unsigned payload) {
        return [payload](const std::string& path) { return LastLeafsPayload(path, 512) == payload; };
    };
    const std::function<bool(const std::string&)> any = [](const std::string&) { return true; };
    const struct {
        const char* name;
        std::vector<std::string> statements;
        std::function<bool(const std::string&)> shaped;  // the file is shaped as the case says
    } cases[] = {
        {"an empty file", {}, any},
        {"a schema whose only table was dropped", {"CREATE TABLE T (A)", "DROP TABLE T"}, any},
        {"tables, indexes, a view and a trigger, the autoindexes' entries with no text",
         {"CREATE TABLE Terminal (Id TEXT PRIMARY KEY, Name TEXT UNIQUE, Line INTEGER)",
          "CREATE INDEX TerminalByLine ON Terminal (Line)",
          "CREATE TABLE Card (No INTEGER PRIMARY KEY, Holder)",
          "CREATE VIEW Lines AS SELECT Line FROM Terminal",
          "CREATE TRIGGER CardGone AFTER DELETE ON Card BEGIN DELETE FROM Terminal WHERE Line = old.No; END"},
         any},
        {"a CREATE text of 10 KB on 512-byte pages, a chain of twenty overflow pages",
         {"PRAGMA page_size = 512", "CREATE TABLE Wide (" + wide + ")"},
         [](const std::string& path) { return FileBytes(path).size() > 20 * 512; }},
        {"an entry of exactly the most a 512-byte page's leaf keeps of a payload",
         {"PRAGMA page_size = 512", CreateOfPayload(477)},
         payloadOfFirst(477)},
        {"an entry one byte beyond it",
         {"PRAGMA page_size = 512", CreateOfPayload(478)},
         payloadOfFirst(478)},
        {"an entry whose overflow fills its one overflow page exactly",
         {"PRAGMA page_size = 512", CreateOfPayload(477 + 508)},
         payloadOfFirst(477 + 508)},
        {"1,500 entries on 512-byte pages, under two levels of interior pages",
         testschema::ExtraTables(1500, "C0 TEXT", 512),
         [](const std::string& path) { return TwoInteriorLevels(path, 512); }},
        {"a UTF-16le database of Japanese names", withEncoding("UTF-16le"), any},
        {"a UTF-16be database of Japanese names", withEncoding("UTF-16be"), any},
        {"entries of odd kinds a member wrote with writable_schema",
         {"CREATE TABLE T (A)", "PRAGMA writable_schema = ON",
          "INSERT INTO sqlite_master VALUES ('table', 'X1', 'X1', 5.5, 'CREATE TABLE X1 (A)')",
          "INSERT INTO sqlite_master VALUES ('table', 'X2', 'X2', '5 pages', 'CREATE TABLE X2 (A)')",
          "INSERT INTO sqlite_master VALUES (NULL, NULL, NULL, NULL, NULL)",
          "INSERT INTO sqlite_master VALUES ('table', X'58330058FF', 'X3', X'05', "
          "X'435245415445205441424C45205833202841290001FF')",
          "INSERT INTO sqlite_master VALUES (X'', '', 'X4', -9000000000, '')"},
         any},
        {"texts of lone surrogates and a blob of an odd size a member wrote into a UTF-16le database",
         {"PRAGMA encoding = 'UTF-16le'", "CREATE TABLE T (A)", "PRAGMA writable_schema = ON",
          "INSERT INTO sqlite_master VALUES ('table', CAST(X'00D84100' AS TEXT), CAST(X'41DC' AS TEXT), 2, "
          "X'4300520045004100540045')"},
         any},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = Planted(dir, c.statements);
        ASSERT_TRUE(c.shaped(path)) << "the file is not shaped as the case says";
        ExpectReadAsSelected(path);
    }
}

// Schema tables whose first page a member wrote by hand, in a file SQLite made and reads: the entries are
// read as SQLite's SELECT gives them there too.
TEST(SchemaTableTest, EntriesWrittenByHandAreReadAsSQLitesSelectGivesThem) {
    using testschema::IntegerColumn;
    using testschema::LeafCell;
    using testschema::RealColumn;
    using testschema::Record;
    using testschema::TextColumn;
    const std::vector<unsigned char> tableT = Record({TextColumn("table"), TextColumn("T"), TextColumn("T"),
                                                      IntegerColumn(2), TextColumn("CREATE TABLE T (A)")});
    const std::vector<std::string> utf16 = {"PRAGMA encoding = 'UTF-16le'", "CREATE TABLE 登録器 (端末番号)"};
    const struct {
        const char* name;
        std::vector<std::string> statements;
        std::function<void(const std::string& path)> write;
    } cases[] = {
        {"integers, reals and texts in every column",
         {"PRAGMA page_size = 4096", "CREATE TABLE T (A)"},
         [&](const std::string& path) {
             const std::vector<std::vector<unsigned char>> cells = {
                 // The root page as the text '5'; an integer name.
                 LeafCell(Record({TextColumn("table"), IntegerColumn(123), TextColumn("X1"), TextColumn("5"),
                                  TextColumn("CREATE TABLE X1 (A)")})),
                 // Reals: as SQLite writes them as texts, a NaN as NULL.
                 LeafCell(Record({RealColumn(5.0), RealColumn(1e20), RealColumn(-HUGE_VAL), RealColumn(5.5),
                                  RealColumn(std::numeric_limits<double>::quiet_NaN())})),
                 // Integers of one, eight and no bytes.
                 LeafCell(Record({IntegerColumn(-7),
                                  testschema::EightByteColumn(6, static_cast<std::uint64_t>(-9000000000LL)),
                                  {8, {}},
                                  {9, {}},
                                  testschema::EightByteColumn(6, 1ULL << 62)})),
                 LeafCell(tableT)};
             ASSERT_TRUE(
                 testschema::WriteBTreePage(path, 4096, 1, testschema::LeafTablePageOf(4096, 1, cells)));
         }},
        {"a record whose header tells a size of 0, and the kinds the format keeps for itself",
         {"PRAGMA page_size = 4096", "CREATE TABLE T (A)"},
         [&](const std::string& path) {
             const std::vector<std::vector<unsigned char>> cells = {
                 LeafCell({0, 'x', 'y'}),
                 LeafCell(Record({{10, {}}, {11, {}}, TextColumn("T"), IntegerColumn(2), {11, {}}})),
                 LeafCell(tableT)};
             ASSERT_TRUE(
                 testschema::WriteBTreePage(path, 4096, 1, testschema::LeafTablePageOf(4096, 1, cells)));
         }},
        {"a text encoding field of more bits than its two low ones, which tell UTF-16le", utf16,
         [](const std::string& path) {
             ASSERT_TRUE(testschema::WriteFileBytes(path, 56, {0, 0, 0, 6}));
         }},
        {"a file that holds only the start of its one page",
         {"PRAGMA page_size = 4096", "CREATE TABLE T (A)"},
         [&](const std::string& path) {
             ASSERT_TRUE(testschema::WriteBTreePage(
                 path, 4096, 1, testschema::LeafTablePageOf(4096, 1, {LeafCell(tableT)}, 400)));
             ASSERT_TRUE(testschema::WriteFileBytes(path, 28, {0, 0, 0, 1}));  // its count of pages
             std::filesystem::resize_file(path, 400);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = Planted(dir, c.statements);
        c.write(path);
        ExpectReadAsSelected(path);
    }
}

// Entries whose pages another member wrote by hand so that no read may take them: each read is refused in a
// child under a cap of 64 MiB on the memory it may map more, within seconds (60 s only guards a hang); a read
// past a buffer ends it under the sanitizers. On 512-byte pages, whose leaves keep 39 bytes of a payload of
// 39 + 508 k bytes and hand the rest to k overflow pages of 508 bytes each.
TEST(SchemaTableTest, EntriesWrittenByHandThatNoReadMayTakeAreRefusedAtOnce) {
    using testschema::LeafCell;
    using testschema::LeafTablePageOf;
    using testschema::OverflowPage;
    constexpr unsigned kPage = 512;
    constexpr std::size_t kLocal = 39;
    constexpr std::size_t kOverflow = 508;
    // An entry of `payload` bytes whose text is letters x (the header takes one byte more once the text's
    // type takes three).
    const auto entry = [](std::size_t payload) {
        const std::size_t header = payload - 15 < 8185 ? 7 : 8;
        std::vector<unsigned char> record = testschema::Record(
            {testschema::TextColumn("table"), testschema::TextColumn("L"), testschema::TextColumn("L"),
             testschema::IntegerColumn(2), testschema::TextColumn(std::string(payload - header - 8, 'x'))});
        EXPECT_EQ(record.size(), payload);
        return record;
    };
    const auto part = [](const std::vector<unsigned char>& bytes, std::size_t from, std::size_t size) {
        return std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
    };
    const std::vector<unsigned char> twoPages = entry(kLocal + 2 * kOverflow);
    const auto overflowing = [&](const std::vector<unsigned char>& record, std::uint32_t first) {
        return LeafTablePageOf(kPage, 1, {LeafCell(record.size(), part(record, 0, kLocal), first)});
    };
    // Letters only: whatever page a chain names again, its bytes make the same entry.
    const std::vector<unsigned char> letters(kOverflow, 'x');
    const std::vector<unsigned char> longEntry = entry(kLocal + 20 * kOverflow);
    std::vector<unsigned char> pastPayload = entry(200);
    pastPayload.resize(100);
    const std::string tooLarge = "its schema table holds entries larger than this program makes";
    const struct {
        const char* name;
        Pages pages;
        std::string told;
    } cases[] = {
        {"a sound chain of two overflow pages",
         {{1, overflowing(twoPages, 2)},
          {2, OverflowPage(kPage, 3, part(twoPages, kLocal, kOverflow))},
          {3, OverflowPage(kPage, 0, part(twoPages, kLocal + kOverflow, kOverflow))}},
         ""},
        {"an overflow page past the file's end", {{1, overflowing(twoPages, 9999)}}, kNoTable},
        {"a chain that ends before the payload does",
         {{1, overflowing(twoPages, 2)}, {2, OverflowPage(kPage, 0, part(twoPages, kLocal, kOverflow))}},
         kNoTable},
        {"an overflow page that names itself as the next",
         {{1, overflowing(longEntry, 2)}, {2, OverflowPage(kPage, 2, letters)}},
         kNoTable},
        {"two overflow pages that name each other",
         {{1, overflowing(longEntry, 2)},
          {2, OverflowPage(kPage, 3, letters)},
          {3, OverflowPage(kPage, 2, letters)}},
         kNoTable},
        {"a record whose header tells bodies past its payload",
         {{1, LeafTablePageOf(kPage, 1, {LeafCell(pastPayload)})}},
         kNoTable},
        {"a payload of 1 MiB and one byte",
         {{1, LeafTablePageOf(kPage, 1, {LeafCell((std::size_t{1} << 20) + 1, part(letters, 0, kLocal), 2)})},
          {2, OverflowPage(kPage, 2, letters)}},
         tooLarge},
        {"a cell's place past the page's end",
         {{1, LeafTablePageOf(kPage, 1, {LeafCell(entry(100))}, 0, 0xFFF0)}},
         kNoTable},
        {"a cell's place at the page's last byte",
         {{1, LeafTablePageOf(kPage, 1, {LeafCell(entry(100))}, 0, kPage - 1)}},
         kNoTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = Crafted(dir, kPage, c.pages);
        ExpectToldInChild([&] { return Read(path).beyond; }, c.told);
    }
}

}  // namespace
