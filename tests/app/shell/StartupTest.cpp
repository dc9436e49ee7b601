#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <atomic>
#include <map>
#include <optional>

#include "app/CEnvSettingsDlg.h"
#include "app/CLoginDlg.h"
#include "app/CMainFrame.h"
#include "app/CQN_KR7720RmtPcApp.h"
#include "app/CQN_KR7720RmtPcView.h"
#include "app/CUserRegDlg.h"
#include "app/DataFolderOption.h"
#include "cards/CCardReaderTh.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/CardNoTable.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileLock.h"
#include "platform/os/FrontRequestListener.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"
#include "platform/ui/App.h"
#include "platform/ui/ComboBox.h"
#include "print/CPrintTh.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"

// No allocation of this test comes near a gigabyte: one that does (a file of gigabytes read whole) aborts at
// once instead of taking the machine's memory first.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:max_allocation_size_mb=1024";
}

namespace {

using View = CQN_KR7720RmtPcView;

class StartupTest : public ShellFixture {
  protected:
    std::string ProgramPath() const { return folder_.Path("Quilmar"); }

    std::vector<std::string> LoggedOperations() const {
        const std::string log = Log();
        std::vector<std::string> ops;
        for (std::size_t at = 0; at + OpeLogLine::kLineBytes <= log.size(); at += OpeLogLine::kLineBytes) {
            ops.push_back(OpeLogLine::Field(std::string_view(log).substr(at, OpeLogLine::kLineBytes),
                                            OpeLogLine::kKind));
        }
        return ops;
    }
    // The environment settings screen, as F4 opens it: one list set to an item, saved with F2 (the question
    // is answered by the script), closed with ESC.
    static void PushEnvSettingsChoice(int listId, int index) {
        ui::test::ModalHook::Push([listId, index](ui::Dialog& d) {
            auto* list = dynamic_cast<ui::ComboBox*>(d.GetDlgItem(listId));
            list->SetCurSel(index);
            list->Notify(ui::Notify::SelChange);
            ui::test::PressKey(d, ui::Key::F2);
            ui::test::PressKey(d, ui::Key::Escape);
        });
    }
    // Every entry under `folder` with its mode, size, inode and time of last change: what any write, new file
    // or folder changes. The test's runtime folder, which holds the single-instance lock, is left out.
    std::map<std::string, std::string> Listing(const std::filesystem::path& folder) const {
        std::map<std::string, std::string> entries;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->path() == folder_.Root() / "run") {
                it.disable_recursion_pending();
                continue;
            }
            entries[it->path().string()] = Identity(it->path());
        }
        return entries;
    }
    static std::string Identity(const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            return "missing";
        }
        return std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    }
    std::vector<bool> FunctionKeysEnabled(const ui::Window& view) const {
        std::vector<bool> on;
        for (int id : {View::IDC_F1, View::IDC_F2, View::IDC_F3, View::IDC_F4, View::IDC_F5, View::IDC_F6,
                       View::IDC_F7, View::IDC_EXIT}) {
            on.push_back(ui::test::ReadControl(view, id).enabled);
        }
        return on;
    }
};

struct FailureCase {
    const char* name;
    void (*breakIt)(const TempProgramFolder&);
    const char* message;  // nullptr: ends without a message
    bool settingsRead;
    std::vector<std::string> logged;
};

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, ShowsItsMessageAndShutsDown) {
    const FailureCase& c = GetParam();
    c.breakIt(folder_);
    const std::string iniBefore = Identity(folder_.Path("KR7720RMT.INI"));
    {
        // A file a member made gigabytes large and read whole fails at once, in any build: the program's
        // windows stay in this process, so the limit is this process's own while the start runs.
        const AddressSpaceLimit limit;
        ASSERT_TRUE(limit.Set());
        CQN_KR7720RmtPcApp app(ProgramPath());
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.AlreadyRunning());
        EXPECT_EQ(app.ExitInstance(), 1) << "a failed start ends with a status that says so";
    }
    if (c.message != nullptr) {
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, c.message);
        EXPECT_EQ(script_.Calls()[0].caption, "登録器");
        EXPECT_EQ(script_.Calls()[0].icon, ui::mb::IconError);
    } else {
        EXPECT_TRUE(script_.Calls().empty());
    }
    if (!c.settingsRead) {
        EXPECT_EQ(Identity(folder_.Path("KR7720RMT.INI")), iniBefore);
    }
    EXPECT_EQ(LoggedOperations(), c.logged);
    EXPECT_EQ(TermList, nullptr);
}

