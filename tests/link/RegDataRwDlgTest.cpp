// The registration read/write screen on Qt's offscreen platform, with a real management database, real
// terminal databases and the terminal simulator on a pseudo-terminal (pyftpdlib on 127.0.0.1 for the LAN):
// where a read goes (the current terminal, an unknown one it registers, another registered one), what the
// operator's No and every failure leave behind, what a write sends, that no log shows the secrets a read or a
// write carries, and the refusals before any session. The wall clock stands at 2031-04-27 13:52:08, so that a
// stamp with two fields swapped shows.
#include "../regdata/FullRegImage.h"
#include "ExpectedFrames.h"
#include "OperationScreens.h"
#include "RegistrationFixture.h"
#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CTokuteibiTable.h"
#include "install/SystemDbInstaller.h"
#include "link/CCommStatusDlg.h"
#include "link/CRegDataRwDlg.h"
#include "link/LinkMessages.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"
#include "platform/ui/App.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/IpAddress.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "regdata/CRegDataConv.h"
#include "tests/support/BadTermIds.h"
#include "tests/support/FixedClock.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PlantedFault.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TerminalImage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCurrent = "12123456";
constexpr const char* kOther = "34654321";
constexpr const char* kAskRead = "警備先端末読込を実行します。よろしいですか？";

using D = CRegDataRwDlg;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The secrets a read and a write handle: those of the records, the access code and the FTP password.
std::vector<std::pair<std::string, std::string>> HandledSecrets() {
    std::vector<std::pair<std::string, std::string>> secrets;
    for (const RecordSecret& s : RecordSecrets()) {
        secrets.emplace_back(s.what, s.value);
    }
    secrets.emplace_back("access code", Settings.Code);
    secrets.emplace_back("FTP password", Settings.FtpPassword);
    return secrets;
}

// No log under the program folder shows a secret, as text or in hexadecimal of either case; the logs named
// must be there, so that the search covers them.
void ExpectNoSecretInLogs(const fs::path& prog, const std::vector<std::string>& expectedLogs) {
    for (const std::string& name : expectedLogs) {
        EXPECT_TRUE(fs::exists(prog / name)) << name;
    }
    int logs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(prog)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".LOG") {
            continue;
        }
        ++logs;
        const std::string log = ReadFile(entry.path());
        for (const auto& [what, value] : HandledSecrets()) {
            const std::string upper = expected::Hex(value);
            std::string lower = upper;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::vector<std::string> forms = {value, upper};
            if (lower != upper) {  // a PIN gives digits only
                forms.push_back(lower);
            }
            for (const std::string& form : forms) {
                EXPECT_EQ(log.find(form), std::string::npos)
                    << what << " (" << form << ") in " << entry.path();
            }
        }
    }
    EXPECT_GE(logs, static_cast<int>(expectedLogs.size()));
}

// The records a terminal received carry every secret unchanged, where its record puts it.
void ExpectSecretsCarried(const std::string& image) {
    ASSERT_EQ(image.size() % regrec::kRecordBytes, 0u);
    for (const RecordSecret& s : RecordSecrets()) {
        std::string carried;
        for (std::size_t at = 0; at < image.size(); at += regrec::kRecordBytes) {
            if (image.compare(at, 4, s.key) == 0) {
                carried = image.substr(at + s.at, s.value.size());
            }
        }
        EXPECT_EQ(carried, s.value) << s.what;
    }
}

class RegDataRwDlgTest : public RegistrationFixture {
  protected:
    void SetUp() override {
        RegistrationFixture::SetUp();
        Register(kCurrent, 0, "現在のビル");
        Select(kCurrent);
        ui::DialogTemplate t;
        t.caption = "menu";
        t.cx = 100;
        t.cy = 40;
        menu_ = std::make_unique<ui::Dialog>(t);
        ASSERT_TRUE(menu_->Create(nullptr));
        menu_->MapMessage(WM_MENU_REFRESH, [this](ui::WParam, ui::LParam) {
            ++refreshes_;
            return 0;
        });
    }
    void TearDown() override {
        if (dlg_) {
            dlg_->DestroyWindow();
            dlg_.reset();
        }
        menu_.reset();
        ui::test::ModalHook::Clear();
        RegistrationFixture::TearDown();
    }

    static void Unselect() {
        CurrentTerminal = TERMINFO_REC{};
        CurrentTermDisplayId.clear();
        CurrentTermName.clear();
        CDbAccess::DisconnectTermDb();
    }

    void Open() {
        dlg_ = std::make_unique<D>();
        dlg_->SetSessionTimeScale(scale_);
        dlg_->SetMenuWindow(menu_.get());
        ASSERT_TRUE(dlg_->Create(nullptr));
        dlg_->ShowWindow(true);
    }
    // The simulator serving these records on the serial cable.
    void Serve(const std::vector<std::string>& records, std::vector<std::string> args = {},
               bool modem = false) {
        const fs::path image = dir_ / "image.bin";
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        for (const std::string& r : records) {
            out << r;
        }
        out.close();
        args.insert(args.end(), {"--records", image.string()});
        StartSim(args, modem);
    }
    // As Run, over the modem: the operator confirms the connection when the session asks for it.
    void RunModem(ui::Key key) {
        boxes_.Answer(ui::IDOK);
        ui::test::PressKey(*dlg_, key);
        CCommStatusDlg* session = dlg_->Session();
        ASSERT_NE(session, nullptr) << "no session started";
        ASSERT_TRUE(ui::test::RunUntil([&] { return session->IsConnectConfirmEnabled(); }, 20000));
        ui::test::SendKeyToWindow(*session, ui::Key::F1);
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 60000));
        ui::test::RunUntil([] { return false; }, 50);
    }
    // F7, OK to the question, the session run to its end and `answer` to the question about the terminal
    // that was read.
    void ReadAnswering(int answer) {
        boxes_.Answer(ui::IDOK);
        boxes_.Answer(answer);
        ui::test::PressKey(*dlg_, ui::Key::F7);
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 30000));
    }
    // F7 (or F8), OK to the question and the session run to its end.
    void Run(ui::Key key = ui::Key::F7) {
        boxes_.Answer(ui::IDOK);
        ui::test::PressKey(*dlg_, key);
        ASSERT_NE(dlg_->Session(), nullptr) << "no session started";
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 30000));
        ui::test::RunUntil([] { return false; }, 50);  // the posted refresh
    }

    static std::string Log() { return OperationLogText(); }
    static std::string Field(const std::string& log, OpeLogLine::Slot slot) { return LogField(log, slot); }
    // The one log line: detail and result.
    void ExpectLog(const char* detail, const char* result) const {
        const std::string log = Log();
        ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
        EXPECT_EQ(Field(log, OpeLogLine::kKind), "端末制御");
        EXPECT_EQ(Field(log, OpeLogLine::kDetail), detail);
        EXPECT_EQ(Field(log, OpeLogLine::kResult), result);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& call : boxes_.Calls()) {
            texts.push_back(call.text);
        }
        return texts;
    }
    // BUKKEN_NAME of the terminal in the database TermConn is on; empty without its row there.
    static std::string StoredName(const std::string& id) {
        KIHON_REC row;
        row.TERM_ID = id;
        CKihonTable().ReadRecord(&row);
        return row.BUKKEN_NAME;
    }
    static TERMINFO_REC Listed(const std::string& id) {
        TERMINFO_REC rec;
        rec.TERM_ID = id;
        CTermInfoTable().ReadRecord(rec);
        return rec;
    }
    static long Terminals() { return sql::Recordset(*SystemConn, "SELECT * FROM M_TERMINFO").RecordCount(); }
    std::string Cell(int col, int row) const {
        return dynamic_cast<ui::CSpreadSheet*>(dlg_->GetDlgItem(D::IDC_GRID))->GetCellText(col, row);
    }

    FixedClock clock_{2031, 4, 27, 13, 52, 8};
    std::unique_ptr<ui::Dialog> menu_;
    std::unique_ptr<D> dlg_;
    int refreshes_ = 0;
};

