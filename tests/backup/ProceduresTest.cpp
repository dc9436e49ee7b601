// Backup of a terminal, the listing of a folder's sets, and restores that fail half-way.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "platform/os/FileAppend.h"
#include "platform/text/Text.h"
#include "support/BadTermIds.h"
#include "support/ForkedChild.h"
#include "support/FullDisk.h"
#include "support/PermissionBypass.h"
#include "support/PlantedFault.h"
#include "support/ReadOnlyFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000300";

class Procedures : public BackupFixture {
  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        AddTerminal(kTerm, 1);
        AddKihon(kTerm, "本社,ビル", 1);
    }

    // Every table's rows of the terminal, stamps included.
    static std::map<std::string, std::vector<Row>> AllTables(sql::Connection& db) {
        std::map<std::string, std::vector<Row>> rows;
        for (const auto& d : backup::BackupSetFiles()) {
            rows[d.table] = Rows(db, d.table, kTerm, {});
        }
        return rows;
    }

    // After a failed restore: every table as it was, and the terminal list's name as registered.
    static void ExpectUntouched(sql::Connection& db, const std::map<std::string, std::vector<Row>>& before) {
        for (const auto& [table, rows] : AllTables(db)) {
            EXPECT_EQ(rows, before.at(table)) << table;
        }
        TERMINFO_REC info;
        info.TERM_ID = kTerm;
        ASSERT_EQ(CTermInfoTable().ReadRecord(info), 1);
        EXPECT_EQ(info.TERM_NAME, "元の名前");
    }

    // Mail settings of the terminal other than the defaults.
    static void StoreMailSettings(sql::Connection& db) {
        Row mail = RequiredColumnsEmpty("M_MAIL");
        mail["TERM_ID"] = kTerm;
        mail["MAIL_UMU"] = "1";
        mail["RCVSRV_PORTNO"] = "995";
        mail["SNDSRV_PORTNO"] = "587";
        Insert(db, "M_MAIL", mail);
    }
    // The terminal has the default mail settings: off, receive port 110, send port 25.
    static void ExpectDefaultMailSettings(sql::Connection& db) {
        const sql::Recordset rs(db,
                                "SELECT MAIL_UMU, RCVSRV_PORTNO, SNDSRV_PORTNO FROM M_MAIL WHERE TERM_ID = ?",
                                {std::string(kTerm)});
        ASSERT_EQ(rs.RecordCount(), 1);
        EXPECT_EQ(rs.Field(0), "0");
        EXPECT_EQ(rs.Field(1), "110");
        EXPECT_EQ(rs.Field(2), "25");
    }

    // The folder's files but the lock that the backups of every user who may write the folder share.
    std::vector<std::string> SetFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(backupDir_->Root())) {
            if (e.path().filename() != ".backup.lock") {
                names.push_back(e.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Two programs back up the same terminal into one folder at the same time: every backup succeeds, and the
// folder holds one whole set and nothing else.
TEST_F(Procedures, TwoProgramsBackingUpOneTerminalIntoOneFolderLeaveOneWholeSet) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    std::map<std::string, std::string> set;
    for (const std::string& name : SetFiles()) {
        set[name] = backupDir_->Read(name);
    }
    const auto program = [this] {
        int failed = 0;
        for (int i = 0; i < 15; ++i) {
            failed += procs_.BackupTerminal(kTerm) == 0 ? 0 : 1;
        }
        return failed == 0 ? 0 : 1;
    };
    ForkedChild first(program), second(program);
    ASSERT_TRUE(first.Started() && second.Started());
    EXPECT_EQ(first.Wait(120000), 0) << "a backup failed";
    EXPECT_EQ(second.Wait(120000), 0) << "a backup failed";
    std::map<std::string, std::string> after;
    for (const std::string& name : SetFiles()) {
        after[name] = backupDir_->Read(name);
    }
    EXPECT_EQ(after, set);
}

TEST_F(Procedures, ASetIsListedOnlyWhenCompleteAndNamedByAValidId) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(SetFiles().size(), 23u);
    // Copies under names that cannot be a terminal's: listed by nobody.
    for (const char* bad : {"QA.00300", "QA00030", "QA/../x"}) {
        std::error_code ec;
        fs::copy_file(SetFile(kTerm, "CameraDevinfo.csv"),
                      backupDir_->Path(std::string(bad) + "_CameraDevinfo.csv"), ec);
    }
    // A second set without its Kihon.csv is not listed; a third without only MailData.csv is, and gets one.
    for (const auto& e : fs::directory_iterator(backupDir_->Root())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(kTerm)) {
            for (const char* other : {"71000001", "72000002"}) {
                fs::copy_file(e.path(), backupDir_->Path(other + name.substr(8)));
            }
        }
    }
    fs::remove(SetFile("71000001", "Kihon.csv"));
    fs::remove(SetFile("72000002", "MailData.csv"));
    EXPECT_EQ(procs_.CheckRestoreFileSet("71000001"), -10);
    std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.termId < b.termId; });
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].termId, kTerm);
    EXPECT_EQ(sets[0].name, "本社,ビル");
    EXPECT_EQ(sets[0].tenant, "0007");
    EXPECT_EQ(sets[0].kind, "1");
    EXPECT_EQ(sets[1].termId, "72000002");
    EXPECT_EQ(ReadSetFile("72000002", "MailData.csv"),
              backup::CsvHeader(*backup::FindBackupFile("Mail")) +
                  "72000002,0,\"\",0,0,0,0,0,0,0,0,\"\",\"\",110,0,\"\",\"\",\"\",25,\"\",\"\",\"\",,,\r\n");
}