const std::vector<std::string> kStartEnd{"システム起動", "システム終了"};

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailureTest,
    ::testing::Values(
        FailureCase{"NoManagementDatabase",
                    [](const TempProgramFolder& f) { std::filesystem::remove(f.Path("MDB/KR7720RMT.MDB")); },
                    "端末管理ＭＤＢがありません。",
                    false,
                    {}},
        FailureCase{"BrokenManagementDatabase",
                    [](const TempProgramFolder& f) { f.Write("MDB/KR7720RMT.MDB", std::string(4096, 'x')); },
                    "データベースに接続できません", false, kStartEnd},
        FailureCase{"NoSettingsFile",
                    [](const TempProgramFolder& f) { std::filesystem::remove(f.Path("KR7720RMT.INI")); },
                    "INIファイルが異常です。", false, kStartEnd},
        // Another member made it 8 GB (a sparse file: no disk is used); reading it whole would abort the
        // start.
        FailureCase{"SettingsFileOfGigabytes",
                    [](const TempProgramFolder& f) {
                        std::filesystem::resize_file(f.Path("KR7720RMT.INI"), std::uintmax_t{8} << 30);
                    },
                    "INIファイルが異常です。", false, kStartEnd},
        FailureCase{"TerminalListOfOldLayout",
                    [](const TempProgramFolder& f) {
                        sql::Connection c;
                        c.Open(f.Path("MDB/KR7720RMT.MDB"));
                        c.Execute("ALTER TABLE M_TERMINFO DROP COLUMN LAST_UPDATE19");
                    },
                    // Refused at the connect as not the program's schema, and told as the older layout it is.
                    "MDBのバージョンが違います。", true, kStartEnd},
        FailureCase{"NoTerminalListTable",
                    [](const TempProgramFolder& f) {
                        sql::Connection c;
                        c.Open(f.Path("MDB/KR7720RMT.MDB"));
                        c.Execute("DROP TABLE M_TERMINFO");
                    },
                    "MDBのバージョンが違います。", true, kStartEnd}),
    [](const auto& info) { return std::string(info.param.name); });

