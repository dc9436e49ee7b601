// The terminal list's work table filled with the rows of 30000 terminals through the report runner (its print
// lock, its connection, the delete and the inserts in one transaction), against the bare sqlite3 delete and
// inserts of the same rows in one transaction on a copy of the same print work database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BareSqlite.h"
#include "BenchProgramFolder.h"
#include "RatioReporter.h"
#include "install/PrintDbInstaller.h"
#include "print/PrintWorkDb.h"
#include "print/ReportScript.h"

namespace {

constexpr int kTerminals = 30000;
constexpr const char* kTable = "T_TERMLIST";

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_print_fill: %s failed\n", what);
        std::abort();
    }
}

// The rows the terminal list writes for 30000 terminals: number, display ID, tenant, name, kind and the four
// device counts.
std::vector<ReportRow> TerminalListRows() {
    std::vector<ReportRow> rows;
    for (int i = 1; i <= kTerminals; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%02d-%06d", 10 + i % 90, i);
        const std::string n = std::to_string(i);
        rows.push_back({n, id, std::to_string(1000 + i % 9000), "物件 " + n + " ビル", "PD-2",
                        std::to_string(i % 11), std::to_string(i % 7), std::to_string(i % 65), "1"});
    }
    return rows;
}

// The program folder with its print work database, a copy of that database for the bare side, and the rows.
class FillSetup {
  public:
    FillSetup() : rows_(TerminalListRows()) {
        install::PrintDbInstaller::Install(folder_.Root());
        barePath_ = (folder_.Root() / "bare.mdb").string();
        std::filesystem::copy_file(PrintWorkDbPath(), barePath_);
        script_.Table(kTable, rows_);
    }
    const std::vector<ReportRow>& Rows() const { return rows_; }
    const ReportScript& Script() const { return script_; }
    const std::string& BarePath() const { return barePath_; }

  private:
    BenchProgramFolder folder_;
    std::vector<ReportRow> rows_;
    ReportScript script_;
    std::string barePath_;
};

FillSetup& Setup() {
    static FillSetup setup;
    return setup;
}

void BM_PrintFillTerminalList(benchmark::State& state) {
    const FillSetup& s = Setup();
    for (auto _ : state) {
        ReportFailure failed = ReportFailure::None;
        Require(RunReportScript(s.Script(), &failed) == 1, "report runner");
    }
    state.counters["rows"] = kTerminals;
}

// The bare fill on a connection of its own: opened with the settings the program's connections use, the
// delete and the inserts in one transaction.
class BareFill {
  public:
    explicit BareFill(const std::string& path) {
        Require(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, kBareSqlite) == SQLITE_OK,
                "bare open");
        for (const char* pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
            Exec(pragma);
        }
        Require(sqlite3_prepare_v2(db_, "insert into T_TERMLIST values (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1,
                                   &insert_, nullptr) == SQLITE_OK,
                "bare prepare");
    }
    ~BareFill() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    BareFill(const BareFill&) = delete;
    BareFill& operator=(const BareFill&) = delete;

    void Fill(const std::vector<ReportRow>& rows) {
        Exec("BEGIN IMMEDIATE");
        Exec("delete from T_TERMLIST");
        for (const ReportRow& row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                sqlite3_bind_text(insert_, static_cast<int>(c) + 1, row[c].data(),
                                  static_cast<int>(row[c].size()), SQLITE_STATIC);
            }
            Require(sqlite3_step(insert_) == SQLITE_DONE, "bare insert");
            sqlite3_reset(insert_);
        }
        Exec("COMMIT");
    }

  private:
    void Exec(const char* text) {
        Require(sqlite3_exec(db_, text, nullptr, nullptr, nullptr) == SQLITE_OK, text);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// One connection for every fill: its page cache stays valid from one fill to the next.
void BM_BareFillTerminalList(benchmark::State& state) {
    RequireBareSqlite();
    const FillSetup& s = Setup();
    BareFill bare(s.BarePath());
    for (auto _ : state) {
        bare.Fill(s.Rows());
    }
    state.counters["rows"] = kTerminals;
}

// A connection of each fill's own, as each report opens the print work database for itself: the pages the
// delete walks are read from the file again.
void BM_BareFillTerminalListOwnConnection(benchmark::State& state) {
    RequireBareSqlite();
    const FillSetup& s = Setup();
    for (auto _ : state) {
        BareFill(s.BarePath()).Fill(s.Rows());
    }
    state.counters["rows"] = kTerminals;
}

// Repeated, so that the ratio stands on the median run of each side rather than on one run the machine
// slowed.
constexpr int kRepetitions = 5;
BENCHMARK(BM_PrintFillTerminalList)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BareFillTerminalList)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BareFillTerminalListOwnConnection)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

const bool kRegistered = [] {
    RatioReporter::AddPair({"terminal list work table filled (30000 rows) / bare sqlite3 delete and inserts",
                            "BM_PrintFillTerminalList", "BM_BareFillTerminalList"});
    RatioReporter::AddPair({"the same / bare sqlite3 on a connection of each fill's own",
                            "BM_PrintFillTerminalList", "BM_BareFillTerminalListOwnConnection"});
    return true;
}();

}  // namespace