TEST_F(RegDataRwDlgTest, OpensOnTheCurrentTerminal) {
    CurrentTerminal.LAST_UPDATE.fill("20261201091500");
    Open();
    EXPECT_EQ(dlg_->GetWindowText(), "07:登録データ読込/書込 (OLVARモード)");
    EXPECT_EQ(ui::test::ReadControl(*dlg_, D::IDC_DISPLAY_ID).text, "12-123456");
    EXPECT_EQ(ui::test::ReadControl(*dlg_, D::IDC_TERM_NAME).text, "現在のビル");
    EXPECT_EQ(Cell(1, 18), "ＩＰアドレス設定");
    EXPECT_EQ(Cell(2, 14), "2026/12/01 09:15:00");
    EXPECT_TRUE(Cell(2, 15).empty()) << "items of modes 2 and 3 stay empty in mode 0";
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_WRITE).enabled);
    EXPECT_FALSE(ui::test::ReadControl(*dlg_, D::IDC_FTP_CHECK).enabled);
    // Enter outside the four buttons would press the default "ESC:ｷｬﾝｾﾙ": it does nothing.
    dlg_->GotoDlgCtrl(D::IDC_GRID);
    ui::test::PressKey(*dlg_, ui::Key::Enter);
    EXPECT_FALSE(dlg_->IsEnded());
    // Cancel to the question starts nothing.
    boxes_.Answer(ui::IDCANCEL);
    ui::test::PressKey(*dlg_, ui::Key::F7);
    EXPECT_EQ(Texts(), std::vector<std::string>{kAskRead});
    EXPECT_EQ(dlg_->Session(), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(RegDataRwDlgTest, AViewOnlyUserCannotWrite) {
    CurrentUser.USER_KENGEN = 0;
    Open();
    EXPECT_FALSE(ui::test::ReadControl(*dlg_, D::IDC_WRITE).enabled);
    ui::test::PressKey(*dlg_, ui::Key::F8);
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_EQ(dlg_->Session(), nullptr);
}

TEST_F(RegDataRwDlgTest, ReadOfTheCurrentTerminalImportsStampsAndTellsTheMenu) {
    Serve({BasicRecord(kCurrent, "受信したビル", 0, 2), OtherRecord()});
    Open();
    Run();
    EXPECT_EQ(Texts(), std::vector<std::string>{kAskRead});
    EXPECT_EQ(StoredName(kCurrent), "受信したビル");
    const TERMINFO_REC listed = Listed(kCurrent);
    EXPECT_EQ(listed.TERM_NAME, "受信したビル");
    EXPECT_EQ(listed.TENANTO_ID, "0007");
    EXPECT_EQ(listed.LAST_READDATE, "20310427135208");
    for (const std::string& stamp : listed.LAST_UPDATE) {
        EXPECT_EQ(stamp, listed.LAST_READDATE);
    }
    EXPECT_EQ(CurrentTerminal.LAST_READDATE, listed.LAST_READDATE);
    // The imported rows carry the same moment as their update and read stamps.
    sql::Recordset kihon(*TermConn, "SELECT [UPDATE], READDATE FROM M_KIHON");
    ASSERT_FALSE(kihon.IsEOF());
    EXPECT_EQ(kihon.Field("UPDATE"), "20310427135208");
    EXPECT_EQ(kihon.Field("READDATE"), "20310427135208");
    EXPECT_EQ(CurrentTermName, "受信したビル");
    EXPECT_EQ(CardOpMode, 2);
    EXPECT_EQ(ui::test::ReadControl(*dlg_, D::IDC_TERM_NAME).text, "受信したビル");
    EXPECT_EQ(Cell(3, 1), "2031/04/27 13:52:08");
    EXPECT_EQ(refreshes_, 1);
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_READ).enabled);
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_WRITE).enabled);
    ExpectLog("工注読込", "正常");
}

// A view-only user may read; the end of the read enables the buttons again, but never F8.
TEST_F(RegDataRwDlgTest, AfterAReadF8StaysDisabledForAViewOnlyUser) {
    CurrentUser.USER_KENGEN = 0;
    Serve({BasicRecord(kCurrent, "受信したビル", 0, 2), OtherRecord()});
    Open();
    Run();
    EXPECT_EQ(StoredName(kCurrent), "受信したビル");
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_READ).enabled);
    EXPECT_FALSE(ui::test::ReadControl(*dlg_, D::IDC_WRITE).enabled);
    const std::size_t boxes = boxes_.Calls().size();
    ui::test::PressKey(*dlg_, ui::Key::F8);
    EXPECT_EQ(boxes_.Calls().size(), boxes);
    EXPECT_EQ(dlg_->Session(), nullptr);
}

// The terminal list in memory (what the selection screen shows) follows an adopted read: the received name
// and the read's stamps.
TEST_F(RegDataRwDlgTest, AnAdoptedReadUpdatesTheTerminalListInMemory) {
    Serve({BasicRecord(kCurrent, "受信したビル", 0, 2), OtherRecord()});
    Open();
    Run();
    const TERMINFO_REC* entry = FindTermListEntry(kCurrent);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->TERM_NAME, "受信したビル");
    ASSERT_EQ(entry->LAST_READDATE.size(), 14u);
    EXPECT_EQ(entry->LAST_READDATE, Listed(kCurrent).LAST_READDATE);
    for (const std::string& stamp : entry->LAST_UPDATE) {
        EXPECT_EQ(stamp, entry->LAST_READDATE);
    }
}

TEST_F(RegDataRwDlgTest, ReadRegistersAnUnknownTerminalAndSelectsIt) {
    Unselect();
    Settings.PcMode = 3;  // left from before; a read over the cable without the box runs in mode 0
    Serve({BasicRecord(kOther, "新しいビル", 1)});
    Open();
    EXPECT_EQ(dlg_->GetWindowText(), "07:登録データ読込/書込");
    EXPECT_FALSE(ui::test::ReadControl(*dlg_, D::IDC_WRITE).enabled);
    boxes_.Answer(ui::IDOK);
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(*dlg_, ui::Key::F7);
    ASSERT_NE(dlg_->Session(), nullptr);
    EXPECT_EQ(dlg_->Session()->CommJob.FtpServer, "");
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 30000));
    ui::test::RunUntil([] { return false; }, 50);
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], "読み取ったIDは、未登録です。追加しますか？\r\n\r\nID:34654321(新しいビル)");
    EXPECT_EQ(Listed(kOther).TUHO_MODE, 1);
    EXPECT_TRUE(fs::exists(*DbPaths::TermDbPath(kOther)));
    EXPECT_EQ(CurrentTerminal.TERM_ID, kOther);
    EXPECT_EQ(CurrentTermDisplayId, "34-654321");
    EXPECT_EQ(Settings.PcMode, 1);
    EXPECT_EQ(StoredName(kOther), "新しいビル");
    ASSERT_NE(FindTermListEntry(kOther), nullptr);
    EXPECT_EQ(FindTermListEntry(kOther)->LAST_READDATE, CurrentTerminal.LAST_READDATE);
    EXPECT_EQ(dlg_->GetWindowText(), "07:登録データ読込/書込 (PDモード)");
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_WRITE).enabled);
    EXPECT_EQ(refreshes_, 1);
    ExpectLog("工注読込", "正常");
}

// The operator's No keeps everything as it was, the terminal mode included. Other screens read the log: No to
// adding an unregistered terminal with none selected is a read that failed, No to taking another terminal's
// data while one is selected a read that ended well.
struct DeclineCase {
    const char* name;
    bool selected;    // 12123456 selected, else none
    bool registered;  // 34654321 registered (mode 1)
    const char* question;
    const char* logged;
};

