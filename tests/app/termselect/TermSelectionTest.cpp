// The terminal selection's steps without its window: the switch of the current terminal, the input check,
// registration, renaming and deletion against real databases, with faults injected by triggers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/TermSelection.h"
#include "db/UnfinishedRegistration.h"
#include "tests/app/termselect/TermSelectFixture.h"
#include "tests/support/ForkedChild.h"

// AddressSanitizer reads these defaults at start-up, so leak detection is off for every test in
// this binary.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using namespace term_select;

// Adds nothing to the fixture. It exists so these tests form their own suite while sharing its
// SetUp, which connects the management database, allocates the terminal lists and clears the
// current terminal, its guard-destination count and its card mode.
class TermSelectionTest : public TermSelectFixture {};

// The terminal is added with mode 2 and card mode 3, and FillTerminalDb gives it one guard
// destination named like the terminal. So after the switch, PcMode must be 2, CardOpMode 3 and
// GuardDestCount 1. The display ID is the stored ID with a hyphen after its first two characters:
// 01000001 becomes 01-000001.
TEST_F(TermSelectionTest, SwitchMakesTheTerminalCurrentEverywhere) {
    const TERMINFO_REC a = AddTerminal("01000001", "本社ビル", 2, true, 3);
    // PcMode starts at 0, so reading 2 afterwards shows it was taken from the terminal's
    // TUHO_MODE.
    Settings.PcMode = 0;
    ASSERT_EQ(SwitchCurrentTerminal(a), std::nullopt);
    EXPECT_EQ(CurrentTerminal.TERM_ID, "01000001");
    EXPECT_EQ(CurrentTermDisplayId, "01-000001");
    EXPECT_EQ(CurrentTermName, "本社ビル");
    EXPECT_EQ(Settings.PcMode, 2);
    EXPECT_EQ(CardOpMode, 3);
    EXPECT_EQ(GuardDestCount, 1);
    EXPECT_EQ(GuardDestCache[0].KEIBISAKI_NAME, "本社ビル");
    EXPECT_EQ(DeviceConfig.TERM_ID, "01000001");
    EXPECT_EQ(DeviceConfig.TERM_UMU, 1);
    ASSERT_FALSE(TermConn.IsEmpty());
    // GetCardOpeMode reads through TermConn, so getting 3 for 01000001 shows the connection now
    // points at that terminal's database.
    EXPECT_EQ(CKihonTable().GetCardOpeMode("01000001"), 3) << "TermConn is on the new terminal";
}

// A terminal that cannot be read whole leaves the previous one current in every respect, its open connection
// included: never a half-switched program.
TEST_F(TermSelectionTest, FailedSwitchKeepsThePreviousTerminal) {
    // A first switch that succeeds gives every failing case the same known current terminal to
    // fall back on.
    const TERMINFO_REC a = AddTerminal("01000001", "本社ビル", 2, true, 3);
    ASSERT_EQ(SwitchCurrentTerminal(a), std::nullopt);
    // The raw pointer is kept so each failure can be checked to leave the very same connection
    // object in place, not a reopened one.
    const sql::Connection* before = TermConn.Get();

    struct Case {
        const char* name;
        TERMINFO_REC entry;
        std::function<void()> fault;
        const char* text;
    };
    // noDb gets a row but no database file, so opening its database fails. The other two get full
    // databases, which each case's fault damages just before its switch.
    const TERMINFO_REC noDb = AddTerminal("02000002", "倉庫", 0, false);
    const TERMINFO_REC noConfig = AddTerminal("03000003", "支店", 1);
    const TERMINFO_REC badGuards = AddTerminal("04000004", "別館", 3);
    const Case cases[] = {
        {"no database file", noDb, [] {}, "MDBの接続に失敗しました。"},
        {"no device configuration", noConfig,
         [] {
             // A separate connection on the file removes every device-configuration row, so the
             // switch finds none for 03000003.
             sql::Connection c;
             c.Open(*DbPaths::TermDbPath("03000003"));
             c.Execute("DELETE FROM M_TERMCONSTRUCT");
         },
         "機器構成情報の読み込みに失敗しました"},
        {"guard destinations unreadable", badGuards,
         [] {
             sql::Connection c;
             c.Open(*DbPaths::TermDbPath("04000004"));
             // Dropping the table makes reading guard destinations fail outright rather than
             // return zero rows.
             c.Execute("DROP TABLE M_KEIBISAKI");
         },
         "警備先情報の読み込みに失敗しました"},
    };
    // The cases run one after another on the same fixture state. Each one must leave 01000001
    // current, so each checks the same values set by the first switch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        const auto notice = SwitchCurrentTerminal(c.entry);
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->text, c.text);
        EXPECT_EQ(CurrentTerminal.TERM_ID, "01000001");
        EXPECT_EQ(CurrentTermDisplayId, "01-000001");
        EXPECT_EQ(CurrentTermName, "本社ビル");
        EXPECT_EQ(Settings.PcMode, 2);
        EXPECT_EQ(CardOpMode, 3);
        EXPECT_EQ(GuardDestCount, 1);
        EXPECT_EQ(DeviceConfig.TERM_ID, "01000001");
        EXPECT_EQ(TermConn.Get(), before);
        EXPECT_EQ(CKihonTable().GetCardOpeMode("01000001"), 3) << "the previous connection is still open";
    }
}