// The program started on a data folder of its own (the test's installed folder), its program file in a folder
// that holds nothing else: the data are read and written there, the program's own files are looked for beside
// the program file, and the name in use goes to the debug log.
TEST_F(StartupTest, ANamedDataFolderHoldsEverythingTheProgramWrites) {
    const std::filesystem::path program = folder_.Root() / "program";
    std::filesystem::create_directories(program);
    std::string ini = folder_.Read("KR7720RMT.INI");
    const std::size_t at = ini.find("TraceLog=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 10, "TraceLog=1");
    folder_.Write("KR7720RMT.INI", ini);
    const std::string data = folder_.Root().string() + "/";
    {
        CQN_KR7720RmtPcApp app((program / "Quilmar").string(), data);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(AppFolder, data);
        EXPECT_EQ(ProgramFolder, program.string() + "/");
        app.ExitInstance();
    }
    EXPECT_TRUE(script_.Calls().empty());
    EXPECT_EQ(LoggedOperations(), kStartEnd);
    EXPECT_TRUE(std::filesystem::is_empty(program)) << "nothing is written beside the program file";
    std::string debugLog;
    for (const auto& e : std::filesystem::directory_iterator(folder_.Root())) {
        if (e.path().filename().string().starts_with("DBGLog")) {
            debugLog += folder_.Read(e.path().filename().string());
        }
    }
    EXPECT_NE(debugLog.find(text::ToCp932("データフォルダ " + data)), std::string::npos) << debugLog;
}

// A named data folder that is missing, or that holds no management database, is refused with the box of a
// program folder without one, and so is a program folder without one started without the option: nothing is
// written or made in the folder refused, not even the log entry of the shut-down, and the program ends with a
// status that tells the failure.
struct RefusedFolderCase {
    const char* name;
    const char* folder;  // under the test's folder; nullptr: the program folder, started without the option
    bool made;           // the folder is there (empty)
};

class RefusedDataFolder : public StartupTest, public ::testing::WithParamInterface<RefusedFolderCase> {};

TEST_P(RefusedDataFolder, IsRefusedWithTheManagementDatabaseBoxAndWrittenNothing) {
    const RefusedFolderCase& c = GetParam();
    const bool named = c.folder != nullptr;
    const std::filesystem::path data = named ? folder_.Root() / c.folder : folder_.Root();
    if (!named) {
        std::filesystem::remove(data / "MDB/KR7720RMT.MDB");
    } else if (c.made) {
        std::filesystem::create_directories(data);
    }
    const auto before = Listing(folder_.Root());
    {
        CQN_KR7720RmtPcApp app(ProgramPath(), named ? data.string() + "/" : std::string());
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "端末管理ＭＤＢがありません。");
    EXPECT_EQ(script_.Calls()[0].caption, "登録器");
    EXPECT_EQ(Listing(folder_.Root()), before) << "nothing is written in the folder refused, nor beside it";
    EXPECT_EQ(std::filesystem::exists(data), !named || c.made);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDataFolder,
                         ::testing::Values(RefusedFolderCase{"Missing", "nowhere/daten", false},
                                           RefusedFolderCase{"WithoutManagementDatabase", "leer", true},
                                           RefusedFolderCase{"ProgramFolderWithoutManagementDatabase",
                                                             nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A command line the program does not understand is told in the start-up box (someone who starts it from a
// menu sees no standard error) and ends it with status 2 before anything is looked at or written: a misspelt
// option does not leave the program running on its own folder.
struct RefusedCommandLineCase {
    const char* name;
    std::vector<std::string> args;  // "<data>" stands for a data folder made whole
    const char* told;               // the first line of the box
};

class RefusedCommandLine : public StartupTest,
                           public ::testing::WithParamInterface<RefusedCommandLineCase> {};

TEST_P(RefusedCommandLine, IsToldInABoxAndTouchesNoFolder) {
    const RefusedCommandLineCase& c = GetParam();
    const std::string data = folder_.Path("daten");
    std::filesystem::create_directories(data);
    install::SystemDbInstaller::Install(data);
    install::SettingsFileInstaller::Install(data);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(arg == "<data>" ? data : arg);
    }
    const auto before = Listing(folder_.Root());
    {
        CQN_KR7720RmtPcApp app(ProgramPath(), ParseDataFolderOption(args));
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.EndsAtOnce());
        EXPECT_EQ(app.ExitInstance(), 2);
    }
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text,
              std::string(c.told) + "\n使い方: Quilmar [--data-folder <データフォルダ>]");
    EXPECT_EQ(script_.Calls()[0].caption, "登録器");
    EXPECT_EQ(script_.Calls()[0].icon, ui::mb::IconError);
    EXPECT_EQ(Listing(folder_.Root()), before)
        << "neither the program's folder nor the data folder is written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(RefusedCommandLineCase{"MisspeltOption",
                                             {"--data-foler", "<data>"},
                                             "起動オプション --data-foler は使用できません。"},
                      RefusedCommandLineCase{"OptionWithoutFolder",
                                             {"--data-folder"},
                                             "起動オプション --data-folder にフォルダの指定がありません。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Threads started while it lives ask for a stack no machine has, so that no thread can be created.
class NoNewThreads {
  public:
    NoNewThreads() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
        ok_ = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    bool Active() const { return ok_; }

  private:
    pthread_attr_t saved_{};
    bool ok_ = false;
};

TEST_F(StartupTest, WorkerThreadThatCannotStartEndsStartUpQuietly) {
    {
        CQN_KR7720RmtPcApp app(ProgramPath());
        bool started = true;
        {
            const NoNewThreads noThreads;
            ASSERT_TRUE(noThreads.Active());
            started = app.InitInstance();
        }
        EXPECT_FALSE(started);
        EXPECT_FALSE(app.EndsAtOnce());
        EXPECT_EQ(CardReaderThread, nullptr);
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    EXPECT_TRUE(script_.Calls().empty()) << "a thread that does not start ends start-up without a message";
    EXPECT_EQ(LoggedOperations(), kStartEnd);
}

TEST_F(StartupTest, RuntimeFolderOpenToOthersIsNamedNotTakenForARunningInstance) {
    const std::string runtime = folder_.Path("run") + "/quilmar";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::all);
    {
        CQN_KR7720RmtPcApp app(ProgramPath());
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.AlreadyRunning());
        EXPECT_TRUE(app.EndsAtOnce());
        EXPECT_EQ(app.StatusAtOnce(), 1) << "a refused start ends with a status that says so";
    }
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text,
              "作業フォルダ " + runtime +
                  " を使用できません。\n"
                  "他のユーザにも開かれています（アクセス権を 700 にしてください）。");
    EXPECT_EQ(script_.Calls()[0].caption, "登録器");
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

TEST_F(StartupTest, SettingsFileMissingStaysMissing) {
    std::filesystem::remove(folder_.Path("KR7720RMT.INI"));
    CQN_KR7720RmtPcApp app(ProgramPath());
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_FALSE(folder_.Exists("KR7720RMT.INI"));
    EXPECT_EQ(DbSchemaState, 0);
}

TEST_F(StartupTest, WithoutUsersOpensTheMenuWithOnlyF5AndEsc) {
    {
        sql::Connection c;
        c.Open(folder_.Path("MDB/KR7720RMT.MDB"));
        c.Execute(
            "INSERT INTO M_TERMINFO (TERM_ID, TERM_NAME, TUHO_MODE) VALUES ('00000002', 'b', 1), "
            "('00000001', 'a', 2)");
    }
    AddUsers({User("hidden", PasswordHash::Make("x"), 1, 0)});  // not listed: no login
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(script_.Calls().size(), 0u);
    EXPECT_EQ(TermCount, 2);
    EXPECT_EQ(TermList[0].TERM_ID, "00000001");
    EXPECT_EQ(TermList[0].TUHO_MODE, 2);
    EXPECT_TRUE(TermList[2].TERM_ID.empty());
    EXPECT_EQ(DbSchemaState, kSchemaComplete);
    EXPECT_EQ(CardNoTable[1109].CardNo, "456");
    ASSERT_NE(CardReaderThread, nullptr);
    ASSERT_NE(PrintThread, nullptr);
    EXPECT_TRUE(CardReaderThread->IsRunning());
    EXPECT_TRUE(PrintThread->IsRunning());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetWindowText(), "登録器 メインメニュー");
    View& view = *frame->View();
    EXPECT_EQ(FunctionKeysEnabled(view),
              (std::vector<bool>{false, false, false, false, true, false, false, true}));
    EXPECT_EQ(view.GetDlgItemText(View::IDC_MODE), "リモート登録器");
    EXPECT_TRUE(view.GetDlgItemText(View::IDC_LOGIN_USER).empty());

    // A disabled function's key does nothing; ESC asks before it ends the program.
    ui::test::PressKey(view, ui::Key::F6);
    EXPECT_EQ(ui::test::ModalHook::Pending(), 0u);
    script_.Answer(ui::IDNO);
    ui::test::PressKey(view, ui::Key::Escape);
    ui::test::RunUntil([&] { return !script_.Calls().empty(); }, 2000);
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "本システムを終了します。よろしいですか？");
    EXPECT_EQ(script_.Calls()[0].caption, "終了確認");
    EXPECT_TRUE(frame->IsWindowVisible());

    const std::string iniBefore = folder_.Read("KR7720RMT.INI");
    Settings.PortNo = 4;
    app.ExitInstance();
    EXPECT_NE(folder_.Read("KR7720RMT.INI"), iniBefore);
    EXPECT_NE(text::FromCp932(folder_.Read("KR7720RMT.INI")).find("PortNo=4"), std::string::npos);
    EXPECT_EQ(LoggedOperations(), kStartEnd);
    EXPECT_EQ(TermList, nullptr);
    EXPECT_TRUE(
        ui::test::RunUntil([] { return !CardReaderThread->IsRunning() && !PrintThread->IsRunning(); }, 3000))
        << "both threads took their quit message";
}

