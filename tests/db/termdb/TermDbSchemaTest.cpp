// The created terminal-database tables read back through SQLite's own catalogue and probed with values,
// against the layout written out by hand in term_db_schema.txt.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "ExpectedSchema.h"
#include "TempDir.h"
#include "db/TermDbSchema.h"
#include "platform/sql/Sql.h"

namespace {

// Throws when the layout has no such table, so a misspelt table name in a case fails that test
// instead of passing.
const ExpectedTable& Expected(const std::string& name) {
    for (const ExpectedTable& table : ExpectedTermDbTables()) {
        if (table.name == name) {
            return table;
        }
    }
    throw std::runtime_error("no expected table " + name);
}

std::vector<std::string> ExpectedNames() {
    std::vector<std::string> names;
    for (const ExpectedTable& table : ExpectedTermDbTables()) {
        names.push_back(table.name);
    }
    return names;
}

// True when the column is one of the table's key columns.
bool IsKey(const ExpectedTable& table, const std::string& column) {
    return std::find(table.key.begin(), table.key.end(), column) != table.key.end();
}

// A terminal database with every table, empty.
class TermDb {
  public:
    // Each TermDb is a new file in its own temporary directory, with every table created and
    // empty.
    TermDb() {
        conn.Create(dir.File("TTEST0001.mdb"));
        TermDbSchema::CreateAll(conn);
    }

    // Inserts one row: the given values, and a short valid value in every other NOT NULL column. True when
    // SQLite took the row.
    bool Insert(const ExpectedTable& table, const std::map<std::string, sql::Value>& values) {
        std::vector<std::string> names;
        sql::Params params;
        for (const ExpectedColumn& column : table.columns) {
            const auto given = values.find(column.name);
            if (given != values.end()) {
                names.push_back(column.name);
                params.push_back(given->second);
            } else if (column.notNull || IsKey(table, column.name)) {
                names.push_back(column.name);
                params.push_back("1");
            }
        }
        std::string text = "INSERT INTO " + sql::QuoteIdent(table.name) + " (";
        std::string marks;
        for (std::size_t i = 0; i < names.size(); ++i) {
            text += (i ? ", " : "") + sql::QuoteIdent(names[i]);
            // For two columns this builds ("A", "B") VALUES (?, ?).
            marks += i ? ", ?" : "?";
        }
        text += ") VALUES (" + marks + ")";
        try {
            conn.Execute(text, params);
            return true;
        } catch (const sql::Error&) {
            return false;
        }
    }

    // Declared before conn, so conn is destroyed first and the file is closed before the directory
    // is removed.
    TempDir dir;
    sql::Connection conn;
};

TEST(TermDbSchemaLayout, HandWrittenLayoutHasTheStatedColumnCounts) {
    ASSERT_EQ(ExpectedTermDbTables().size(), 23u);
    for (const ExpectedTable& table : ExpectedTermDbTables()) {
        // Compares the expanded column list with the count written in the layout, which catches a
        // list range that expands to the wrong number of columns.
        EXPECT_EQ(table.columns.size(), table.columnCount) << table.name;
        // The layout's first column of every table is TERM_ID.
        EXPECT_EQ(table.columns.front().name, "TERM_ID") << table.name;
    }
}

TEST(TermDbSchemaLayout, DatabaseHoldsTheTwentyThreeTablesInCreationOrder) {
    TermDb db;
    sql::Recordset rs(db.conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    std::vector<std::string> names;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        names.push_back(rs.Field(0).value_or(""));
    }
    EXPECT_EQ(names, ExpectedNames());
}

TEST(TermDbSchemaLayout, LookupByNameFindsEveryTableAndNothingElse) {
    for (const std::string& name : ExpectedNames()) {
        const sql::TableDef* table = TermDbSchema::Find(name);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->name, name);
    }
    // A table outside the terminal database is not found, and neither is a correct name in other
    // letter case, so Find compares names exactly.
    EXPECT_EQ(TermDbSchema::Find("M_TERMINFO"), nullptr);
    EXPECT_EQ(TermDbSchema::Find("m_kihon"), nullptr);
}

class TermDbTableLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(TermDbTableLayout, CatalogueShowsColumnsNullabilityAndKeyInOrder) {
    TermDb db;
    const ExpectedTable& expected = Expected(GetParam());
    sql::Recordset info(db.conn, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid",
                        {expected.name});
    ASSERT_EQ(info.RecordCount(), static_cast<long>(expected.columns.size()));
    for (const ExpectedColumn& column : expected.columns) {
        SCOPED_TRACE(expected.name + "." + column.name);
        ASSERT_FALSE(info.IsEOF());
        EXPECT_EQ(info.Field("name").value_or(""), column.name);
        const bool text = column.type.starts_with("TEXT(");
        // Text columns must have a declared type starting with TEXT, and every BYTE, INT and LONG
        // column one starting with INTEGER.
        EXPECT_TRUE(info.Field("type").value_or("").starts_with(text ? "TEXT" : "INTEGER"));
        // A key column is never NULL, even where the layout leaves the NOT NULL out.
        const bool notNull = column.notNull || IsKey(expected, column.name);
        EXPECT_EQ(info.Field("notnull").value_or(""), notNull ? "1" : "0");
        const auto keyAt = std::find(expected.key.begin(), expected.key.end(), column.name);
        // For the key {SOUCHI_ID, CHID}, CHID is expected to have pk 2 and every column outside
        // the key pk 0.
        const long keyPosition = keyAt == expected.key.end() ? 0 : keyAt - expected.key.begin() + 1;
        EXPECT_EQ(info.Field("pk").value_or(""), std::to_string(keyPosition));
        info.MoveNext();
    }

    sql::Recordset create(db.conn, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                          {expected.name});
    // Accepts the constraint name bare or quoted with "", [] or backticks, with any spacing and
    // any letter case.
    const std::regex pkey(R"(CONSTRAINT\s+["\[`]?pkey["\]`]?\s+PRIMARY\s+KEY)", std::regex::icase);
    EXPECT_TRUE(std::regex_search(create.Field(0).value_or(""), pkey)) << create.Field(0).value_or("");
}

// What each column takes and refuses, by its type: text by character count (Japanese characters count one
// each), BYTE 0..255, INT and LONG 32-bit, whole numbers only; NULL only where the column allows it. The
// values taken are tried a whole row at a time, each refused value in a row of its own.
struct Probes {
    std::vector<sql::Value> taken;
    std::vector<sql::Value> refused;
};

Probes ProbesFor(const ExpectedColumn& column, bool nullable) {
    Probes p;
    if (column.type.starts_with("TEXT(")) {
        // For TEXT(8), eight "あ" characters are taken although they take several bytes each in
        // UTF-8, and nine ASCII "x" are refused, so the limit counts characters.
        const int size = std::stoi(column.type.substr(5));
        std::string full;
        for (int i = 0; i < size; ++i) {
            full += "あ";
        }
        p = {{full, "x"}, {std::string(static_cast<std::size_t>(size) + 1, 'x')}};
    } else if (column.type == "BYTE") {
        // Besides the two neighbours of the range, text that is not a whole number and the empty
        // string must be refused.
        p = {{"0", "255"}, {"256", "-1", "12a", ""}};
    } else {
        // INT and LONG both take exactly the 32-bit range: 2147483648 is one past the top, and 1.5
        // is not a whole number.
        p = {{"-2147483648", "2147483647"}, {"2147483648", "1.5"}};
    }
    (nullable ? p.taken : p.refused).push_back(std::nullopt);
    return p;
}