TEST_F(TermSelectionTest, InputCheckRefusesWithTheScreensMessages) {
    // Only the IDs are set: CheckInput takes the IDs already in use from this list, and 99123456
    // is the one the taken-ID cases collide with.
    std::vector<TERMINFO_REC> registered(2);
    registered[0].TERM_ID = "01000001";
    registered[1].TERM_ID = "99123456";
    struct Case {
        const char* name;
        TermInput input;
        bool isNew;
        const char* text;  // nullptr: accepted
        unsigned icon;
    };
    const Case cases[] = {
        {"all missing",
         {"", "", "", "", 0},
         true,
         "未入力の項目があります\n\n端末ＩＤ(1)\n端末ＩＤ(2)\n端末名称\n",
         ui::mb::IconError},
        {"short parts",
         {"1", "12345", "", "名", 0},
         true,
         "未入力の項目があります\n\n端末ＩＤ(1)\n端末ＩＤ(2)\n",
         ui::mb::IconError},
        {"PD-2 outside 00",
         {"01", "123456", "", "名", 1},
         true,
         "通報動作モード：'PD-2','ZUR-2'はそのＩＤでは登録できません。\n例：xx-00xxxx",
         ui::mb::IconInformation},
        {"ZUR-2 outside 00",
         {"01", "100000", "", "名", 3},
         false,
         "通報動作モード：'PD-2','ZUR-2'はそのＩＤでは登録できません。\n例：xx-00xxxx",
         ui::mb::IconInformation},
        {"PD-2 with 00", {"01", "001234", "", "名", 1}, true, nullptr, 0},
        {"taken ID",
         {"99", "123456", "", "名", 0},
         true,
         "送信機ＩＤはすでに登録済みです",
         ui::mb::IconError},
        {"taken ID is fine for an update", {"99", "123456", "", "名", 0}, false, nullptr, 0},
        {"free ID", {"01", "000002", "12", "名", 2}, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TERMINFO_REC rec;
        const auto notice = CheckInput(c.input, c.isNew, registered, "20260101120000", rec);
        if (c.text == nullptr) {
            // The streamed text is only built when the assertion fails, that is, when a notice
            // exists.
            ASSERT_FALSE(notice.has_value()) << notice->text;
            EXPECT_EQ(rec.TERM_ID, c.input.idPrefix + c.input.idNumber);
            EXPECT_EQ(rec.TERM_NAME, c.input.name);
            EXPECT_EQ(rec.TUHO_MODE, c.input.mode);
            EXPECT_EQ(rec.LAST_UPDATE[18], c.isNew ? "20260101120000" : "");
            continue;
        }
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->text, c.text);
        EXPECT_EQ(notice->caption, "確認");
        EXPECT_EQ(notice->icon, c.icon);
        // A refusal must leave the record untouched, so its TERM_ID stays empty. CheckInput fills
        // the record only when it accepts.
        EXPECT_TRUE(rec.TERM_ID.empty()) << "a refusal leaves the record";
    }

    // The 30000 limit holds before anything else of a new terminal: 29999 registered still take one more.
    std::vector<TERMINFO_REC> full(30000);
    TERMINFO_REC rec;
    const auto notice = CheckInput({"01", "000002", "", "名", 0}, true, full, "", rec);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, "送信機登録数が最大(30000件)に達しています");
    // With 29999 entries the same input passes, and the record gets prefix plus number, 01 +
    // 000002 = 01000002.
    full.pop_back();
    EXPECT_FALSE(CheckInput({"01", "000002", "", "名", 0}, true, full, "", rec).has_value());
    EXPECT_EQ(rec.TERM_ID, "01000002");
}

