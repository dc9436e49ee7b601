// A full registration image (every input and output device present with all its channels, 1000 customer
// cards, 100 unlock PINs, every other table filled) imported into and exported from a terminal database
// through the registration conversion, against the bare sqlite3 writes and reads of the same rows: the import
// against deleting and inserting the rows in one transaction, the export against selecting them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BareSqlite.h"
#include "BenchProgramFolder.h"
#include "FullRegImage.h"
#include "RatioReporter.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/TermDbCreator.h"
#include "db/TermDbSchema.h"
#include "db/TermInfoRec.h"
#include "db/tables/CCardTable.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace {

// The one terminal every step uses: database creation, import, export, and the TERM_ID bound in
// every bare statement.
constexpr const char* kTerm = "RB000001";

// Aborts the whole process, so a timed loop never goes on after a failed step; for Exec the
// message is the SQL text itself.
void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_regdata: %s failed\n", what);
        std::abort();
    }
}

// One stored value as SQLite keeps it.
struct Cell {
    // Only SQLITE_INTEGER and SQLITE_NULL are told apart; any other stored type is kept in text.
    int type = SQLITE_NULL;
    sqlite3_int64 number = 0;
    std::string text;
};

// The rows of one table of the terminal, as the import left them.
struct TableRows {
    std::string table;
    // One placeholder per schema column, filled by position from a row of cells.
    std::string insert;  // INSERT INTO <table> VALUES (?, ...)
    std::string remove;  // DELETE FROM <table> WHERE TERM_ID = ?
    std::string select;  // SELECT * FROM <table> WHERE TERM_ID = ?
    // Each inner vector holds one cell per column, in the order SELECT * returned them, which is
    // the order the insert binds them.
    std::vector<std::vector<Cell>> rows;
};

// A raw connection on an existing file: without SQLITE_OPEN_CREATE the open fails if the file is
// missing, and kBareSqlite goes in as the VFS argument.
class BareDb {
  public:
    explicit BareDb(const std::string& path) {
        Require(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, kBareSqlite) == SQLITE_OK,
                "bare open");
        // The settings the program's connections use.
        Exec("PRAGMA journal_mode=DELETE");
        Exec("PRAGMA synchronous=FULL");
    }
    // Statements from Prepare must be finalized before this runs, as the benchmarks below do,
    // because sqlite3_close refuses to close a connection with unfinalized statements.
    ~BareDb() { sqlite3_close(db_); }
    // A copy would close the same handle twice.
    BareDb(const BareDb&) = delete;
    BareDb& operator=(const BareDb&) = delete;

    void Exec(const char* text) {
        Require(sqlite3_exec(db_, text, nullptr, nullptr, nullptr) == SQLITE_OK, text);
    }

    // The caller owns the returned statement and finalizes it.
    sqlite3_stmt* Prepare(const std::string& text) {
        sqlite3_stmt* stmt = nullptr;
        Require(sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr) == SQLITE_OK, text.c_str());
        return stmt;
    }

  private:
    sqlite3* db_ = nullptr;
};

using C = CRegDataConv;

