// sql::Recordset: materialised rows, field access by name and index, NULL versus empty text, and the writes
// of a table recordset.
#include <gtest/gtest.h>

#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"

namespace {

class SqlRecordsetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        conn.Create(dir.File("R.mdb"));
        sql::CreateTable(conn,
                         {"M_USER",
                          {{"USER_NAME", "TEXT(32)"}, {"USER_PASSWORD", "TEXT(16)"}, {"USER_KENGEN", "BYTE"}},
                          {"USER_NAME"}});
        for (const char* name : {"b", "a", "c"}) {
            conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?)",
                         {name, std::string("pw-") + name, sql::Num(1)});
        }
    }
    std::vector<std::string> Names(const std::string& clause = "ORDER BY USER_NAME") {
        sql::Recordset rs = sql::Recordset::OpenTable(conn, "M_USER", clause);
        std::vector<std::string> names;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            names.push_back(*rs.Field("USER_NAME"));
        }
        return names;
    }
    TempDir dir;
    sql::Connection conn;
};

TEST_F(SqlRecordsetTest, ReadsEveryRowWithExactCountAndFieldsByNameOrIndex) {
    sql::Recordset rs(conn, "SELECT * FROM M_USER WHERE USER_KENGEN = ? ORDER BY USER_NAME", {sql::Num(1)});
    EXPECT_EQ(rs.RecordCount(), 3);
    ASSERT_EQ(rs.FieldCount(), 3);
    EXPECT_EQ(rs.FieldName(2), "USER_KENGEN");
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.Field("user_name"), "a");  // field names match without case
    EXPECT_EQ(rs.Field(2), "1");            // numbers come back as decimal text
    rs.MoveNext();
    rs.MoveNext();
    EXPECT_EQ(rs.Field("USER_NAME"), "c");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    rs.MoveNext();  // stays at the end
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.Field(0), sql::Error);
    rs.MoveFirst();
    EXPECT_EQ(rs.Field(0), "a");
    EXPECT_THROW(rs.Field("NO_SUCH"), sql::Error);
    EXPECT_THROW(rs.Field(3), sql::Error);
    EXPECT_THROW(rs.FieldName(-1), sql::Error);
}

// Lookups by name in any order, again and again, always find the same column; where two columns share a
// name, always the first.
TEST_F(SqlRecordsetTest, FieldByNameFindsTheSameColumnInAnyOrder) {
    sql::Recordset rs(conn, "SELECT USER_NAME, USER_KENGEN, USER_PASSWORD FROM M_USER WHERE USER_NAME = 'b'");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(rs.Field("USER_PASSWORD"), "pw-b");
        EXPECT_EQ(rs.Field("USER_PASSWORD"), "pw-b");
        EXPECT_EQ(rs.Field("USER_NAME"), "b");
        EXPECT_EQ(rs.Field("USER_KENGEN"), "1");
        EXPECT_EQ(rs.Field("user_password"), "pw-b");
    }
    sql::Recordset twice(conn, "SELECT 'first' AS x, 'second' AS x, 'other' AS y");
    for (const char* name : {"x", "y", "x", "x"}) {
        EXPECT_EQ(twice.Field(name), std::string(name) == "x" ? "first" : "other") << name;
    }
}

TEST_F(SqlRecordsetTest, EmptyResultIsBothBofAndEof) {
    sql::Recordset rs(conn, "SELECT * FROM M_USER WHERE USER_NAME = ?", {"nobody"});
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.FieldCount(), 3);
}

TEST_F(SqlRecordsetTest, NullStaysDistinctFromEmptyText) {
    conn.Execute("INSERT INTO M_USER VALUES ('null', NULL, NULL)");
    conn.Execute("INSERT INTO M_USER VALUES ('empty', '', NULL)");
    sql::Recordset rs(conn,
                      "SELECT USER_PASSWORD FROM M_USER WHERE USER_NAME IN ('null', 'empty') ORDER BY 1");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field(0), std::nullopt);
    rs.MoveNext();
    EXPECT_EQ(rs.Field(0), std::optional<std::string>(""));
    EXPECT_EQ(sql::Recordset(conn, "SELECT * FROM M_USER WHERE USER_PASSWORD IS NULL").RecordCount(), 1);
}

TEST_F(SqlRecordsetTest, EveryStoredKindReadsAsItsText) {
    struct Case {
        const char* expression;
        sql::Value expected;
    };
    const Case cases[] = {
        {"NULL", std::nullopt},
        {"''", ""},
        {"X''", ""},
        {"X'4142'", "AB"},
        {"'a' || char(0) || 'b'", std::string("a\0b", 3)},
        {"-12", "-12"},
        {"1.5", "1.5"},
        {"'全角　'", "全角　"},
    };
    for (const Case& c : cases) {
        // Twice in one row, so that a value read once is still read right the second time.
        const sql::Recordset rs(conn, std::string("SELECT ") + c.expression + ", " + c.expression);
        ASSERT_EQ(rs.RecordCount(), 1) << c.expression;
        EXPECT_EQ(rs.Field(0), c.expected) << c.expression;
        EXPECT_EQ(rs.Field(1), c.expected) << c.expression;
    }
}