TEST_F(TermSelectionTest, TenantTexts) {
    // NormalisedTenant trims spaces and pads on the right with underscores to four characters: "
    // 12 " gives 12__. An empty text, or one of only underscores, gives ____.
    const std::pair<const char*, const char*> stored[] = {
        {"", "____"}, {" 12 ", "12__"}, {"1", "1___"}, {"1234", "1234"}, {"__", "____"}};
    for (const auto& [typed, expected] : stored) {
        EXPECT_EQ(NormalisedTenant(typed), expected) << typed;
    }
    // LeftTenant trims spaces and pads digits on the left with zeros: " 7 " gives 0007. A text
    // holding an underscore, or an empty one, gives ____.
    const std::pair<const char*, const char*> left[] = {
        {"12", "0012"}, {"1_", "____"}, {"", "____"}, {" 7 ", "0007"}};
    for (const auto& [typed, expected] : left) {
        EXPECT_EQ(LeftTenant(typed), expected) << typed;
    }
}

// Stand-ins for the two operations of the lower layers, so that each failure can be made on purpose.
struct FakeServices {
    // The results the two fake operations return; tests change them between calls to Get.
    int defaultsResult = 1;
    int copyResult = 1;
    int copyReason = 0;
    // Each copy call appends "source>destination", so tests can check whether a copy was asked for
    // and in which direction.
    std::vector<std::string> copies;
    // The lambdas capture this, so this object must outlive every RegisterServices it hands out.
    RegisterServices Get() {
        RegisterServices s;
        // Returns 0 when defaultsResult is 0, or when the fill step passed in by RegisterTerminal
        // returns false. Otherwise it writes only the M_TERMINFO row, with no default records in
        // the terminal's database.
        s.createDefaultRecords = [this](const TERMINFO_REC& rec, const std::function<bool()>& fill) {
            if (defaultsResult == 0 || (fill && !fill())) {
                return 0;
            }
            return CTermInfoTable().WriteRecord(rec);
        };
        // Copies nothing: it records the pair, reports copyReason through the out parameter and
        // returns copyResult, ignoring the remaining arguments.
        s.copyTermData = [this](std::string_view src, std::string_view dst, std::string_view,
                                std::string_view, int, int& reason) {
            copies.push_back(std::string(src) + ">" + std::string(dst));
            reason = copyReason;
            return copyResult;
        };
        return s;
    }
};