class RegDataRwDecline : public RegDataRwDlgTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(RegDataRwDecline, KeepsEverythingAsItWas) {
    const DeclineCase& c = GetParam();
    if (c.registered) {
        Register(kOther, 1, "登録済みビル");
        Select(kCurrent);
    }
    if (!c.selected) {
        Unselect();
        Settings.PcMode = 3;
    }
    const long terminals = Terminals();
    Serve({BasicRecord(kOther, "受信したビル", 1)});
    Open();
    ReadAnswering(ui::IDNO);
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], std::string(c.question) + "\r\n\r\nID:34654321(受信したビル)");
    EXPECT_EQ(Terminals(), terminals);
    EXPECT_EQ(CurrentTerminal.TERM_ID, c.selected ? kCurrent : "");
    EXPECT_EQ(Settings.PcMode, c.selected ? 0 : 3);
    if (c.selected) {
        EXPECT_EQ(StoredName(kCurrent), "現在のビル") << "TermConn stays on the current terminal";
        EXPECT_TRUE(Listed(kCurrent).LAST_READDATE.empty());
    }
    EXPECT_EQ(refreshes_, 0);
    ExpectLog("工注読込", c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegDataRwDecline,
    ::testing::Values(DeclineCase{"UnknownWithNoneSelected", false, false,
                                  "読み取ったIDは、未登録です。追加しますか？", "異常"},
                      DeclineCase{"UnknownWhileAnotherIsSelected", true, false,
                                  "読み取ったIDは、選択中の端末IDと異なります。追加しますか？", "正常"},
                      DeclineCase{"OtherRegisteredTerminal", true, true,
                                  "読み取ったIDは、選択中の端末IDと異なります。更新しますか？", "正常"}),
    [](const ::testing::TestParamInfo<DeclineCase>& info) { return info.param.name; });

// A yes to adding the read terminal, whose database file lies in the folder from before but is not listed,
// and was made read-only by an administrator: the registration fails as a database that cannot be made does,
// and the file stays as it was.
class RegDataRwReadOnlyDatabase : public RegDataRwDlgTest,
                                  public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(RegDataRwReadOnlyDatabase, FailsTheRegistrationAndLeavesTheFile) {
    const DeclineCase& c = GetParam();
    Register(kOther, 1, "残されたビル");
    SystemConn->Execute("DELETE FROM M_TERMINFO WHERE TERM_ID = ?", {kOther});
    std::fill(TermListEntries().begin(), TermListEntries().end(), TERMINFO_REC{});
    TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
    Select(kCurrent);
    if (!c.selected) {
        Unselect();
        Settings.PcMode = 3;
    }
    const ReadOnlyFile kept(*DbPaths::TermDbPath(kOther));
    const long terminals = Terminals();
    Serve({BasicRecord(kOther, "受信したビル", 1)});
    Open();
    ReadAnswering(ui::IDYES);
    ASSERT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Texts()[1], std::string(c.question) + "\r\n\r\nID:34654321(受信したビル)");
    EXPECT_EQ(Texts()[2], "MDBの作成に失敗しました。");
    EXPECT_EQ(boxes_.Calls()[2].caption, "作成");
    EXPECT_TRUE(kept.Unchanged());
    EXPECT_FALSE(fs::exists(UnfinishedRegistration::MarkPath(kOther)));
    EXPECT_EQ(Terminals(), terminals);
    EXPECT_EQ(FindTermListEntry(kOther), nullptr);
    EXPECT_EQ(CurrentTerminal.TERM_ID, c.selected ? kCurrent : "");
    if (c.selected) {
        EXPECT_EQ(StoredName(kCurrent), "現在のビル") << "TermConn is on the current terminal again";
    }
    EXPECT_EQ(refreshes_, 0);
    ExpectLog("工注読込", "異常");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegDataRwReadOnlyDatabase,
    ::testing::Values(DeclineCase{"NoneSelected", false, false, "読み取ったIDは、未登録です。追加しますか？",
                                  ""},
                      DeclineCase{"AnotherSelected", true, false,
                                  "読み取ったIDは、選択中の端末IDと異なります。追加しますか？", ""}),
    [](const ::testing::TestParamInfo<DeclineCase>& info) { return info.param.name; });

// Received data that cannot be taken: the message, nothing written anywhere, the read logged failed.
struct TroubleCase {
    const char* name;
    const char* id;  // bytes 4-11 of the basic-data record served; null for no such record
    int mode;
    const char* message;
};

class RegDataRwTrouble : public RegDataRwDlgTest, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(RegDataRwTrouble, NothingIsWritten) {
    const TroubleCase& c = GetParam();
    std::vector<std::string> records{OtherRecord()};
    if (c.id != nullptr) {
        std::string basic = BasicRecord(kCurrent, "受信したビル", c.mode);
        basic.replace(4, 8, c.id);
        records.push_back(basic);
    }
    Serve(records);
    Open();
    Run();
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], c.message);
    EXPECT_EQ(boxes_.Calls()[1].icon, ui::mb::IconError);
    EXPECT_EQ(Terminals(), 1);
    for (const auto& file : fs::directory_iterator(dir_ / "prog" / "MDB")) {
        const std::string name = file.path().filename().string();
        EXPECT_TRUE(name == "KR7720RMT.MDB" || name == "T12123456.mdb") << name;
    }
    EXPECT_EQ(StoredName(kCurrent), "現在のビル");
    EXPECT_TRUE(Listed(kCurrent).LAST_READDATE.empty());
    EXPECT_EQ(CurrentTerminal.TERM_ID, kCurrent);
    EXPECT_EQ(refreshes_, 0);
    ExpectLog("工注読込", "異常");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegDataRwTrouble,
    ::testing::Values(
        TroubleCase{"NoBasicData", nullptr, 0, "受信データ異常（基本データ未受信)が発生しました。"},
        TroubleCase{"NoId", "________", 0, "IDが設定されていません"},
        TroubleCase{"PathInId", "../../x_", 0, "受信データ異常（ID不正）が発生しました。"},
        TroubleCase{"ShortId", "AB12____", 0, "受信データ異常（ID不正）が発生しました。"},
        TroubleCase{
            "ModeMismatch", kCurrent, 2,
            "受信データの通報動作モードが不一致です。( 受信ID：12123456 / 受信動作モード：小型送信機 )"}),
    [](const ::testing::TestParamInfo<TroubleCase>& info) { return info.param.name; });

// A received ID that terminal selection could not register: refused before the operator is asked to add it,
// with nothing stored under it or under its trimmed spelling.
class RegDataRwBadId : public RegDataRwDlgTest, public ::testing::WithParamInterface<BadTermId> {};

TEST_P(RegDataRwBadId, IsRefusedAndNothingIsStored) {
    std::string field = text::ToCp932(GetParam().id);
    field.resize(8, '_');  // the terminal fills an ID shorter than its field with "_"
    std::string basic = BasicRecord(kCurrent, "受信したビル", 0);
    basic.replace(4, 8, field);
    Unselect();
    Serve({basic, OtherRecord()});
    Open();
    boxes_.Answer(ui::IDOK);
    boxes_.Answer(ui::IDYES);  // to the question whether to add it, were it asked
    ui::test::PressKey(*dlg_, ui::Key::F7);
    ASSERT_NE(dlg_->Session(), nullptr);
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 30000));
    ui::test::RunUntil([] { return false; }, 50);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kAskRead, "受信データ異常（ID不正）が発生しました。"}));
    EXPECT_EQ(Terminals(), 1);
    EXPECT_EQ(TermCount, 1);
    for (const auto& file : fs::directory_iterator(dir_ / "prog" / "MDB")) {
        const std::string name = file.path().filename().string();
        EXPECT_TRUE(name == "KR7720RMT.MDB" || name == "T12123456.mdb") << name;
    }
    EXPECT_TRUE(CurrentTerminal.TERM_ID.empty());
    EXPECT_EQ(refreshes_, 0);
    ExpectLog("工注読込", "異常");
}