// The record work files that FTP transfers of this machine left when they were killed go at the next start;
// a running program's work file stays, and so does another machine's.
TEST_F(StartupTest, RecordWorkFilesOfKilledTransfersGo) {
    ForkedChild ended([] { return 0; });
    ASSERT_EQ(ended.Wait(10000), 0);
    const std::string tag = os::WriterTag();
    const std::string host = tag.substr(0, tag.rfind('.'));
    const std::string killed = "WD318_SET.dat." + host + "." + std::to_string(ended.Pid()) + ".tmp";
    const std::vector<std::string> staying = {
        "WD318_SET.dat." + tag + ".tmp",
        "WD318_SET.dat.other-" + host + "." + std::to_string(ended.Pid()) + ".tmp",
        "WD318_SET.dat",
    };
    folder_.Write(killed, "records of a killed write");
    for (const std::string& name : staying) {
        folder_.Write(name, "records of " + name);
    }
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(folder_.Exists(killed));
    for (const std::string& name : staying) {
        EXPECT_EQ(folder_.Read(name), "records of " + name);
    }
    app.ExitInstance();
}

TEST_F(StartupTest, NewTerminalsTakeTheFactoryValuesOfTheSettings) {
    std::string ini = text::FromCp932(folder_.Read("KR7720RMT.INI"));
    for (const auto& [installed, changed] :
         {std::pair{"LineChangePin=9361\r\n", "LineChangePin=4721\r\n"},
          std::pair{"NyutaiLoginName=vorn\r\n", "NyutaiLoginName=site9\r\n"},
          std::pair{"NyutaiPassword=vorn_QKL\r\n", "NyutaiPassword=Zq-88\r\n"}}) {
        const std::string from(installed);
        ASSERT_NE(ini.find(from), std::string::npos) << ini;
        ini.replace(ini.find(from), from.size(), changed);
    }
    folder_.Write("KR7720RMT.INI", text::ToCp932(ini));

    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    KIHON_REC rec;
    CKihonTable().InitRecord(&rec);
    EXPECT_EQ(rec.LINE_CHANGE_ANSHO, "4721");
    NYUTAI_REC nyutai;
    CNyutaiTable().InitRecord(&nyutai);
    EXPECT_EQ(nyutai.LAN_LOGINNAME, "site9");
    EXPECT_EQ(nyutai.LAN_PASSWORD, "Zq-88");
    app.ExitInstance();
    CKihonTable::SetLineChangePinSource(nullptr);
    CNyutaiTable::SetLanLoginSource(nullptr, nullptr);
}