// With an empty source no copy is requested, so the file and row must come from registration
// itself, and TermConn is left unconnected afterwards.
TEST_F(TermSelectionTest, RegistrationCreatesTheDatabaseAndRemovesATerminalWhoseCopyFailed) {
    TERMINFO_REC rec;
    rec.TERM_ID = "05000005";
    rec.TERM_NAME = "新館";
    FakeServices fake;
    ASSERT_EQ(RegisterTerminal(rec, "", fake.Get()), std::nullopt);
    EXPECT_TRUE(folder_.Exists(DbFile("05000005")));
    EXPECT_EQ(StoredName("05000005"), "新館");
    EXPECT_TRUE(TermConn.IsEmpty());
    EXPECT_TRUE(fake.copies.empty());

    rec.TERM_ID = "06000006";
    fake.copyResult = 0;
    // Reason 1 and reason 0 give different texts. Either way the file and row made for 06000006
    // must be gone again.
    for (const int reason : {1, 0}) {
        fake.copyReason = reason;
        const auto notice = RegisterTerminal(rec, "05000005", fake.Get());
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->text, reason == 1 ? "警備先を追加できません。" : "データのコピーに失敗しました。");
        EXPECT_EQ(notice->caption, "更新");
        EXPECT_FALSE(folder_.Exists(DbFile("06000006"))) << "the new terminal's file is removed again";
        EXPECT_EQ(StoredName("06000006"), "") << "and so is its row";
    }
    EXPECT_EQ(fake.copies.back(), "05000005>06000006");

    // When the default records fail, the notice is the M_TERMINFO update message, and no terminal
    // connection stays open.
    fake.defaultsResult = 0;
    const auto notice = RegisterTerminal(rec, "", fake.Get());
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, "送信機登録情報テーブルの更新に失敗しました。");
    EXPECT_TRUE(TermConn.IsEmpty());
}

// The program's own services: a new terminal gets its default records, and a copy takes over the source's
// data under the new ID and name.
TEST_F(TermSelectionTest, RegistrationWithTheProgramsServicesWritesDefaultsAndCopies) {
    // The real services write the default records into the new database, basic data included, and
    // copy from an existing terminal.
    const RegisterServices services = DefaultRegisterServices();
    TERMINFO_REC rec;
    rec.TERM_ID = "05000005";
    rec.TENANTO_ID = "0001";
    rec.TERM_NAME = "新館";
    ASSERT_EQ(RegisterTerminal(rec, "", services), std::nullopt);
    EXPECT_EQ(StoredName("05000005"), "新館");
    EXPECT_EQ(BasicDataName("05000005"), "新館") << "the basic-data row is among the default records";
    {
        sql::Connection conn;
        conn.Open(*DbPaths::TermDbPath("05000005"));
        // The source's guard destination gets a name no default would carry, so finding it in
        // 06000006 proves the data came from the copy.
        conn.Execute("UPDATE M_KEIBISAKI SET KEIBISAKI_NAME = '旧館警備室' WHERE TERM_ID = '05000005'");
    }

    rec.TERM_ID = "06000006";
    rec.TERM_NAME = "別館";
    ASSERT_EQ(RegisterTerminal(rec, "05000005", services), std::nullopt);
    EXPECT_EQ(StoredName("06000006"), "別館");
    EXPECT_EQ(BasicDataName("06000006"), "別館");
    sql::Connection conn;
    conn.Open(*DbPaths::TermDbPath("06000006"));
    const sql::Recordset rs(conn, "SELECT KEIBISAKI_NAME FROM M_KEIBISAKI WHERE TERM_ID = ?", {"06000006"});
    ASSERT_GT(rs.RecordCount(), 0);
    EXPECT_EQ(rs.Field(0).value_or(""), "旧館警備室") << "the source's guard destination was copied";
    EXPECT_TRUE(TermConn.IsEmpty());
}

// The program's own registration with a copy that fails: its M_TERMINFO row never commits, and the file
// made for it goes with the mark of the unfinished registration.
TEST_F(TermSelectionTest, AFailedCopyLeavesNoRowNoFileAndNoMark) {
    // The source has a complete database, so the only failure in this test is the faked copy.
    AddTerminal("05000005", "本館");
    RegisterServices services = DefaultRegisterServices();
    FakeServices fake;
    fake.copyResult = 0;
    // Only the copy is replaced. The real default-records step still writes the M_TERMINFO row,
    // which must then not survive the failed copy.
    services.copyTermData = fake.Get().copyTermData;
    TERMINFO_REC rec;
    rec.TERM_ID = "06000006";
    rec.TERM_NAME = "新館";
    const auto notice = RegisterTerminal(rec, "05000005", services);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, "データのコピーに失敗しました。");
    EXPECT_EQ(fake.copies, std::vector<std::string>{"05000005>06000006"});
    EXPECT_EQ(StoredName("06000006"), "");
    EXPECT_FALSE(folder_.Exists(DbFile("06000006")));
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRegistration::MarkPath("06000006")));
    EXPECT_TRUE(TermConn.IsEmpty());
}

