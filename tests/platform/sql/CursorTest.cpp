// sql::Cursor: rows one at a time in the query's order, fields by name and index, NULL versus empty text,
// integers handed over as such; sql::FindRowid.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"
#include "platform/sql/Sql.h"

namespace {

class SqlCursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        conn.Create(dir.File("C.mdb"));
        // NAME collates without case, so the lookup of 'A' further down finds 'a'.
        conn.Execute("CREATE TABLE M_ROW (NAME TEXT COLLATE NOCASE PRIMARY KEY, NOTE TEXT, NO INTEGER)");
        // Row 'b' has an empty NOTE and row 'a' has a NULL one, so the cursor's NULL and empty
        // text can be told apart.
        conn.Execute("INSERT INTO M_ROW VALUES ('b', '', 2)");
        // This value lies below the 32-bit range, so reading it back checks that a wide integer
        // comes through whole, both as an integer and as text.
        conn.Execute("INSERT INTO M_ROW VALUES ('a', NULL, -4294967297)");
        conn.Execute("INSERT INTO M_ROW VALUES ('c', '12', NULL)");
    }
    TempDir dir;
    sql::Connection conn;
};

TEST_F(SqlCursorTest, ReadsTheRowsInOrderWithTextsNullsAndIntegers) {
    // No name equals "x", so all three rows come back, in the order a, b, c.
    sql::Cursor rows(conn, "SELECT * FROM M_ROW WHERE NAME <> ? ORDER BY NAME", {"x"});
    struct Row {
        std::string name;
        std::optional<std::string> note;
        std::optional<long long> number;
        std::optional<std::string> numberText;
    };
    std::vector<Row> read;
    while (rows.Next()) {
        const int no = rows.FieldIndex("no");  // names compare without case
        const auto note = rows.FieldText(rows.FieldIndex("NOTE"));
        const auto numberText = rows.FieldText(no);
        read.push_back({std::string(*rows.FieldText(0)),
                        note ? std::optional<std::string>(*note) : std::nullopt, rows.FieldInteger(no),
                        numberText ? std::optional<std::string>(*numberText) : std::nullopt});
        // Even "12" in row 'c' is stored as text, so no NOTE value reads as an integer.
        EXPECT_EQ(rows.FieldInteger(rows.FieldIndex("NOTE")), std::nullopt) << "a text is never an integer";
    }
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "a");
    EXPECT_EQ(read[0].note, std::nullopt);
    EXPECT_EQ(read[0].number, -4294967297LL);
    EXPECT_EQ(read[0].numberText, "-4294967297");
    EXPECT_EQ(read[1].note, "");
    EXPECT_EQ(read[1].number, 2);
    EXPECT_EQ(read[2].note, "12");
    EXPECT_EQ(read[2].number, std::nullopt);
    EXPECT_EQ(read[2].numberText, std::nullopt);
    // The loop already saw Next return false once; this second call must stay false.
    EXPECT_FALSE(rows.Next()) << "past the end it stays there";
}

TEST_F(SqlCursorTest, ANameIsLookedUpByItsTextWhateverBufferHoldsIt) {
    // One buffer holds each name in turn; from one row to the next the names come in another order.
    char buffer[8] = {};
    // Each name is at most four letters, which fits the eight-byte buffer with its terminator.
    const auto spell = [&](const char* name) {
        std::snprintf(buffer, sizeof buffer, "%s", name);
        return std::string_view(buffer);
    };
    // The third row asks for NAME twice, so the same index must come back both times.
    const std::vector<std::vector<const char*>> rowNames = {
        {"NAME", "NOTE"}, {"NOTE", "NAME"}, {"NAME", "NAME"}};
    const std::vector<std::vector<int>> wanted = {{0, 1}, {1, 0}, {0, 0}};
    sql::Cursor rows(conn, "SELECT NAME, NOTE FROM M_ROW ORDER BY NAME");
    for (std::size_t r = 0; r < rowNames.size(); ++r) {
        ASSERT_TRUE(rows.Next());
        for (std::size_t k = 0; k < rowNames[r].size(); ++k) {
            EXPECT_EQ(rows.FieldIndex(spell(rowNames[r][k])), wanted[r][k])
                << "row " << r << ", " << rowNames[r][k];
        }
    }
}

TEST_F(SqlCursorTest, FieldsOutsideARowOrTheColumnsFail) {
    sql::Cursor rows(conn, "SELECT NAME FROM M_ROW WHERE NAME = ?", {"a"});
    // No field can be looked up before the first Next.
    EXPECT_THROW(rows.FieldIndex("NAME"), sql::Error) << "before the first row";
    ASSERT_TRUE(rows.Next());
    EXPECT_THROW(rows.FieldIndex("NOTE"), sql::Error);
    EXPECT_THROW(rows.FieldText(1), sql::Error);
    // An index of -1 lies below the first column.
    EXPECT_THROW(rows.FieldInteger(-1), sql::Error);
    EXPECT_FALSE(rows.Next());
    EXPECT_THROW(rows.FieldText(0), sql::Error) << "after the last row";
    // The failing calls above leave their entries in the connection's error list.
    EXPECT_FALSE(conn.Errors().empty());
}

TEST_F(SqlCursorTest, FindRowidNamesTheFirstRowSelectedOrNone) {
    // FindRowid takes a table, the text of a WHERE clause and its parameters.
    const auto rowid = sql::FindRowid(conn, "M_ROW", "WHERE NAME = ?", {"A"});  // text keys without case
    ASSERT_TRUE(rowid.has_value());
    EXPECT_EQ(sql::Recordset(conn, "SELECT NAME FROM M_ROW WHERE rowid = ?", {sql::Num(*rowid)}).Field(0),
              "a");
    // No matching row gives nullopt rather than an error; a missing bound parameter, by contrast,
    // throws.
    EXPECT_EQ(sql::FindRowid(conn, "M_ROW", "WHERE NAME = ?", {"z"}), std::nullopt);
    EXPECT_THROW(sql::FindRowid(conn, "M_ROW", "WHERE NAME = ?", {}), sql::Error) << "a missing parameter";
}

}  // namespace