// A set under a name no terminal may be registered under: not offered, the operator told which and why, and a
// restore asked for it all the same stores nothing.
class BadSetName : public Procedures, public testing::WithParamInterface<BadTermId> {};

TEST_P(BadSetName, IsNotOfferedAndItsRestoreStoresNothing) {
    const std::string bad = GetParam().id;
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    for (const auto& e : fs::directory_iterator(backupDir_->Root())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(kTerm)) {
            fs::copy_file(e.path(), backupDir_->Path(bad + name.substr(8)));
        }
    }
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].termId, kTerm);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              "送信機 " + bad + " のバックアップは、送信機IDが不正なためリストアできません。");
    EXPECT_EQ(messages_[0].caption, "リストア");

    messages_.clear();
    EXPECT_EQ(procs_.RestoreTerminal(bad, "本社,ビル", "0007", 1), backup::BackupProcedures::kRegisterFailed);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "リストア処理でエラーが発生しました。");
    EXPECT_EQ(sql::Recordset(*SystemConn, "SELECT TERM_ID FROM M_TERMINFO").RecordCount(), 1);
    EXPECT_EQ(TermCount, 1);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(program_->Path("MDB"))) {
        files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"KR7720RMT.MDB", std::string("T") + kTerm + ".mdb"}));
}

INSTANTIATE_TEST_SUITE_P(Table, BadSetName, testing::ValuesIn(kBadTermIds),
                         [](const auto& info) { return std::string(info.param.name); });

// The restore looks a terminal up as the terminal list stores it: a second restore of a set finds the
// terminal the first one registered.
TEST_F(Procedures, ASecondRestoreFindsTheTerminalTheFirstRegistered) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    OpenProgramFolder();
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(procs_.FindTerminalInfo(kTerm), run);
        EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), 0) << ErrorFile();
    }
    const sql::Recordset rows(*SystemConn, "SELECT TERM_ID FROM M_TERMINFO");
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Field("TERM_ID"), std::string(kTerm));
    EXPECT_EQ(TermCount, 1);
}

struct UncarriedCase {
    const char* name;
    const char* pin;
    const char* holder;
    const char* column;
};