TEST_F(TermSelectionTest, RenameWritesBothNamesOrNeither) {
    TERMINFO_REC rec = AddTerminal("01000001", "旧名称");
    rec.TERM_NAME = "新名称";
    ASSERT_EQ(RenameTerminal(rec), std::nullopt);
    EXPECT_EQ(StoredName("01000001"), "新名称");
    EXPECT_EQ(BasicDataName("01000001"), "新名称");
    // RenameTerminal leaves a terminal connection open, and a planted terminal fault acts only on
    // connections opened afterwards. Disconnecting makes the next rename open a fresh one.
    CDbAccess::DisconnectTermDb();

    // The management database refuses the write: the basic data keeps the old name.
    rec.TERM_NAME = "第三の名称";
    // A temporary trigger on the management connection aborts every update of M_TERMINFO.
    FailOnSystem("UPDATE", "M_TERMINFO");
    auto notice = RenameTerminal(rec);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, "送信機登録情報テーブルの更新に失敗しました。");
    CDbAccess::DisconnectTermDb();
    EXPECT_EQ(StoredName("01000001"), "新名称");
    EXPECT_EQ(BasicDataName("01000001"), "新名称");
    ClearFaults();

    // The basic data refuses: M_TERMINFO keeps the old name.
    FailOnTerminal("01000001", "UPDATE", "M_KIHON");
    // M_KIHON now refuses the update, and the check that follows expects neither name to change.
    notice = RenameTerminal(rec);
    ASSERT_TRUE(notice.has_value());
    CDbAccess::DisconnectTermDb();
    EXPECT_EQ(StoredName("01000001"), "新名称");
    EXPECT_EQ(BasicDataName("01000001"), "新名称");
}

TEST_F(TermSelectionTest, DeleteRemovesRowAndFileOrNeither) {
    AddTerminal("01000001", "本社");
    AddTerminal("02000002", "支社");
    ASSERT_TRUE(DeleteTerminal("01000001"));
    EXPECT_FALSE(folder_.Exists(DbFile("01000001")));
    EXPECT_EQ(StoredName("01000001"), "");
    // 02000002's file is still in MDB, so the deletion removed only its own terminal's file.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path("MDB")) == false);
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRegistration::MarkPath("01000001"))) << "no mark is left";

    // The trigger makes removing the row fail, and DeleteTerminal must then keep the file too.
    FailOnSystem("DELETE", "M_TERMINFO");
    EXPECT_FALSE(DeleteTerminal("02000002"));
    EXPECT_TRUE(folder_.Exists(DbFile("02000002"))) << "the file stays with its row";
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRegistration::MarkPath("02000002")));
    EXPECT_EQ(StoredName("02000002"), "支社");
    EXPECT_EQ(BasicDataName("02000002"), "支社") << "and is whole";
}