TEST_F(StartupTest, ClockBlinksItsColonAndCaptionNamesTheTerminalMode) {
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    View& view = *app.MainFrame()->View();
    view.OnTimer(View::kClockTimer);
    const std::string first = view.GetDlgItemText(View::IDC_CLOCK);
    view.OnTimer(View::kClockTimer);
    const std::string second = view.GetDlgItemText(View::IDC_CLOCK);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first[13], ':') << "the first tick still shows the colon";
    EXPECT_EQ(second[13], ' ');
    EXPECT_EQ(second.substr(0, 13), first.substr(0, 13));

    const std::vector<std::pair<int, std::string>> modes{
        {0, "OLVARモード"}, {1, "PDモード"}, {2, "小型送信機モード"}, {3, "ZUR-2モード"}, {7, "ZUR-2モード"}};
    CurrentTerminal.TERM_ID = "12345678";
    for (const auto& [mode, name] : modes) {
        Settings.PcMode = static_cast<std::int16_t>(mode);
        View::UpdateFrameTitle();
        EXPECT_EQ(app.MainFrame()->GetWindowText(), "登録器 メインメニュー (" + name + ")");
    }
    CurrentTerminal = TERMINFO_REC{};
    View::UpdateFrameTitle();
    EXPECT_EQ(app.MainFrame()->GetWindowText(), "登録器 メインメニュー");
    app.ExitInstance();
}

TEST_F(StartupTest, RegisteringTheFirstUserMakesLoginUsable) {
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    View& view = *app.MainFrame()->View();
    script_.Answer(ui::IDYES);
    ui::test::ModalHook::Push([](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::F3);
        d.SetDlgItemText(CUserRegDlg::IDC_NAME, "first");
        d.SetDlgItemText(CUserRegDlg::IDC_PASSWORD, "pw");
        d.SetDlgItemText(CUserRegDlg::IDC_CONFIRM, "pw");
        ui::test::PressKey(d, ui::Key::F2);
        ui::test::PressKey(d, ui::Key::Escape);
    });
    ui::test::PressKey(view, ui::Key::F5);
    EXPECT_EQ(ui::test::ModalHook::Pending(), 0u);
    EXPECT_TRUE(ui::test::ReadControl(view, View::IDC_F7).enabled);
    EXPECT_FALSE(ui::test::ReadControl(view, View::IDC_F1).enabled);
    app.ExitInstance();
}

TEST_F(StartupTest, LoginRunsWhenUsersExistAndCancelEndsSilently) {
    AddUsers({User("yamada", PasswordHash::Make("pw"), 1)});
    bool loginShown = false;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        loginShown = d.GetWindowText() == "99:ログイン";
        ui::test::PressKey(d, ui::Key::Escape);
    });
    CQN_KR7720RmtPcApp app(ProgramPath());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(loginShown);
    EXPECT_TRUE(script_.Calls().empty());
    EXPECT_EQ(app.ExitInstance(), 0) << "the operator ended it: no failure";
    EXPECT_EQ(LoggedOperations(), kStartEnd);
}

struct AuthorityCase {
    std::uint16_t kengen;
    std::vector<bool> enabled;  // F1 to F7, ESC
};

class StartupAuthorityTest : public StartupTest, public ::testing::WithParamInterface<AuthorityCase> {};

