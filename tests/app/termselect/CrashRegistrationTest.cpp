// Registering, reading, renaming and deleting terminals killed at chosen points of their file steps, in a
// forked child; then a fresh start-up over the same folder must show every terminal as it was before or as
// the whole change left it: never a listed terminal without its database or holding only default records,
// never a list row that lags its records, never a database file that no listed terminal owns.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/TermSelection.h"
#include "db/CTermInfoTable.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "link/CRegDataRwDlg.h"
#include "link/NewTerminalRead.h"
#include "platform/text/Text.h"
#include "platform/ui/UiTypes.h"
#include "regdata/CRegDataConv.h"
#include "tests/db/access/SystemDbFixture.h"
#include "tests/support/CrashSweep.h"
#include "tests/support/PlantedFault.h"
#include "tests/support/StartUpView.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSource = "QA000001";  // registered, with data of its own
constexpr const char* kFull = "QA000002";    // registered, every guard-destination number taken
constexpr const char* kNew = "QA000009";

// The columns that hold the time of a write: they differ between two runs of the same change.
bool IsStamp(const std::string& column) {
    return column == "UPDATE" || column == "READDATE" || column == "WRITEDATE";
}

class CrashedTerminalChange : public SystemDbFixture {
  protected:
    void SetUp() override {
        SystemDbFixture::SetUp();
        fs::create_directories(folder_.Path("MDB"));
        DbSchemaState = kSchemaComplete;
        Settings.PcMode = 2;
        AllocateTermLists();
        Register(kSource, "0001");
        // Data of its own beyond the defaults, so that a copy or a read of it shows.
        TermConn->Execute("UPDATE M_KIHON SET TELNO = '0312345678', CARD_OPEMODE = 1");
        TermConn->Execute("UPDATE M_KAIJYOANSHO SET ANSHO_NO = '1234', NAME = '鍵' WHERE ERIA_NO = 7");
        TermConn->Execute("UPDATE M_KEIBISAKI SET KEIBISAKI_NAME = '旧館警備室'");
        ASSERT_EQ(CRegDataConv().ExportRegRecords(kSource, *image_, &imageCount_), 1);
        CDbAccess::DisconnectTermDb();

        Register(kFull, "0002");
        const CKeibisakiTable guards;
        for (int n = 2; n <= 64; ++n) {
            KEIBISAKI_REC rec;
            guards.InitRecord(&rec);
            rec.TERM_ID = kFull;
            rec.TENANTO_ID = "9999";
            rec.KEIBISAKI_NO = text::StrPrintf("%02d", n);
            ASSERT_EQ(guards.InsertRecord(&rec), 1);
        }
        TermConn->Execute("UPDATE M_KEIBISAKI SET TENANTO_ID = '9999'");
        CDbAccess::DisconnectTermDb();
        SystemConn.Reset();
        pristine_ = folder_.Path("MDB.pristine");
        fs::copy(folder_.Path("MDB"), pristine_);
    }
    void TearDown() override {
        FreeTermLists();
        SystemDbFixture::TearDown();
    }

    static void Register(const char* id, const char* tenant) {
        TERMINFO_REC rec;
        rec.TERM_ID = id;
        rec.TENANTO_ID = tenant;
        rec.TERM_NAME = std::string("端末") + id;
        rec.TUHO_MODE = 2;
        ASSERT_EQ(CTermInfoTable().CreateTerminalDatabase(rec), 1);
    }

    static TERMINFO_REC NewTerminal() {
        TERMINFO_REC rec;
        rec.TERM_ID = kNew;
        rec.TENANTO_ID = "0009";
        rec.TERM_NAME = "新館";
        rec.TUHO_MODE = 2;
        return rec;
    }

    // The rename the selection's save makes of kSource (run with the list loaded): its listed row with a new
    // name and the first update stamp. The tenant field cannot be edited in a rename; a tenant other than the
    // stored one must not reach the row.
    static TERMINFO_REC Renamed() {
        TERMINFO_REC rec = *FindTermListEntry(kSource);
        rec.TENANTO_ID = "0007";
        rec.TERM_NAME = "新本館";
        rec.LAST_UPDATE[0] = "20260102030405";
        return rec;
    }

