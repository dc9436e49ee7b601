// A program folder with its management database and one registered terminal whose database holds the rows the
// editor reads, selected as the current terminal, with a user who may register. The editor runs modally; a
// test drives it from inside its modal loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "EditorRun.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CSignalTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "editor/CRegEditorDlg.h"
#include "install/PrintDbInstaller.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "support/PlantedFault.h"
#include "support/TempProgramFolder.h"

class EditorFixture : public ::testing::Test {
  protected:
    static constexpr const char* kTerm = "AB123456";

    void SetUp() override {
        ui::test::TestApp();
        Settings = AppSettings{};
        install::SystemDbInstaller::Install(folder_.Root());
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        CurrentUser = USER_REC{};
        CurrentUser.USER_NAME = "tester";
        CurrentUser.USER_KENGEN = 1;
        script_.Install();
        MakeTerminal(0);
    }
    void TearDown() override {
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn})
            slot->Reset();
        CurrentTerminal = TERMINFO_REC{};
        ::unsetenv("QUILMAR_PDF_DIR");
    }

    // From here on a print is written by the report program, as a real print is, into a new PDF file in
    // the folder returned.
    std::string PrintIntoPdfs() {
        install::PrintDbInstaller::Install(folder_.Root());
        std::filesystem::create_symlink(
            std::filesystem::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport",
            folder_.Root() / "QuilmarReport");
        const std::string pdfDir = folder_.Path("pdf");
        std::filesystem::create_directories(pdfDir);
        ::setenv("QUILMAR_PDF_DIR", pdfDir.c_str(), 1);
        return pdfDir;
    }
    static std::vector<std::string> PdfFiles(const std::string& folder) {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".pdf")
                files.push_back(e.path().string());
        return files;
    }

    // A terminal of the mode with the rows a new terminal gets, selected as the current one.
    void MakeTerminal(int mode) {
        OpenTerminal(mode);
        KIHON_REC kihon;
        CKihonTable().InitRecord(&kihon);
        kihon.TERM_ID = kTerm;
        kihon.PD_UMU = static_cast<std::uint8_t>(mode);
        ASSERT_EQ(CKihonTable().WriteRecord(&kihon), 1);
        SIGNAL_REC signal;
        CSignalTable().InitRecord(&signal);
        signal.TERM_ID = kTerm;
        ASSERT_EQ(CSignalTable().WriteRecord(&signal), 1);
        TOKKAISEN_REC line;
        CTokKaisenTable().InitRecord(&line);
        line.TERM_ID = kTerm;
        ASSERT_EQ(CTokKaisenTable().WriteRecord(&line), 1);
        TOKUTEI_OUT_REC out;
        CTokuteiOutTable().InitRecord(&out);
        out.TERM_ID = kTerm;
        ASSERT_EQ(CTokuteiOutTable().WriteRecord(&out), 1);
        TERMCONSTRUCT_REC config;
        config.TERM_ID = kTerm;
        ASSERT_EQ(CTermConstructTable().InsertRecord(config), 1);
    }
    // A terminal of the mode with the default rows of every table that its registration writes, selected as
    // the current one.
    void MakeRegisteredTerminal(int mode) {
        OpenTerminal(mode);
        ASSERT_EQ(CTermInfoTable::WriteTerminalDefaults(CurrentTerminal), 1);
    }
    // The terminal's list row and an empty database, connected and selected as the current terminal.
    void OpenTerminal(int mode) {
        CDbAccess::DisconnectTermDb();
        TERMINFO_REC info;
        info.TERM_ID = kTerm;
        info.TENANTO_ID = "0001";
        info.TERM_NAME = "本社ビル";
        info.TUHO_MODE = mode;
        ASSERT_EQ(CTermInfoTable().WriteRecord(info), 1);
        std::filesystem::create_directories(folder_.Path("MDB"));
        ASSERT_EQ(TermDbCreator::CreateTermDb(kTerm), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
        CurrentTerminal = info;
        CurrentTermDisplayId = "AB-123456";
        CurrentTermName = info.TERM_NAME;
        Settings.PcMode = static_cast<std::int16_t>(mode);
    }

    void Exec(const std::string& text, const sql::Params& params = {}) { TermConn->Execute(text, params); }
    sql::Value Scalar(const std::string& text, const sql::Params& params = {}) {
        const sql::Recordset rs(*TermConn, text, params);
        return rs.RecordCount() == 0 ? std::nullopt : rs.Field(0);
    }
    std::string Text(const std::string& query) { return Scalar(query, {kTerm}).value_or("<NULL>"); }
    // Makes every `event` on a table of the terminal's database fail as the database engine would, until
    // ClearFaults; the same for the management database, and a fault of the test's own.
    void FailOn(const std::string& event, const std::string& table) {
        faults_.push_back(PlantedFault::FailOn(*TermConn, event, table));
    }
    void FailOnSystem(const std::string& event, const std::string& table) {
        faults_.push_back(PlantedFault::FailOn(*SystemConn, event, table));
    }
    void Plant(PlantedFault fault) { faults_.push_back(std::move(fault)); }
    void ClearFaults() { faults_.clear(); }
    std::list<PlantedFault> faults_;

    // Runs the editor modally (EditorRun.h).
    static void RunEditor(const std::function<void(CRegEditorDlg&)>& body) { RunRegEditor(body); }

    // The texts of the boxes shown so far, in order.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : script_.Calls())
            texts.push_back(call.text);
        return texts;
    }

    // The node with the text under `parent` (0 none).
    static ui::TreeItem Child(ui::Tree& tree, ui::TreeItem parent, const std::string& text) {
        for (ui::TreeItem i = tree.GetChildItem(parent); i != 0; i = tree.GetNextSiblingItem(i))
            if (tree.GetItemText(i) == text)
                return i;
        return 0;
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript script_;
};
