#include "app/CQN_KR7720RmtPcApp.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/AppMessages.h"
#include "app/CEnvSettingsDlg.h"
#include "app/CLoginDlg.h"
#include "app/CMainFrame.h"
#include "app/CQN_KR7720RmtPcView.h"
#include "app/CUserTable.h"
#include "cards/CCardReaderTh.h"
#include "core/AppState.h"
#include "core/DebugLog.h"
#include "core/OperationLog.h"
#include "core/SettingsFile.h"
#include "core/VersionInfo.h"
#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/CardNoTable.h"
#include "link/CommSession.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/text/Text.h"
#include "platform/ui/App.h"
#include "platform/ui/MessageBox.h"
#include "print/CPrintTh.h"

namespace {

constexpr int kTermInfoColumns = 25;

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void WriteShellLog(OpeLogKind kind) {
    OpeLogEntry entry;
    entry.Kind = kind;
    entry.Result = OpeResultOk;
    WriteOperationLog(&entry);
}

// What keeps the single-instance lock from being taken, and where.
std::string InstanceLockProblem(const std::string& lockPath) {
    const os::RuntimeFolderCheck folder = os::CheckRuntimeFolder();
    const char* why = nullptr;
    switch (folder.fault) {
        case os::FolderFault::CannotCreate:
            why = "作成できません。";
            break;
        case os::FolderFault::NotAFolder:
            why = "フォルダではありません。";
            break;
        case os::FolderFault::NotOwned:
            why = "所有者が別のユーザです。";
            break;
        case os::FolderFault::OpenToOthers:
            why = "他のユーザにも開かれています（アクセス権を 700 にしてください）。";
            break;
        case os::FolderFault::None:
            return text::StrPrintf("起動確認用のファイル %s を開けません。", lockPath.c_str());
    }
    return text::StrPrintf("作業フォルダ %s を使用できません。\n%s", folder.path.c_str(), why);
}

}  // namespace

CQN_KR7720RmtPcApp::CQN_KR7720RmtPcApp(std::string programPath, std::string dataFolder)
    : CQN_KR7720RmtPcApp(std::move(programPath), DataFolderOption{std::move(dataFolder), {}}) {}

CQN_KR7720RmtPcApp::CQN_KR7720RmtPcApp(std::string programPath, DataFolderOption option)
    : programPath_(std::move(programPath)), option_(std::move(option)) {}

CQN_KR7720RmtPcApp::~CQN_KR7720RmtPcApp() {
    if (frontListener_) {
        frontListener_->Stop();
    }
    StopThreads();
    // The thread objects join their threads as they go; the globals must not outlive them.
    CardReaderThread = nullptr;
    PrintThread = nullptr;
}

bool CQN_KR7720RmtPcApp::Fail(const std::string& message, int exitCode) {
    ui::MessageBox(nullptr, message, "登録器", ui::mb::Ok | ui::mb::IconError);
    exitCode_ = exitCode;
    return false;
}