    // Runs a change in the child as the program would: the management database open and the list loaded.
    static std::function<bool()> AsTheProgram(std::function<bool()> change) {
        return [change = std::move(change)] {
            CDbAccess::ConnectSystemDb();
            TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
            const bool done = change();
            CDbAccess::DisconnectTermDb();
            SystemConn.Reset();
            return done;
        };
    }

    crash_sweep::Outcome Sweep(std::function<bool()> change, bool changes = true) {
        const crash_sweep::Sweep sweep{[this] { Reset(); }, AsTheProgram(std::move(change)),
                                       [this] { return StartUpView(); }, folder_.Path("steps.log")};
        return crash_sweep::KillAtEveryPoint(sweep, changes);
    }

    void Reset() const {
        fs::remove_all(folder_.Path("MDB"));
        fs::copy(pristine_, folder_.Path("MDB"));
    }

    // What a fresh start shows: start-up's settling of unfinished changes and its list load, then every row
    // of every terminal database file (without the stamps of the writes) and the files of the database
    // folder.
    std::string StartUpView() const {
        std::ostringstream out;
        out << start_up_view::ListedTerminals();
        for (std::int32_t i = 0; i < TermCount; ++i) {
            const TERMINFO_REC& e = TermList[static_cast<std::size_t>(i)];
            out << "stamps " << e.TERM_ID << " read " << e.LAST_READDATE << " write " << e.LAST_WRITEDATE
                << " update";
            for (const std::string& stamp : e.LAST_UPDATE) {
                out << ' ' << stamp;
            }
            out << '\n';
        }
        SystemConn.Reset();
        for (const std::string& name : start_up_view::DatabaseFiles(folder_.Path("MDB"))) {
            out << "file " << name << '\n';
            if (name.starts_with("T") && name.ends_with(".mdb")) {
                AddRows(out, folder_.Path("MDB/" + name));
            }
        }
        return out.str();
    }

    static void AddRows(std::ostringstream& out, const std::string& path) {
        sql::Connection db;
        db.Open(path);
        for (const sql::TableDef& table : TermDbSchema::Tables()) {
            try {
                sql::Recordset row(db, "SELECT * FROM " + sql::QuoteIdent(table.name) + " ORDER BY rowid");
                for (; !row.IsEOF(); row.MoveNext()) {
                    out << table.name;
                    for (int c = 0; c < row.FieldCount(); ++c) {
                        if (!IsStamp(row.FieldName(c))) {
                            out << ' ' << row.FieldName(c) << '=' << row.Field(c).value_or("NULL");
                        }
                    }
                    out << '\n';
                }
            } catch (const sql::Error& e) {
                out << table.name << ": " << e.what() << '\n';
            }
        }
    }

    std::unique_ptr<std::array<regrec::Slot, regrec::kSlots>> image_ =
        std::make_unique<std::array<regrec::Slot, regrec::kSlots>>();
    int imageCount_ = 0;
    std::string pristine_;
};

// A registration read of a terminal not registered yet: it is listed with the records read from it, or not
// at all (a terminal listed with its default records would look read and hand them to the next write).
TEST_F(CrashedTerminalChange, AReadOfAnUnknownTerminalRegistersItWithItsRecordsOrNotAtAll) {
    const crash_sweep::Outcome outcome = Sweep([this] {
        TERMINFO_REC rec = NewTerminal();
        rec.LAST_UPDATE.fill("20260102030405");
        rec.LAST_READDATE = "20260102030405";
        return RegisterReadTerminal(rec, *image_) == NewTerminalRead::Registered;
    });
    EXPECT_NE(outcome.after.find("M_KIHON TERM_ID=QA000009"), std::string::npos) << outcome.after;
    EXPECT_NE(outcome.after.find("TELNO=0312345678"), std::string::npos) << "the records read are in";
    EXPECT_GT(outcome.asBefore, 0);
    EXPECT_GT(outcome.done, 0);
}

