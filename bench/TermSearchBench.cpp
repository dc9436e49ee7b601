// The terminal selection's search over 30000 registered terminals whose name part matches one in ten, from
// the search button to the list grid filled, against the bare sqlite3 loop over the same rows with the same
// matching.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BareSqlite.h"
#include "RatioReporter.h"
#include "app/CTermSelectDlg.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"
#include "platform/ui/App.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

constexpr int kTerminals = 30000;
// Every tenth terminal's name contains this part: n = 0, 10, …, 29990 gives 3000 matches.
constexpr const char* kNamePart = "検索対象";

class ProgramFolder {
  public:
    // Installs only the system database, then fills M_TERMINFO with 25 columns per row.
    ProgramFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        install::SystemDbInstaller::Install(dir_);
        sql::Connection conn;
        conn.Open(DbPath());
        conn.BeginTrans();
        for (int n = 0; n < kTerminals; ++n) {
            char id[16];
            std::snprintf(id, sizeof id, "%08d", n);
            // The other names never contain the search part, so exactly kTerminals / 10 rows
            // match.
            const std::string name = (n % 10 == 0 ? "検索対象ビル " : "物件名称 ") + std::to_string(n);
            sql::Params row = {id, "0001", name, sql::Num(n % 4)};
            row.resize(25, sql::Value("20261214093000"));
            conn.Execute(
                "INSERT INTO M_TERMINFO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?)",
                row);
        }
        conn.CommitTrans();
        // Set here so that it is in place before BM_SearchToGridFilled calls ConnectSystemDb.
        AppFolder = dir_.string() + "/";
    }
    ~ProgramFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string DbPath() const { return (dir_ / "MDB" / "KR7720RMT.MDB").string(); }

  private:
    std::filesystem::path dir_;
};

const ProgramFolder& Folder() {
    static const ProgramFolder folder;
    return folder;
}

ui::App& Application() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_term_search";
    static char* argv[] = {name, nullptr};
    static ui::App app(argc, argv);
    return app;
}

// Order matters: the folder and AppFolder must exist before connecting, and the lists must be
// allocated before ReadAllRecords fills them and sets TermCount.
void BM_SearchToGridFilled(benchmark::State& state) {
    Folder();
    Application();
    CDbAccess::ConnectSystemDb();
    AllocateTermLists();
    TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
    CurrentUser.USER_KENGEN = 1;
    CTermSelectDlg dlg;
    dlg.Create();
    // The search text is set once, so each iteration repeats the same search from the button
    // handler.
    dlg.SetDlgItemText(CTermSelectDlg::IDC_SEARCH_NAME, kNamePart);
    int rows = 0;
    for (auto _ : state) {
        dlg.OnSearch();
        rows = dynamic_cast<ui::CSpreadSheet*>(dlg.GetDlgItem(CTermSelectDlg::IDC_LIST))->GetRowCount();
    }
    // Checked once after timing, on the last iteration's grid: 30000 / 10 = 3000 rows expected.
    if (rows != kTerminals / 10) {
        state.SkipWithError("the search found a wrong number of rows");
    }
    // Teardown runs in reverse order of setup.
    dlg.DestroyWindow();
    FreeTermLists();
    CDbAccess::DisconnectSystemDb();
}
BENCHMARK(BM_SearchToGridFilled)->Unit(benchmark::kMillisecond);

void BM_SearchSqliteApi(benchmark::State& state) {
    RequireBareSqlite();
    const ProgramFolder& folder = Folder();
    sqlite3* db = nullptr;
    sqlite3_open_v2(folder.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, kBareSqlite);
    // The part is wrapped in %, so it matches anywhere in TERM_NAME.
    const std::string pattern = std::string("%") + kNamePart + "%";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM M_TERMINFO WHERE TERM_NAME LIKE ? ESCAPE '\\' ORDER BY TERM_ID", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Reading each of the 25 column sizes makes SQLite produce every value of a matching
            // row, as the grid fill needs them all.
            for (int c = 0; c < 25; ++c) {
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_SearchSqliteApi)->Unit(benchmark::kMillisecond);

const bool kPaired = [] {
    RatioReporter::AddPair(
        {"terminal search to grid / bare search loop", "BM_SearchToGridFilled", "BM_SearchSqliteApi"});
    return true;
}();

}  // namespace