TEST_P(StartupAuthorityTest, ButtonsFollowTheLoggedInUsersAuthority) {
    AddUsers({User("sato", PasswordHash::Make("pw"), GetParam().kengen)});
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        d.SetDlgItemText(CLoginDlg::IDC_USER_ID, "sato");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "pw");
        ui::test::PressKey(d, ui::Key::F1);
    });
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    const View& view = *app.MainFrame()->View();
    EXPECT_EQ(FunctionKeysEnabled(view), GetParam().enabled);
    EXPECT_EQ(view.GetDlgItemText(View::IDC_LOGIN_USER), "sato");
    app.ExitInstance();
    EXPECT_EQ(LoggedOperations(), (std::vector<std::string>{"システム起動", "ログイン", "システム終了"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupAuthorityTest,
    ::testing::Values(AuthorityCase{0, {true, true, false, false, false, true, true, true}},
                      AuthorityCase{1, {true, true, true, true, true, true, true, true}}));

TEST_F(StartupTest, F7SetsTheButtonsByTheNewUserAndF4AndF7SetTheModeLabel) {
    AddUsers({User("chief", PasswordHash::Make("pw"), 1), User("viewer", PasswordHash::Make("pw"), 0)});
    const auto login = [](const char* user, int form) {
        return [=](ui::Dialog& d) {
            d.SetDlgItemText(CLoginDlg::IDC_USER_ID, user);
            d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "pw");
            dynamic_cast<ui::ComboBox*>(d.GetDlgItem(CLoginDlg::IDC_COMM_FORM))->SetCurSel(form);
            ui::test::PressKey(d, ui::Key::F1);
        };
    };
    ui::test::ModalHook::Push(login("chief", 0));
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    View& view = *app.MainFrame()->View();
    const std::vector<bool> all(8, true);
    const std::vector<bool> viewOnly{true, true, false, false, false, true, true, true};
    EXPECT_EQ(FunctionKeysEnabled(view), all);
    EXPECT_EQ(view.GetDlgItemText(View::IDC_MODE), "リモート登録器");

    ui::test::ModalHook::Push(login("viewer", 1));
    ui::test::PressKey(view, ui::Key::F7);
    EXPECT_EQ(FunctionKeysEnabled(view), viewOnly);
    EXPECT_EQ(view.GetDlgItemText(View::IDC_LOGIN_USER), "viewer");
    EXPECT_EQ(view.GetDlgItemText(View::IDC_MODE), "ローカル登録器");

    // A refused re-login keeps the user and the buttons as they were.
    ui::test::ModalHook::Push([](ui::Dialog& d) {
        d.SetDlgItemText(CLoginDlg::IDC_USER_ID, "chief");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "wrong");
        ui::test::PressKey(d, ui::Key::F1);
        ui::test::PressKey(d, ui::Key::Escape);
    });
    ui::test::PressKey(view, ui::Key::F7);
    EXPECT_EQ(FunctionKeysEnabled(view), viewOnly);
    EXPECT_EQ(view.GetDlgItemText(View::IDC_LOGIN_USER), "viewer");

    ui::test::ModalHook::Push(login("chief", 1));
    ui::test::PressKey(view, ui::Key::F7);
    EXPECT_EQ(FunctionKeysEnabled(view), all);

    // F4: the label follows the connection form saved in the environment settings.
    script_.Answer(ui::IDYES);
    PushEnvSettingsChoice(CEnvSettingsDlg::IDC_COMM_FORM, 0);
    ui::test::PressKey(view, ui::Key::F4);
    EXPECT_EQ(Settings.CommMode, 0);
    EXPECT_EQ(view.GetDlgItemText(View::IDC_MODE), "リモート登録器");
    script_.Answer(ui::IDYES);
    PushEnvSettingsChoice(CEnvSettingsDlg::IDC_COMM_FORM, 1);
    ui::test::PressKey(view, ui::Key::F4);
    EXPECT_EQ(view.GetDlgItemText(View::IDC_MODE), "ローカル登録器");
    EXPECT_EQ(ui::test::ModalHook::Pending(), 0u);
    app.ExitInstance();
}

// The settings are stored at exit. When the settings file cannot take them the operator is told, and the
// operation log records the failed update instead of letting the earlier "更新 正常" stand alone.
struct SettingsAtExitCase {
    const char* name;
    bool portChanged;  // on the environment settings screen
    bool diskFull;
    bool told;
    std::vector<std::string> logged;  // operation, detail, result of each entry
};

class StartupSettingsAtExitTest : public StartupTest,
                                  public ::testing::WithParamInterface<SettingsAtExitCase> {
  protected:
    std::vector<std::string> LoggedEntries() const {
        const std::string log = Log();
        std::vector<std::string> entries;
        for (const std::string_view line : OpeLogLine::WholeLines(log)) {
            entries.push_back(OpeLogLine::Field(line, OpeLogLine::kKind) + " " +
                              OpeLogLine::Field(line, OpeLogLine::kDetail) + " " +
                              OpeLogLine::Field(line, OpeLogLine::kResult) + " " +
                              OpeLogLine::Field(line, OpeLogLine::kOperator));
        }
        return entries;
    }
};

