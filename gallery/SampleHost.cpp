/*
 * Sets up and tears down the program-wide state that every gallery screen runs in. The constructor
 * points AppFolder and ProgramFolder at a fresh temporary folder, installs the management database
 * and settings there, adds sample users, connects the system database and then writes sample log
 * lines. The destructor works in the reverse order: it drops kept objects and the owner window
 * first, then resets connections and globals, and finally removes the folder.
 */
#include "gallery/SampleHost.h"

#include <unistd.h>

#include <stdexcept>

#include "core/AppState.h"
#include "core/OperationLog.h"
#include "core/SettingsFile.h"
#include "core/TermNameIndex.h"
#include "db/CDbAccess.h"
#include "db/TermList.h"
#include "install/SettingsFileInstaller.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"

namespace gallery {

namespace {

ui::DialogTemplate OwnerTemplate() {
    ui::DialogTemplate t;
    t.caption = "gallery";
    t.cx = 100;
    t.cy = 40;
    return t;
}

// Opens the management database file directly, before ConnectSystemDb, and inserts four users, two
// with kengen 1 and two with 0.
void AddSampleUsers(const std::filesystem::path& folder) {
    sql::Connection conn;
    conn.Open((folder / "MDB/KR7720RMT.MDB").string());
    const struct {
        const char* name;
        int kengen;
    } users[] = {{"管理者", 1}, {"yamada", 1}, {"佐藤　花子", 0}, {"operator01", 0}};
    for (const auto& u : users)
        conn.Execute("INSERT INTO M_USER VALUES (?, ?, ?, ?)", {u.name, "", std::to_string(u.kengen), "1"});
}

// Runs only after ConnectSystemDb in the constructor. It writes four lines through
// WriteOperationLog, and the last of them has an NG result.
void AddSampleLog() {
    const struct {
        int kind;
        const char* detail;
        int result;
    } entries[] = {{OpeLogin, "ログイン", OpeResultOk},
                   {OpeEnvSettings, "更新", OpeResultOk},
                   {OpeUserRegistration, "追加(ﾕｰｻﾞ:yamada)", OpeResultOk},
                   {OpeUserRegistration, "削除(ﾕｰｻﾞ:tanaka)", OpeResultNg}};
    for (const auto& e : entries) {
        OpeLogEntry entry;
        entry.Kind = e.kind;
        entry.Detail = e.detail;
        entry.Result = e.result;
        entry.Operator = "管理者";
        WriteOperationLog(&entry);
    }
}

}  // namespace

SampleHost::SampleHost() {
    // mkdtemp replaces the trailing XXXXXX with a unique name and creates the folder, so each host
    // gets a folder of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-gallery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder for the sample program folder");
    folder_ = pattern;
    // The previous folders are saved before they are overwritten, so that the destructor can put
    // them back.
    previousFolder_ = AppFolder;
    previousProgramFolder_ = ProgramFolder;
    AppFolder = folder_.string() + "/";
    ProgramFolder = AppFolder;
    install::SystemDbInstaller::Install(folder_);
    install::SettingsFileInstaller::Install(folder_);
    LoadSettings();  // the installed defaults
    CurrentUser = USER_REC{"管理者", "", 1, 1};
    CurrentTerminal = TERMINFO_REC{};
    AllocateTermLists();
    AddSampleUsers(folder_);
    CDbAccess::ConnectSystemDb();
    AddSampleLog();
    boxes_.Install();
    owner_ = std::make_unique<ui::Dialog>(OwnerTemplate());
    owner_->Create(nullptr);
}

SampleHost::~SampleHost() {
    // Kept objects and the owner window go first, while the connections and the folder they may
    // still use exist.
    kept_.clear();
    owner_.reset();
    boxes_.Uninstall();
    // Every connection slot is reset, so that no database in the folder stays open when the folder
    // is removed.
    for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn})
        slot->Reset();
    Settings = AppSettings{};
    CurrentUser = USER_REC{};
    CurrentTerminal = TERMINFO_REC{};
    CurrentTermDisplayId.clear();
    CurrentTermName.clear();
    FreeTermLists();
    ClearTermNameIndex();
    AppFolder = previousFolder_;
    ProgramFolder = previousProgramFolder_;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace gallery