// Values of every size around the storage's block sizes, NULLs among them, row after row: each value reads
// back as it was stored, also through a copy of a recordset whose original is gone, and after rows have been
// rewritten and removed through a table recordset.
TEST_F(SqlRecordsetTest, ManyRowsOfEverySizeReadBackWhole) {
    const std::optional<std::size_t> sizes[] = {0, 1, 255, 256, 257, std::nullopt, 4000, 65535, 65536, 65537};
    constexpr int kRows = 400;
    conn.Execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V TEXT)");
    // Each row's value is its own letter repeated, so that a value read from another row's bytes shows.
    const auto expected = [&](int row) -> sql::Value {
        const auto size = sizes[static_cast<std::size_t>(row) % std::size(sizes)];
        return size ? sql::Value(std::string(*size, static_cast<char>('A' + row % 26))) : std::nullopt;
    };
    conn.BeginTrans();
    for (int row = 0; row < kRows; ++row) {
        conn.Execute("INSERT INTO T VALUES (?, ?)", {sql::Num(row), expected(row)});
    }
    conn.CommitTrans();
    std::vector<int> rows(kRows);
    std::iota(rows.begin(), rows.end(), 0);
    // Read through a copy whose original is gone: the copy holds the bytes of its own.
    sql::Recordset query = [&] {
        const sql::Recordset original(conn, "SELECT * FROM T ORDER BY K");
        return sql::Recordset(original);
    }();
    ASSERT_EQ(query.RecordCount(), kRows);
    for (const int row : rows) {
        ASSERT_EQ(query.Field("K"), std::to_string(row));
        ASSERT_EQ(query.Field("V"), expected(row)) << "row " << row;
        query.MoveNext();
    }

    sql::Recordset table = sql::Recordset::OpenTable(conn, "T", "ORDER BY K");
    for (table.MoveFirst(); !table.IsEOF(); table.MoveNext()) {
        const int row = std::stoi(*table.Field("K"));
        if (row % 7 == 3) {
            table.Delete();
        } else if (row % 5 == 1) {
            table.Update({"V"}, {expected(row + 1)});
        }
    }
    std::erase_if(rows, [](int row) { return row % 7 == 3; });
    ASSERT_EQ(table.RecordCount(), static_cast<long>(rows.size()));
    table.MoveFirst();
    for (const int row : rows) {
        ASSERT_EQ(table.Field("V"), expected(row % 5 == 1 ? row + 1 : row)) << "row " << row;
        table.MoveNext();
    }
}

TEST_F(SqlRecordsetTest, AddNewUpdateDeleteWriteThroughAndFollowInTheCopy) {
    sql::Recordset rs = sql::Recordset::OpenTable(conn, "M_USER", "WHERE USER_NAME = ?", {"zz"});
    EXPECT_TRUE(rs.IsEOF());
    rs.AddNew({"USER_NAME", "USER_PASSWORD", "USER_KENGEN"}, {"zz", "secret", "007"});
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Field("USER_KENGEN"), "7");  // the stored integer, not the text that was sent
    rs.Update({"USER_PASSWORD"}, {"changed"});
    EXPECT_EQ(rs.Field("USER_PASSWORD"), "changed");
    EXPECT_EQ(sql::Recordset(conn, "SELECT USER_PASSWORD FROM M_USER WHERE USER_NAME = 'zz'").Field(0),
              "changed");
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(sql::Recordset(conn, "SELECT * FROM M_USER WHERE USER_NAME = 'zz'").RecordCount(), 0);
}

TEST_F(SqlRecordsetTest, DeleteInALoopVisitsEveryRow) {
    // The usual loop deletes the current row and then moves on; no row may be skipped.
    sql::Recordset rs = sql::Recordset::OpenTable(conn, "M_USER", "ORDER BY USER_NAME");
    int visited = 0;
    while (!rs.IsEOF()) {
        ++visited;
        if (*rs.Field("USER_NAME") != "b") {
            rs.Delete();
            EXPECT_THROW(rs.Field(0), sql::Error);  // the cursor stands on the removed row
        }
        rs.MoveNext();
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(Names(), std::vector<std::string>{"b"});
}

TEST_F(SqlRecordsetTest, RefusedWritesLeaveTableAndCopyAsTheyWere) {
    sql::Recordset rs = sql::Recordset::OpenTable(conn, "M_USER", "ORDER BY USER_NAME");
    EXPECT_THROW(rs.AddNew({"USER_NAME"}, {"A"}), sql::Error);  // duplicate key, case-insensitive
    EXPECT_THROW(rs.AddNew({"USER_NAME", "USER_KENGEN"}, {"new"}), sql::Error);
    EXPECT_THROW(rs.Update({"USER_KENGEN"}, {"256"}), sql::Error);
    EXPECT_EQ(conn.Errors().at(0).sqlState, "23000");
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.Field("USER_KENGEN"), "1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SqlRecordsetTest, QueryRecordsetIsReadOnly) {
    sql::Recordset rs(conn, "SELECT * FROM M_USER");
    EXPECT_THROW(rs.AddNew({"USER_NAME"}, {"x"}), sql::Error);
    EXPECT_THROW(rs.Update({"USER_NAME"}, {"x"}), sql::Error);
    EXPECT_THROW(rs.Delete(), sql::Error);
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(SqlRecordsetTest, UpdateOfARowRemovedMeanwhileFails) {
    sql::Recordset rs = sql::Recordset::OpenTable(conn, "M_USER", "WHERE USER_NAME = ?", {"a"});
    conn.Execute("DELETE FROM M_USER WHERE USER_NAME = 'a'");
    EXPECT_THROW(rs.Update({"USER_PASSWORD"}, {"x"}), sql::Error);
    EXPECT_THROW(rs.Delete(), sql::Error);
}

}  // namespace
