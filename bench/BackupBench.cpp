// Backup of 100 terminals whose 23 tables are full (1000 customer cards, 100 patrol cards, 315 input
// channels, ...) through the backup engine, against `sqlite3 -csv` writing the same rows of every table; and
// the restore of that set timed beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchProgramFolder.h"
#include "RatioReporter.h"
#include "backup/BackupProcedures.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/TermDbSchema.h"
#include "db/TermList.h"
#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

// Used both to build the folder and as the loop bound of every benchmark, so all three cover the
// same 100 terminals.
constexpr int kTerminals = 100;

// Rows per terminal of the tables that hold more than one.
const std::map<std::string, int>& RowCounts() {
    // Tables missing from this map get one row in BenchFolder's fill loop. The channel counts
    // split as own plus devices: M_INPUTDEV 315 = 15 + 10 × 30 and M_OUTPUTDEV 153 = 3 + 10 × 15,
    // matching own and per in ValueFor.
    static const std::map<std::string, int> counts = {
        {"M_KOKYAKU_CARD", 1000}, {"M_JYUNKAI_CARD", 100}, {"M_HOSYU_CARD", 10}, {"M_KAIJYOANSHO", 100},
        {"M_TENANTO_GRP", 64},    {"M_JYUNKAI_GRP", 8},    {"M_KEIBISAKI", 64},  {"M_INPUTDEV", 315},
        {"M_OUTPUTDEV", 153},     {"M_TOKMAIL", 20},       {"M_CARDDEV", 64},
    };
    return counts;
}

std::string TermIdOf(int n) {
    // n is zero-padded to six digits after "80", so 7 gives "80000007".
    return text::StrPrintf("80%06d", n);  // a restore takes only what terminal selection registers
}

// Looks up the column's CSV form in the backup set's file descriptions; a table or column not
// described there counts as unquoted.
bool IsQuoted(const std::string& table, const std::string& column) {
    for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
        if (d.table != table) {
            continue;
        }
        for (const backup::CsvColumn& c : d.columns) {
            if (c.name == column) {
                return c.form == backup::CsvColumn::Form::Quoted;
            }
        }
    }
    return false;
}

// A value every restore check admits; keys distinct per row.
sql::Value ValueFor(const std::string& table, const sql::ColumnDef& c, int row) {
    const bool channels = table == "M_INPUTDEV" || table == "M_OUTPUTDEV";
    const int own = table == "M_INPUTDEV" ? 15 : 3;
    const int per = table == "M_INPUTDEV" ? 30 : 15;
    // Every row is written with terminal 0's id; the constructor rewrites TERM_ID in each copied
    // database.
    if (c.name == "TERM_ID") {
        return TermIdOf(0);
    }
    if (channels && c.name == "SOUCHI_ID") {
        // The first `own` rows sit on T01, and the rest are spread over `per` channels per device.
        // Input row 20: (20 - 15) / 30 + 1 = 1 gives "I01", and CHID (20 - 15) % 30 + 1 = 6.
        return row < own
                   ? std::string("T01")
                   : text::StrPrintf("%c%02d", table == "M_INPUTDEV" ? 'I' : 'O', (row - own) / per + 1);
    }
    if (channels && c.name == "CHID") {
        return std::to_string(row < own ? row + 1 : (row - own) % per + 1);
    }
    if (c.name == "SERIAL_NO") {
        // Eight upper-case hex digits of the row number, so row 255 gives "000000FF" and no two
        // rows share a serial.
        return text::StrPrintf("%08X", row);
    }
    if (c.name == "KEIBISAKI_NO") {
        return text::StrPrintf("%02d", row + 1);
    }
    if (c.name == "ERIA_NO" || c.name == "GRP_NO" || c.name == "MAIL_NO" || c.name == "ERIA_IDX" ||
        c.name == "CARDREG_NO") {
        return std::to_string(row + 1);
    }
    if (c.name == "UPDATE" || c.name == "READDATE" || c.name == "WRITEDATE") {
        return std::string("20261214093000");
    }
    // Any column type not starting with "TEXT" gets "1".
    if (c.type.rfind("TEXT", 0) != 0) {
        return std::string("1");
    }
    // The type is read as TEXT(n): substr(5) starts just after "TEXT(" and stoi stops at the
    // closing parenthesis, so TEXT(20) gives 20.
    const int limit = std::stoi(c.type.substr(5));
    if (IsQuoted(table, c.name)) {
        // A quoted column gets a value with a comma and double-byte text only when its limit is at
        // least 6; smaller ones get "A".
        return std::string(limit >= 6 ? "名前,A" : "A");
    }
    // Unquoted text gets at most four '1' characters, or as many as the limit allows: TEXT(2)
    // gives "11".
    return std::string(static_cast<std::size_t>(std::min(limit, 4)), '1');
}

