// A program folder of its own for one report test: the installed print work database, the report application
// QuilmarReport beside it (linked from the build's program folder), reports written as PDF into pdf/, the
// message boxes answered by a script, and helpers to make terminal databases and read PDF text and work rows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "db/CDbAccess.h"
#include "db/TermDbCreator.h"
#include "install/PrintDbInstaller.h"
#include "install/SystemDbInstaller.h"
#include "platform/os/Process.h"
#include "platform/sql/Sql.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ScreenTest.h"
#include "support/PlantedFault.h"
#include "support/TempProgramFolder.h"

class PrintFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        install::PrintDbInstaller::Install(folder_.Root());
        install::SystemDbInstaller::Install(folder_.Root());
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        std::filesystem::create_symlink(
            std::filesystem::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport",
            folder_.Root() / "QuilmarReport");
        std::filesystem::create_directories(PdfDir());
        ::setenv("QUILMAR_PDF_DIR", PdfDir().c_str(), 1);
        boxes_.Install();
    }
    void TearDown() override {
        ::unsetenv("QUILMAR_PDF_DIR");
        CDbAccess::DisconnectTermDb();
        SystemConn.Reset();
    }

    std::string PdfDir() const { return folder_.Path("pdf"); }
    std::string PrtPath() const { return folder_.Path("MDB/Prt_Data.mdb"); }

    // The PDF files a macro wrote, in the order written.
    std::vector<std::string> Pdfs(const std::string& macro) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(PdfDir())) {
            const std::string name = e.path().filename().string();
            if (name.rfind(macro + "-", 0) == 0 && name.size() == macro.size() + 9) {
                out.push_back(e.path().string());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::size_t PdfCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(PdfDir()),
                                                      std::filesystem::directory_iterator()));
    }

    // The text of a PDF as pdftotext lays it out.
    static std::string PdfText(const std::string& pdf) {
        const std::string txt = pdf + ".txt";
        EXPECT_EQ(os::Process::Run("pdftotext", {"-layout", pdf, txt}), 0);
        std::ifstream in(txt);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The text of the one PDF of a macro.
    std::string OnlyPdfText(const std::string& macro) const {
        const auto pdfs = Pdfs(macro);
        EXPECT_EQ(pdfs.size(), 1u) << macro;
        return pdfs.empty() ? std::string() : PdfText(pdfs.front());
    }

    // Every row of a work table, in insert order.
    std::vector<std::vector<std::string>> WorkRows(const std::string& table) const {
        sql::Connection conn;
        conn.Open(PrtPath());
        sql::Recordset rs(conn, "SELECT * FROM " + sql::QuoteIdent(table) + " ORDER BY rowid");
        std::vector<std::vector<std::string>> rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<std::string> row;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                row.push_back(rs.Field(i).value_or("<NULL>"));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The print work database refuses every row of `table` whose first value is `first` (all rows when
    // empty), as a damaged or locked table would: the report writing it fails. Planted in each connection
    // on it while the test runs.
    void RefuseRows(const std::string& table, const std::string& first = "") {
        const std::string file = std::filesystem::path(PrtPath()).filename().string();
        if (first.empty()) {
            refusals_.push_back(PlantedFault::FailOn(file, "INSERT", table));
            return;
        }
        sql::Connection conn;
        conn.Open(PrtPath());
        sql::Recordset columns(conn, "PRAGMA table_info(" + sql::QuoteIdent(table) + ")");
        refusals_.push_back(
            PlantedFault::FailOn(file, "INSERT", table).WhenNew(columns.Field(1).value_or(""), first));
    }
    std::list<PlantedFault> refusals_;

    // A terminal database with all its tables, left connected on TermConn.
    void MakeTermDb(const std::string& termId) {
        std::filesystem::create_directories(folder_.Path("MDB"));
        ASSERT_EQ(TermDbCreator::CreateTermDb(termId), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(termId), 1);
    }

    // A report application of the test's own in place of QuilmarReport (a shell script body).
    void ReplaceReportApp(const std::string& body) {
        const auto path = folder_.Root() / "QuilmarReport";
        std::filesystem::remove(path);
        folder_.Write("QuilmarReport", "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript boxes_;
};