// One INSERT of every column, prepared once: a table of 247 checked columns is costly to prepare per probe.
class RowInserter {
  public:
    RowInserter(sql::Connection& conn, const ExpectedTable& table) {
        std::string text = "INSERT INTO " + sql::QuoteIdent(table.name) + " VALUES (";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            text += i ? ", ?" : "?";
        }
        text += ")";
        // Any prepare error throws with SQLite's message, so a table whose column count differs
        // from the layout fails here.
        if (sqlite3_prepare_v2(conn.Handle(), text.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(conn.Handle()));
        }
    }
    ~RowInserter() { sqlite3_finalize(stmt_); }
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // SQLITE_DONE when the row was taken; the values cross as text, as the program binds them.
    int Run(const std::vector<sql::Value>& row) {
        // A statement left stepped from the last run must be reset before it can be bound and
        // stepped again.
        sqlite3_reset(stmt_);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            if (row[i]) {
                // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on
                // `row` outliving the step.
                sqlite3_bind_text(stmt_, at, row[i]->c_str(), static_cast<int>(row[i]->size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(stmt_, at);
            }
        }
        const int rc = sqlite3_step(stmt_);
        // The return code is taken from the step before the reset, so resetting here does not
        // change what Run returns.
        sqlite3_reset(stmt_);
        return rc;
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

TEST_P(TermDbTableLayout, EveryColumnTakesWhatItsTypeTakesAndRefusesTheRest) {
    TermDb db;
    const ExpectedTable& expected = Expected(GetParam());
    std::vector<Probes> probes;
    std::vector<sql::Value> base;  // a short valid value where NULL is not allowed
    for (const ExpectedColumn& column : expected.columns) {
        // A column is nullable only when the layout gives no NOT NULL and it is not part of the
        // key, matching the catalogue check above.
        const bool nullable = !column.notNull && !IsKey(expected, column.name);
        probes.push_back(ProbesFor(column, nullable));
        // "1" is valid for every column type, so a base row is refused only because of the one
        // value a probe puts into it.
        base.push_back(nullable ? sql::Value() : sql::Value("1"));
    }
    RowInserter insert(db.conn, expected);
    db.conn.BeginTrans();
    // Round r uses each column's taken value r, or its last one when it has fewer: a NOT NULL BYTE
    // column gets 0, 255, 255 and a nullable one gets 0, 255, NULL.
    for (std::size_t round = 0; round < 3; ++round) {
        std::vector<sql::Value> row;
        for (const Probes& p : probes) {
            row.push_back(p.taken[std::min(round, p.taken.size() - 1)]);
        }
        // Each round's row is rolled back inside the outer transaction, so the next round, which
        // may repeat the same key values, does not clash with it.
        db.conn.BeginTrans();
        EXPECT_EQ(insert.Run(row), SQLITE_DONE) << expected.name << " round " << round;
        db.conn.RollbackTrans();
    }
    // A refused row changes nothing, so these need no savepoint.
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const ExpectedColumn& column = expected.columns[i];
        for (const sql::Value& value : probes[i].refused) {
            std::vector<sql::Value> row = base;
            row[i] = value;
            // Masking to the low byte reduces an extended result code to SQLITE_CONSTRAINT.
            EXPECT_EQ(insert.Run(row) & 0xff, SQLITE_CONSTRAINT)
                << expected.name << "." << column.name << " " << column.type << " took "
                << value.value_or("NULL");
        }
    }
    // The outer rollback leaves the database empty.
    db.conn.RollbackTrans();
}

// One instance per table, named after the table, which is why the layout has to be readable when
// tests are listed.
INSTANTIATE_TEST_SUITE_P(Tables, TermDbTableLayout, ::testing::ValuesIn(ExpectedNames()),
                         [](const auto& info) { return info.param; });

// Keys compare without case and take each key once.
struct KeyCase {
    const char* label;
    const char* table;
    std::map<std::string, sql::Value> first;
    std::map<std::string, sql::Value> second;
    // The expected result of inserting `second` after `first` has gone in.
    bool secondTaken;
};

// Tells GoogleTest to print only the label in messages about this parameter.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.label;
}

class TermDbKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TermDbKeys, SecondRowTakenOnlyUnderAnotherKey) {
    TermDb db;
    const KeyCase& c = GetParam();
    // Columns left out of `first` and `second` get "1" from Insert, so the two rows differ only in
    // the columns given here.
    ASSERT_TRUE(db.Insert(Expected(c.table), c.first));
    EXPECT_EQ(db.Insert(Expected(c.table), c.second), c.secondTaken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermDbKeys,
    ::testing::Values(
        KeyCase{"SameTermId", "M_KIHON", {{"TERM_ID", "AB000001"}}, {{"TERM_ID", "AB000001"}}, false},
        KeyCase{"TermIdOtherCase", "M_KIHON", {{"TERM_ID", "AB00000X"}}, {{"TERM_ID", "ab00000x"}}, false},
        KeyCase{"OtherTermId", "M_KIHON", {{"TERM_ID", "AB000001"}}, {{"TERM_ID", "AB000002"}}, true},
        KeyCase{"CustomerCardSerialOtherCase",
                "M_KOKYAKU_CARD",
                {{"SERIAL_NO", "0000ABCD"}},
                {{"SERIAL_NO", "0000abcd"}},
                false},
        KeyCase{"CustomerCardOtherSerial",
                "M_KOKYAKU_CARD",
                {{"SERIAL_NO", "00000001"}},
                {{"SERIAL_NO", "00000002"}},
                true},
        KeyCase{"PatrolCardSameSerialOtherKind",
                "M_JYUNKAI_CARD",
                {{"SERIAL_NO", "00000001"}, {"CARD_KIND", "1"}},
                {{"SERIAL_NO", "00000001"}, {"CARD_KIND", "2"}},
                true},
        KeyCase{"PatrolCardSameSerialSameKind",
                "M_JYUNKAI_CARD",
                {{"SERIAL_NO", "00000001"}, {"CARD_KIND", "1"}},
                {{"SERIAL_NO", "00000001"}, {"CARD_KIND", "1"}},
                false},
        KeyCase{"MaintenanceCardSameSerial",
                "M_HOSYU_CARD",
                {{"SERIAL_NO", "00000001"}},
                {{"SERIAL_NO", "00000001"}},
                false},
        KeyCase{"InputChannelDeviceOtherCase",
                "M_INPUTDEV",
                {{"SOUCHI_ID", "T01"}, {"CHID", "1"}},
                {{"SOUCHI_ID", "t01"}, {"CHID", "1"}},
                false},
        KeyCase{"InputChannelOtherChannel",
                "M_INPUTDEV",
                {{"SOUCHI_ID", "T01"}, {"CHID", "1"}},
                {{"SOUCHI_ID", "T01"}, {"CHID", "2"}},
                true},
        KeyCase{"OutputChannelSameKey",
                "M_OUTPUTDEV",
                {{"SOUCHI_ID", "T01"}, {"CHID", "3"}},
                {{"SOUCHI_ID", "T01"}, {"CHID", "3"}},
                false},
        KeyCase{"MailSameNumber", "M_TOKMAIL", {{"MAIL_NO", "20"}}, {{"MAIL_NO", "20"}}, false},
        KeyCase{"GuardDestinationOtherCase",
                "M_KEIBISAKI",
                {{"KEIBISAKI_NO", "0a"}},
                {{"KEIBISAKI_NO", "0A"}},
                false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TermDbKeys, TextComparisonsInQueriesIgnoreCase) {
    TermDb db;
    ASSERT_TRUE(db.Insert(Expected("M_KOKYAKU_CARD"), {{"TERM_ID", "AB00000X"}, {"SERIAL_NO", "0000ABCD"}}));
    // The values are stored in upper case and queried in lower case, so a count of 1 shows that =
    // on these text columns ignores letter case.
    sql::Recordset rs(db.conn,
                      "SELECT COUNT(*) FROM \"M_KOKYAKU_CARD\" WHERE \"TERM_ID\" = ? AND \"SERIAL_NO\" = ?",
                      {"ab00000x", "0000abcd"});
    EXPECT_EQ(rs.Field(0).value_or(""), "1");
}

}  // namespace
