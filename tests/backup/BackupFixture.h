// A program folder with an installed management database and terminal list, terminal databases made by the
// schema code, a backup folder beside it, and the procedures with their messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backup/BackupProcedures.h"
#include "backup/CsvFileDesc.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"
#include "support/TempProgramFolder.h"

// One row as column -> value.
using Row = std::map<std::string, sql::Value>;

class BackupFixture : public ::testing::Test {
  protected:
    struct Message {
        std::string text;
        std::string caption;
    };

    void SetUp() override {
        Settings = AppSettings{};
        CurrentTerminal = TERMINFO_REC{};
        OpenProgramFolder();
        backupDir_ =
            std::make_unique<TempProgramFolder>();  // a folder of its own; AppFolder is set back below
        AppFolder = program_->Root().string() + "/";
        procs_.SetFolder(backupDir_->Root().string());
    }
    void TearDown() override { CloseConnections(); }

    static void CloseConnections() {
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn}) {
            slot->Reset();
        }
    }

    // A fresh program folder (the old one goes): management database, empty terminal list.
    void OpenProgramFolder() {
        CloseConnections();
        program_.reset();
        program_ = std::make_unique<TempProgramFolder>();
        ASSERT_TRUE(install::SystemDbInstaller::Install(program_->Root()));
        std::filesystem::create_directories(program_->Path("MDB"));
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        AllocateTermLists();
    }

    // A registered terminal with an empty database.
    void AddTerminal(const std::string& termId, int mode = 0) {
        ASSERT_EQ(TermDbCreator::CreateTermDb(termId), TermDbCreator::kDone);
        TERMINFO_REC rec;
        rec.TERM_ID = termId;
        rec.TENANTO_ID = "0001";
        rec.TERM_NAME = "元の名前";
        rec.TUHO_MODE = mode;
        ASSERT_EQ(CTermInfoTable().WriteRecord(rec), 1);
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
    }

    // A row of the table with every column that may not be NULL empty.
    static Row RequiredColumnsEmpty(const std::string& table) {
        Row r;
        for (const sql::ColumnDef& c : TermDbSchema::Find(table)->columns) {
            if (c.notNull) {
                r[c.name] = "";
            }
        }
        return r;
    }

    // The basic-data row a set needs (the customer-card reader reads its mode), with every other text empty.
    static void AddKihon(const std::string& termId, const std::string& name, int mode) {
        sql::Connection db = Open(termId);
        Row r = RequiredColumnsEmpty("M_KIHON");
        r["TERM_ID"] = termId;
        r["TENANTO_ID"] = "0007";
        r["BUKKEN_NAME"] = name;
        r["PD_UMU"] = std::to_string(mode);
        Insert(db, "M_KIHON", r);
    }

    // A connection of the test's own to a terminal database.
    static sql::Connection Open(const std::string& termId) {
        sql::Connection c;
        c.Open(AppFolder + "MDB/T" + termId + ".mdb");
        return c;
    }

    static void Insert(sql::Connection& c, const std::string& table, const Row& row) {
        std::vector<std::string> names;
        std::vector<sql::Value> values;
        for (const auto& [name, value] : row) {
            names.push_back(name);
            values.push_back(value);
        }
        sql::Recordset::OpenTable(c, table, "WHERE 0").AddNew(names, values);
    }

    // Every row of the terminal in a table, each without the columns named in `skip`, sorted.
    static std::vector<Row> Rows(sql::Connection& c, const std::string& table, const std::string& termId,
                                 const std::vector<std::string>& skip = {"UPDATE", "READDATE", "WRITEDATE"}) {
        sql::Recordset rs(c, "SELECT * FROM " + sql::QuoteIdent(table) + " WHERE TERM_ID = ?", {termId});
        std::vector<Row> rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            Row r;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                if (std::find(skip.begin(), skip.end(), rs.FieldName(i)) == skip.end()) {
                    r[rs.FieldName(i)] = rs.Field(i);
                }
            }
            rows.push_back(std::move(r));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Every table of a backup set as the terminal holds it, table by table (stamps left out).
    static std::map<std::string, std::vector<Row>> SetTables(const std::string& termId) {
        sql::Connection db = Open(termId);
        std::map<std::string, std::vector<Row>> tables;
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            tables[d.table] = Rows(db, d.table, termId);
        }
        return tables;
    }

    // What a restore gives back for the stored rows of a terminal of the mode, where its reader stores a
    // value of its own: an empty text field is stored as an empty text (a NULL text comes back empty), an
    // empty field of a column with a value for it as that value, and the customer cards of the modes that
    // number them are numbered by their line (the set lists them by serial number).
    static std::map<std::string, std::vector<Row>> AsRestored(std::map<std::string, std::vector<Row>> tables,
                                                              int mode) {
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            std::vector<Row>& rows = tables[d.table];
            for (Row& row : rows) {
                for (const backup::CsvColumn& c : d.columns) {
                    sql::Value& v = row[c.name];
                    if (!v && c.emptyAs != nullptr) {
                        v = c.emptyAs;
                    } else if (!v && IsTextColumn(d.table, c.name)) {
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
    static bool IsTextColumn(const std::string& table, const std::string& column) {
        for (const sql::ColumnDef& c : TermDbSchema::Find(table)->columns) {
            if (c.name == column) {
                return c.type.rfind("TEXT", 0) == 0;
            }
        }
        return false;
    }

    std::string SetFile(const std::string& termId, const std::string& fileName) const {
        return backupDir_->Path(termId + "_" + fileName);
    }
    std::string ReadSetFile(const std::string& termId, const std::string& fileName) const {
        return backupDir_->Read(termId + "_" + fileName);
    }
    void WriteSetFile(const std::string& termId, const std::string& fileName,
                      const std::string& bytes) const {
        backupDir_->Write(termId + "_" + fileName, bytes);
    }
    std::string ErrorFile() const { return backupDir_->Read("RestoreError.txt"); }

    std::unique_ptr<TempProgramFolder> program_;
    std::unique_ptr<TempProgramFolder> backupDir_;
    std::vector<Message> messages_;
    backup::BackupProcedures procs_{[this](const std::string& text, const std::string& caption) {
        messages_.push_back({text, caption});
    }};
};
