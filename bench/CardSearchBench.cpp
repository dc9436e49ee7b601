// The card search across 1000 terminal databases of 100 customer cards each (the holder's name part matches
// one card in ten), from the terminal list to the last terminal searched, against a bare sqlite3 loop that
// reads the same list, opens each file read-only and runs the same query with the same matching.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BareSqlite.h"
#include "BenchProgramFolder.h"
#include "RatioReporter.h"
#include "cards/CardSearch.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermDbSchema.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTerminals = 1000;
constexpr int kCardsPerTerminal = 100;
constexpr int kMatchEvery = 10;  // one card in ten carries the searched name part
constexpr const char* kHolderPart = "山田";

std::string TermIdOf(int n) {
    // n 42 gives "CS000042".
    return text::StrPrintf("CS%06d", n);
}

// The program folder: the management database listing every terminal and one database per terminal, made
// once by the project's own table creation.
class BenchFolder {
  public:
    BenchFolder() {
        // Terminal 0 is built and filled once; every other terminal starts as a file copy of it.
        const std::string first = TermDbFile(0);
        MakeFirstTerminal(first);
        // All 1000 WriteRecord calls run inside one transaction on SystemConn, committed after the
        // loop.
        SystemConn->BeginTrans();
        for (int n = 0; n < kTerminals; ++n) {
            const std::string id = TermIdOf(n);
            if (n > 0) {
                fs::copy_file(first, TermDbFile(n));
                sql::Connection db;
                db.Open(TermDbFile(n));
                // Only M_KOKYAKU_CARD has its TERM_ID rewritten, since that is the one table the
                // search reads.
                db.Execute("UPDATE M_KOKYAKU_CARD SET TERM_ID = ?", {id});
            }
            TERMINFO_REC rec;
            rec.TERM_ID = id;
            rec.TERM_NAME = "カード検索ビル " + std::to_string(n);
            // Setup aborts the whole program if any terminal fails to register.
            if (CTermInfoTable().WriteRecord(rec) != 1) {
                std::abort();
            }
        }
        SystemConn->CommitTrans();
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // The bare loop opens this file directly and also derives the terminal database folder from
    // its parent.
    std::string SystemDbFile() const { return (folder_.Root() / "MDB" / "KR7720RMT.MDB").string(); }
    std::string TermDbFile(int n) const {
        return (folder_.Root() / "MDB" / ("T" + TermIdOf(n) + ".mdb")).string();
    }

  private:
    static void MakeFirstTerminal(const std::string& path) {
        sql::Connection db;
        db.Create(path);
        TermDbSchema::CreateAll(db);
        db.BeginTrans();
        for (int c = 0; c < kCardsPerTerminal; ++c) {
            // Cards 0, 10, ..., 90 get the searched part followed by their number, so 10 of the
            // 100 match; the rest get another name.
            const std::string name =
                c % kMatchEvery == 0 ? text::StrPrintf("%s%d", kHolderPart, c) : text::StrPrintf("佐藤%d", c);
            db.Execute(
                "INSERT INTO M_KOKYAKU_CARD (TERM_ID, CARDREG_NO, SERIAL_NO, CARD_NAME, ANSHO_NO, ERIA_CH, "
                "PERSONAL_CODE, ID_18KETA, \"UPDATE\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {TermIdOf(0), sql::Num(c + 1), text::StrPrintf("%08X", c + 1), name, std::string("1234"),
                 std::string(64, '0'), std::string("001"), text::StrPrintf("%018d", c + 1),
                 std::string("20261214093000")});
        }
        db.CommitTrans();
    }

    BenchProgramFolder folder_;
};

const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

// 1000 terminals × (100 / 10) matching cards = 10000 hits expected from either side.
constexpr std::size_t kExpectedHits =
    static_cast<std::size_t>(kTerminals * (kCardsPerTerminal / kMatchEvery));

void BM_CardSearch(benchmark::State& state) {
    // Called before the loop so that building the folder is never timed.
    Folder();
    cards::CardCondition condition;
    condition.cardKind = cards::kSearchCustomer;
    condition.holder = kHolderPart;
    std::size_t hits = 0;
    bool complete = true;
    for (auto _ : state) {
        std::vector<cards::SearchTerminal> terminals;
        // The terminal list is reloaded inside the timed loop, as the bare side also reads it on
        // every pass; complete and hits keep the last iteration's values.
        complete = cards::LoadTerminalList(terminals);
        const cards::SearchOutcome outcome = cards::SearchCards(terminals, condition);
        complete = complete && outcome.skipped.empty() && !outcome.cancelled;
        hits = outcome.hits.size();
    }
    if (!complete || hits != kExpectedHits) {
        state.SkipWithError("the search skipped terminals or found a wrong number of cards");
    }
}
BENCHMARK(BM_CardSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same list, files, query and LIKE matching with nothing between the loop and SQLite.
void BM_CardSearchSqliteApi(benchmark::State& state) {
    // Ends the program if SQLite's unix layer is not the one it came with.
    RequireBareSqlite();
    const BenchFolder& folder = Folder();
    sqlite3* system = nullptr;
    if (sqlite3_open_v2(folder.SystemDbFile().c_str(), &system, SQLITE_OPEN_READONLY, kBareSqlite) !=
        SQLITE_OK) {
        state.SkipWithError("the management database did not open");
        sqlite3_close(system);
        return;
    }
    // "%山田%" matches the name part anywhere in CARD_NAME.
    const std::string pattern = std::string("%") + kHolderPart + "%";
    // Gives ".../MDB/T", so appending the id and ".mdb" yields the same name as TermDbFile.
    const std::string mdb = (fs::path(folder.SystemDbFile()).parent_path() / "T").string();
    std::size_t hits = 0;
    bool complete = true;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> terminals;
        sqlite3_stmt* list = nullptr;
        // Rows come in TERM_ID order; the result of prepare is not checked here, so a failed
        // prepare simply yields no terminals.
        sqlite3_prepare_v2(system, "SELECT TERM_ID, TERM_NAME FROM M_TERMINFO ORDER BY TERM_ID", -1, &list,
                           nullptr);
        while (sqlite3_step(list) == SQLITE_ROW) {
            terminals.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
        }
        sqlite3_finalize(list);
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& [id, name] : terminals) {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2((mdb + id + ".mdb").c_str(), &db, SQLITE_OPEN_READONLY, kBareSqlite) !=
                SQLITE_OK) {
                complete = false;
                sqlite3_close(db);
                continue;
            }
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(
                db,
                "SELECT SERIAL_NO, ID_18KETA, CARD_NAME FROM M_KOKYAKU_CARD WHERE CARD_NAME LIKE ? "
                "ESCAPE '\\' ORDER BY SERIAL_NO",
                -1, &stmt, nullptr);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the pattern text.
            sqlite3_bind_text(stmt, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // Each hit records only the terminal's id and name; the card columns are selected
                // but never read.
                found.emplace_back(id, name);
            }
            // A null statement means the prepare failed, so that terminal marks the run
            // incomplete.
            complete = complete && stmt != nullptr;
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }
        hits = found.size();
    }
    sqlite3_close(system);
    if (!complete || hits != kExpectedHits) {
        state.SkipWithError("the loop skipped terminals or found a wrong number of cards");
    }
}
BENCHMARK(BM_CardSearchSqliteApi)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs during static initialisation to register the ratio of the program's search to the bare
// loop.
const bool kPaired = [] {
    RatioReporter::AddPair(
        {"card search over 1000 terminals / bare sqlite3 loop", "BM_CardSearch", "BM_CardSearchSqliteApi"});
    return true;
}();

}  // namespace