// A PIN is written unquoted: a comma in it would split its line. A character CP932 holds only as a
// look-alike (the wave dash, the minus sign) would come back from the file as that other character.
const UncarriedCase kUncarried[] = {
    {"comma_in_unquoted_pin", "12,34", "n", "ANSHO_NO"},
    {"wave_dash_in_name", "1234", "本社\xE3\x80\x9C支店", "NAME"},
    // A quoted name holding "~&" itself would come back with a comma in its place.
    {"escape_in_quoted_name", "1234", "鍵~&番", "NAME"},
    {"minus_sign_in_name", "1234",
     "\xE2\x88\x92"
     "1",
     "NAME"},
};

class Uncarried : public Procedures, public testing::WithParamInterface<UncarriedCase> {};

TEST_P(Uncarried, StopsTheTerminalsBackupAndKeepsItsOlderSet) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::string olderKihon = ReadSetFile(kTerm, "Kihon.csv");
    sql::Connection db = Open(kTerm);
    db.Execute("UPDATE M_KIHON SET BUKKEN_NAME = 'new'");
    Insert(db, "M_KAIJYOANSHO",
           {{"TERM_ID", kTerm}, {"ERIA_NO", "1"}, {"ANSHO_NO", GetParam().pin}, {"NAME", GetParam().holder}});
    EXPECT_EQ(procs_.BackupTerminal(kTerm), -8);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find(GetParam().column), std::string::npos) << messages_[0].text;
    EXPECT_EQ(ReadSetFile(kTerm, "Kihon.csv"), olderKihon);
    EXPECT_EQ(SetFiles().size(), 23u);  // no temporary file stays
}

INSTANTIATE_TEST_SUITE_P(Table, Uncarried, testing::ValuesIn(kUncarried),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* statement;  // what a terminal or an older tool stored
    int code;               // the file whose values a restore refuses
    const char* line;       // its line in RestoreError.txt
};

const RefusedCase kRefused[] = {
    {"line_kind_out_of_range", "UPDATE M_KIHON SET LINE_KIND = 208", -10,
     "MDB_NAME[M_KIHON] TERM_ID[70000300] FILD_NAME[LINE_KIND] ROW[1] : 数値範囲不正"},
    {"letters_in_a_telephone_number", "UPDATE M_KIHON SET TELNO = '12-AB'", -10,
     "MDB_NAME[M_KIHON] TERM_ID[70000300] FILD_NAME[TELNO] ROW[1] : 設定内容不正"},
    {"area_beyond_the_table",
     "INSERT INTO M_KAIJYOANSHO (TERM_ID, ERIA_NO, ANSHO_NO, NAME) VALUES ('70000300', 101, '1', 'n')", -8,
     "MDB_NAME[M_KAIJYOANSHO] TERM_ID[70000300] FILD_NAME[ERIA_NO] ROW[1] : 数値範囲不正"},
};

class Refused : public Procedures, public testing::WithParamInterface<RefusedCase> {};

// The backup applies the restore's checks: the set is written, the values it cannot bring back are named, and
// a restore of it then refuses exactly those.
TEST_P(Refused, TheBackupWritesTheSetAndNamesWhatItsRestoreWillRefuse) {
    Open(kTerm).Execute(GetParam().statement);
    EXPECT_EQ(procs_.BackupTerminal(kTerm), GetParam().code);
    EXPECT_EQ(SetFiles().size(), 23u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "バックアップ");
    EXPECT_EQ(
        messages_[0].text,
        std::string("送信機 70000300 のバックアップに、リストアできない値があります。\n") + GetParam().line);

    OpenProgramFolder();
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), GetParam().code);
    EXPECT_EQ(text::FromCp932(ErrorFile()), std::string(GetParam().line) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, Refused, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Procedures, ASetTheTerminalListCannotHoldIsLeftOutWithItsReason) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    EXPECT_TRUE(messages_.empty());
    // The terminal's own whole line with a tenant or a name too long.
    const std::string kihon = ReadSetFile(kTerm, "Kihon.csv");
    const std::string kihonHeader = backup::CsvHeader(*backup::FindBackupFile("Kihon"));
    ASSERT_TRUE(kihon.starts_with(kihonHeader + kTerm + ",0007,\"" + text::ToCp932("本社~&ビル") + "\","));
    const std::string rest = kihon.substr(kihon.find("\",", kihonHeader.size()) + 1);
    const std::string name41(41, 'n');
    for (const auto& [id, line] :
         {std::pair<std::string, std::string>{"71000001", "X,12345,\"n\"" + rest},
          std::pair<std::string, std::string>{"72000002", "X,0001,\"" + name41 + "\"" + rest}}) {
        for (const auto& e : fs::directory_iterator(backupDir_->Root())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(kTerm)) {
                fs::copy_file(e.path(), backupDir_->Path(id + name.substr(8)));
            }
        }
        WriteSetFile(id, "Kihon.csv", kihonHeader + line);
    }
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].termId, kTerm);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "リストア");
    // In the order the folder lists the sets.
    const std::string tenant =
        "送信機 71000001 のバックアップは、テナントIDが長すぎるためリストアできません。";
    const std::string name = "送信機 72000002 のバックアップは、物件名称が長すぎるためリストアできません。";
    EXPECT_TRUE(messages_[0].text == tenant + "\n" + name || messages_[0].text == name + "\n" + tenant)
        << messages_[0].text;
}