// A registration read of a registered terminal: its M_TERMINFO row (tenant, name, read time and update
// stamps) changes together with its records, or neither does. A list row that lags shows the old name and
// read time over the new data.
TEST_F(CrashedTerminalChange, AReadOfARegisteredTerminalChangesItsRowWithItsRecordsOrNeither) {
    // Before the read the terminal holds other data and its row another name and tenant, read once before.
    {
        sql::Connection term;
        term.Open(pristine_ + "/T" + kSource + ".mdb");
        term.Execute("UPDATE M_KIHON SET TELNO = '0398765432'");
        term.Execute("UPDATE M_KAIJYOANSHO SET ANSHO_NO = '9876' WHERE ERIA_NO = 7");
        sql::Connection system;
        system.Open(pristine_ + "/KR7720RMT.MDB");
        system.Execute(
            "UPDATE M_TERMINFO SET TENANTO_ID = '0005', TERM_NAME = '旧館', "
            "LAST_READDATE = '20250607080910', LAST_WRITEDATE = '20250708091011' "
            "WHERE TERM_ID = ?",
            {std::string(kSource)});
    }
    const std::optional<ReceivedBasicData> basic = CRegDataRwDlg::TakeBasicData(*image_);
    ASSERT_TRUE(basic.has_value());
    ASSERT_EQ(basic->termId, kSource);
    TERMINFO_REC read;
    read.TERM_ID = basic->termId;
    read.TENANTO_ID = basic->tenantId;
    read.TERM_NAME = basic->name;
    read.LAST_UPDATE.fill("20260102030405");
    read.LAST_READDATE = "20260102030405";
    const crash_sweep::Outcome outcome = Sweep([this, read] {
        return CDbAccess::ConnectTermDb(kSource) == 1 && UpdateReadTerminal(read, *image_).has_value();
    });
    EXPECT_NE(outcome.before.find("list QA000001 0005 旧館 2"), std::string::npos) << outcome.before;
    EXPECT_NE(outcome.before.find("TELNO=0398765432"), std::string::npos) << outcome.before;
    const std::string row = "list QA000001 " + read.TENANTO_ID + ' ' + read.TERM_NAME + " 2";
    EXPECT_NE(outcome.after.find(row), std::string::npos) << outcome.after;
    EXPECT_NE(outcome.after.find("stamps QA000001 read 20260102030405 write 20250708091011 update "
                                 "20260102030405 20260102030405"),
              std::string::npos)
        << "the read time, and the last write kept";
    EXPECT_NE(outcome.after.find("TELNO=0312345678"), std::string::npos) << "the records read are in";
    EXPECT_EQ(outcome.after.find("TELNO=0398765432"), std::string::npos);
    EXPECT_GT(outcome.asBefore, 0);
    EXPECT_GT(outcome.done, 0);
}

// A rename in the terminal selection: the list row's name and the name in the basic data change together, or
// neither does. A list row over basic data of another name shows one property and holds another.
TEST_F(CrashedTerminalChange, ARenameChangesTheListRowAndTheBasicDataOrNeither) {
    const crash_sweep::Outcome outcome =
        Sweep([] { return !term_select::RenameTerminal(Renamed()).has_value(); });
    EXPECT_NE(outcome.before.find("list QA000001 0001 端末QA000001 2"), std::string::npos) << outcome.before;
    EXPECT_NE(outcome.before.find("BUKKEN_NAME=端末QA000001"), std::string::npos) << outcome.before;
    EXPECT_NE(outcome.after.find("list QA000001 0001 新本館 2"), std::string::npos) << outcome.after;
    EXPECT_NE(outcome.after.find("BUKKEN_NAME=新本館"), std::string::npos) << outcome.after;
    EXPECT_EQ(outcome.after.find("BUKKEN_NAME=端末QA000001"), std::string::npos) << outcome.after;
    EXPECT_NE(outcome.after.find("stamps QA000001 read  write  update 20260102030405 "), std::string::npos)
        << outcome.after;
    EXPECT_GT(outcome.asBefore, 0);
    EXPECT_GT(outcome.done, 0);
}