// The test suite's full image of one terminal, grown to what a terminal holds at the most in the tables that
// take many rows.
regimage::Image FullTerminalImage() {
    regimage::Image im = regimage::FullImage(3, kTerm);
    TERMCONSTRUCT_REC config;
    // Decoding before the fill matters: the fill changes only the presence flags, and the Build
    // calls then write the rest of the decoded configuration back into the same three slots
    // unchanged.
    C::ParseDeviceConfigA(config, im.slots[0].data());
    C::ParseDeviceConfigB(config, im.slots[1].data());
    C::ParseDeviceConfigC(config, im.slots[2].data());
    config.INDEVICE_UMU.fill(1);
    config.OUTDEVICE_UMU.fill(1);
    C::BuildDeviceConfigA(config, im.slots[0].data());
    C::BuildDeviceConfigB(config, im.slots[1].data());
    C::BuildDeviceConfigC(config, im.slots[2].data());
    // Ten devices per family. Input devices I03 and I10 are skipped and every other one gets 30
    // expansion inputs and 6 output contacts; output device O02 is skipped and every other one
    // gets 15 contacts.
    for (std::size_t d = 0; d < 10; ++d) {
        const std::string device = text::StrPrintf("I%02zu", d + 1);
        if (d != 2 && d != 9) {  // the image has these two already
            for (std::size_t c = 0; c < 30; ++c) {
                // Two devices share a letter and split its 60 numbers: d = 3 gives 'c' with c030
                // to c059, and d = 4 gives 'd' with d000 to d029.
                const std::string key = text::StrPrintf("%c%03zu", "bcdef"[d / 2], 30 * (d % 2) + c);
                C::BuildExpansionInput(key, regimage::Channel(device, c, true), im.Next());
            }
            for (std::size_t c = 0; c < 6; ++c) {
                // Six numbers per device, so keys never collide: d = 3 gives i018 to i023.
                C::BuildOutputContact(1, text::StrPrintf("i%03zu", 6 * d + c),
                                      regimage::Contact(device, c, true), im.Next());
            }
        }
        if (d != 1) {
            for (std::size_t c = 0; c < 15; ++c) {
                // Fifteen numbers per device: d = 9 gives j135 to j149.
                C::BuildOutputContact(2, text::StrPrintf("j%03zu", 15 * d + c),
                                      regimage::Contact(text::StrPrintf("O%02zu", d + 1), c, true),
                                      im.Next());
            }
        }
    }
    const int first = im.Find("q000");
    // The card count is read from the slot just before q000; requiring first > 0 keeps first - 1 a
    // valid index.
    Require(first > 0, "customer cards in the image");
    CARDCOUNT_REC counts;
    C::ParseCardCount(counts, im.slots[static_cast<std::size_t>(first) - 1].data());
    // The count is raised to the maximum and encoded back into the same slot, so it matches the
    // cards added below.
    counts.KOKYAKU_CNT = static_cast<std::int16_t>(CCardTable::kMaxKokyakuCards);
    C::BuildCardCount(counts, im.slots[static_cast<std::size_t>(first) - 1].data());
    // Cards are added from j = 3 on: j = 3 becomes card number 4 with serial 00010003 and area
    // channel 3.
    for (int j = 3; j < static_cast<int>(CCardTable::kMaxKokyakuCards); ++j) {
        KOKYAKU_CARD_REC c;
        c.CARDREG_NO = j + 1;
        c.SERIAL_NO = text::StrPrintf("%08X", 0x10000 + j);
        c.CARD_NAME = "顧客カード" + std::to_string(j);
        c.ANSHO_NO = "1111";
        c.ERIA_CH[static_cast<std::size_t>(j % 64)] = 1;
        c.PERSONAL_CODE = text::StrPrintf("P%03d", j);
        c.ID_18KETA = text::StrPrintf("1000000000000%05d", j);
        C::BuildCustomerCard(text::StrPrintf("q%03d", j), c, im.Next());
    }
    // Adds 97 PINs, keys w001 to w098 without w005; e = 7 gives PIN 0007 with device 7 set.
    for (int e = 0; e < 100; ++e) {
        if (e == 0 || e == 5 || e == 99) {  // in the image already
            continue;
        }
        KAIJYOANSHO_REC pin;
        pin.ANSHO_NO = text::StrPrintf("%04d", e);
        pin.NAME = "解錠" + std::to_string(e);
        pin.DEVICE[static_cast<std::size_t>(e % 64)] = 1;
        C::BuildUnlockPins(text::StrPrintf("w%03d", e), pin, im.Next());
    }
    return im;
}

