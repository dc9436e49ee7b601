// Start-up to the main menu (single-instance lock, management database, settings, worker threads, column
// check, terminal list into its buffer, card numbers, users, main window) with no terminal and with 30000:
// the difference is what the terminals cost, set against reading the same M_TERMINFO rows with the sqlite3 C
// API alone.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BareSqlite.h"
#include "RatioReporter.h"
#include "app/CQN_KR7720RmtPcApp.h"
#include "db/TermList.h"
#include "install/SettingsFileInstaller.h"
#include "install/SystemDbInstaller.h"
#include "platform/sql/Sql.h"
#include "platform/ui/App.h"

namespace {

constexpr int kTerminals = 30000;

// A program folder as installed, with `terminals` registered; made once, removed at the end.
class ProgramFolder {
  public:
    explicit ProgramFolder(int terminals) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        install::SystemDbInstaller::Install(dir_);
        install::SettingsFileInstaller::Install(dir_);
        sql::Connection conn;
        conn.Open(DbPath());
        conn.BeginTrans();
        for (int n = 0; n < terminals; ++n) {
            char id[16];
            std::snprintf(id, sizeof id, "%08d", n);
            sql::Params row = {id, "0001", "物件名称 " + std::to_string(n), sql::Num(n % 4)};
            row.resize(25, sql::Value("20261214093000"));
            conn.Execute(
                "INSERT INTO M_TERMINFO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?)",
                row);
        }
        conn.CommitTrans();
    }
    ~ProgramFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string ProgramPath() const { return (dir_ / "Quilmar").string(); }
    std::string DbPath() const { return (dir_ / "MDB" / "KR7720RMT.MDB").string(); }

  private:
    std::filesystem::path dir_;
};

const ProgramFolder& Folder() {
    static const ProgramFolder folder(kTerminals);
    return folder;
}

const ProgramFolder& EmptyFolder() {
    static const ProgramFolder folder(0);
    return folder;
}

// Memory that one iteration frees stays with the process for the next, as the bare read's entries (made
// outside the timing) are in memory already. Left to itself, the allocator returns large freed blocks to the
// system or keeps them by thresholds that unrelated allocations tip, and every page taken afresh then costs a
// page fault: the same start-up took 3500 faults an iteration in one build and 21600 in the next.
void KeepFreedMemory() {
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// The main thread's minor page faults and user and system CPU time over the timed part of a benchmark.
class ThreadUsage {
  public:
    void Start() { ::getrusage(RUSAGE_THREAD, &begin_); }
    void Stop() {
        rusage end{};
        ::getrusage(RUSAGE_THREAD, &end);
        faults_ += static_cast<double>(end.ru_minflt - begin_.ru_minflt);
        user_ += Seconds(end.ru_utime) - Seconds(begin_.ru_utime);
        system_ += Seconds(end.ru_stime) - Seconds(begin_.ru_stime);
    }
    void Report(benchmark::State& state) const {
        const auto avg = benchmark::Counter::kAvgIterations;
        state.counters["faults"] = benchmark::Counter(faults_, avg);
        state.counters["user_ms"] = benchmark::Counter(user_ * 1e3, avg);
        state.counters["sys_ms"] = benchmark::Counter(system_ * 1e3, avg);
    }

  private:
    static double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }
    rusage begin_{};
    double faults_ = 0;
    double user_ = 0;
    double system_ = 0;
};

ui::App& Application() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_startup";
    static char* argv[] = {name, nullptr};
    static ui::App app(argc, argv);
    return app;
}

void StartUp(benchmark::State& state, const ProgramFolder& folder) {
    KeepFreedMemory();
    Application();
    ThreadUsage usage;
    for (auto _ : state) {
        usage.Start();
        CQN_KR7720RmtPcApp app(folder.ProgramPath());
        if (!app.InitInstance()) {
            state.SkipWithError("start-up failed");
            break;
        }
        usage.Stop();
        state.PauseTiming();
        app.ExitInstance();
        state.ResumeTiming();
    }
    usage.Report(state);
}

void BM_StartupToMainMenu(benchmark::State& state) {
    StartUp(state, Folder());
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StartupWithoutTerminals(benchmark::State& state) {
    StartUp(state, EmptyFolder());
}
BENCHMARK(BM_StartupWithoutTerminals)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bare read does what start-up's load does with the rows: each value copied once into its field of a
// fresh terminal list entry, TUHO_MODE as a number. The entries are made and freed outside the timing, as
// start-up's buffers are made whether there are terminals or not.
void CopyColumn(sqlite3_stmt* stmt, int column, std::string& field) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (p != nullptr) {
        field.assign(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    }
}

// Returns the number of entries filled. Never inlined, so that a profiler can count it alone
// (valgrind --tool=callgrind --toggle-collect='*ReadTerminalList*').
[[gnu::noinline]] std::size_t ReadTerminalList(const std::string& path, TERMINFO_REC* list) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, kBareSqlite);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM M_TERMINFO ORDER BY TERM_ID", -1, &stmt, nullptr);
    std::size_t n = 0;
    for (; n < kTermListCapacity && sqlite3_step(stmt) == SQLITE_ROW; ++n) {
        TERMINFO_REC& rec = list[n];
        CopyColumn(stmt, 0, rec.TERM_ID);
        CopyColumn(stmt, 1, rec.TENANTO_ID);
        CopyColumn(stmt, 2, rec.TERM_NAME);
        rec.TUHO_MODE = sqlite3_column_int(stmt, 3);
        int column = 4;
        for (std::string& stamp : rec.LAST_UPDATE) {
            CopyColumn(stmt, column++, stamp);
        }
        CopyColumn(stmt, column++, rec.LAST_READDATE);
        CopyColumn(stmt, column, rec.LAST_WRITEDATE);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

void BM_ReadTerminalListSqliteApi(benchmark::State& state) {
    RequireBareSqlite();
    KeepFreedMemory();
    const ProgramFolder& folder = Folder();
    ThreadUsage usage;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TERMINFO_REC[]>(kTermListCapacity);
        state.ResumeTiming();
        usage.Start();
        benchmark::DoNotOptimize(ReadTerminalList(folder.DbPath(), list.get()));
        usage.Stop();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    usage.Report(state);
}
BENCHMARK(BM_ReadTerminalListSqliteApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const bool kPaired = [] {
    RatioReporter::AddPair(
        {"start-up / bare terminal-list read", "BM_StartupToMainMenu", "BM_ReadTerminalListSqliteApi"});
    RatioReporter::AddDifference({"per-terminal part of start-up / bare terminal-list read",
                                  "BM_StartupToMainMenu", "BM_StartupWithoutTerminals",
                                  "BM_ReadTerminalListSqliteApi"});
    return true;
}();

}  // namespace