// The bad IDs a record can carry: its ID field holds 8 bytes, so a longer ID cannot be sent.
std::vector<BadTermId> SendableBadIds() {
    std::vector<BadTermId> sendable;
    for (const BadTermId& bad : kBadTermIds) {
        if (text::Cp932Length(bad.id) <= 8) {
            sendable.push_back(bad);
        }
    }
    return sendable;
}

INSTANTIATE_TEST_SUITE_P(Table, RegDataRwBadId, ::testing::ValuesIn(SendableBadIds()),
                         [](const ::testing::TestParamInfo<BadTermId>& info) { return info.param.name; });

// The records and the terminal's M_TERMINFO row are one step: a fault in either leaves both as they were.
struct ImportFaultCase {
    const char* name;
    DbConnection* slot;  // the database the faulty table is in
    const char* table;
};

class RegDataRwImportFault : public RegDataRwDlgTest,
                             public ::testing::WithParamInterface<ImportFaultCase> {};

TEST_P(RegDataRwImportFault, LeavesTheDatabaseAndTheSelectionAsTheyWere) {
    const PlantedFault fault = PlantedFault::FailOn(*(*GetParam().slot), "UPDATE", GetParam().table);
    Serve({BasicRecord(kCurrent, "受信したビル", 0)});
    Open();
    Run();
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], "警備先端末データの更新が失敗しました。");
    EXPECT_EQ(StoredName(kCurrent), "現在のビル");
    EXPECT_TRUE(Listed(kCurrent).LAST_READDATE.empty());
    EXPECT_TRUE(CurrentTerminal.LAST_READDATE.empty());
    EXPECT_EQ(CurrentTermName, "現在のビル");
    EXPECT_EQ(refreshes_, 0);
    ExpectLog("工注読込", "異常");
}

INSTANTIATE_TEST_SUITE_P(Cases, RegDataRwImportFault,
                         ::testing::Values(ImportFaultCase{"InTheRecords", &TermConn, "M_KIHON"},
                                           ImportFaultCase{"InTheTerminalRow", &SystemConn, "M_TERMINFO"}),
                         [](const ::testing::TestParamInfo<ImportFaultCase>& info) {
                             return info.param.name;
                         });

TEST_F(RegDataRwDlgTest, AFailedImportIntoAnotherTerminalPutsTheConnectionBack) {
    Register(kOther, 1, "登録済みビル");
    const PlantedFault fault =
        PlantedFault::FailOn(fs::path(TermConn->Path()).filename().string(), "UPDATE", "M_KIHON");
    Select(kCurrent);
    Serve({BasicRecord(kOther, "受信したビル", 1)});
    Open();
    ReadAnswering(ui::IDYES);
    ASSERT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Texts()[2], "警備先端末データの更新が失敗しました。");
    EXPECT_EQ(CurrentTerminal.TERM_ID, kCurrent);
    EXPECT_EQ(Settings.PcMode, 0);
    EXPECT_EQ(StoredName(kCurrent), "現在のビル") << "TermConn is on the current terminal again";
    EXPECT_TRUE(Listed(kOther).LAST_READDATE.empty());
    ExpectLog("工注読込", "異常");
}

TEST_F(RegDataRwDlgTest, AFailedSessionIsShownAndLogged) {
    Serve({BasicRecord(kCurrent, "受信したビル", 0)}, {"--fault", "answer:XR=INFO"});
    Open();
    ErrorShown shown;
    CatchErrorDialog(shown);
    Run();
    EXPECT_EQ(shown.message, "警備先端末読込エラーが発生しました。");
    EXPECT_EQ(shown.detail, "ＩＮＦＯコマンド受信");
    EXPECT_EQ(StoredName(kCurrent), "現在のビル");
    ExpectLog("工注読込", "異常");
}

TEST_F(RegDataRwDlgTest, WriteSendsWhatTheDatabaseHoldsAndStampsTheWrite) {
    TermConn->Execute("UPDATE M_KIHON SET CARD_OPEMODE = 1");  // a new terminal's mode is "not set"
    const fs::path stored = dir_ / "stored.bin";
    StartSim({"--store", stored.string()}, false);
    Open();
    Run(ui::Key::F8);
    EXPECT_EQ(Texts(), std::vector<std::string>{"警備先端末書込を実行します。よろしいですか？"});
    std::vector<regrec::Slot> expected(regrec::kSlots);
    int count = 0;
    ASSERT_EQ(
        CRegDataConv().ExportRegRecords(kCurrent, regrec::Slots(expected.data(), regrec::kSlots), &count), 1);
    std::string image;
    for (int i = 0; i < count; ++i) {
        image.append(expected[static_cast<std::size_t>(i)].begin(),
                     expected[static_cast<std::size_t>(i)].begin() + regrec::kRecordBytes);
    }
    ASSERT_GT(count, 100);
    EXPECT_TRUE(ReadFile(stored) == image) << "the terminal received what the database holds";
    const TERMINFO_REC listed = Listed(kCurrent);
    EXPECT_EQ(listed.LAST_WRITEDATE, "20310427135208");
    EXPECT_TRUE(listed.LAST_READDATE.empty());
    EXPECT_EQ(Cell(4, 14), "2031/04/27 13:52:08");
    ExpectLog("工注書込", "正常");
}

// With every log on, a read and then a write over the modem of a terminal of mode 3, whose records carry
// every kind of secret: no log shows a secret, the frames carry each one unchanged, and COMM.LOG keeps one
// width for every line, a masked field in place of each secret.
TEST_F(RegDataRwDlgTest, NoLogShowsASecretOfAReadOrAWriteOverTheModem) {
    Register(kOther, 3, "秘密のビル");
    Select(kOther);
    Settings.CommMode = 0;
    Settings.TraceLog = 1;
    Settings.Code = "7315";
    Settings.FtpPassword = "Fx8-pQ3-wK6";
    TermConn->Execute("UPDATE M_KIHON SET TELNO = ?", {std::string("0312345678")});
    std::string basic = BasicRecord(kOther, "秘密のビル", 3);
    basic.replace(12, 4, "0001");  // the tenant the identification area carries
    std::vector<std::string> records = SecretRecords();
    records.insert(records.begin(), basic);
    const std::string idArea = std::string(kOther) + "0001" + "7315";
    const fs::path stored = dir_ / "stored.bin";
    Serve(records, {"--id", idArea, "--store", stored.string()}, true);
    const fs::path prog = dir_ / "prog";
    const std::vector<std::string> logs = {"COMM/COMM.LOG", "OPE/OPE.LOG", "DBGLog20310427.LOG",
                                           "CommTraceLog20310427.LOG"};
    Open();

    RunModem(ui::Key::F7);
    ExpectLog("工注読込", "正常");
    ExpectNoSecretInLogs(prog, logs);

    RunModem(ui::Key::F8);
    const std::string ope = Log();
    ASSERT_EQ(ope.size(), 2 * OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(ope.substr(OpeLogLine::kLineBytes), OpeLogLine::kDetail), "工注書込");
    EXPECT_EQ(Field(ope.substr(OpeLogLine::kLineBytes), OpeLogLine::kResult), "正常");
    ExpectNoSecretInLogs(prog, logs);

    ExpectSecretsCarried(ReadFile(stored));
    const std::vector<std::string> frames = ReceivedFrames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const std::string& f) {
        return f.find(expected::Hex(idArea)) != std::string::npos;
    })) << "the access code travels";
    std::istringstream comm(ReadFile(prog / "COMM" / "COMM.LOG"));
    std::string line;
    std::size_t width = 0;
    int masked = 0;
    while (std::getline(comm, line)) {
        width = width == 0 ? line.size() : width;
        EXPECT_EQ(line.size(), width) << line;
        masked += line.find("****************") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(masked, 0);
}