// A set whose Kihon.csv is cut short would be listed with what is left of its name and tenant: it is left out
// with its reason.
TEST_F(Procedures, ASetWhoseBasicDataIsCutShortIsLeftOutWithItsReason) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::string kihon = ReadSetFile(kTerm, "Kihon.csv");
    for (const std::size_t keep : {kihon.size() / 3, kihon.size() / 2, std::size_t{20}}) {
        WriteSetFile(kTerm, "Kihon.csv", kihon.substr(0, keep));
        messages_.clear();
        EXPECT_TRUE(procs_.ListRestoreSets().empty()) << keep;
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text,
                  "送信機 70000300 のバックアップは、Kihon.csv が途中で切れているためリストアできません。");
    }
    WriteSetFile(kTerm, "Kihon.csv", kihon);
    messages_.clear();
    ASSERT_EQ(procs_.ListRestoreSets().size(), 1u);
    EXPECT_TRUE(messages_.empty());
}

// A member's set names that hold line ends (a name may hold any byte but '/' and 0, and the line and
// paragraph separators of Unicode break a box's line too): each refused name takes one line of the box, what
// would break it shown as '?', so that the box still holds no more than a screenful (ten names and how many
// more), and the good set is listed.
TEST_F(Procedures, RefusedNamesHoldingLineEndsTakeOneLineEachInTheBox) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::string breaks = std::string(40, '\n') + "\r\t\x7f" + "\u2028\u2029\u2028\u2029";
    const std::string shown(40 + 3 + 4, '?');
    for (int i = 10; i < 22; ++i) {
        backupDir_->Write(std::to_string(i) + breaks + "_CameraDevinfo.csv", "");
    }
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].termId, kTerm);
    ASSERT_EQ(messages_.size(), 1u);
    std::vector<std::string> lines;
    std::istringstream text(messages_[0].text);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 11u) << messages_[0].text.substr(0, 300);
    for (std::size_t i = 0; i < 10; ++i) {
        const std::string id = lines[i].substr(std::string("送信機 ").size(), 2);
        EXPECT_EQ(lines[i],
                  "送信機 " + id + shown + " のバックアップは、送信機IDが不正なためリストアできません。");
    }
    EXPECT_EQ(lines[10], "ほか 2 件");
}

// What the listing cannot read is told as such, named, with the system's reason, and the listing stops there
// as at any Kihon.csv it cannot open: the sets the folder lists before it stay. A folder without read
// permission, one without search permission (its names are listed, its files cannot be looked at), and a
// set's Kihon.csv that is there but may not be read.
struct UnreadableCase {
    const char* name;
    const char* made;  // what loses its permissions: "" the folder, else a file of set 71000001
    mode_t mode;
    const char* told;  // the box, %s the path of `made`
};

