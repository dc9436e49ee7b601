// Every table of a terminal filled with distinctive values (two-byte texts at their limits, commas, quotes,
// NULL numbers) -> backup -> restore into a fresh program folder -> the same rows, for each terminal mode.
#include <algorithm>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "backup/CsvFileDesc.h"
#include "platform/text/Text.h"

namespace {

using backup::CsvColumn;
using backup::FieldCheck;

constexpr const char* kTerm = "70000123";

int TextLimit(const sql::ColumnDef& def) {
    return std::stoi(def.type.substr(5));
}

// A text of exactly `bytes` CP932 bytes: two-byte characters, and in a quoted column a comma and a quote.
std::string TextOf(int bytes, bool quoted, int seed) {
    std::string s = quoted && bytes >= 4 ? "a,\"" : "";
    int used = static_cast<int>(s.size());
    static const char* kKanji[] = {"漢", "字", "テ", "ス"};
    while (used + 2 <= bytes) {
        s += kKanji[(seed + used) % 4];
        used += 2;
    }
    if (used < bytes) {
        s += 'z';
    }
    return s;
}

// A valid value for the column on row `row`, as the set carries it.
sql::Value Distinct(const CsvColumn& c, const sql::ColumnDef& def, int row) {
    const int h = static_cast<int>(std::hash<std::string>{}(c.name) % 97) + row;
    const bool isText = def.type.rfind("TEXT", 0) == 0;
    if (c.form == CsvColumn::Form::Spread) {
        std::string s;
        for (int i = 0; i < c.spread; ++i) {
            s += static_cast<char>('0' + (i + row) % 10);
        }
        return s;
    }
    switch (c.check.kind) {
        case FieldCheck::Kind::Range: {
            const long lo = std::max(c.check.min, c.bound.kind == FieldCheck::Kind::Range ? c.bound.min : 0L);
            const long hi =
                c.bound.kind == FieldCheck::Kind::Range ? std::min(c.check.max, c.bound.max) : c.check.max;
            return std::to_string(lo + h % (hi - lo + 1));
        }
        case FieldCheck::Kind::Charset: {
            if (!isText) {
                return std::to_string(h % 250);
            }
            const int n = std::min(TextLimit(def), c.check.max > 0 ? static_cast<int>(c.check.max) : 2);
            std::string s;
            for (int i = 0; i < n; ++i) {
                s += c.check.allowed[static_cast<std::size_t>(h + i) % c.check.allowed.size()];
            }
            return s;
        }
        case FieldCheck::Kind::Length:
        case FieldCheck::Kind::None: {
            const int limit =
                c.check.kind == FieldCheck::Kind::Length ? static_cast<int>(c.check.max) : TextLimit(def);
            return TextOf(std::min(limit, TextLimit(def)), c.form == CsvColumn::Form::Quoted, h);
        }
    }
    return std::nullopt;
}

const sql::ColumnDef& DefOf(const std::string& table, const std::string& column) {
    for (const sql::ColumnDef& c : TermDbSchema::Find(table)->columns) {
        if (c.name == column) {
            return c;
        }
    }
    throw std::out_of_range(column);
}

// Rows per table and the keys that tell them apart.
int RowCount(const backup::CsvFileDesc& d) {
    for (const auto& c : d.columns) {
        if (c.key) {
            return 3;
        }
    }
    return 1;
}

void FillKeys(const std::string& table, int row, Row& r) {
    if (table == "M_INPUTDEV" || table == "M_OUTPUTDEV") {
        // The terminal's own device and an expansion device at its last channel.
        r["SOUCHI_ID"] = row < 2 ? "T01" : (table == "M_INPUTDEV" ? "I01" : "O02");
        r["CHID"] = std::to_string(row < 2 ? row + 1 : (table == "M_INPUTDEV" ? 30 : 15));
    } else if (r.contains("SERIAL_NO")) {
        r["SERIAL_NO"] = text::StrPrintf("%08X", 0xA0B0C000u + static_cast<unsigned>(row));
        if (r.contains("CARD_KIND")) {
            // A master and a patrol card may share a serial number.
            r["CARD_KIND"] = std::to_string(row % 2);
            r["SERIAL_NO"] = row < 2 ? "0000ABCD" : "0000ABCE";
        }
    } else if (r.contains("KEIBISAKI_NO")) {
        r["KEIBISAKI_NO"] = text::StrPrintf("%02d", row * 31 + 1);
    }
}

class RoundTrip : public BackupFixture, public ::testing::WithParamInterface<int> {
  protected:
    // Fills every table; returns what each table holds afterwards.
    std::map<std::string, std::vector<Row>> Fill(int mode) {
        sql::Connection db = Open(kTerm);
        std::map<std::string, std::vector<Row>> expected;
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            for (int row = 0; row < RowCount(d); ++row) {
                Row r;
                r["TERM_ID"] = kTerm;
                for (const CsvColumn& c : d.columns) {
                    r[c.name] = Distinct(c, DefOf(d.table, c.name), row);
                }
                for (const CsvColumn& c : d.trailing) {
                    r[c.name] = std::to_string(900 + row);
                }
                FillKeys(d.table, row, r);
                // A NULL number on the first row of every table that has a nullable one.
                for (const CsvColumn& c : d.columns) {
                    const sql::ColumnDef& def = DefOf(d.table, c.name);
                    if (row == 0 && !c.key && !def.notNull && def.type == "BYTE" && c.emptyAs == nullptr &&
                        c.check.allowEmpty) {
                        r[c.name] = std::nullopt;
                        break;
                    }
                }
                if (d.table == "M_KIHON") {
                    r["PD_UMU"] = std::to_string(mode);
                }
                r["UPDATE"] = "20200101000000";
                r["READDATE"] = "20200102000000";
                Insert(db, d.table, r);
            }
        }
        // Counts out of step with the cards: the restore counts the three cards of each kind the set brings.
        db.Execute("UPDATE M_CARDCOUNT SET KOKYAKU_CNT = 7, JYUNKAI_CNT = 8, HOSYU_CNT = 0");
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            expected[d.table] = Rows(db, d.table, kTerm);
        }
        for (const char* count : {"KOKYAKU_CNT", "JYUNKAI_CNT", "HOSYU_CNT"}) {
            expected["M_CARDCOUNT"].at(0)[count] = "3";
        }
        return expected;
    }
};