TEST_F(RegDataRwDlgTest, WriteWithoutCardModeIsRefused) {
    TermConn->Execute("UPDATE M_KIHON SET CARD_OPEMODE = 4");
    Open();
    ui::test::PressKey(*dlg_, ui::Key::F8);
    EXPECT_EQ(Texts(), std::vector<std::string>{"カード運用モードが設定されていません。"});
    EXPECT_EQ(dlg_->Session(), nullptr);
    EXPECT_TRUE(dlg_->IsEnded());
}

// A remote operation without a terminal or a dial number the modem may be sent: refused, dialog closed.
struct RemoteCase {
    const char* name;
    bool selected;
    const char* telno;
    ui::Key key;
    const char* message;
};

class RegDataRwRemote : public RegDataRwDlgTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RegDataRwRemote, RefusedBeforeAnySession) {
    const RemoteCase& c = GetParam();
    TermConn->Execute("UPDATE M_KIHON SET TELNO = ?", {std::string(c.telno)});
    if (!c.selected) {
        Unselect();
    }
    Settings.CommMode = 0;
    Open();
    ui::test::PressKey(*dlg_, c.key);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg_->Session(), nullptr);
    EXPECT_TRUE(dlg_->IsEnded());
    EXPECT_TRUE(Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegDataRwRemote,
                         ::testing::Values(RemoteCase{"ReadWithoutTerminal", false, "0312345678", ui::Key::F7,
                                                      "端末が選択されていません。"},
                                           RemoteCase{"ReadWithoutNumber", true, "________", ui::Key::F7,
                                                      "接続回線番号が設定されていません。"},
                                           RemoteCase{"ReadWithACommandInTheNumber", true, "03;ATH0",
                                                      ui::Key::F7, "接続回線番号が正しくありません。"},
                                           RemoteCase{"WriteWithoutNumber", true, "", ui::Key::F8,
                                                      "接続回線番号が設定されていません。"}),
                         [](const ::testing::TestParamInfo<RemoteCase>& info) { return info.param.name; });

// A read over the modem, run as the per-terminal menu runs it (the screen modal over the menu): while the
// session runs, ESC and the close box of the screen and of the menu do nothing; the session window's ESC, or
// a quit request, cancels it through the hang-up, and the screen reports the cancel and logs it.
class RegDataRwModemCancel : public RegDataRwDlgTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RegDataRwModemCancel, OnlyTheSessionWindowOrAQuitCancelsARunningRead) {
    const bool quit = GetParam();
    std::vector<std::string> records{BasicRecord(kCurrent, "受信したビル", 0)};
    records.resize(200, OtherRecord());
    Serve(records, {}, true);
    TermConn->Execute("UPDATE M_KIHON SET TELNO = ?", {std::string("0312345678")});
    Settings.CommMode = 0;
    menu_->ShowWindow(true);
    dlg_ = std::make_unique<D>();
    dlg_->SetSessionTimeScale(scale_);
    dlg_->SetMenuWindow(menu_.get());
    ErrorShown shown;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        EXPECT_EQ(d.Widget()->parentWidget(), menu_->Widget());
        boxes_.Answer(ui::IDOK);
        CatchErrorDialog(shown);
        ui::test::SendKeyToWindow(d, ui::Key::F7);
        CCommStatusDlg* session = dlg_->Session();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->Widget()->parentWidget(), d.Widget());
        ASSERT_TRUE(ui::test::RunUntil([&] { return session->IsConnectConfirmEnabled(); }, 20000));
        ui::test::SendKeyToWindow(*session, ui::Key::F1);
        ASSERT_TRUE(ui::test::RunUntil([&] { return session->CommJob.RecordIndex >= 40; }, 20000));
        for (ui::Window* below : {static_cast<ui::Window*>(&d), static_cast<ui::Window*>(menu_.get())}) {
            ui::test::SendKeyToWindow(*below, ui::Key::Escape);
            ui::test::PressKey(*below, ui::Key::Escape);
            below->Widget()->close();
        }
        EXPECT_FALSE(d.IsEnded());
        EXPECT_FALSE(menu_->IsEnded());
        EXPECT_EQ(dlg_->Session(), session) << "the session runs on";
        EXPECT_TRUE(shown.detail.empty());
        if (quit) {
            ui::App::PostQuitMessage(0);
            EXPECT_TRUE(ui::App::Instance()->QuitPending());
        } else {
            ui::test::SendKeyToWindow(*session, ui::Key::Escape);
        }
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 20000));
        EXPECT_FALSE(ui::App::Instance()->QuitPending());
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg_->DoModal(), ui::IDCANCEL);
    EXPECT_EQ(shown.message, "警備先端末読込エラーが発生しました。");
    EXPECT_EQ(shown.detail, "ユーザキャンセル");
    ExpectLog("工注読込", "異常");
    EXPECT_EQ(StoredName(kCurrent), "現在のビル");
    // The simulator is a process of its own: the session may end before it has logged the last command.
    const auto lastTwo = [&] {
        const std::vector<std::string> modem = Trace("M");
        return modem.size() < 2 ? modem : std::vector<std::string>(modem.end() - 2, modem.end());
    };
    ui::test::RunUntil(
        [&] {
            const std::vector<std::string> last = lastTwo();
            return !last.empty() && last.back() == "M ATZ";
        },
        20000);
    EXPECT_EQ(lastTwo(), (std::vector<std::string>{"M +++", "M ATZ"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RegDataRwModemCancel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "QuitRequest" : "EscOnTheSessionWindow";
                         });

// The LAN: a terminal of mode 2 reached over FTP at the address the screen holds.
class RegDataRwLan : public RegDataRwDlgTest {
  protected:
    void SetUp() override {
        RegDataRwDlgTest::SetUp();
        serverDir_ = dir_ / "server";
        fs::create_directories(serverDir_);
        Settings.FtpLoginname = "LX-TEST";
        Settings.FtpPassword = "s3cret-pw";
        Settings.FtpTimeOut = 5000;
    }
    void TearDown() override {
        server_.reset();
        RegDataRwDlgTest::TearDown();
    }
    void StartServer() {
        const int port = FreeTcpPort();
        Settings.FtpPortno = port;
        server_ = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-d",
            serverDir_.string(), "-u", Settings.FtpLoginname, "-P", Settings.FtpPassword, "-w"});
        ASSERT_TRUE(WaitForTcpPort(port, 10000)) << "FTP server did not start";
    }
    // CD654321 registered in `mode` with the stored address 127.0.0.1; its address row.
    static ADDRESS_REC RegisterLocalTerminal(int mode, const std::string& name) {
        Register(kOther, mode, name);
        ADDRESS_REC address;
        address.TERM_ID = kOther;
        CAddressTable().ReadRecord(&address);
        address.IPADDRESS = {127, 0, 0, 1};
        EXPECT_EQ(CAddressTable().WriteRecord(&address), 1);
        return address;
    }
    void Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        dynamic_cast<ui::IpAddress*>(dlg_->GetDlgItem(D::IDC_FTP_ADDRESS))->SetAddress(a, b, c, d);
    }

    fs::path serverDir_;
    std::unique_ptr<PeerProcess> server_;
};

TEST_F(RegDataRwLan, ReadsTheStoredAddressOfATerminalOfMode2) {
    RegisterLocalTerminal(2, "ＬＡＮのビル");
    Select(kOther);
    std::ofstream(serverDir_ / "WD318_SET.dat", std::ios::binary) << BasicRecord(kOther, "受信したビル", 2);
    StartServer();
    Open();
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_FTP_CHECK).enabled);
    EXPECT_FALSE(ui::test::ReadControl(*dlg_, D::IDC_FTP_ADDRESS).enabled);
    Run();
    EXPECT_EQ(StoredName(kOther), "受信したビル");
    EXPECT_EQ(Settings.PcMode, 2);
    EXPECT_EQ(refreshes_, 1);
    ExpectLog("工注読込", "正常");
}