bool CQN_KR7720RmtPcApp::InitInstance() {
    Settings = AppSettings{};
    CurrentUser = USER_REC{};
    CurrentTerminal = TERMINFO_REC{};
    CurrentTermDisplayId.clear();
    CurrentTermName.clear();
    AppFolder.clear();
    ProgramFolder.clear();
    FreeTermLists();
    dataFolderTaken_ = false;
    exitCode_ = 0;

    // Told on standard error for a start from a terminal, and in the box for one from a menu, which shows no
    // standard error.
    if (!option_.refusal.empty()) {
        std::fprintf(stderr, "%s\n", option_.refusal.c_str());
        return Fail(option_.refusal, 2);
    }

    switch (instance_.Acquire()) {
        case os::SingleInstance::Outcome::Acquired:
            break;
        case os::SingleInstance::Outcome::HeldByAnother:
            // The running instance answers on its listener and raises its own window, whatever its caption
            // says.
            os::RequestFront(kAppTitle);
            ui::MessageBox(nullptr, "システムはすでに起動中です。", kAppTitle,
                           ui::mb::Ok | ui::mb::IconError);
            alreadyRunning_ = true;
            return false;
        case os::SingleInstance::Outcome::Unavailable:
            // Whether another instance runs cannot be known: end as a second start does, touching nothing.
            ui::MessageBox(nullptr, InstanceLockProblem(instance_.LockPath()), "登録器",
                           ui::mb::Ok | ui::mb::IconError);
            noInstanceLock_ = true;
            exitCode_ = 1;
            return false;
    }
    frontListener_ = std::make_unique<os::FrontRequestListener>(kAppTitle, [this] {
        if (const ui::WindowHandle frame = frameHandle_.load()) {
            ui::PostMessage(frame, WM_BRING_TO_FRONT);
        }
    });
    if (frontListener_->Listen()) {
        frontListener_->StartThread();
    }

    FileVersionText = "V1.0.3.1";
    ReadVersionInfo(programPath_);
    ProgramFolder = programPath_.substr(0, programPath_.rfind('/') + 1);
    AppFolder = option_.folder.empty() ? ProgramFolder : option_.folder;

    if (!FileExists(DbPaths::SystemDbPath())) {
        // The box of a start from a menu names no folder: standard error tells where it was looked for.
        constexpr const char* kNoSystemDb = "端末管理ＭＤＢがありません。";
        std::fprintf(stderr, "%s\nデータフォルダ: %s\n", kNoSystemDb, AppFolder.c_str());
        return Fail(kNoSystemDb);
    }
    dataFolderTaken_ = true;
    WriteShellLog(OpeSystemStart);
    if (db_.ConnectSystemDb() == 0) {
        // A terminal list of another layout (an older version's database) is refused at the connect as any
        // schema not the program's; it is still told as the version it is.
        const int columns = CTermInfoTable::ColumnCountInFile(DbPaths::SystemDbPath());
        if (columns != 0 && columns != kTermInfoColumns) {
            DbSchemaState = kSchemaIncomplete;
            return Fail("MDBのバージョンが違います。");
        }
        return Fail("データベースに接続できません");
    }
    // The work files of an FTP transfer that was killed, as the settings load removes a killed save's.
    CommSession::RemoveStaleRecordFiles(AppFolder);
    if (LoadSettings() == 0) {
        return Fail("INIファイルが異常です。");
    }
    settingsLoaded_ = true;
    WriteDebugLog("データフォルダ %s", 1, AppFolder.c_str());
    // A new terminal's basic data takes its line-change PIN from the settings.
    CKihonTable::SetLineChangePinSource([] { return Settings.LineChangePin; });
    CNyutaiTable::SetLanLoginSource([] { return Settings.NyutaiLoginName; },
                                    [] { return Settings.NyutaiPassword; });
    if (!StartThreads()) {
        exitCode_ = 1;
        return false;
    }

    AllocateTermLists();
    CTermInfoTable termInfo;
    DbSchemaState = kSchemaComplete;
    if (termInfo.GetColumnCount() != kTermInfoColumns) {
        DbSchemaState = kSchemaIncomplete;
        return Fail("MDBのバージョンが違います。");
    }
    // A registration that a crash broke off: the terminal stays when its row committed, else its file goes.
    UnfinishedRegistration::SettleAll();
    TermCount = termInfo.ReadAllRecords(TermListEntries());
    if (TermCount == -1) {
        TermCount = 0;
        return Fail("端末登録データの読み込みに失敗しました。");
    }

    InitCardNoTable();

    UserList.fill(USER_REC{});
    if (CUserTable().ReadAllRecords(UserList) > 0) {
        CLoginDlg login;
        login.DoModal();
        if (login.m_bCancelled == 1) {
            return false;
        }
    }

    frame_ = std::make_unique<CMainFrame>();
    if (!frame_->CreateFrame()) {
        exitCode_ = 1;
        return false;
    }
    if (ui::App* app = ui::App::Instance()) {
        app->SetTitle(kAppTitle);
        app->SetMainWindow(frame_.get());
    }
    frameHandle_ = frame_->Handle();
    CQN_KR7720RmtPcView::UpdateFrameTitle();
    frame_->ShowWindow(true);
    return true;
}

int CQN_KR7720RmtPcApp::ExitInstance() {
    if (settingsLoaded_ && SaveSettings() == 0) {
        // The settings of this run are lost: the operator hears of it, and the log does not say they were
        // stored.
        ui::MessageBox(nullptr, "INIファイルの更新に失敗しました。\n変更した設定は保存されていません。",
                       "登録器", ui::mb::Ok | ui::mb::IconError);
        WriteEnvSettingsLog(OpeResultNg);
    }
    db_.DisconnectSystemDb();
    StopThreads();
    if (dataFolderTaken_) {
        WriteShellLog(OpeSystemEnd);
    }
    frameHandle_ = 0;
    if (ui::App* app = ui::App::Instance(); app != nullptr && app->MainWindow() == frame_.get()) {
        app->SetMainWindow(nullptr);
    }
    frame_.reset();
    FreeTermLists();
    if (dataFolderTaken_) {
        // With the entries still waiting for the log's lock: ten seconds at most, once the window has gone.
        RotateOperationLog();
    }
    return exitCode_;
}

bool CQN_KR7720RmtPcApp::StartThreads() {
    CardReaderThread = nullptr;
    auto reader = std::make_unique<CCardReaderTh>();
    if (!reader->CreateThread()) {
        return false;
    }
    cardReader_ = std::move(reader);
    CardReaderThread = cardReader_.get();

    PrintThread = nullptr;
    auto printer = std::make_unique<CPrintTh>();
    if (!printer->CreateThread()) {
        return false;
    }
    printer_ = std::move(printer);
    PrintThread = printer_.get();
    return true;
}

// Each running thread gets its quit message; shut-down goes on without waiting for them.
void CQN_KR7720RmtPcApp::StopThreads() {
    if (CardReaderThread != nullptr) {
        CardReaderThread->Shutdown();
    }
    if (PrintThread != nullptr) {
        PrintThread->PostQuitMessage();
    }
}