TEST_P(RoundTrip, EveryTableComesBackRowForRow) {
    const int mode = GetParam();
    AddTerminal(kTerm, mode);
    std::map<std::string, std::vector<Row>> expected = Fill(mode);
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    ASSERT_TRUE(messages_.empty()) << messages_.front().text;

    OpenProgramFolder();
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].kind, std::to_string(mode));
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, sets[0].name, sets[0].tenant, mode), 0) << ErrorFile();

    sql::Connection db = Open(kTerm);
    if (mode < 2) {
        // Customer cards of the modes that number them are numbered by their line.
        std::vector<Row>& cards = expected["M_KOKYAKU_CARD"];
        std::sort(cards.begin(), cards.end(),
                  [](const Row& a, const Row& b) { return a.at("SERIAL_NO") < b.at("SERIAL_NO"); });
        for (std::size_t i = 0; i < cards.size(); ++i) {
            cards[i]["CARDREG_NO"] = std::to_string(i + 1);
        }
        std::sort(cards.begin(), cards.end());
    }
    // The restore registered the terminal with its default records first: a reader that updates or adds
    // leaves the default rows whose keys the set does not hold (this set was made from fewer rows than a
    // registered terminal has), stamped as registered.
    for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
        std::vector<Row> setRows;
        for (const Row& stamped : Rows(db, d.table, kTerm, {})) {
            Row row = stamped;
            for (const char* stamp : {"UPDATE", "READDATE", "WRITEDATE"}) {
                row.erase(stamp);
            }
            const auto& want = expected[d.table];
            if (std::find(want.begin(), want.end(), row) == want.end()) {
                EXPECT_FALSE(d.clearFirst) << d.table << ": a reader that clears first keeps no default row";
                continue;
            }
            setRows.push_back(row);
            EXPECT_EQ(stamped.at("UPDATE"), procs_.RunStamp()) << d.table;
            // Never taken from the set: empty as registered, or none where the reader added the row.
            EXPECT_EQ(stamped.at("READDATE").value_or(""), "") << d.table;
        }
        std::sort(setRows.begin(), setRows.end());
        EXPECT_EQ(setRows, expected[d.table]) << d.table;
    }
    EXPECT_EQ(Rows(db, "M_JYUNKAI_GRP", kTerm).size(), 8u)
        << "the patrol groups the set lacks are the defaults";
    TERMINFO_REC info;
    info.TERM_ID = kTerm;
    ASSERT_EQ(CTermInfoTable().ReadRecord(info), 1);
    EXPECT_EQ(info.TERM_NAME, sets[0].name);
    EXPECT_EQ(info.TUHO_MODE, mode);
    EXPECT_EQ(info.LAST_UPDATE[17], procs_.RunStamp());
    EXPECT_EQ(info.LAST_UPDATE[18], "");
    ASSERT_EQ(TermCount, 1);
    EXPECT_EQ(TermList[0].TERM_ID, kTerm);
}

INSTANTIATE_TEST_SUITE_P(Modes, RoundTrip, ::testing::Values(0, 1, 2, 3));

}  // namespace