TEST_F(RegDataRwLan, WithNoTerminalTheCheckedBoxReadsInMode2AndAnIncompleteAddressIsRefused) {
    Unselect();
    std::ofstream(serverDir_ / "WD318_SET.dat", std::ios::binary) << BasicRecord(kOther, "受信したビル", 3);
    StartServer();
    Open();
    ui::test::Click(*dlg_, D::IDC_FTP_CHECK);
    EXPECT_TRUE(ui::test::ReadControl(*dlg_, D::IDC_FTP_ADDRESS).enabled);
    ui::test::PressKey(*dlg_, ui::Key::F7);
    EXPECT_EQ(Texts(), std::vector<std::string>{"ＦＴＰ接続先ＩＰアドレスが入力されていません"});
    EXPECT_EQ(boxes_.Calls()[0].caption, "登録データ読込み");
    EXPECT_FALSE(dlg_->IsEnded());
    Address(127, 0, 0, 1);
    boxes_.Answer(ui::IDOK);
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(*dlg_, ui::Key::F7);
    ASSERT_NE(dlg_->Session(), nullptr);
    EXPECT_EQ(dlg_->Session()->CommJob.FtpServer, "127.0.0.1");
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_->Session() == nullptr; }, 30000));
    EXPECT_EQ(CurrentTerminal.TERM_ID, kOther);
    EXPECT_EQ(Listed(kOther).TUHO_MODE, 3);
    EXPECT_EQ(Settings.PcMode, 3);
    EXPECT_FALSE(ui::test::ReadControl(*dlg_, D::IDC_FTP_CHECK).enabled);
    ExpectLog("工注読込", "正常");
}

// Two programs on one folder: this one has the screen open on the terminal, and the other has renamed it and
// stamped every item, a read and a write meanwhile. A write stamps LAST_WRITEDATE alone; a read writes what
// it reads (tenant, name, the item stamps and LAST_READDATE) and leaves the mode and the write stamp. Over
// the cable (12123456, mode 0) and over the LAN (34654321, mode 2, served by FTP).
struct OtherProgramCase {
    const char* name;
    bool lan;
    ui::Key key;              // F7 read, F8 write
    TermInfoColumns written;  // the columns of the list row the result writes
    TermInfoColumns carried;  // those CurrentTerminal and the terminal's list entry take
};

class RegDataRwOtherProgram : public RegDataRwLan, public ::testing::WithParamInterface<OtherProgramCase> {};

TEST_P(RegDataRwOtherProgram, KeepsWhatTheOtherProgramStored) {
    const OtherProgramCase& c = GetParam();
    const bool read = c.key == ui::Key::F7;
    const std::string id = c.lan ? kOther : kCurrent;
    if (c.lan) {
        RegisterLocalTerminal(2, "ＬＡＮのビル");
        Select(kOther);
    }
    TermConn->Execute("UPDATE M_KIHON SET CARD_OPEMODE = 1");  // a new terminal's mode is "not set"
    const std::string received = BasicRecord(id, "受信したビル", c.lan ? 2 : 0, 2);
    if (c.lan) {
        if (read) {
            std::ofstream(serverDir_ / "WD318_SET.dat", std::ios::binary) << received;
        }
        StartServer();
    } else if (read) {
        Serve({received, OtherRecord()});
    } else {
        StartSim({"--store", (dir_ / "stored.bin").string()}, false);
    }
    TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
    Open();
    const TERMINFO_REC others = OtherProgram().RenameAndStampAll(id);
    Run(c.key);
    ExpectLog(read ? "工注読込" : "工注書込", "正常");

    const TERMINFO_REC stored = OtherProgram().Load(id);
    if (read) {
        EXPECT_EQ(stored.TERM_NAME, "受信したビル");
    }
    other_program::ExpectStored(stored, others, CurrentTerminal, c.written, "20310427135208");
    other_program::ExpectCarried("CurrentTerminal", &CurrentTerminal, stored, c.carried);
    other_program::ExpectCarried("TermList", FindTermListEntry(id), stored, c.carried);
}

constexpr TermInfoColumns kReadColumns = TermInfoColumns::TenantId() | TermInfoColumns::Name() |
                                         TermInfoColumns::ItemStamps() | TermInfoColumns::ReadDate();
// The list entry keeps its tenant after a read.
constexpr TermInfoColumns kReadCarried =
    TermInfoColumns::Name() | TermInfoColumns::ItemStamps() | TermInfoColumns::ReadDate();

INSTANTIATE_TEST_SUITE_P(
    Cases, RegDataRwOtherProgram,
    ::testing::Values(OtherProgramCase{"WriteOverTheCable", false, ui::Key::F8, TermInfoColumns::WriteDate(),
                                       TermInfoColumns::WriteDate()},
                      OtherProgramCase{"WriteByFtp", true, ui::Key::F8, TermInfoColumns::WriteDate(),
                                       TermInfoColumns::WriteDate()},
                      OtherProgramCase{"ReadOverTheCable", false, ui::Key::F7, kReadColumns, kReadCarried},
                      OtherProgramCase{"ReadByFtp", true, ui::Key::F7, kReadColumns, kReadCarried}),
    [](const ::testing::TestParamInfo<OtherProgramCase>& info) { return std::string(info.param.name); });

// The same over the LAN: a read and a write of the record file by FTP leave no secret, the FTP password
// included, in FTP.LOG or any other log, and the file on the terminal carries every secret unchanged.
TEST_F(RegDataRwLan, NoLogShowsASecretOfAReadOrAWrite) {
    const ADDRESS_REC address = RegisterLocalTerminal(3, "秘密のビル");
    Select(kOther);
    Settings.TraceLog = 1;
    Settings.Code = "7315";
    Settings.FtpPassword = "Fx8-pQ3-wK6";
    const fs::path file = serverDir_ / "WD318_SET.dat";
    {
        // The terminal's own address comes back with the read, so that the write finds it again.
        regrec::Slot network{};
        CRegDataConv::BuildNetwork("h000", address, network.data());
        std::ofstream out(file, std::ios::binary);
        out << BasicRecord(kOther, "秘密のビル", 3);
        out.write(reinterpret_cast<const char*>(network.data()), regrec::kRecordBytes);
        for (const std::string& r : SecretRecords()) {
            out << r;
        }
    }
    StartServer();
    const fs::path prog = dir_ / "prog";
    const std::vector<std::string> logs = {"FTP/FTP.LOG", "OPE/OPE.LOG", "DBGLog20310427.LOG"};
    Open();
    Run();
    EXPECT_EQ(Field(Log(), OpeLogLine::kResult), "正常");
    ExpectNoSecretInLogs(prog, logs);
    fs::remove(file);
    // A read leaves the address control empty: the write runs from the screen opened again.
    dlg_->DestroyWindow();
    Open();
    Run(ui::Key::F8);
    EXPECT_EQ(Field(Log().substr(OpeLogLine::kLineBytes), OpeLogLine::kResult), "正常");
    ExpectNoSecretInLogs(prog, logs);
    ExpectSecretsCarried(ReadFile(file));
}

// A terminal of mode 1 holding the full test image, one of whose numbered rows another member changed: every
// row goes to the place its own number names. A number that names no place (past the list, 0, a text), two
// rows naming one place, or a row missing where every place needs its row fail the build of the write's data:
// the message, nothing sent to the terminal, no stamp, the screen still open. Where a missing row goes with
// its defaults (a guard destination, a channel of an expansion device), the write goes and every other record
// is exactly what the database sent before the change.
using DefaultRecord = void (*)(std::string_view key, std::uint8_t* slot);