// Double quotes make the table name an identifier, so a name that is also a keyword is still
// accepted.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The program folder with the terminal registered and its image imported once; the rows that import stored,
// read back with the C API for the bare runs; a copy of the database file for them to work on.
class RegDataSetup {
  public:
    // The order matters: the database must exist and be connected before the default records and
    // the first import, and the copy is taken after that import, so the bare file starts with the
    // same rows.
    RegDataSetup() {
        Require(TermDbCreator::CreateTermDb(kTerm) == TermDbCreator::kDone, "terminal database creation");
        Require(CDbAccess::ConnectTermDb(kTerm) == 1, "terminal connection");
        TERMINFO_REC rec;
        rec.TERM_ID = kTerm;
        rec.TENANTO_ID = "0001";
        rec.TERM_NAME = "ベンチマーク物件";
        rec.TUHO_MODE = 3;
        Require(CTermInfoTable::WriteTerminalDefaults(rec) == 1, "default records");
        image_ = FullTerminalImage();
        Require(CRegDataConv().ImportRegRecords(kTerm, image_.ConstSpan()) == 1, "first import");

        const std::optional<std::string> path = DbPaths::TermDbPath(kTerm);
        Require(path.has_value(), "terminal database path");
        // folder_ is already built when this body runs, since members are constructed first.
        barePath_ = (folder_.Root() / "MDB" / "bare.mdb").string();
        std::filesystem::copy_file(*path, barePath_);
        BareDb bare(barePath_);
        for (const sql::TableDef& def : TermDbSchema::Tables()) {
            TableRows t;
            t.table = def.name;
            // The first ? plus one ", ?" per further column: a three-column table gives VALUES (?,
            // ?, ?).
            t.insert = "INSERT INTO " + Quoted(def.name) + " VALUES (?";
            for (std::size_t i = 1; i < def.columns.size(); ++i) {
                t.insert += ", ?";
            }
            t.insert += ")";
            t.remove = "DELETE FROM " + Quoted(def.name) + " WHERE TERM_ID = ?";
            t.select = "SELECT * FROM " + Quoted(def.name) + " WHERE TERM_ID = ?";
            sqlite3_stmt* stmt = bare.Prepare(t.select);
            // SQLITE_STATIC is enough here because kTerm is a string literal that outlives the
            // statement.
            sqlite3_bind_text(stmt, 1, kTerm, -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::vector<Cell> row(static_cast<std::size_t>(sqlite3_column_count(stmt)));
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    Cell& cell = row[static_cast<std::size_t>(c)];
                    cell.type = sqlite3_column_type(stmt, c);
                    if (cell.type == SQLITE_INTEGER) {
                        cell.number = sqlite3_column_int64(stmt, c);
                    } else if (cell.type != SQLITE_NULL) {
                        // Copied out, since the pointer from sqlite3_column_text is only valid
                        // until the next step.
                        cell.text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    }
                }
                t.rows.push_back(std::move(row));
            }
            sqlite3_finalize(stmt);
            rowCount_ += t.rows.size();
            tables_.push_back(std::move(t));
        }
    }

    const regimage::Image& Image() const { return image_; }
    const std::vector<TableRows>& Tables() const { return tables_; }
    const std::string& BarePath() const { return barePath_; }
    std::size_t RowCount() const { return rowCount_; }

  private:
    BenchProgramFolder folder_;
    regimage::Image image_;
    std::string barePath_;
    std::vector<TableRows> tables_;
    std::size_t rowCount_ = 0;
};

// Built on first call and shared by all four benchmarks. Each benchmark calls it before its timed
// loop, so the one-time setup is never timed.
RegDataSetup& Setup() {
    static RegDataSetup setup;
    return setup;
}

void BM_RegImport(benchmark::State& state) {
    RegDataSetup& s = Setup();
    for (auto _ : state) {
        // Each iteration imports the whole image again into the terminal the setup already filled.
        Require(CRegDataConv().ImportRegRecords(kTerm, s.Image().ConstSpan()) == 1, "import");
    }
    state.counters["records"] = static_cast<double>(s.Image().count);
}

void BM_RegExport(benchmark::State& state) {
    RegDataSetup& s = Setup();
    // One output image, reused by every iteration.
    regimage::Image out;
    for (auto _ : state) {
        int count = 0;
        Require(CRegDataConv().ExportRegRecords(kTerm, out.Span(), &count) == 1, "export");
        // Keeps the export's count from being optimized away.
        benchmark::DoNotOptimize(count);
    }
    state.counters["records"] = static_cast<double>(s.Image().count);
}

