// A restore killed at chosen points of its database writes, in a forked child; then a fresh start-up over the
// same folders must show the terminal as it was before the restore or fully restored, never a mix of both.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "db/UnfinishedRegistration.h"
#include "tests/support/CrashSweep.h"
#include "tests/support/StartUpView.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000700";

struct CrashCase {
    const char* name;
    bool registered;  // the terminal is in the management database before the restore
};

const CrashCase kCases[] = {
    {"known_terminal", true},
    {"unknown_terminal", false},
};

class CrashedRestore : public BackupFixture, public testing::WithParamInterface<CrashCase> {
  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        // The set: the name, tenant and mode the restore brings, an unlock PIN row.
        AddTerminal(kTerm, 1);
        AddKihon(kTerm, "新しい名前", 2);
        sql::Connection db = Open(kTerm);
        Insert(db, "M_KAIJYOANSHO",
               {{"TERM_ID", kTerm}, {"ERIA_NO", "7"}, {"ANSHO_NO", "1234"}, {"NAME", "鍵"}});
        ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
        if (GetParam().registered) {
            // What the terminal holds now differs from the set in every table the restore writes.
            db.Execute("UPDATE M_KIHON SET BUKKEN_NAME = '古い名前'");
            db.Execute("DELETE FROM M_KAIJYOANSHO");
            Insert(db, "M_CARDDEV", {{"TERM_ID", kTerm}, {"ERIA_IDX", "5"}});
        } else {
            OpenProgramFolder();
        }
        db.Close();
        CloseConnections();
        pristine_ = program_->Path("MDB.pristine");
        fs::copy(program_->Path("MDB"), pristine_);
    }

    // Puts the databases back as they were before the restore.
    void ResetDatabases() const {
        fs::remove_all(program_->Path("MDB"));
        fs::copy(pristine_, program_->Path("MDB"));
    }

    // Restores the set (in the child of a crash sweep).
    bool Restore() const {
        CDbAccess::ConnectSystemDb();
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
        backup::BackupProcedures procs;
        procs.SetFolder(backupDir_->Root().string());
        const int rc = procs.RestoreTerminal(kTerm, "新しい名前", "0007", 2);
        CloseConnections();
        return rc == 0;
    }

    // What a fresh start shows of the terminal: start-up's settling of unfinished registrations and its list
    // load, then the terminal's row, every row of its database, and the files of the database folder.
    std::string StartUpView() const {
        std::ostringstream out;
        out << start_up_view::ListedTerminals();
        const std::string dbPath = program_->Path(std::string("MDB/T") + kTerm + ".mdb");
        if (fs::exists(dbPath)) {
            sql::Connection db = Open(kTerm);
            for (const auto& d : backup::BackupSetFiles()) {
                try {
                    for (const Row& r : Rows(db, d.table, kTerm, {"UPDATE"})) {
                        out << d.table;
                        for (const auto& [column, value] : r) {
                            out << ' ' << column << '=' << value.value_or("NULL");
                        }
                        out << '\n';
                    }
                } catch (const sql::Error& e) {
                    out << d.table << ": " << e.what() << '\n';
                }
            }
        }
        CloseConnections();
        for (const std::string& f : start_up_view::DatabaseFiles(program_->Path("MDB"))) {
            out << "file " << f << '\n';
        }
        return out.str();
    }

    std::string pristine_;
};

TEST_P(CrashedRestore, AFreshStartShowsTheTerminalAsItWasOrFullyRestored) {
    // Of the restore's many steps, those on the management database and a super-journal: a commit across the
    // two databases breaks there.
    const crash_sweep::Sweep sweep{[this] { ResetDatabases(); }, [this] { return Restore(); },
                                   [this] { return StartUpView(); }, program_->Path("steps.log"),
                                   [](const std::string& step) {
                                       return step.find("KR7720RMT") != std::string::npos ||
                                              step.find("-mj") != std::string::npos;
                                   }};
    const crash_sweep::Outcome outcome = crash_sweep::KillAtEveryPoint(sweep);
    EXPECT_NE(outcome.after.find("list 70000700 0007 新しい名前 2"), std::string::npos) << outcome.after;
    // Both outcomes happen: the kills fall before and after the commit.
    EXPECT_GT(outcome.asBefore, 0);
    EXPECT_GT(outcome.done, 0);
}

// What start-up does with a mark left behind: keep a terminal whose row committed, remove every file of one
// whose row did not, and touch nothing while the terminal list cannot be read.
class LeftMarks : public BackupFixture {
  protected:
    std::string DbFile(const std::string& id) const { return program_->Path("MDB/T" + id + ".mdb"); }
    static void Mark(const std::string& id) { std::ofstream(UnfinishedRegistration::MarkPath(id)) << ""; }
};

TEST_F(LeftMarks, StartUpKeepsACommittedTerminalAndRemovesAnUncommittedOne) {
    AddTerminal("QA000001");
    ASSERT_EQ(TermDbCreator::CreateTermDb("QA000002"), TermDbCreator::kDone);
    for (const char* id : {"QA000001", "QA000002"}) {
        Mark(id);
    }
    const std::vector<std::string> leftovers = {DbFile("QA000002") + "-journal",
                                                DbFile("QA000002") + "-mj0A1B2C3D"};
    for (const std::string& f : leftovers) {
        std::ofstream(f) << "x";
    }
    UnfinishedRegistration::SettleAll();
    EXPECT_TRUE(fs::exists(DbFile("QA000001")));
    EXPECT_FALSE(fs::exists(DbFile("QA000002")));
    for (const std::string& f : leftovers) {
        EXPECT_FALSE(fs::exists(f)) << f;
    }
    for (const char* id : {"QA000001", "QA000002"}) {
        EXPECT_FALSE(fs::exists(UnfinishedRegistration::MarkPath(id))) << id;
    }
}

TEST_F(LeftMarks, AnUnreadableTerminalListLeavesEverythingForTheNextStart) {
    ASSERT_EQ(TermDbCreator::CreateTermDb("QA000002"), TermDbCreator::kDone);
    Mark("QA000002");
    SystemConn->Execute("ALTER TABLE M_TERMINFO RENAME TO M_TERMINFO_GONE");
    UnfinishedRegistration::SettleAll();
    EXPECT_TRUE(fs::exists(DbFile("QA000002")));
    EXPECT_TRUE(fs::exists(UnfinishedRegistration::MarkPath("QA000002")));
}

INSTANTIATE_TEST_SUITE_P(Table, CrashedRestore, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