const UnreadableCase kUnreadable[] = {
    {"FolderWithoutRead", "", 0300, "バックアップフォルダ %s を読み込めません。（Permission denied）"},
    {"FolderWithoutSearch", "", 0600, "バックアップフォルダ %s を読み込めません。（Permission denied）"},
    {"BasicDataWithoutRead", "71000001_Kihon.csv", 0200,
     "'M_KIHON'のリストアファイル %s を読み込めません。（Permission denied）"},
};

class Unreadable : public Procedures, public testing::WithParamInterface<UnreadableCase> {
  protected:
    // The set of kTerm under another ID.
    void CopySet(const std::string& termId) const {
        for (const std::string& name : SetFiles()) {
            if (name.starts_with(kTerm)) {
                fs::copy_file(backupDir_->Path(name), SetFile(termId, name.substr(9)));
            }
        }
    }
    // The sets the folder lists before that of `termId` (all of them when there is none), in its order.
    std::vector<std::string> ListedBefore(const std::string& termId) const {
        std::vector<std::string> ids;
        for (const auto& e : fs::directory_iterator(backupDir_->Root())) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(std::string("_") + backup::kSetMarkerFile)) {
                if (name.starts_with(termId)) {
                    break;
                }
                ids.push_back(name.substr(0, 8));
            }
        }
        return ids;
    }
    // Every file of the folder can be opened for reading: this user passes over modes.
    bool ReadsEverything() const {
        std::error_code ec;
        for (fs::directory_iterator it(backupDir_->Root(), ec), end; !ec && it != end; it.increment(ec)) {
            std::FILE* f = std::fopen(it->path().c_str(), "rb");
            if (f == nullptr) {
                return false;
            }
            std::fclose(f);
        }
        return !ec;
    }
};

TEST_P(Unreadable, IsToldWithItsReasonAndTheListingStopsThere) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    CopySet("71000001");
    CopySet("72000002");
    const bool wholeFolder = *GetParam().made == '\0';
    const std::string made = wholeFolder ? backupDir_->Root().string() : backupDir_->Path(GetParam().made);
    const std::vector<std::string> before =
        wholeFolder ? std::vector<std::string>{} : ListedBefore("71000001");
    std::vector<backup::RestoreSet> sets;
    {
        const ModeFor mode(made, GetParam().mode);
        const WithoutBypass bypass(WithoutBypass::kReadAndWrite);
        if (ReadsEverything()) {
            GTEST_SKIP() << "this user reads what the mode refuses";
        }
        sets = procs_.ListRestoreSets();
    }
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, text::StrPrintf(GetParam().told, made.c_str()));
    EXPECT_EQ(messages_[0].caption, "リストア");
    std::vector<std::string> listed;
    for (const backup::RestoreSet& set : sets) {
        listed.push_back(set.termId);
    }
    EXPECT_EQ(listed, before);

    messages_.clear();
    EXPECT_EQ(procs_.ListRestoreSets().size(), 3u);
    EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Unreadable, testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

// A Kihon.csv that is not there keeps its own message.
TEST_F(Procedures, AMissingBasicDataIsToldAsMissing) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    fs::remove(SetFile(kTerm, "Kihon.csv"));
    backup::RestoreSet set;
    EXPECT_EQ(procs_.ReadKihonSummary(kTerm, set), -1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "'M_KIHON'のリストアファイルが存在しません");
    EXPECT_EQ(messages_[0].caption, "リストア");
}

TEST_F(Procedures, AFailedRestoreOfAnUnknownTerminalLeavesNoTraceOfIt) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    // A whole line: the fields after the first empty, and the two stamps.
    WriteSetFile(
        kTerm, "Address.csv",
        backup::CsvHeader(*backup::FindBackupFile("Address")) + "X,10" + std::string(26, ',') + "\r\n");
    OpenProgramFolder();
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), -23);
    EXPECT_EQ(procs_.FindTerminalInfo(kTerm), 0);
    EXPECT_FALSE(fs::exists(program_->Path(std::string("MDB/T") + kTerm + ".mdb")));
    EXPECT_EQ(TermCount, 0);
    EXPECT_EQ(text::FromCp932(ErrorFile()),
              "MDB_NAME[M_ADDRESS] TERM_ID[70000300] FILD_NAME[DHCP_UMU] ROW[1] : 文字列長不正\r\n");
}

