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

void BM_BareFillTerminalList(benchmark::State& state) {
    RequireBareSqlite();
    const FillSetup& s = Setup();
    sqlite3* db = nullptr;
    Require(sqlite3_open_v2(s.BarePath().c_str(), &db, SQLITE_OPEN_READWRITE, kBareSqlite) == SQLITE_OK,
            "bare open");
    // The settings the program's connections use.
    for (const char* pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
        Require(sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) == SQLITE_OK, pragma);
    }
    sqlite3_stmt* insert = nullptr;
    Require(sqlite3_prepare_v2(db, "insert into T_TERMLIST values (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                               nullptr) == SQLITE_OK,
            "bare prepare");
    for (auto _ : state) {
        Require(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "bare begin");
        Require(sqlite3_exec(db, "delete from T_TERMLIST", nullptr, nullptr, nullptr) == SQLITE_OK,
                "bare delete");
        for (const ReportRow& row : s.Rows()) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                sqlite3_bind_text(insert, static_cast<int>(c) + 1, row[c].data(),
                                  static_cast<int>(row[c].size()), SQLITE_STATIC);
            }
            Require(sqlite3_step(insert) == SQLITE_DONE, "bare insert");
            sqlite3_reset(insert);
        }
        Require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "bare commit");
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["rows"] = kTerminals;
}

// Repeated, so that the ratio stands on the median run of each side rather than on one run the machine
// slowed.
constexpr int kRepetitions = 5;
BENCHMARK(BM_PrintFillTerminalList)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BareFillTerminalList)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

const bool kRegistered = [] {
    RatioReporter::AddPair({"terminal list work table filled (30000 rows) / bare sqlite3 delete and inserts",
                            "BM_PrintFillTerminalList", "BM_BareFillTerminalList"});
    return true;
}();

}  // namespace