// The program folder with 100 full terminals, made once.
class BenchFolder {
  public:
    BenchFolder() {
        fs::create_directories(Root() / "set");
        fs::create_directories(Root() / "csv");
        AllocateTermLists();
        const std::string first = AppFolder + "MDB/T" + TermIdOf(0) + ".mdb";
        {
            sql::Connection db;
            db.Create(first);
            TermDbSchema::CreateAll(db);
            db.BeginTrans();
            for (const sql::TableDef& t : TermDbSchema::Tables()) {
                const auto it = RowCounts().find(t.name);
                const int rows = it == RowCounts().end() ? 1 : it->second;
                std::vector<std::string> names;
                for (const sql::ColumnDef& c : t.columns) {
                    names.push_back(c.name);
                }
                // "WHERE 0" opens the table with no rows; the recordset is used only to add rows.
                sql::Recordset rs = sql::Recordset::OpenTable(db, t.name, "WHERE 0");
                for (int r = 0; r < rows; ++r) {
                    std::vector<sql::Value> values;
                    for (const sql::ColumnDef& c : t.columns) {
                        values.push_back(ValueFor(t.name, c, r));
                    }
                    rs.AddNew(names, values);
                }
            }
            // Runs after the fill, inside the same transaction, so it changes the single M_KIHON
            // row that the fill added.
            db.Execute("UPDATE M_KIHON SET PD_UMU = 2");
            db.CommitTrans();
        }
        for (int n = 0; n < kTerminals; ++n) {
            const std::string id = TermIdOf(n);
            const std::string path = AppFolder + "MDB/T" + id + ".mdb";
            // Terminal 0 keeps the database as built; every other terminal is a file copy whose
            // TERM_ID is rewritten in all tables in one transaction.
            if (n > 0) {
                fs::copy_file(first, path);
                sql::Connection db;
                db.Open(path);
                db.BeginTrans();
                for (const sql::TableDef& t : TermDbSchema::Tables()) {
                    db.Execute("UPDATE " + sql::QuoteIdent(t.name) + " SET TERM_ID = ?", {id});
                }
                db.CommitTrans();
            }
            TERMINFO_REC rec;
            rec.TERM_ID = id;
            rec.TERM_NAME = "ベンチ";
            // Registers each terminal in the management database under the name that BM_RestoreSet
            // passes back.
            CTermInfoTable().WriteRecord(rec);
            WriteCsvScript(id, path);
        }
        // TermCount is reloaded from the management table after all 100 are registered.
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
    }
    std::string SetFolder() const { return (Root() / "set").string(); }
    // The sqlite3 shell command that writes one terminal's 23 tables as CSV files.
    const std::vector<std::string>& CsvCommands() const { return commands_; }

  private:
    void WriteCsvScript(const std::string& id, const std::string& db) {
        const fs::path script = Root() / "csv" / (id + ".sql");
        std::ofstream out(script);
        for (const sql::TableDef& t : TermDbSchema::Tables()) {
            // ".once" sends only the next query's output to the named file, giving one CSV per
            // table per terminal.
            out << ".once " << (Root() / "csv" / (id + "_" + t.name + ".csv")).string() << "\n";
            out << "SELECT * FROM " << t.name << " WHERE TERM_ID = '" << id << "';\n";
        }
        // The paths are wrapped in single quotes because the command runs through the shell via
        // std::system.
        commands_.push_back("sqlite3 -csv -header '" + db + "' < '" + script.string() + "'");
    }

    const fs::path& Root() const { return folder_.Root(); }

    BenchProgramFolder folder_;
    std::vector<std::string> commands_;
};

BenchFolder& Folder() {
    // A function-local static, so the 100 databases are built once per process, on the first
    // benchmark that asks for them and outside any timed loop.
    static BenchFolder folder;
    return folder;
}

void BM_BackupSet(benchmark::State& state) {
    backup::BackupProcedures procs;
    procs.SetFolder(Folder().SetFolder());
    // Every iteration backs up all 100 terminals into the same set folder; the first non-zero
    // return ends the benchmark with an error.
    for (auto _ : state) {
        for (int n = 0; n < kTerminals; ++n) {
            if (procs.BackupTerminal(TermIdOf(n)) != 0) {
                state.SkipWithError("backup failed");
                return;
            }
        }
    }
}

void BM_SqliteCsv(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& command : Folder().CsvCommands()) {
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("sqlite3 failed");
                return;
            }
        }
    }
}

void BM_RestoreSet(benchmark::State& state) {
    backup::BackupProcedures procs;
    procs.SetFolder(Folder().SetFolder());
    // The set is written once before timing so the restores have files to read; the results of
    // these backups are not checked.
    for (int n = 0; n < kTerminals; ++n) {
        procs.BackupTerminal(TermIdOf(n));
    }
    for (auto _ : state) {
        for (int n = 0; n < kTerminals; ++n) {
            // The name passed here is the TERM_NAME each terminal was registered with.
            if (procs.RestoreTerminal(TermIdOf(n), "ベンチ", "", 2) != 0) {
                state.SkipWithError("restore failed");
                return;
            }
        }
    }
}

// Fixed iteration counts keep setup-heavy runs short: three passes of each backup side and a
// single pass of the restore.
BENCHMARK(BM_BackupSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreSet)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs during static initialisation, so both ratio pairs are registered before main starts the
// benchmarks; the second pair divides restore time by backup time.
const bool kRegistered = [] {
    RatioReporter::AddPair(
        {"backup of 100 full terminals / sqlite3 -csv of the same rows", "BM_BackupSet", "BM_SqliteCsv"});
    RatioReporter::AddPair({"restore / backup of the same set", "BM_RestoreSet", "BM_BackupSet"});
    return true;
}();

}  // namespace