TEST_F(Procedures, ATerminalListThatRefusesTheUpdateUndoesTheRegistrationToo) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    OpenProgramFolder();
    const PlantedFault noUpdate = PlantedFault::FailOn(*SystemConn, "UPDATE", "M_TERMINFO");
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1),
              backup::BackupProcedures::kTermListFailed);
    EXPECT_EQ(procs_.FindTerminalInfo(kTerm), 0);
    EXPECT_FALSE(fs::exists(program_->Path(std::string("MDB/T") + kTerm + ".mdb")));
    EXPECT_EQ(TermCount, 0);
}

// A set the program made, with one line more in its file of output contacts: a channel beyond what its device
// holds (the terminal's own three, an input expansion device's six) is refused whatever the letter case of
// the device code, as the database takes "t01" for "T01" and "i03" for "I03" and every registration write
// would fail on it. The restore stores nothing of the set.
TEST_F(Procedures, AContactBeyondItsDeviceIsRefusedInEitherCaseOfTheDeviceCode) {
    sql::Connection db = Open(kTerm);
    for (const char* device : {"T01", "I03"}) {
        Row contact = RequiredColumnsEmpty("M_OUTPUTDEV");
        contact["TERM_ID"] = kTerm;
        contact["SOUCHI_ID"] = device;
        contact["CHID"] = "1";
        contact["SETTEN_NAME"] = "接点";
        Insert(db, "M_OUTPUTDEV", contact);
    }
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::string made = ReadSetFile(kTerm, "Outputdev.csv");
    // The line of the terminal's own contact 1, whose device and channel each case writes anew.
    const std::size_t key = made.find(",T01,1,");
    ASSERT_NE(key, std::string::npos) << made;
    const std::size_t start = made.rfind("\r\n", key) + 2;
    const std::string own = made.substr(start, made.find("\r\n", key) + 2 - start);
    const std::map<std::string, std::vector<Row>> before = AllTables(db);
    for (const char* contact : {"T01,4", "t01,4", "I03,7", "i03,7"}) {
        SCOPED_TRACE(contact);
        std::string line = own;
        line.replace(key - start + 1, 5, contact);
        WriteSetFile(kTerm, "Outputdev.csv", made + line);
        EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), -12);
        EXPECT_EQ(text::FromCp932(ErrorFile()),
                  "MDB_NAME[M_OUTPUTDEV] TERM_ID[70000300] FILD_NAME[CHID] ROW[3] : 数値範囲不正\r\n");
        ExpectUntouched(db, before);
    }
}

TEST_F(Procedures, ARestoreMadeToFailHalfWayLeavesEveryTableAsItWas) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    sql::Connection db = Open(kTerm);
    db.Execute("UPDATE M_KIHON SET BUKKEN_NAME = '変更後'");
    Insert(db, "M_CARDDEV", {{"TERM_ID", kTerm}, {"ERIA_IDX", "5"}});
    const PlantedFault fault = PlantedFault::FailOn(std::string("T") + kTerm + ".mdb", "INSERT", "M_SIGNAL");
    // M_SIGNAL has no row of the terminal here, but the set has none either: give it one whole line.
    WriteSetFile(
        kTerm, "Signal.csv",
        backup::CsvHeader(*backup::FindBackupFile("Signal")) + "X,001" + std::string(66, ',') + "\r\n");
    const std::map<std::string, std::vector<Row>> before = AllTables(db);
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), -13);
    ExpectUntouched(db, before);
    EXPECT_EQ(text::FromCp932(ErrorFile()), "M_SIGNAL の内容がＭＤＢに書き込めませんでした\r\n");
}

