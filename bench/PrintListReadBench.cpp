// The terminal list's read of 1000 terminals: each terminal's database opened and its M_TERMCONSTRUCT row
// read as the print does it (TerminalListRows: a connection of the read's own, the table class), against a
// bare sqlite3 loop that opens each file on SQLite's own unix layer, reads the same row and makes the same
// line.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "BareSqlite.h"
#include "BenchProgramFolder.h"
#include "RatioReporter.h"
#include "db/CTermConstructTable.h"
#include "db/DbPaths.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"
#include "print/Fillers.h"
#include "print/ReportText.h"
#include "print/TermDbSlot.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTerminals = 1000;
constexpr int kRepetitions = 5;

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_print_list_read: %s failed\n", what);
        std::abort();
    }
}

std::string TermIdOf(int n) {
    return text::StrPrintf("%08d", 20000000 + n);
}

// The program folder with 1000 registered terminals in the terminal list, each with a database of its own
// whose device configuration has a few devices of each family.
class ListSetup {
  public:
    ListSetup() {
        AllocateTermLists();
        const std::string first = TermDbFile(0);
        {
            sql::Connection db;
            db.Create(first);
            TermDbSchema::CreateAll(db);
        }
        for (int n = 0; n < kTerminals; ++n) {
            const std::string id = TermIdOf(n);
            if (n > 0) {
                fs::copy_file(first, TermDbFile(n));
            }
            DbConnection conn;
            Require(OpenTermDbSlot(conn, id), "terminal database");
            TERMCONSTRUCT_REC config;
            config.TERM_ID = id;
            CTermConstructTable table(conn);
            table.InitRecord(config);
            for (int i = 0; i < 1 + n % 10; ++i) {
                config.INDEVICE_UMU[static_cast<std::size_t>(i)] = 1;
            }
            config.OUTDEVICE_UMU[static_cast<std::size_t>(n % 10)] = 1;
            config.CARDREADER_UMU[static_cast<std::size_t>(n % 64)] = 1;
            Require(table.InsertRecord(config) == 1, "device configuration");
            TERMINFO_REC& entry = TermListEntries()[static_cast<std::size_t>(n)];
            entry.TERM_ID = id;
            entry.TENANTO_ID = text::StrPrintf("%04d", n % 10000);
            entry.TERM_NAME = "一覧ビル " + std::to_string(n);
            entry.TUHO_MODE = n % 4;
        }
        TermCount = kTerminals;
        range_.PRINT_KIND = PrintKind::TerminalList;
        range_.FROM_TERM_ID = TermIdOf(0);
        range_.TO_TERM_ID = TermIdOf(kTerminals - 1);
    }
    ~ListSetup() { FreeTermLists(); }
    ListSetup(const ListSetup&) = delete;
    ListSetup& operator=(const ListSetup&) = delete;

    std::string TermDbFile(int n) const { return *DbPaths::TermDbPath(TermIdOf(n)); }
    const PrintRequest& Range() const { return range_; }

  private:
    BenchProgramFolder folder_;
    PrintRequest range_;
};

const ListSetup& Setup() {
    static const ListSetup setup;
    return setup;
}

void BM_PrintListRead(benchmark::State& state) {
    const ListSetup& s = Setup();
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto rows = TerminalListRows(s.Range());
        lines = rows ? rows->size() : 0;
    }
    if (lines != kTerminals) {
        state.SkipWithError("a terminal was not read");
    }
}

// The position of each column of a family ("INDEVICE", "_UMU": INDEVICE1_UMU ...) in the row.
std::vector<int> FamilyColumns(sqlite3_stmt* stmt, std::string_view family, std::string_view suffix) {
    std::vector<int> columns;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const std::string_view name = sqlite3_column_name(stmt, c);
        if (name.starts_with(family) && name.ends_with(suffix) &&
            name.size() > family.size() + suffix.size() &&
            std::isdigit(static_cast<unsigned char>(name[family.size()])) != 0) {
            columns.push_back(c);
        }
    }
    return columns;
}

// The same files, row and lines with nothing between the loop and SQLite: every column of the row copied
// once (numbers as numbers), the four families' devices counted (their columns found once, in the first
// file: every terminal's table has the same columns).
std::vector<ReportRow> BareListRead(const ListSetup& s) {
    constexpr std::array<std::string_view, 4> kFamilies{"INDEVICE", "OUTDEVICE", "CARDREADER", "IMGDEVICE"};
    std::array<std::vector<int>, kFamilies.size()> families;
    std::vector<ReportRow> rows;
    for (int n = 0; n < kTerminals; ++n) {
        const TERMINFO_REC& entry = TermListEntries()[static_cast<std::size_t>(n)];
        sqlite3* db = nullptr;
        Require(
            sqlite3_open_v2(s.TermDbFile(n).c_str(), &db, SQLITE_OPEN_READWRITE, kBareSqlite) == SQLITE_OK,
            "bare open");
        sqlite3_stmt* stmt = nullptr;
        Require(sqlite3_prepare_v2(db, "SELECT * FROM M_TERMCONSTRUCT WHERE TERM_ID = ? ORDER BY TERM_ID", -1,
                                   &stmt, nullptr) == SQLITE_OK,
                "bare prepare");
        sqlite3_bind_text(stmt, 1, entry.TERM_ID.data(), static_cast<int>(entry.TERM_ID.size()),
                          SQLITE_STATIC);
        Require(sqlite3_step(stmt) == SQLITE_ROW, "bare read");
        std::vector<long> numbers(static_cast<std::size_t>(sqlite3_column_count(stmt)));
        std::vector<std::string> texts;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            } else {
                numbers[static_cast<std::size_t>(c)] = sqlite3_column_int(stmt, c);
            }
        }
        if (families[0].empty()) {
            for (std::size_t f = 0; f < kFamilies.size(); ++f) {
                families[f] = FamilyColumns(stmt, kFamilies[f], "_UMU");
            }
        }
        const auto count = [&](std::size_t family) {
            long set = 0;
            for (const int c : families[family]) {
                set += numbers[static_cast<std::size_t>(c)] == 1 ? 1 : 0;
            }
            return std::to_string(set);
        };
        rows.push_back({std::to_string(rows.size() + 1), report_text::DisplayTermId(entry.TERM_ID),
                        entry.TENANTO_ID, entry.TERM_NAME, report_text::TerminalKindName(entry.TUHO_MODE),
                        count(0), count(1), count(2), count(3)});
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    return rows;
}

void BM_BareListRead(benchmark::State& state) {
    RequireBareSqlite();
    const ListSetup& s = Setup();
    // Both sides make the same lines, or the ratio compares different work.
    const auto program = TerminalListRows(s.Range());
    if (!program || *program != BareListRead(s)) {
        state.SkipWithError("the bare loop's lines differ from the print's");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = BareListRead(s).size();
    }
    if (lines != kTerminals) {
        state.SkipWithError("a terminal was not read");
    }
}

BENCHMARK(BM_PrintListRead)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BareListRead)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

const bool kPaired = [] {
    RatioReporter::AddPair({"terminal list's read of 1000 terminal databases / bare sqlite3 loop",
                            "BM_PrintListRead", "BM_BareListRead"});
    return true;
}();

}  // namespace