// A named pipe that another member put at a terminal's mark of an unfinished change, and that no one opens
// for its other end: a registration and a deletion each fail at once, as where the mark cannot be written,
// and leave the terminal as it was.
TEST_F(TermSelectionTest, ANamedPipeAtTheMarkFailsARegistrationOrADeletionAtOnce) {
    // A FIFO sits at the mark path of a new terminal (05000005) and of an existing one (02000002).
    // Opening a FIFO for writing with no reader blocks under POSIX.
    AddTerminal("02000002", "支社");
    for (const char* id : {"05000005", "02000002"}) {
        ASSERT_EQ(::mkfifo(UnfinishedRegistration::MarkPath(id).c_str(), 0666), 0);
    }
    TERMINFO_REC rec;
    rec.TERM_ID = "05000005";
    rec.TENANTO_ID = "0001";
    rec.TERM_NAME = "新館";
    const std::function<bool()> works[] = {
        [&] {
            const auto notice = RegisterTerminal(rec, "", DefaultRegisterServices());
            return notice && notice->text == "MDBの作成に失敗しました。" && notice->caption == "作成";
        },
        [] { return !DeleteTerminal("02000002"); },
    };
    for (const std::function<bool()>& work : works) {
        // Each operation runs in a forked child, so a block is cut off by the 10-second wait
        // instead of hanging the test process. The child drops the inherited management connection
        // and opens its own, and exits 0 only when the operation fails as expected.
        ForkedChild child([&]() -> int {
            SystemConn.Reset();
            return CDbAccess::ConnectSystemDb() == 1 && work() ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(10000), 0) << "-1: still waiting on the pipe after 10 s";
    }
    // Back in the parent, neither terminal was changed by the children.
    EXPECT_FALSE(folder_.Exists(DbFile("05000005")));
    EXPECT_EQ(StoredName("05000005"), "");
    EXPECT_TRUE(folder_.Exists(DbFile("02000002")));
    EXPECT_EQ(StoredName("02000002"), "支社");
}

// Another terminal's database that a member hard-linked at a terminal's mark before its change: the mark is
// never emptied, so a registration and a deletion go through, each linked database keeps every byte, and the
// mark's name goes with the change.
TEST_F(TermSelectionTest, ADatabaseLinkedAtTheMarkKeepsItsBytes) {
    AddTerminal("01000001", "本社");
    AddTerminal("02000002", "支社");
    AddTerminal("03000003", "別館");
    // The terminal whose change begins, and the terminal whose database is linked at its mark.
    const std::pair<const char*, const char*> marks[] = {{"05000005", "01000001"}, {"02000002", "03000003"}};
    std::vector<std::string> before;
    for (const auto& [changed, linked] : marks) {
        // The linked database's bytes are read before linking, for comparison once both changes
        // are done.
        before.push_back(folder_.Read(DbFile(linked)));
        // A hard link makes the mark path and the other terminal's database the same file, so
        // anything written or truncated through the mark would alter that database.
        ASSERT_EQ(
            ::link(folder_.Path(DbFile(linked)).c_str(), UnfinishedRegistration::MarkPath(changed).c_str()),
            0);
    }
    TERMINFO_REC rec;
    rec.TERM_ID = "05000005";
    rec.TENANTO_ID = "0001";
    rec.TERM_NAME = "新館";
    EXPECT_EQ(RegisterTerminal(rec, "", DefaultRegisterServices()), std::nullopt);
    EXPECT_TRUE(DeleteTerminal("02000002"));
    EXPECT_EQ(StoredName("05000005"), "新館");
    EXPECT_EQ(StoredName("02000002"), "");
    for (std::size_t i = 0; i < std::size(marks); ++i) {
        const auto& [changed, linked] = marks[i];
        SCOPED_TRACE(linked);
        const std::string after = folder_.Read(DbFile(linked));
        // The non-empty check keeps two empty reads from passing as equal.
        EXPECT_TRUE(!before[i].empty() && after == before[i])
            << "the database holds " << after.size() << " of its " << before[i].size() << " bytes";
        EXPECT_FALSE(std::filesystem::exists(UnfinishedRegistration::MarkPath(changed))) << changed;
    }
}

TEST_F(TermSelectionTest, SortOrdersByNumericIdAndRefreshesTheWorkingCopy) {
    // As numbers, 9 < 1000001 < 2000000 < 10000000, which differs from string order, where
    // 01000001 would come first.
    const char* ids[] = {"10000000", "02000000", "9", "01000001"};
    auto display = TermListEntries();
    for (std::size_t i = 0; i < 4; ++i) {
        display[i].TERM_ID = ids[i];
    }
    SortTerminalList(display, 4);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < 4; ++i) {
        order.push_back(display[i].TERM_ID);
        // SortTerminalList must also leave the working list in the same order as the sorted list.
        EXPECT_EQ(TermListWorkEntries()[i].TERM_ID, display[i].TERM_ID);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"9", "01000001", "02000000", "10000000"}));
}

}  // namespace