// A guard destination's name of 40 bytes whose last byte is a lead byte without its trail byte: the name is
// read with that byte, which no CP932 text holds, so the restore refuses it and leaves the terminal as it
// was.
TEST_F(Procedures, ANameEndingInALoneLeadByteFailsTheRestoreAndChangesNothing) {
    sql::Connection db = Open(kTerm);
    Insert(db, "M_KEIBISAKI",
           {{"TERM_ID", kTerm},
            {"KEIBISAKI_NO", "02"},
            {"TENANTO_ID", "0002"},
            {"KEIBISAKI_NAME", "元の警備先"},
            {"KEIBISAKI_RNAME", "略"},
            {"TEIJI_INT", "12"},
            {"START_GARDTIME", "045"},
            {"STOP_GARDTIME", "___"},
            {"KEIBI_OUTPUT1", ""},
            {"KEIBI_OUTPUT2", ""},
            {"KEIBI_OUTPUT3", ""},
            {"KEIBI_OUTPUT4", ""}});
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    const std::string file = ReadSetFile(kTerm, "Keibisaki.csv");
    const std::string stored = text::ToCp932("\"元の警備先\"");
    const std::string name = text::ToCp932("警備先名称警備先名称警備先名称警備先名") + "A\x82";  // 40 bytes
    ASSERT_NE(file.find(stored), std::string::npos);
    WriteSetFile(kTerm, "Keibisaki.csv",
                 file.substr(0, file.find(stored)) + "\"" + name + "\"" +
                     file.substr(file.find(stored) + stored.size()));
    const std::map<std::string, std::vector<Row>> before = AllTables(db);

    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), -9);
    EXPECT_EQ(text::FromCp932(ErrorFile()),
              "MDB_NAME[M_KEIBISAKI] TERM_ID[70000300] FILD_NAME[KEIBISAKI_NAME] ROW[1] : 設定内容不正\r\n");
    ExpectUntouched(db, before);
}

TEST_F(Procedures, RestoringTheSelectedTerminalSetsItsModeEverywhere) {
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    CurrentTerminal = TermList[0];
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "新しい名前", "0008", 2), 0) << ErrorFile();
    EXPECT_EQ(CurrentTerminal.TUHO_MODE, 2);
    EXPECT_EQ(CurrentTerminal.TERM_NAME, "新しい名前");
    EXPECT_EQ(Settings.PcMode, 2);
    EXPECT_EQ(TermList[0].TENANTO_ID, "0008");
    EXPECT_FALSE(backupDir_->Exists("RestoreError.txt"));
    // The selected terminal's connection still works.
    EXPECT_EQ(sql::Recordset(*TermConn, "SELECT * FROM M_KIHON").RecordCount(), 1);
}

// A set without MailData.csv (one of an earlier version) is listed, and the listing makes the file from the
// default mail settings. A folder that cannot take it (a full disk, a read-only medium) leaves no cut file
// under the set's name, and the set is listed all the same: its restore takes the default mail settings
// without the file. With room again the listing makes it.
enum class Unwritable { NamesTaken, FileSizeLimit, ReadOnly };

struct UnwritableMailCase {
    const char* name;
    Unwritable how;
};

class UnwritableMailData : public Procedures, public testing::WithParamInterface<UnwritableMailCase> {};