struct ByNumberCase {
    const char* name;
    const char* change;                      // run on the terminal's database
    std::vector<std::string> defaultedKeys;  // empty: the build fails
    DefaultRecord defaulted = nullptr;       // the record of a defaulted key
};

void PrintTo(const ByNumberCase& c, std::ostream* os) {
    *os << c.name;
}

void DefaultGuard(std::string_view key, std::uint8_t* slot) {
    KEIBISAKI_REC g;
    CKeibisakiTable().InitRecord(&g);
    const int k = std::stoi(std::string(key));
    if (k % 2 == 0) {
        CRegDataConv::BuildGuardDestA(k, g, slot);
    } else {
        ASSERT_TRUE(CRegDataConv::BuildGuardDestB(k, g, slot));
    }
}

// Channel 6 of input expansion device I03 (key c005).
void DefaultI03Input(std::string_view key, std::uint8_t* slot) {
    INPUTDEV_REC r;
    CInputDevTable().InitRecord(&r);
    ASSERT_TRUE(CRegDataConv::BuildExpansionInput(key, r, slot));
}

// Contact 3 of output expansion device O02 (key j017).
void DefaultO02Contact(std::string_view key, std::uint8_t* slot) {
    OUTPUTDEV_REC r;
    COutputDevTable().InitRecord(&r);
    CRegDataConv::BuildOutputContact(2, key, r, slot);
}

// The records of an image, each under its key.
std::map<std::string, std::string> ByKey(const std::string& image) {
    std::map<std::string, std::string> records;
    for (std::size_t at = 0; at + regrec::kRecordBytes <= image.size(); at += regrec::kRecordBytes) {
        records[image.substr(at, 4)] = image.substr(at, regrec::kRecordBytes);
    }
    return records;
}

class RegDataRwByNumber : public RegDataRwDlgTest, public ::testing::WithParamInterface<ByNumberCase> {
  protected:
    void SetUp() override {
        RegDataRwDlgTest::SetUp();
        Register(kOther, Mode(), "番号のビル");
        Select(kOther);
        regimage::Image image = regimage::FullImage(Mode(), kOther);
        ASSERT_EQ(CRegDataConv().ImportRegRecords(kOther, image.ConstSpan()), 1);
        before_ = Exported();
        ASSERT_FALSE(before_.empty());
    }
    // What the export builds from the database as it stands: the records one after another.
    static std::string Exported() {
        std::vector<regrec::Slot> area(regrec::kSlots);
        int count = 0;
        if (CRegDataConv().ExportRegRecords(kOther, regrec::Slots(area.data(), regrec::kSlots), &count) !=
            1) {
            return {};
        }
        std::string image;
        for (int i = 0; i < count; ++i) {
            const regrec::Slot& slot = area[static_cast<std::size_t>(i)];
            image.append(slot.begin(), slot.begin() + regrec::kRecordBytes);
        }
        return image;
    }
    // F8 and OK to the question: the write's data fails to build, nothing is sent and nothing stamped.
    void ExpectNothingSent(const fs::path& sent) {
        boxes_.Answer(ui::IDOK);
        ui::test::PressKey(*dlg_, ui::Key::F8);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"警備先端末書込を実行します。よろしいですか？",
                                                     "書込データの作成に失敗しました。"}));
        EXPECT_EQ(dlg_->Session(), nullptr);
        EXPECT_FALSE(dlg_->IsEnded());
        ui::test::RunUntil([] { return false; }, 200);
        EXPECT_FALSE(fs::exists(sent)) << "the terminal stored records";
        EXPECT_TRUE(ReceivedFrames().empty());
        EXPECT_TRUE(Listed(kOther).LAST_WRITEDATE.empty());
        EXPECT_TRUE(Log().empty());
    }

    // The terminal's notification mode, and whether the write goes over the modem rather than the cable.
    virtual int Mode() const { return 1; }
    virtual bool Modem() const { return false; }

    // The case's change, then F8: nothing sent, or the write with the case's keys built from their defaults
    // and every other record as before.
    void ExpectWriteAfterChange();

    std::string before_;
};

void RegDataRwByNumber::ExpectWriteAfterChange() {
    const ByNumberCase& c = GetParam();
    TermConn->Execute(c.change);
    const fs::path stored = dir_ / "stored.bin";
    StartSim({"--store", stored.string()}, Modem());
    Open();
    if (c.defaultedKeys.empty()) {
        ExpectNothingSent(stored);
        return;
    }
    if (Modem()) {
        RunModem(ui::Key::F8);
    } else {
        Run(ui::Key::F8);
    }
    ExpectLog("工注書込", "正常");
    EXPECT_EQ(Listed(kOther).LAST_WRITEDATE, "20310427135208");
    std::map<std::string, std::string> expected = ByKey(before_);
    for (const std::string& key : c.defaultedKeys) {
        ASSERT_EQ(expected.count(key), 1u) << key;
        regrec::Slot slot{};
        c.defaulted(key, slot.data());
        const std::string record(slot.begin(), slot.begin() + regrec::kRecordBytes);
        EXPECT_NE(expected[key], record) << key << ": the case changes nothing the terminal receives";
        expected[key] = record;
    }
    const std::string received = ReadFile(stored);
    ASSERT_EQ(received.size(), before_.size());
    const std::map<std::string, std::string> got = ByKey(received);
    for (const auto& [key, record] : expected) {
        EXPECT_TRUE(got.count(key) == 1 && got.at(key) == record) << key;
    }
    // The records in the order they went before.
    for (std::size_t at = 0; at < received.size(); at += regrec::kRecordBytes) {
        EXPECT_EQ(received.substr(at, 4), before_.substr(at, 4)) << at / regrec::kRecordBytes;
    }
}