// The same rows deleted and inserted again in one write transaction, one prepared statement per table.
void BM_BareInsert(benchmark::State& state) {
    RequireBareSqlite();
    RegDataSetup& s = Setup();
    BareDb bare(s.BarePath());
    // Every statement is prepared before the timed loop, so only binding, stepping and the
    // transaction are measured.
    std::vector<sqlite3_stmt*> removes;
    std::vector<sqlite3_stmt*> inserts;
    for (const TableRows& t : s.Tables()) {
        removes.push_back(bare.Prepare(t.remove));
        inserts.push_back(bare.Prepare(t.insert));
    }
    for (auto _ : state) {
        // BEGIN IMMEDIATE takes the write lock at the start, so the deletes and inserts of all
        // tables commit together.
        bare.Exec("BEGIN IMMEDIATE");
        for (std::size_t i = 0; i < s.Tables().size(); ++i) {
            sqlite3_bind_text(removes[i], 1, kTerm, -1, SQLITE_STATIC);
            Require(sqlite3_step(removes[i]) == SQLITE_DONE, "bare delete");
            sqlite3_reset(removes[i]);
            for (const std::vector<Cell>& row : s.Tables()[i].rows) {
                for (std::size_t c = 0; c < row.size(); ++c) {
                    const int at = static_cast<int>(c) + 1;
                    if (row[c].type == SQLITE_INTEGER) {
                        sqlite3_bind_int64(inserts[i], at, row[c].number);
                    } else if (row[c].type == SQLITE_NULL) {
                        sqlite3_bind_null(inserts[i], at);
                    } else {
                        // SQLITE_STATIC points at the setup's strings, which outlive the loop
                        // because the setup is a static.
                        sqlite3_bind_text(inserts[i], at, row[c].text.c_str(), -1, SQLITE_STATIC);
                    }
                }
                Require(sqlite3_step(inserts[i]) == SQLITE_DONE, "bare insert");
                sqlite3_reset(inserts[i]);
            }
        }
        bare.Exec("COMMIT");
    }
    // Finalized here, before bare closes at the end of the function.
    for (sqlite3_stmt* stmt : removes) {
        sqlite3_finalize(stmt);
    }
    for (sqlite3_stmt* stmt : inserts) {
        sqlite3_finalize(stmt);
    }
    state.counters["rows"] = static_cast<double>(s.RowCount());
}

// The same rows selected, every column read as the type it is stored with.
void BM_BareSelect(benchmark::State& state) {
    RequireBareSqlite();
    RegDataSetup& s = Setup();
    BareDb bare(s.BarePath());
    std::vector<sqlite3_stmt*> selects;
    for (const TableRows& t : s.Tables()) {
        selects.push_back(bare.Prepare(t.select));
    }
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (sqlite3_stmt* stmt : selects) {
            sqlite3_bind_text(stmt, 1, kTerm, -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                        // Integers add their low bit and other columns their byte length. The sum
                        // is only there so the reads are not optimized away.
                        bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, c) & 1);
                    } else {
                        bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
                    }
                }
            }
            // Resetting lets the statement take the same binding again in the next iteration.
            sqlite3_reset(stmt);
        }
        benchmark::DoNotOptimize(bytes);
    }
    for (sqlite3_stmt* stmt : selects) {
        sqlite3_finalize(stmt);
    }
    state.counters["rows"] = static_cast<double>(s.RowCount());
}

// Repeated, so that the ratios stand on the median run of each side rather than on one run the machine
// slowed.
constexpr int kRepetitions = 5;
// Each program side is registered next to its bare side; the reporter pairs them by these function
// names.
BENCHMARK(BM_RegImport)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_RegExport)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Runs during static initialization, before main. The names must match the functions registered
// above, or Finalize finds no time for them and skips the pair.
const bool kRegistered = [] {
    RatioReporter::AddPair({"registration import / bare sqlite3 delete and insert of its rows",
                            "BM_RegImport", "BM_BareInsert"});
    RatioReporter::AddPair(
        {"registration export / bare sqlite3 select of its rows", "BM_RegExport", "BM_BareSelect"});
    return true;
}();

}  // namespace
