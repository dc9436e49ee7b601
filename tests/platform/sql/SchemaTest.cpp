// Access column types turned into SQLite DDL: what the Access database engine refused is refused here too.
#include "platform/sql/Schema.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TempDir.h"
#include "platform/sql/Sql.h"

namespace {

// Key columns are TERM_ID and KEY2, as the CONSTRAINT check below expects. UPDATE and
// 24SETMISS_UMU exercise identifier quoting, and KEY2's lower-case "text(2)" shows that the type
// name is accepted in either case.
const sql::TableDef kTable = {"M_TEST",
                              {{"TERM_ID", "TEXT(8)", true},
                               {"NAME", "TEXT(40)"},
                               {"UPDATE", "TEXT(14)"},
                               {"24SETMISS_UMU", "BYTE"},
                               {"SMALL", "SHORT"},
                               {"CNT", "INT"},
                               {"BIG", "LONG"},
                               {"NOTE", "MEMO"},
                               {"KEY2", "text(2)"}},
                              {"TERM_ID", "KEY2"}};

class SqlSchemaTest : public ::testing::Test {
  protected:
    // Each test gets a new database file in its own temporary directory, so M_TEST always starts
    // empty.
    void SetUp() override {
        conn.Create(dir.File("S.mdb"));
        sql::CreateTable(conn, kTable);
    }
    // Inserts one row with the key ("T0000001", key2) and one column set to a value; true when stored.
    bool Insert(const std::string& column, const sql::Value& value, const std::string& key2 = "01") {
        // Both key columns are always filled, so only `column` decides whether the row is refused.
        // Deleting the row after a success lets the next call reuse the same key without a
        // duplicate-key refusal.
        try {
            conn.Execute(
                "INSERT INTO M_TEST (TERM_ID, KEY2, " + sql::QuoteIdent(column) + ") VALUES (?, ?, ?)",
                {"T0000001", key2, value});
            conn.Execute("DELETE FROM M_TEST");
            return true;
        } catch (const sql::Error& e) {
            // A refusal must carry SQLSTATE class 23000, integrity constraint violation, so that a
            // malformed statement cannot pass as a refused value.
            EXPECT_EQ(e.Items().at(0).sqlState, "23000") << column;
            return false;
        }
    }
    // Members are destroyed in reverse order, so `conn` is closed before `dir` is destroyed.
    TempDir dir;
    sql::Connection conn;
};

struct ValueCase {
    const char* column;
    sql::Value value;
    bool stored;
};

TEST_F(SqlSchemaTest, ColumnChecksRefuseWhatAccessRefused) {
    // The bounds are those of 8-, 16- and 32-bit integers. BYTE takes 0 to 255, SHORT takes -32768
    // to 32767, and INT and LONG both take -2147483648 to 2147483647. So BIG refuses -2147483649
    // just as CNT refuses 2147483648.
    const std::vector<ValueCase> cases = {
        {"NAME", std::string(40, 'x'), true},
        {"NAME", std::string(41, 'x'), false},
        {"NAME", std::string(40, 'x').replace(0, 3, "あ"), true},  // characters count, not bytes
        {"NAME", "", true},
        {"NAME", std::nullopt, true},
        {"24SETMISS_UMU", "0", true},
        {"24SETMISS_UMU", "255", true},
        {"24SETMISS_UMU", "256", false},
        {"24SETMISS_UMU", "-1", false},
        {"24SETMISS_UMU", "", false},
        {"24SETMISS_UMU", "12a", false},
        {"24SETMISS_UMU", "1.5", false},
        {"24SETMISS_UMU", std::nullopt, true},
        {"SMALL", "-32768", true},
        {"SMALL", "32767", true},
        {"SMALL", "32768", false},
        {"CNT", "-2147483648", true},
        {"CNT", "2147483647", true},
        {"CNT", "2147483648", false},
        {"BIG", "2147483647", true},
        {"BIG", "-2147483649", false},
        {"BIG", "99999999999999999999", false},
        {"NOTE", std::string(5000, 'm'), true},
        {"TERM_ID", std::nullopt, false},
        {"TERM_ID", "123456789", false},
        {"KEY2", std::nullopt, false},  // a key column is NOT NULL even when not declared so
    };
    for (const ValueCase& c : cases) {
        // A null value prints as NULL in the trace.
        SCOPED_TRACE(std::string(c.column) + " <- " + c.value.value_or("NULL"));
        // Insert always names TERM_ID and KEY2 itself, so a key column passed to it would be named
        // twice. Key cases therefore build their own insert and fill the other key part with a
        // fixed value.
        if (std::string(c.column) == "TERM_ID" || std::string(c.column) == "KEY2") {
            bool stored = true;
            try {
                conn.Execute("INSERT INTO M_TEST (TERM_ID, KEY2) VALUES (?, ?)",
                             {c.column == std::string("TERM_ID") ? c.value : sql::Value("T1"),
                              c.column == std::string("KEY2") ? c.value : sql::Value("01")});
            } catch (const sql::Error&) {
                stored = false;
            }
            EXPECT_EQ(stored, c.stored);
            // The row is cleared so the next key case does not collide with it.
            conn.Execute("DELETE FROM M_TEST");
            continue;
        }
        EXPECT_EQ(Insert(c.column, c.value), c.stored);
    }
}

TEST_F(SqlSchemaTest, NumbersSentAsTextAreStoredAsIntegers) {
    // The values are bound as texts. "042" must come back as the integer 42 and "-7" as the
    // integer -7, not as the texts sent.
    conn.Execute("INSERT INTO M_TEST (TERM_ID, KEY2, \"24SETMISS_UMU\", CNT) VALUES (?, ?, ?, ?)",
                 {"T1", "01", "042", "-7"});
    sql::Recordset rs(conn,
                      "SELECT typeof(\"24SETMISS_UMU\"), \"24SETMISS_UMU\", typeof(CNT), CNT FROM M_TEST");
    EXPECT_EQ(rs.Field(0), "integer");
    EXPECT_EQ(rs.Field(1), "42");
    EXPECT_EQ(rs.Field(2), "integer");
    EXPECT_EQ(rs.Field(3), "-7");
}

TEST_F(SqlSchemaTest, TextKeysCompareWithoutCase) {
    conn.Execute("INSERT INTO M_TEST (TERM_ID, KEY2) VALUES ('abc00001', 'xy')");
    // The NOCASE key makes ('ABC00001', 'XY') equal to ('abc00001', 'xy'), so this insert breaks
    // the primary key. The lookup with mixed case finds the one row.
    EXPECT_THROW(conn.Execute("INSERT INTO M_TEST (TERM_ID, KEY2) VALUES ('ABC00001', 'XY')"), sql::Error);
    EXPECT_EQ(sql::Recordset(conn, "SELECT * FROM M_TEST WHERE TERM_ID = ?", {"AbC00001"}).RecordCount(), 1);
    // The same TERM_ID with a different KEY2 is a new key, so this insert must not throw.
    conn.Execute("INSERT INTO M_TEST (TERM_ID, KEY2) VALUES ('abc00001', 'xz')");  // other key part differs
}

TEST_F(SqlSchemaTest, ReservedAndDigitLeadingNamesAreQuoted) {
    const std::string ddl = sql::CreateTableSql(kTable);
    EXPECT_NE(ddl.find("\"UPDATE\" TEXT COLLATE NOCASE"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("\"24SETMISS_UMU\" INTEGER"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("CONSTRAINT \"pkey\" PRIMARY KEY (\"TERM_ID\", \"KEY2\")"), std::string::npos) << ddl;
    conn.Execute(
        "INSERT INTO M_TEST (TERM_ID, KEY2, \"UPDATE\", \"24SETMISS_UMU\") VALUES ('T1', '01', ?, ?)",
        {"20260101120000", "3"});
    sql::Recordset rs = sql::Recordset::OpenTable(conn, "M_TEST");
    EXPECT_EQ(rs.Field("UPDATE"), "20260101120000");
    EXPECT_EQ(rs.Field("24SETMISS_UMU"), "3");
    // OpenTable gives every declared column, in declaration order: index 3 is the fourth column of
    // kTable.
    EXPECT_EQ(rs.FieldCount(), static_cast<int>(kTable.columns.size()));
    EXPECT_EQ(rs.FieldName(3), "24SETMISS_UMU");
}

TEST(SqlDdl, QuoteIdentDoublesQuotes) {
    EXPECT_EQ(sql::QuoteIdent("UPDATE"), "\"UPDATE\"");
    // The embedded quote is doubled, so a"b becomes "a""b".
    EXPECT_EQ(sql::QuoteIdent("a\"b"), "\"a\"\"b\"");
}

TEST(SqlDdl, UnknownTypeIsRefused) {
    // An unknown type name, an empty length, a non-numeric length and an unclosed parenthesis must
    // each throw invalid_argument.
    for (const char* type : {"CURRENCY", "TEXT()", "TEXT(x)", "TEXT(8"}) {
        EXPECT_THROW(sql::CreateTableSql({"T", {{"C", type}}, {}}), std::invalid_argument) << type;
    }
}

}  // namespace