TEST_P(StartupSettingsAtExitTest, AFailedWriteIsToldAndLoggedAsFailed) {
    const SettingsAtExitCase& c = GetParam();
    AddUsers({User("chief", PasswordHash::Make("pw"), 1)});
    ui::test::ModalHook::Push([](ui::Dialog& d) {
        d.SetDlgItemText(CLoginDlg::IDC_USER_ID, "chief");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "pw");
        dynamic_cast<ui::ComboBox*>(d.GetDlgItem(CLoginDlg::IDC_COMM_FORM))->SetCurSel(0);
        ui::test::PressKey(d, ui::Key::F1);
    });
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    View& view = *app.MainFrame()->View();
    if (c.portChanged) {
        script_.Answer(ui::IDYES);
        PushEnvSettingsChoice(CEnvSettingsDlg::IDC_PORT, 3);
        ui::test::PressKey(view, ui::Key::F4);
        ASSERT_EQ(Settings.PortNo, 4);
    }
    const std::string iniBefore = folder_.Read("KR7720RMT.INI");
    const std::size_t boxesBefore = script_.Calls().size();
    {
        // A folder that takes no new file under any name the save may use.
        std::optional<TakenWriterNames> full;
        if (c.diskFull) {
            full.emplace(folder_.Path("KR7720RMT.INI"));
        }
        app.ExitInstance();
    }
    ASSERT_EQ(script_.Calls().size(), boxesBefore + (c.told ? 1 : 0));
    if (c.told) {
        const ui::test::MessageBoxCall& box = script_.Calls().back();
        EXPECT_EQ(box.text, "INIファイルの更新に失敗しました。\n変更した設定は保存されていません。");
        EXPECT_EQ(box.caption, "登録器");
        EXPECT_EQ(box.icon, ui::mb::IconError);
    }
    const bool stored = c.portChanged && !c.diskFull;
    EXPECT_EQ(folder_.Read("KR7720RMT.INI") != iniBefore, stored);
    EXPECT_EQ(text::FromCp932(folder_.Read("KR7720RMT.INI")).find("PortNo=4") != std::string::npos, stored);
    // A file that already held every value was not written at all.
    EXPECT_FALSE(folder_.Exists("KR7720RMT.INI." + os::WriterTag() + ".tmp"));
    EXPECT_EQ(LoggedEntries(), c.logged);
}

const std::string kLoginEntry = "ログイン ﾕｰｻﾞ:chief//リモート 正常 ";
const std::string kSavedEntry = "環境設定 更新 正常 chief";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupSettingsAtExitTest,
    ::testing::Values(SettingsAtExitCase{"Stored",
                                         true,
                                         false,
                                         false,
                                         {"システム起動  正常 ", kLoginEntry, kSavedEntry,
                                          "システム終了  正常 "}},
                      SettingsAtExitCase{"DiskFull",
                                         true,
                                         true,
                                         true,
                                         {"システム起動  正常 ", kLoginEntry, kSavedEntry,
                                          "環境設定 更新 異常 chief", "システム終了  正常 "}},
                      SettingsAtExitCase{"DiskFullNothingChanged",
                                         false,
                                         true,
                                         false,
                                         {"システム起動  正常 ", kLoginEntry, "システム終了  正常 "}}),
    [](const ::testing::TestParamInfo<SettingsAtExitCase>& info) { return std::string(info.param.name); });

