// A restore on a disk that fills up at its database writes in turn, in a forked child: over a registered
// terminal whose data differs from the set in every table, and of a terminal not registered yet. A restore
// that reports the failure leaves every database as it was (the terminal as it was, or not registered); one
// that gets through leaves it fully restored. Never the set's rows in some tables and the terminal's own in
// others, nor basic data from the set under the old list row.
#include <filesystem>
#include <memory>
#include <string>

#include "BackupFixture.h"
#include "db/CDbAccess.h"
#include "support/FixedClock.h"
#include "support/FixtureTerminal.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000712";

struct RestoreCase {
    const char* name;
    bool registered;  // the terminal is listed, with data of its own, before the restore
};

const RestoreCase kCases[] = {
    {"over_a_registered_terminal", true},
    {"of_a_new_terminal", false},
};

class FullDiskRestore : public BackupFixture, public testing::WithParamInterface<RestoreCase> {
  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        // The set: the fixture terminal of mode 1 (a value in every table), under an ID the restore takes.
        const std::string fixture = fixture_terminal::IdOf(1);
        AddTerminal(fixture, 1);
        ASSERT_EQ(CDbAccess::ConnectTermDb(fixture), 1);
        fixture_terminal::Fill(1);
        CDbAccess::DisconnectTermDb();
        procs_.BackupTerminal(fixture);  // refused for the ID's letters, but written
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            WriteSetFile(kTerm, d.fileName, ReadSetFile(fixture, d.fileName));
        }
        OpenProgramFolder();
        if (GetParam().registered) {
            // Another mode, tenant and name, its own default records and values of its own.
            ASSERT_TRUE(program_run::Register(kTerm, "0005", "旧館", 2));
            TermConn->Execute("UPDATE M_KIHON SET TELNO = '0398765432', CARD_OPEMODE = 1");
            TermConn->Execute("UPDATE M_KEIBISAKI SET KEIBISAKI_NAME = '旧館警備室'");
            TermConn->Execute("UPDATE M_KAIJYOANSHO SET ANSHO_NO = '9876', NAME = '裏口' WHERE ERIA_NO = 3");
        }
        CloseConnections();
        pristine_ = program_->Path("MDB.pristine");
        fs::copy(program_->Path("MDB"), pristine_);
    }

    // Restores the set as the program does (in the child).
    bool Restore() const {
        backup::BackupProcedures procs;
        procs.SetFolder(backupDir_->Root().string());
        return procs.RestoreTerminal(kTerm, "新館", "0007", 1) == 0;
    }

    // Every stamp the restore writes is the same in every run.
    const FixedClock clock_{2031, 4, 27, 13, 52, 8};
    std::string pristine_;
};

TEST_P(FullDiskRestore, LeavesEveryDatabaseAsItWasOrFullyRestored) {
    const full_disk_vfs::Sweep sweep{[this] { program_run::PutBack(program_->Path("MDB"), pristine_); },
                                     program_run::AsTheProgram([this] { return Restore(); }),
                                     [this] { return full_disk_vfs::FolderView(program_->Path("MDB")); },
                                     program_->Path("writes.txt")};
    const full_disk_vfs::Outcome outcome = full_disk_vfs::FillAtWritesInTurn(sweep);
    EXPECT_NE(outcome.after.find("M_TERMINFO TERM_ID=70000712 TENANTO_ID=0007 TERM_NAME=新館 TUHO_MODE=1"),
              std::string::npos)
        << outcome.after;
    EXPECT_NE(outcome.after.find("TELNO=012345678901234567890123"), std::string::npos)
        << "the set's basic data";
    EXPECT_EQ(outcome.before.find("旧館") != std::string::npos, GetParam().registered) << outcome.before;
    EXPECT_EQ(outcome.after.find("旧館"), std::string::npos) << outcome.after;
    EXPECT_GT(outcome.refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FullDiskRestore, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
