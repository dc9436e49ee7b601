// A copy into a new terminal and a registration read of a registered terminal, on a disk that fills up at
// their database writes in turn, in a forked child. One that reports the failure leaves every database as it
// was (the new terminal not registered, the read one with its old records and list row); one that gets
// through leaves the whole change. Never the records read in some tables and the old ones in others.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/TermSelection.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "link/CRegDataRwDlg.h"
#include "link/NewTerminalRead.h"
#include "regdata/CRegDataConv.h"
#include "tests/db/access/SystemDbFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSource = "QA000031";  // registered, with data of its own
constexpr const char* kNew = "QA000039";

using Image = std::array<regrec::Slot, regrec::kSlots>;

// Whether a line of the view begins with `row` and holds `value`.
bool HasRow(const std::string& view, const std::string& row, const std::string& value) {
    std::istringstream lines(view);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(row) && line.find(value) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class FullDiskRegistration : public SystemDbFixture {
  protected:
    void SetUp() override {
        SystemDbFixture::SetUp();
        fs::create_directories(folder_.Path("MDB"));
        DbSchemaState = kSchemaComplete;
        Settings.PcMode = 2;
        AllocateTermLists();
        ASSERT_TRUE(program_run::Register(kSource, "0003", "本館", 2));
        // Data of its own beyond the defaults, in several tables, so that a copy or a read of it shows.
        TermConn->Execute("UPDATE M_KIHON SET TELNO = '0312345678', CARD_OPEMODE = 1");
        TermConn->Execute("UPDATE M_KAIJYOANSHO SET ANSHO_NO = '1234', NAME = '鍵' WHERE ERIA_NO = 7");
        TermConn->Execute("UPDATE M_KEIBISAKI SET KEIBISAKI_NAME = '本館警備室'");
        TermConn->Execute("UPDATE M_INPUTDEV SET SENCER_NAME = '正面玄関' WHERE CHID = 2");
        ASSERT_EQ(CRegDataConv().ExportRegRecords(kSource, *image_, &imageCount_), 1);
        CDbAccess::DisconnectTermDb();
        SystemConn.Reset();
        pristine_ = folder_.Path("MDB.pristine");
        fs::copy(folder_.Path("MDB"), pristine_);
    }
    void TearDown() override {
        FreeTermLists();
        SystemDbFixture::TearDown();
    }

    // Before a read of the registered terminal it holds other data in every table the read writes, and its
    // list row another tenant and name.
    void MakeTheSourceDiffer() const {
        sql::Connection term;
        term.Open(pristine_ + "/T" + kSource + ".mdb");
        term.Execute("UPDATE M_KIHON SET TELNO = '0398765432', CARD_OPEMODE = 0");
        term.Execute("UPDATE M_KAIJYOANSHO SET ANSHO_NO = '9876', NAME = '裏口' WHERE ERIA_NO = 7");
        term.Execute("UPDATE M_KEIBISAKI SET KEIBISAKI_NAME = '旧館警備室'");
        term.Execute("UPDATE M_INPUTDEV SET SENCER_NAME = '通用口' WHERE CHID = 2");
        sql::Connection system;
        system.Open(pristine_ + "/KR7720RMT.MDB");
        system.Execute("UPDATE M_TERMINFO SET TENANTO_ID = '0005', TERM_NAME = '旧館' WHERE TERM_ID = ?",
                       {std::string(kSource)});
    }

    static TERMINFO_REC NewTerminal() {
        TERMINFO_REC rec;
        rec.TERM_ID = kNew;
        rec.TENANTO_ID = "0009";
        rec.TERM_NAME = "新館";
        rec.TUHO_MODE = 2;
        rec.LAST_UPDATE.fill("20310427135208");
        rec.LAST_READDATE = "20310427135208";
        return rec;
    }

    full_disk_vfs::Outcome Sweep(std::function<bool()> change) {
        const full_disk_vfs::Sweep sweep{[this] { program_run::PutBack(folder_.Path("MDB"), pristine_); },
                                         program_run::AsTheProgram(std::move(change)),
                                         [this] { return full_disk_vfs::FolderView(folder_.Path("MDB")); },
                                         folder_.Path("writes.txt")};
        return full_disk_vfs::FillAtWritesInTurn(sweep);
    }

    // Every stamp the changes write is the same in every run.
    const FixedClock clock_{2031, 4, 27, 13, 52, 8};
    std::unique_ptr<Image> image_ = std::make_unique<Image>();
    int imageCount_ = 0;
    std::string pristine_;
};

// A new terminal registered with a copy of another's data: listed with the copy, or not there at all.
TEST_F(FullDiskRegistration, ACopyIntoANewTerminalIsWholeOrAbsent) {
    const full_disk_vfs::Outcome outcome = Sweep([] {
        return !term_select::RegisterTerminal(NewTerminal(), kSource, term_select::DefaultRegisterServices())
                    .has_value();
    });
    EXPECT_NE(outcome.after.find("M_TERMINFO TERM_ID=QA000039 TENANTO_ID=0009 TERM_NAME=新館"),
              std::string::npos)
        << outcome.after;
    EXPECT_NE(outcome.after.find("TQA000039.mdb M_KIHON TERM_ID=QA000039 TENANTO_ID=0009 BUKKEN_NAME=新館"),
              std::string::npos);
    EXPECT_TRUE(HasRow(outcome.after, "TQA000039.mdb M_INPUTDEV TERM_ID=QA000039", "SENCER_NAME=正面玄関"))
        << "the copy is in";
    EXPECT_EQ(outcome.before.find(kNew), std::string::npos);
    EXPECT_GT(outcome.refused, 0);
}

// A registration read of a registered terminal whose records and list row differ from what is read: its
// records and its row change together, in every table, or nothing does.
TEST_F(FullDiskRegistration, AReadOfARegisteredTerminalChangesAllItsRecordsAndItsRowOrNothing) {
    MakeTheSourceDiffer();
    const std::optional<ReceivedBasicData> basic = CRegDataRwDlg::TakeBasicData(*image_);
    ASSERT_TRUE(basic.has_value());
    TERMINFO_REC read;
    read.TERM_ID = basic->termId;
    read.TENANTO_ID = basic->tenantId;
    read.TERM_NAME = basic->name;
    read.LAST_UPDATE.fill("20310427135208");
    read.LAST_READDATE = "20310427135208";
    const full_disk_vfs::Outcome outcome = Sweep([this, read] {
        return CDbAccess::ConnectTermDb(kSource) == 1 && UpdateReadTerminal(read, *image_).has_value();
    });
    for (const char* old : {"TENANTO_ID=0005 TERM_NAME=旧館", "TELNO=0398765432", "ANSHO_NO=9876",
                            "KEIBISAKI_NAME=旧館警備室", "SENCER_NAME=通用口"}) {
        EXPECT_NE(outcome.before.find(old), std::string::npos) << old;
        EXPECT_EQ(outcome.after.find(old), std::string::npos) << old;
    }
    for (const char* value : {"TENANTO_ID=0003 TERM_NAME=本館", "TELNO=0312345678", "ANSHO_NO=1234",
                              "KEIBISAKI_NAME=本館警備室", "SENCER_NAME=正面玄関"}) {
        EXPECT_NE(outcome.after.find(value), std::string::npos) << value;
    }
    EXPECT_GT(outcome.refused, 0);
}

}  // namespace
