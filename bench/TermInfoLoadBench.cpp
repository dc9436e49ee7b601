// Loading the whole terminal list (30000 M_TERMINFO rows, the most the program holds) through platform/sql's
// Recordset, as the terminal table class does, against the same rows read with the sqlite3 C API directly.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BareSqlite.h"
#include "RatioReporter.h"
#include "db/SystemDbSchema.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"

namespace {

// Zero-padded ids of the same width keep TERM_ID order the same as insertion order.
constexpr int kRows = 30000;

// One database file with the rows, made once for the whole program and removed at its end.
class TermInfoFile {
  public:
    // The file is built with the same table definition that the Recordset benchmark looks its
    // columns up by. The insert text gets one placeholder per defined column.
    TermInfoFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        path_ = (dir_ / "KR7720RMT.MDB").string();
        const sql::TableDef& def = install::TermInfoTableDef();
        sql::Connection conn;
        conn.Create(path_);
        sql::CreateTable(conn, def);
        std::string text = "INSERT INTO M_TERMINFO VALUES (?";
        for (std::size_t i = 1; i < def.columns.size(); ++i) {
            text += ", ?";
        }
        text += ')';
        conn.BeginTrans();
        // One transaction around all inserts, so the 30000 rows are written together rather than
        // committed row by row.
        for (int n = 0; n < kRows; ++n) {
            char id[16];
            // Example: n = 42 gives "T0000042".
            std::snprintf(id, sizeof id, "T%07d", n);
            sql::Params row = {id, "0001", "物件名称 " + std::to_string(n), sql::Num(n % 4)};
            // Only the first four columns differ between rows. Every later column gets the same
            // text value.
            row.resize(def.columns.size(), sql::Value("20261214093000"));
            conn.Execute(text, row);
        }
        conn.CommitTrans();
    }
    // The error_code overload of remove_all reports failure through ec instead of throwing out of
    // a destructor at program exit.
    ~TermInfoFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
};

// Built on the first call, which each benchmark makes before its timed loop, so creating the file
// is never timed.
const TermInfoFile& File() {
    static const TermInfoFile file;
    return file;
}

// The in-memory entry the rows are copied into.
struct Entry {
    std::vector<std::string> fields;
};

const char* const kQuery = "SELECT * FROM M_TERMINFO ORDER BY TERM_ID";

void BM_LoadTermInfo_Recordset(benchmark::State& state) {
    sql::Connection conn;
    conn.Open(File().Path());
    const sql::TableDef& def = install::TermInfoTableDef();
    // Allocated once. Later iterations assign into strings that already exist, in both benchmarks
    // alike.
    std::vector<Entry> list(kRows);
    for (auto _ : state) {
        sql::Recordset rs(conn, kQuery);
        // As the terminal table class reads: each column found by name once, each value copied once, into
        // its field.
        std::vector<int> at;
        for (const auto& column : def.columns) {
            for (int i = 0; i < rs.FieldCount(); ++i) {
                if (rs.FieldName(i) == column.name) {
                    at.push_back(i);
                    break;
                }
            }
        }
        std::size_t n = 0;
        for (; !rs.IsEOF() && n < list.size(); rs.MoveNext(), ++n) {
            Entry& e = list[n];
            e.fields.resize(at.size());
            for (std::size_t c = 0; c < at.size(); ++c) {
                // A null value becomes an empty string.
                e.fields[c].assign(rs.FieldView(at[c]).value_or(""));
            }
        }
        benchmark::DoNotOptimize(n);
    }
    // Counts kRows per iteration whatever n reached.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LoadTermInfo_CApi(benchmark::State& state) {
    RequireBareSqlite();
    sqlite3* db = nullptr;
    // On failure the handle is still closed, since sqlite3_open_v2 can return one even on error.
    if (sqlite3_open_v2(File().Path().c_str(), &db, SQLITE_OPEN_READWRITE, kBareSqlite) != SQLITE_OK) {
        state.SkipWithError("open failed");
        sqlite3_close(db);
        return;
    }
    std::vector<Entry> list(kRows);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared per iteration, just as the Recordset is built per iteration above.
        sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        std::size_t n = 0;
        for (; n < list.size() && sqlite3_step(stmt) == SQLITE_ROW; ++n) {
            Entry& e = list[n];
            e.fields.resize(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // For a null value, sqlite3_column_bytes is 0, so the field becomes empty.
                e.fields[static_cast<std::size_t>(c)].assign(
                    p != nullptr ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_LoadTermInfo_Recordset)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadTermInfo_CApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Registered during static initialisation, before any benchmark runs. The names must match the
// BENCHMARK registrations exactly.
const bool kPair = (RatioReporter::AddPair({"M_TERMINFO 30000 rows, Recordset / sqlite3 C API",
                                            "BM_LoadTermInfo_Recordset", "BM_LoadTermInfo_CApi"}),
                    true);

}  // namespace