// A rename that either file refuses (a trigger faults its write) leaves both as they were, and the operator
// is told that the terminal list was not updated.
TEST_F(CrashedTerminalChange, ARenameThatEitherFileRefusesLeavesBothAsTheyWere) {
    struct Fault {
        const char* file;
        const char* table;
    };
    for (const Fault& fault : {Fault{"KR7720RMT.MDB", "M_TERMINFO"}, Fault{"TQA000001.mdb", "M_KIHON"}}) {
        SCOPED_TRACE(fault.table);
        Reset();
        const std::string before = StartUpView();
        const bool system = std::string(fault.file) == "KR7720RMT.MDB";
        // A database that holds a trigger is refused at open: the terminal's is faulted in each connection
        // opened on it, the management database's through the program's own connection once it is open (the
        // rename reaches it attached to the terminal's), and taken out again before the start-up view opens
        // it.
        std::optional<PlantedFault> planted;
        if (!system) {
            planted.emplace(PlantedFault::FailOn(fault.file, "UPDATE", fault.table));
        }
        std::optional<term_select::Notice> notice;
        AsTheProgram([&notice, &fault, system] {
            const std::string trigger = std::string("CREATE TEMP TRIGGER injected_fault BEFORE UPDATE ON ") +
                                        fault.table + " BEGIN SELECT RAISE(ABORT, 'injected fault'); END";
            if (system) {
                SystemConn->Execute(trigger);
            }
            notice = term_select::RenameTerminal(Renamed());
            if (system) {
                SystemConn->Execute("DROP TRIGGER injected_fault");
            }
            return true;
        })();
        planted.reset();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->text, "送信機登録情報テーブルの更新に失敗しました。");
        EXPECT_EQ(notice->caption, "更新");
        EXPECT_EQ(notice->icon, ui::mb::IconError);
        EXPECT_EQ(StartUpView(), before);
    }
}

// A registration in the terminal selection, without and with a copy source: whole (with its copy) or absent.
TEST_F(CrashedTerminalChange, ARegistrationInTheSelectionIsWholeOrAbsent) {
    for (const char* source : {"", kSource}) {
        SCOPED_TRACE(source);
        const crash_sweep::Outcome outcome = Sweep([source] {
            return !term_select::RegisterTerminal(NewTerminal(), source,
                                                  term_select::DefaultRegisterServices())
                        .has_value();
        });
        EXPECT_NE(outcome.after.find("list QA000009 0009 新館 2"), std::string::npos) << outcome.after;
        EXPECT_EQ(outcome.after.find("KEIBISAKI_NAME=旧館警備室") !=
                      outcome.after.rfind("KEIBISAKI_NAME=旧館警備室"),
                  *source != '\0')
            << "the source's guard destination is copied only when asked";
        EXPECT_GT(outcome.asBefore, 0);
        EXPECT_GT(outcome.done, 0);
    }
}

// A copy that fails (no guard-destination number left for the new terminal's own) undoes the registration:
// whatever point a kill hits, nothing of the new terminal is left.
TEST_F(CrashedTerminalChange, ARegistrationWhoseCopyFailsLeavesNothing) {
    const crash_sweep::Outcome outcome = Sweep(
        [] {
            return !term_select::RegisterTerminal(NewTerminal(), kFull,
                                                  term_select::DefaultRegisterServices())
                        .has_value();
        },
        false);
    EXPECT_EQ(outcome.after.find(kNew), std::string::npos) << outcome.after;
}

// Deleting a terminal: its row and its database file both, or neither.
TEST_F(CrashedTerminalChange, ADeletedTerminalGoesWithItsDatabaseOrStaysWhole) {
    const crash_sweep::Outcome outcome = Sweep([] { return term_select::DeleteTerminal(kSource); });
    EXPECT_EQ(outcome.after.find(kSource), std::string::npos) << outcome.after;
    EXPECT_GT(outcome.asBefore, 0);
    EXPECT_GT(outcome.done, 0);
}

}  // namespace