// Another program (a member's, on the same data folder) that holds the writers' lock of the file at `path`
// until it is told to let go, or for twenty seconds at most.
class LockHolder {
  public:
    explicit LockHolder(const std::string& path)
        : child_([this, path] {
              const std::size_t slash = path.rfind('/');
              os::FileLock lock(path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock", path);
              const char held = lock.TryLock() ? 'y' : 'n';
              if (::write(ready_[1], &held, 1) != 1) {
                  return 1;
              }
              pollfd told{release_[0], POLLIN, 0};
              return ::poll(&told, 1, 20000) == 1 ? 0 : 2;
          }) {}
    ~LockHolder() {
        Release();
        child_.Wait(30000);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the other program holds the lock.
    bool Held() const {
        pollfd ready{ready_[0], POLLIN, 0};
        char held = 0;
        return ::poll(&ready, 1, 20000) == 1 && ::read(ready_[0], &held, 1) == 1 && held == 'y';
    }
    // Tells the other program to let go (any thread or handler may call it).
    void Release() const {
        const char go = 'g';
        [[maybe_unused]] const ssize_t told = ::write(release_[1], &go, 1);
    }

  private:
    struct Pipe {
        Pipe() { [[maybe_unused]] const int made = ::pipe(fd); }
        ~Pipe() {
            ::close(fd[0]);
            ::close(fd[1]);
        }
        int operator[](int i) const { return fd[i]; }
        int fd[2] = {-1, -1};
    };
    Pipe ready_;
    Pipe release_;
    ForkedChild child_;
};

// An exit whose settings this program left as the file holds them writes nothing and takes no lock: it never
// waits for another member's program that holds the settings file's lock, nor tells of a failed save.
TEST_F(StartupTest, AnExitWithUnchangedSettingsTakesNoLockAndSaysNothing) {
    const std::string ini = folder_.Path("KR7720RMT.INI");
    for (const bool anotherHoldsTheLock : {false, true}) {
        SCOPED_TRACE(anotherHoldsTheLock ? "another program holds the lock" : "nobody holds the lock");
        std::optional<LockHolder> other;
        if (anotherHoldsTheLock) {
            other.emplace(ini);
            ASSERT_TRUE(other->Held());
        }
        const std::string before = Identity(ini);
        {
            CQN_KR7720RmtPcApp app(ProgramPath());
            ASSERT_TRUE(app.InitInstance());
            app.ExitInstance();
        }
        EXPECT_TRUE(script_.Calls().empty()) << script_.Calls().front().text;
        EXPECT_EQ(Identity(ini), before);
        EXPECT_EQ(folder_.Exists(".KR7720RMT.INI.lock"), anotherHoldsTheLock) << "the exit made a lock file";
    }
}

// Another member made the operation log 8 GB (a sparse file, so no disk is used); no program of ours writes
// one that size, and reading it whole would take the memory and abort the program. Only its end is read: the
// start, its entries and the exit go on, the history shows the start's entry, and the exit trims the log back
// to the entries of the run. (A settings file that size is refused with its box at start:
// StartupFailureTest.)
TEST_F(StartupTest, AnOperationLogOfGigabytesShowsItsNewestEntriesAndIsTrimmedBack) {
    constexpr std::uintmax_t kHuge = std::uintmax_t{8} << 30;
    folder_.Write("OPE/OPE.LOG", "");
    std::filesystem::resize_file(folder_.Path("OPE/OPE.LOG"), kHuge);
    {
        const AddressSpaceLimit limit;  // a read of it whole fails at once, in any build
        ASSERT_TRUE(limit.Set());
        CQN_KR7720RmtPcApp app(ProgramPath());
        ASSERT_TRUE(app.InitInstance());
        const std::optional<std::string> shown = ReadOperationLog();
        ASSERT_TRUE(shown);
        const std::vector<std::string_view> lines = OpeLogLine::WholeLines(*shown);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(OpeLogLine::Field(lines[0], OpeLogLine::kKind), "システム起動");
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    EXPECT_TRUE(script_.Calls().empty());
    const std::string log = folder_.Read("OPE/OPE.LOG");
    ASSERT_EQ(log.size(), 2 * OpeLogLine::kLineBytes) << "the run's two entries are all that is kept";
    EXPECT_EQ(OpeLogLine::Field(log, OpeLogLine::kKind), "システム起動");
    EXPECT_EQ(OpeLogLine::Field(std::string_view(log).substr(OpeLogLine::kLineBytes), OpeLogLine::kKind),
              "システム終了");
}

TEST_F(StartupTest, SecondStartAsksTheFirstToComeForwardAndEnds) {
    os::SingleInstance first(CQN_KR7720RmtPcApp::kInstanceName);
    ASSERT_TRUE(first.TryAcquire());
    std::atomic<int> requests{0};
    os::FrontRequestListener listener(CQN_KR7720RmtPcApp::kAppTitle, [&] { ++requests; });
    ASSERT_TRUE(listener.Listen());
    ASSERT_TRUE(listener.StartThread());

    CQN_KR7720RmtPcApp second(ProgramPath());
    EXPECT_FALSE(second.InitInstance());
    EXPECT_TRUE(second.AlreadyRunning());
    EXPECT_EQ(second.StatusAtOnce(), 0);
    EXPECT_TRUE(ui::test::RunUntil([&] { return requests.load() == 1; }, 2000));
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "システムはすでに起動中です。");
    EXPECT_EQ(script_.Calls()[0].caption, "QN_KR7720RmtPc");
    EXPECT_FALSE(folder_.Exists("OPE/OPE.LOG"));
}

TEST_F(StartupTest, RunningInstanceComesToTheFrontWhenAsked) {
    CQN_KR7720RmtPcApp app(ProgramPath());
    ASSERT_TRUE(app.InitInstance());
    app.MainFrame()->Widget()->showMinimized();
    ASSERT_TRUE(app.MainFrame()->Widget()->isMinimized());
    EXPECT_TRUE(os::RequestFront(CQN_KR7720RmtPcApp::kAppTitle));
    EXPECT_TRUE(ui::test::RunUntil(
        [&] { return app.MainFrame()->IsWindowVisible() && !app.MainFrame()->Widget()->isMinimized(); },
        3000));
    app.ExitInstance();
}

}  // namespace