TEST_P(RegDataRwByNumber, EveryRowGoesWhereItsNumberSaysOrNothingIsSent) {
    ExpectWriteAfterChange();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegDataRwByNumber,
    ::testing::Values(
        ByNumberCase{"MailNumberPastTheList", "UPDATE M_TOKMAIL SET MAIL_NO = 21 WHERE MAIL_NO = 1", {}},
        ByNumberCase{"MailNumberZero", "UPDATE M_TOKMAIL SET MAIL_NO = 0 WHERE MAIL_NO = 1", {}},
        ByNumberCase{"MailRowDeleted", "DELETE FROM M_TOKMAIL WHERE MAIL_NO = 7", {}},
        ByNumberCase{"PatrolGroupPastTheList", "UPDATE M_JYUNKAI_GRP SET GRP_NO = 9 WHERE GRP_NO = 1", {}},
        ByNumberCase{"PatrolGroupDeleted", "DELETE FROM M_JYUNKAI_GRP WHERE GRP_NO = 4", {}},
        ByNumberCase{"TenantGroupPastTheList", "UPDATE M_TENANTO_GRP SET GRP_NO = 65 WHERE GRP_NO = 1", {}},
        ByNumberCase{"TenantGroupDeleted", "DELETE FROM M_TENANTO_GRP WHERE GRP_NO = 30", {}},
        ByNumberCase{"OwnInputPastTheList",
                     "UPDATE M_INPUTDEV SET CHID = 16 WHERE SOUCHI_ID = 'T01' AND CHID = 1",
                     {}},
        ByNumberCase{"OwnInputDeleted", "DELETE FROM M_INPUTDEV WHERE SOUCHI_ID = 'T01' AND CHID = 8", {}},
        ByNumberCase{"ExpansionInputPastTheList",
                     "UPDATE M_INPUTDEV SET CHID = 31 WHERE SOUCHI_ID = 'I03' AND CHID = 1",
                     {}},
        ByNumberCase{"OwnOutputPastTheList",
                     "UPDATE M_OUTPUTDEV SET CHID = 4 WHERE SOUCHI_ID = 'T01' AND CHID = 1",
                     {}},
        ByNumberCase{"OwnOutputDeleted", "DELETE FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'T01' AND CHID = 2", {}},
        ByNumberCase{"InputDeviceContactPastTheList",
                     "UPDATE M_OUTPUTDEV SET CHID = 7 WHERE SOUCHI_ID = 'I03' AND CHID = 1",
                     {}},
        ByNumberCase{"OutputDeviceContactPastTheList",
                     "UPDATE M_OUTPUTDEV SET CHID = 16 WHERE SOUCHI_ID = 'O02' AND CHID = 1",
                     {}},
        ByNumberCase{"UnlockAreaPastTheList", "UPDATE M_KAIJYOANSHO SET ERIA_NO = 101 WHERE ERIA_NO = 1", {}},
        ByNumberCase{"UnlockAreaDeleted", "DELETE FROM M_KAIJYOANSHO WHERE ERIA_NO = 50", {}},
        ByNumberCase{"ControllerPastTheList", "UPDATE M_CARDDEV SET ERIA_IDX = 65 WHERE ERIA_IDX = 1", {}},
        ByNumberCase{"ControllerOfTheConfigurationDeleted", "DELETE FROM M_CARDDEV WHERE ERIA_IDX = 3", {}},
        ByNumberCase{
            "GuardNumberTwice", "UPDATE M_KEIBISAKI SET KEIBISAKI_NO = '1' WHERE KEIBISAKI_NO = '02'", {}},
        ByNumberCase{
            "GuardNumberText", "UPDATE M_KEIBISAKI SET KEIBISAKI_NO = 'ab' WHERE KEIBISAKI_NO = '02'", {}},
        ByNumberCase{"GuardNumberPastTheList",
                     "UPDATE M_KEIBISAKI SET KEIBISAKI_NO = '65' WHERE KEIBISAKI_NO = '02'",
                     {}},
        ByNumberCase{"BasicRowMissing", "UPDATE M_KIHON SET TERM_ID = '99999999'", {}},
        ByNumberCase{"GuardDeleted",
                     "DELETE FROM M_KEIBISAKI WHERE KEIBISAKI_NO = '02'",
                     {"7002", "7003"},
                     &DefaultGuard},
        ByNumberCase{"ExpansionInputDeleted",
                     "DELETE FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03' AND CHID = 6",
                     {"c005"},
                     &DefaultI03Input},
        ByNumberCase{"OutputDeviceContactDeleted",
                     "DELETE FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'O02' AND CHID = 3",
                     {"j017"},
                     &DefaultO02Contact}),
    [](const ::testing::TestParamInfo<ByNumberCase>& info) { return std::string(info.param.name); });

// The same over the LAN: a terminal of mode 2 whose mail destination 1 another member numbered 21 gets no
// record file on its FTP server, and nothing is stamped.
TEST_F(RegDataRwLan, AWriteByFtpWithAMailRowNumberedPastTheListSendsNothing) {
    RegisterLocalTerminal(2, "ＬＡＮのビル");
    Select(kOther);
    TermConn->Execute("UPDATE M_KIHON SET CARD_OPEMODE = 1");  // a new terminal's mode is "not set"
    TermConn->Execute("UPDATE M_TOKMAIL SET MAIL_NO = 21 WHERE MAIL_NO = 1");
    StartServer();
    Open();
    boxes_.Answer(ui::IDOK);
    ui::test::PressKey(*dlg_, ui::Key::F8);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"警備先端末書込を実行します。よろしいですか？",
                                                 "書込データの作成に失敗しました。"}));
    EXPECT_EQ(dlg_->Session(), nullptr);
    ui::test::RunUntil([] { return false; }, 200);
    EXPECT_TRUE(fs::is_empty(serverDir_));
    EXPECT_TRUE(Listed(kOther).LAST_WRITEDATE.empty());
    EXPECT_TRUE(Log().empty());
}

// The schedule (h001, h002) of a terminal without its row: the table's defaults, as the schedule page shows
// them.
void DefaultSchedule(std::string_view key, std::uint8_t* slot) {
    SCHEDULE_REC r;
    CScheduleTable().InitRecord(&r);
    if (key == "h001") {
        CRegDataConv::BuildScheduleA(key, r, slot);
    } else {
        CRegDataConv::BuildScheduleB(key, r, slot);
    }
}

// The special days (h003-h006) of a terminal without its row, as the special-day page shows them.
void DefaultSpecialDays(std::string_view key, std::uint8_t* slot) {
    TOKUTEIBI_REC r;
    CTokuteibiTable().InitRecord(&r);
    CRegDataConv::BuildSpecialDays(key, key[3] - '3', r, slot);
}

// The LAN settings (h000) of a terminal without their row: the cleared record the LAN page shows.
void ClearedNetwork(std::string_view key, std::uint8_t* slot) {
    CRegDataConv::BuildNetwork(key, ADDRESS_REC{}, slot);
}

// The image devices (o000) of a terminal without their row, as a new terminal is: the cleared record the
// device configuration page shows.
void ClearedCameras(std::string_view, std::uint8_t* slot) {
    CRegDataConv::BuildCameras(CAMERA_DEVINFO_REC{}, slot);
}

// A terminal of mode 3 (every single-row table travels; in modes 2 and 3 the cable is the LAN, so the write
// goes over the modem to the same simulator) whose row of one single-row table another member
// deleted or gave to another terminal: where the table's page refuses the terminal with its read error, the
// build of the write's data fails and nothing is sent; where the page shows defaults, the write sends
// exactly those and every other record as before.
class RegDataRwSingleRow : public RegDataRwByNumber {
  protected:
    void SetUp() override {
        RegDataRwByNumber::SetUp();
        Settings.CommMode = 0;
        TermConn->Execute("UPDATE M_KIHON SET TELNO = ?", {std::string("0312345678")});
    }
    int Mode() const override { return 3; }
    bool Modem() const override { return true; }
};

TEST_P(RegDataRwSingleRow, AMissingRowFailsTheWriteOrSendsWhatThePageShows) {
    ExpectWriteAfterChange();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegDataRwSingleRow,
    ::testing::Values(
        ByNumberCase{"LineSpecialDeleted", "DELETE FROM M_TOKKAISEN", {}},
        ByNumberCase{"LineSpecialOfAnotherTerminal", "UPDATE M_TOKKAISEN SET TERM_ID = '99999999'", {}},
        ByNumberCase{"OutputDestsDeleted", "DELETE FROM M_TOKUTEI_OUT", {}},
        ByNumberCase{"OutputDestsOfAnotherTerminal", "UPDATE M_TOKUTEI_OUT SET TERM_ID = '99999999'", {}},
        ByNumberCase{"SignalCodesDeleted", "DELETE FROM M_SIGNAL", {}},
        ByNumberCase{"SignalCodesOfAnotherTerminal", "UPDATE M_SIGNAL SET TERM_ID = '99999999'", {}},
        ByNumberCase{"ScheduleDeleted", "DELETE FROM M_SCHEDULE", {"h001", "h002"}, &DefaultSchedule},
        ByNumberCase{"ScheduleOfAnotherTerminal",
                     "UPDATE M_SCHEDULE SET TERM_ID = '99999999'",
                     {"h001", "h002"},
                     &DefaultSchedule},
        ByNumberCase{"SpecialDaysDeleted",
                     "DELETE FROM M_TOKUTEIBI",
                     {"h003", "h004", "h005", "h006"},
                     &DefaultSpecialDays},
        ByNumberCase{"NetworkDeleted", "DELETE FROM M_ADDRESS", {"h000"}, &ClearedNetwork},
        ByNumberCase{"CamerasDeleted", "DELETE FROM M_CAMERA_DEVINFO", {"o000"}, &ClearedCameras}),
    [](const ::testing::TestParamInfo<ByNumberCase>& info) { return std::string(info.param.name); });

}  // namespace
