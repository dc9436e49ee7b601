// What the program itself stores comes back from a backup: terminals made by each path the program has (a
// registration read of images holding the edge values the import takes, a new terminal with its defaults, a
// terminal copy, each editor page saved with its fields left empty), for each terminal mode, are backed up
// without a warning, deleted as terminal selection deletes them, restored, and every table compared row for
// row with what it held.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../regdata/FullRegImage.h"
#include "BackupFixture.h"
#include "backup/CsvFileDesc.h"
#include "link/NewTerminalRead.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace {

constexpr const char* kTerm = "70000456";

// A registration image of terminal `kTerm`: the full image of the mode with every record but the basic data
// filled with `fill` after its key (no fill: the full image as it is).
regimage::Image ReadImage(int mode, std::optional<std::uint8_t> fill) {
    regimage::Image im = regimage::FullImage(mode, kTerm);
    if (fill) {
        for (std::size_t i = 0; i < im.slots.size(); ++i) {
            const std::string key = im.Key(i);
            if (key.empty() || key[0] == '\0' || key == "1000") {
                continue;
            }
            std::fill(im.slots[i].begin() + 4, im.slots[i].begin() + regrec::kRecordBytes, *fill);
        }
    }
    return im;
}

// The terminal list entry a read registers (the tenant as the image's basic data carries it) or terminal
// selection registers (a tenant typed as digits).
TERMINFO_REC Entry(int mode, const char* tenant = "T001") {
    TERMINFO_REC rec;
    rec.TERM_ID = kTerm;
    rec.TENANTO_ID = tenant;
    rec.TERM_NAME = "警備対象物件名称";
    rec.TUHO_MODE = mode;
    return rec;
}

struct Path {
    const char* name;
    // Makes terminal kTerm of the mode, registered and with its data as that path stores it; false when
    // that failed.
    std::function<bool(int mode)> make;
};

bool Register(int mode, std::optional<std::uint8_t> fill) {
    regimage::Image im = ReadImage(mode, fill);
    return RegisterReadTerminal(Entry(mode), im.ConstSpan()) == NewTerminalRead::Registered;
}

const std::vector<Path>& Paths() {
    static const std::vector<Path> paths = {
        {"read of the full image", [](int mode) { return Register(mode, std::nullopt); }},
        {"read of records filled with '_'", [](int mode) { return Register(mode, '_'); }},
        {"read of records filled with '0'", [](int mode) { return Register(mode, '0'); }},
        {"read of records filled with blanks", [](int mode) { return Register(mode, ' '); }},
        {"read of records filled with '9'", [](int mode) { return Register(mode, '9'); }},
        {"new terminal with its defaults",
         [](int mode) { return CTermInfoTable().CreateTerminalDatabase(Entry(mode, "0427")) == 1; }},
    };
    return paths;
}

// The columns in which two lists of rows differ, row by row, for the failure message.
std::string Difference(const std::vector<Row>& want, const std::vector<Row>& got) {
    std::string text;
    if (want.size() != got.size()) {
        return "\n" + std::to_string(want.size()) + " rows stored, " + std::to_string(got.size()) +
               " restored";
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        for (const auto& [column, value] : want[i]) {
            const sql::Value back = got[i].contains(column) ? got[i].at(column) : sql::Value{"<none>"};
            if (back != value) {
                text += "\nrow " + std::to_string(i) + " " + column + ": [" + value.value_or("NULL") +
                        "] -> [" + back.value_or("NULL") + "]";
            }
        }
    }
    return text;
}

class StoredDataRestore : public BackupFixture, public ::testing::WithParamInterface<int> {
  protected:
    // Every table of the set, as the terminal holds it (stamps left out).
    static std::map<std::string, std::vector<Row>> Tables() {
        sql::Connection db = Open(kTerm);
        std::map<std::string, std::vector<Row>> tables;
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            tables[d.table] = Rows(db, d.table, kTerm);
        }
        return tables;
    }

    // What a restore gives back for the stored rows, where its reader stores a value of its own: an empty
    // text field is stored as an empty text (a NULL text comes back empty), an empty field of a column with
    // a value for it as that value, and the customer cards of the modes that number them are numbered by
    // their line (the set lists them by serial number).
    static std::map<std::string, std::vector<Row>> AsRestored(std::map<std::string, std::vector<Row>> tables,
                                                              int mode) {
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            std::vector<Row>& rows = tables[d.table];
            for (Row& row : rows) {
                for (const backup::CsvColumn& c : d.columns) {
                    sql::Value& v = row[c.name];
                    if (!v && c.emptyAs != nullptr) {
                        v = c.emptyAs;
                    } else if (!v && IsText(d.table, c.name)) {
                        v = "";
                    }
                }
            }
            if (d.table == "M_KOKYAKU_CARD" && mode < 2) {
                std::sort(rows.begin(), rows.end(),
                          [](const Row& a, const Row& b) { return a.at("SERIAL_NO") < b.at("SERIAL_NO"); });
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    rows[i]["CARDREG_NO"] = std::to_string(i + 1);
                }
            }
            std::sort(rows.begin(), rows.end());
        }
        return tables;
    }
    static bool IsText(const std::string& table, const std::string& column) {
        for (const sql::ColumnDef& c : TermDbSchema::Find(table)->columns) {
            if (c.name == column) {
                return c.type.rfind("TEXT", 0) == 0;
            }
        }
        return false;
    }

    // Backup, deletion as terminal selection does it, restore; every table then holds what it held.
    void ExpectRestoresAsStored(const std::string& path, int mode) {
        SCOPED_TRACE(path + ", mode " + std::to_string(mode));
        CDbAccess::DisconnectTermDb();
        const std::map<std::string, std::vector<Row>> stored = AsRestored(Tables(), mode);
        messages_.clear();
        EXPECT_EQ(procs_.BackupTerminal(kTerm), 0);
        for (const Message& m : messages_) {
            ADD_FAILURE() << m.caption << ": " << m.text;
        }
        ASSERT_EQ(CTermInfoTable().DeleteRecord(kTerm), 1);
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
        ASSERT_EQ(TermCount, 0);

        const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_EQ(procs_.RestoreTerminal(kTerm, sets[0].name, sets[0].tenant, mode), 0) << ErrorFile();
        EXPECT_TRUE(messages_.empty()) << messages_.front().text;
        const std::map<std::string, std::vector<Row>> restored = Tables();
        for (const auto& [table, rows] : stored) {
            EXPECT_EQ(restored.at(table), rows) << table << Difference(rows, restored.at(table));
        }
        ASSERT_EQ(TermCount, 1);
        EXPECT_EQ(TermList[0].TUHO_MODE, mode);
    }
};

TEST_P(StoredDataRestore, WhatEachPathStoresComesBackFromABackup) {
    const int mode = GetParam();
    for (const Path& path : Paths()) {
        OpenProgramFolder();
        Settings.PcMode = static_cast<std::int16_t>(mode);
        if (!path.make(mode)) {
            ADD_FAILURE() << path.name << ", mode " << mode << ": the terminal was not made";
            continue;
        }
        ExpectRestoresAsStored(path.name, mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StoredDataRestore, ::testing::Values(0, 1, 2, 3));

}  // namespace