TEST_P(UnwritableMailData, ASetWithoutItIsListedAndItsRestoreTakesTheDefaults) {
    sql::Connection db = Open(kTerm);
    StoreMailSettings(db);
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    fs::remove(SetFile(kTerm, "MailData.csv"));
    std::vector<backup::RestoreSet> sets;
    int restored = 1;
    switch (GetParam().how) {
        case Unwritable::NamesTaken: {
            const TakenWriterNames taken(backupDir_->Path(std::string(".") + kTerm + "_MailData.csv"));
            sets = procs_.ListRestoreSets();
            break;
        }
        case Unwritable::FileSizeLimit: {
            const FileSizeLimit full(100);
            sets = procs_.ListRestoreSets();
            break;
        }
        case Unwritable::ReadOnly: {
            const ReadOnlyFolder readOnly(backupDir_->Root().string());
            if (!readOnly.Holds()) {
                GTEST_SKIP() << "this user writes into a folder without write permission";
            }
            sets = procs_.ListRestoreSets();
            ASSERT_EQ(sets.size(), 1u);
            restored = procs_.RestoreTerminal(kTerm, sets[0].name, sets[0].tenant, 1);
            break;
        }
    }
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].termId, kTerm);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(fs::exists(SetFile(kTerm, "MailData.csv")));
    EXPECT_EQ(SetFiles().size(), 22u) << "nothing else is left behind";
    if (GetParam().how != Unwritable::ReadOnly) {
        restored = procs_.RestoreTerminal(kTerm, sets[0].name, sets[0].tenant, 1);
    }
    ASSERT_EQ(restored, 0) << text::FromCp932(ErrorFile());
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(fs::exists(SetFile(kTerm, "MailData.csv"))) << "the restore writes nothing into the folder";
    ExpectDefaultMailSettings(db);

    sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(ReadSetFile(kTerm, "MailData.csv"),
              backup::CsvHeader(*backup::FindBackupFile("Mail")) + kTerm +
                  ",0,\"\",0,0,0,0,0,0,0,0,\"\",\"\",110,0,\"\",\"\",\"\",25,\"\",\"\",\"\",,,\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableMailData,
                         testing::Values(UnwritableMailCase{"EveryWorkNameTaken", Unwritable::NamesTaken},
                                         UnwritableMailCase{"FileSizeLimit", Unwritable::FileSizeLimit},
                                         UnwritableMailCase{"ReadOnlyFolder", Unwritable::ReadOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FullDiskCase {
    const char* name;
    bool fullDevice;  // every name of the temporary file taken, else the file size limit
};

class FullDisk : public Procedures, public testing::WithParamInterface<FullDiskCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         testing::Values(FullDiskCase{"EveryWorkNameTaken", true},
                                         FullDiskCase{"FileSizeLimit", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A backup on a full disk fails and leaves no file of the set, whole or cut, under any name.
TEST_P(FullDisk, ABackupOnAFullDiskLeavesNothingOfItsSet) {
    int code = 0;
    if (GetParam().fullDevice) {
        const TakenWriterNames taken(backupDir_->Path(std::string(".") + kTerm + "_Kihon.csv"));
        code = procs_.BackupTerminal(kTerm);
    } else {
        const FileSizeLimit full(200);
        code = procs_.BackupTerminal(kTerm);
    }
    EXPECT_LT(code, 0);
    EXPECT_TRUE(SetFiles().empty());
    EXPECT_EQ(procs_.BackupTerminal(kTerm), 0) << "with room again";
    EXPECT_EQ(SetFiles().size(), 23u);
}

// A MailData.csv of no bytes, as an earlier listing left one on a full disk, is made again from the defaults,
// so that restoring the set really sets the default mail settings.
TEST_F(Procedures, AnEmptyMailDataIsMadeAgainAndItsRestoreSetsTheDefaults) {
    sql::Connection db = Open(kTerm);
    StoreMailSettings(db);
    ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
    WriteSetFile(kTerm, "MailData.csv", "");
    const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_NE(ReadSetFile(kTerm, "MailData.csv").find(",110,0,"), std::string::npos);
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, "本社,ビル", "0007", 1), 0) << text::FromCp932(ErrorFile());
    ExpectDefaultMailSettings(db);
}

// A terminal an earlier version stored under an ID that a restore now refuses is still backed up, and the
// backup says that its set cannot be restored, in the form of its other messages.
TEST_F(Procedures, ABackupARestoreWouldRefuseByItsIdSaysSo) {
    const std::string old = "QA000300";
    AddTerminal(old, 2);
    AddKihon(old, "旧ビル", 2);
    EXPECT_EQ(procs_.BackupTerminal(old), -1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              "送信機 QA000300 のバックアップは、送信機IDが不正なためリストアできません。");
    EXPECT_EQ(messages_[0].caption, "バックアップ");
    EXPECT_EQ(SetFiles().size(), 23u);
    EXPECT_TRUE(fs::exists(SetFile(old, "Kihon.csv")));

    messages_.clear();
    EXPECT_EQ(procs_.BackupTerminal(kTerm), 0);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
