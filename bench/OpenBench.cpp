// Opening a database, reading one row and closing it again, for 1000 databases of a folder (as the card
// search goes through the terminals' databases): through the program's connection, whose file layer walks
// each database's folder with the door of shared folders, against bare SQLite on its own unix layer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BareSqlite.h"
#include "RatioReporter.h"
#include "platform/sql/OwnSchema.h"
#include "platform/sql/Sql.h"

namespace {

constexpr int kDatabases = 1000;
constexpr int kRepetitions = 5;
const char* const kQuery = "SELECT v FROM t WHERE k = 'row'";
const char* const kTable = "CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)";

// The schema the program's connection expects each database to have, as it checks its own at every open.
const sql::OwnSchemaRef& Own() {
    static const sql::OwnSchemaRef own =
        std::make_shared<const sql::OwnSchema>(std::vector<sql::OwnSchema::Entry>{
            {"table", "t", "t", {kTable}}, {"index", "sqlite_autoindex_t_1", "t", {}}});
    return own;
}

// The databases, made once for the whole program (bare, with one row each) and removed at its end.
class Databases {
  public:
    Databases() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        std::filesystem::create_directory(dir_ / "MDB");
        for (int n = 0; n < kDatabases; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "T%08d.mdb", 70000000 + n);
            const std::string path = (dir_ / "MDB" / name).string();
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kBareSqlite) !=
                    SQLITE_OK ||
                sqlite3_exec(db, kTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, "INSERT INTO t VALUES ('row', 'x')", nullptr, nullptr, nullptr) !=
                    SQLITE_OK) {
                std::abort();
            }
            sqlite3_close(db);
            paths_.push_back(path);
        }
    }
    ~Databases() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    std::filesystem::path dir_;
    std::vector<std::string> paths_;
};

const Databases& TheDatabases() {
    static const Databases databases;
    return databases;
}

void BM_OpenReadClose_Program(benchmark::State& state) {
    const Databases& databases = TheDatabases();
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        for (const std::string& path : databases.Paths()) {
            sql::Connection conn;
            conn.Open(path, Own());
            sql::Cursor row(conn, kQuery);
            read += row.Next() && row.FieldText(0).has_value() ? 1 : 0;
        }
    }
    if (read != databases.Paths().size()) {
        state.SkipWithError("a database was not read");
    }
}

void BM_OpenReadClose_BareSqlite(benchmark::State& state) {
    const Databases& databases = TheDatabases();
    RequireBareSqlite();
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        for (const std::string& path : databases.Paths()) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, kBareSqlite);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
            read += sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr ? 1 : 0;
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }
    }
    if (read != databases.Paths().size()) {
        state.SkipWithError("a database was not read");
    }
}

BENCHMARK(BM_OpenReadClose_Program)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_OpenReadClose_BareSqlite)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

const bool kPair =
    (RatioReporter::AddPair({"open + one read + close of 1000 databases, program / bare sqlite3",
                             "BM_OpenReadClose_Program", "BM_OpenReadClose_BareSqlite"}),
     true);

}  // namespace
