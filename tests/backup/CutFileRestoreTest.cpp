// A set with one file cut short, as a copy pulled off a removable disk too early leaves it: each cut is
// refused by the restore, over the registered terminal and for an unregistered one, with its line in
// RestoreError.txt, and changes nothing. The same set uncut restores.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BackupFixture.h"
#include "backup/CsvEngine.h"
#include "backup/CsvText.h"
#include "platform/text/Text.h"
#include "support/AddressSpaceLimit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTerm = "70000600";
constexpr int kMode = 2;  // customer cards numbered by hand: their numbers come from the set

using Tables = std::map<std::string, std::vector<Row>>;

std::size_t HeaderEnd(const std::string& file) {
    return file.find("\r\n") + 2;
}

// Just after `utf8` (in CP932) where it stands last in the file, plus `more` bytes.
std::size_t After(const std::string& file, const char* utf8, std::size_t more = 0) {
    const std::string cp932 = text::ToCp932(utf8);
    const std::size_t at = file.rfind(cp932);
    return at == std::string::npos ? file.size() : at + cp932.size() + more;
}

struct CutPoint {
    const char* name;
    const char* stem;
    std::size_t (*at)(const std::string& file);  // where the file ends after the cut
    int row;                                     // the line cut: 0 the header
};

const CutPoint kCutPoints[] = {
    {"kihon_line_cut_to_a_third", "Kihon",
     [](const std::string& f) { return HeaderEnd(f) + (f.size() - HeaderEnd(f)) / 3; }, 1},
    {"kihon_cut_in_its_header", "Kihon", [](const std::string& f) { return HeaderEnd(f) / 2; }, 0},
    {"kihon_cut_at_its_header_end", "Kihon", [](const std::string& f) { return HeaderEnd(f); }, 1},
    {"kihon_cut_in_the_quoted_name", "Kihon", [](const std::string& f) { return After(f, "\"本"); }, 1},
    {"kihon_cut_in_a_report_number", "Kihon", [](const std::string& f) { return After(f, ",01203", 2); }, 1},
    {"guard_destination_cut_in_its_name", "Keibisaki",
     [](const std::string& f) { return After(f, "\"第二倉庫"); }, 2},
    {"guard_destination_cut_in_a_plain_field", "Keibisaki",
     [](const std::string& f) { return After(f, ",004"); }, 2},
    {"guard_destinations_cut_in_their_header", "Keibisaki",
     [](const std::string& f) { return HeaderEnd(f) - 5; }, 0},
    {"customer_card_cut_in_its_number", "KokyakuCard", [](const std::string& f) { return After(f, ",12"); },
     2},
    // Cut in the read stamp, the last but one field: what is left of it would read as a registration number.
    {"customer_card_cut_in_its_stamps", "KokyakuCard", [](const std::string& f) { return After(f, ",2024"); },
     2},
    // The line ends in its last field named, as the whole date would.
    {"special_days_cut_in_the_last_date", "Tokuteibi", [](const std::string& f) { return After(f, ",12"); },
     1},
    {"mail_settings_cut_in_the_last_quoted_field", "Mail",
     [](const std::string& f) { return After(f, "\"pw~&s"); }, 1},
};

class CutFileSet : public BackupFixture {
  protected:
    // A terminal with values after every cut point, and its set.
    void SetUp() override {
        BackupFixture::SetUp();
        AddTerminal(kTerm, kMode);
        AddKihon(kTerm, "本社ビル", kMode);
        sql::Connection db = Open(kTerm);
        db.Execute(
            "UPDATE M_KIHON SET TELNO = '0311112222', TUHOSAKI_TELNO_A = '0120111222', "
            "TUHOSAKI_TELNO_B = '0120333444', CARD_OPEMODE = 3, AUTO_UPLOAD = 1");
        Store(db, "M_KEIBISAKI",
              {{"KEIBISAKI_NO", "03"},
               {"TENANTO_ID", "0011"},
               {"KEIBISAKI_NAME", "第一倉庫"},
               {"TEIJI_INT", "0030"}});
        Store(db, "M_KEIBISAKI",
              {{"KEIBISAKI_NO", "17"},
               {"TENANTO_ID", "0012"},
               {"KEIBISAKI_NAME", "第二倉庫北棟"},
               {"KEIBISAKI_RNAME", "略"},
               {"TEIJI_INT", "0045"},
               {"KYOYU_ERIA5", "1"}});
        for (const auto& [serial, holder, number] :
             {std::tuple{"0000A001", "田中", "7"}, std::tuple{"0000A002", "鈴木", "1207"}}) {
            Store(db, "M_KOKYAKU_CARD",
                  {{"SERIAL_NO", serial},
                   {"CARD_NAME", holder},
                   {"ANSHO_NO", "5678"},
                   {"CARDREG_NO", number},
                   {"UPDATE", "20240305060708"},
                   {"READDATE", "20240306091011"}});
        }
        Store(db, "M_TOKUTEIBI", {{"TOKU_MODE60", "3"}, {"TOKU_DATE60", "1231"}});
        Store(db, "M_MAIL",
              {{"MAIL_UMU", "1"},
               {"RCVSRV_PORTNO", "995"},
               {"SNDSRV_PORTNO", "587"},
               {"SNDSRV_PASSWORD", "pw,secret"}});
        ASSERT_EQ(procs_.BackupTerminal(kTerm), 0);
        ASSERT_TRUE(messages_.empty()) << messages_.front().text;
    }

    // A row of the terminal: the values given, every other column that may not be NULL empty.
    static void Store(sql::Connection& db, const std::string& table, const Row& values) {
        Row row = RequiredColumnsEmpty(table);
        row["TERM_ID"] = kTerm;
        for (const auto& [column, value] : values) {
            row[column] = value;
        }
        Insert(db, table, row);
    }

    // RestoreError.txt names the file, its table and the line cut (0: the header), and nothing else.
    void ExpectTheCutNamed(const backup::CsvFileDesc& d, int row) const {
        EXPECT_EQ(
            text::FromCp932(ErrorFile()),
            text::StrPrintf("MDB_NAME[%s] TERM_ID[%s] FILE[%s_%s] ROW[%d] : ファイルが途中で切れています\r\n",
                            d.table.c_str(), kTerm, kTerm, d.fileName.c_str(), row));
    }

    // The terminal's tables as `before`, and its list row as registered.
    static void ExpectTheTerminalAsItWas(const Tables& before) {
        EXPECT_EQ(AllTables(), before);
        TERMINFO_REC info;
        info.TERM_ID = kTerm;
        ASSERT_EQ(CTermInfoTable().ReadRecord(info), 1);
        EXPECT_EQ(info.TERM_NAME, "元の名前");
        EXPECT_EQ(info.TENANTO_ID, "0001");
    }

    // Every table of the terminal, stamps included.
    static Tables AllTables() {
        sql::Connection db = Open(kTerm);
        Tables tables;
        for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
            tables[d.table] = Rows(db, d.table, kTerm, {});
        }
        return tables;
    }
};

class CutFile : public CutFileSet, public testing::WithParamInterface<CutPoint> {
  protected:
    const backup::CsvFileDesc& CutDesc() const { return *backup::FindBackupFile(GetParam().stem); }

    // Cuts the file of the set where the case says; the cut is one that can be told.
    void Cut() const {
        const backup::CsvFileDesc& d = CutDesc();
        const std::string whole = ReadSetFile(kTerm, d.fileName);
        const std::size_t at = GetParam().at(whole);
        ASSERT_LT(at, whole.size());
        WriteSetFile(kTerm, d.fileName, whole.substr(0, at));
        EXPECT_TRUE(backup::IsCutShort(d, SetFile(kTerm, d.fileName)));
    }

    void ExpectTheCutNamed() const { CutFileSet::ExpectTheCutNamed(CutDesc(), GetParam().row); }
};

TEST_P(CutFile, IsRefusedOverTheRegisteredTerminalAndLeavesItAsItWas) {
    const Tables before = AllTables();
    Cut();
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社ビル", "0007", kMode), CutDesc().code);
    ExpectTheCutNamed();
    ExpectTheTerminalAsItWas(before);
    EXPECT_EQ(TermList[0].TERM_NAME, "元の名前");
}

TEST_P(CutFile, IsRefusedForAnUnregisteredTerminalAndRegistersNothing) {
    Cut();
    OpenProgramFolder();
    EXPECT_EQ(procs_.RestoreTerminal(kTerm, "本社ビル", "0007", kMode), CutDesc().code);
    ExpectTheCutNamed();
    EXPECT_EQ(procs_.FindTerminalInfo(kTerm), 0);
    EXPECT_FALSE(fs::exists(program_->Path(std::string("MDB/T") + kTerm + ".mdb")));
    EXPECT_EQ(TermCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CutFile, testing::ValuesIn(kCutPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of the set that another member made far larger than any backup: 4 GB by `truncate -s` (a sparse
// file, which costs him no disk), or a line beyond any a backup writes. Read whole it would take the memory
// and abort the program. Run under an address-space limit of its own, so that such a read fails at once in
// any build: the listing leaves the set out when its Kihon.csv is the one (the others are not read for it),
// the restore refuses the set as cut short at that line, and the terminal and its list row stay as they were.
struct Oversize {
    const char* name;
    const char* stem;
    void (*make)(const std::string& path);
    int row;      // the line named in RestoreError.txt: 0 the header
    bool listed;  // the listing still offers the set
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void GrowTo4GB(const std::string& path) {
    fs::resize_file(path, std::uintmax_t{4} << 30);
}

// One more line after the file's own: its last line again, with a name that makes the line longer than any
// a backup writes. Read whole, it would be refused for its name's length.
void AddLineBeyondTheBound(const std::string& path) {
    const std::string whole = ReadBytes(path);
    const std::size_t lastStart = whole.rfind("\r\n", whole.size() - 3) + 2;
    std::string line = whole.substr(lastStart);
    const std::string name = text::ToCp932("第二倉庫北棟");
    line.replace(line.find(name), name.size(), std::string(backup::kMaxLineBytes, 'N'));
    WriteBytes(path, whole + line);
}

const Oversize kOversizes[] = {
    {"kihon_of_4_GB", "Kihon", &GrowTo4GB, 0, false},
    {"signal_codes_of_4_GB", "Signal", &GrowTo4GB, 0, true},
    {"kihon_line_beyond_the_bound", "Kihon",
     [](const std::string& path) {
         const std::string whole = ReadBytes(path);
         WriteBytes(path, whole.substr(0, HeaderEnd(whole)) + std::string(backup::kMaxLineBytes + 1, ','));
     },
     1, false},
    // Its two lines are read and stored first; the third is beyond the bound.
    {"guard_destination_line_beyond_the_bound", "Keibisaki", &AddLineBeyondTheBound, 3, true},
};

class OversizedFile : public CutFileSet, public testing::WithParamInterface<Oversize> {};

TEST_P(OversizedFile, IsRefusedWithoutTakingTheMemoryAndChangesNothing) {
    const Oversize& c = GetParam();
    const backup::CsvFileDesc& d = *backup::FindBackupFile(c.stem);
    const Tables before = AllTables();
    c.make(SetFile(kTerm, d.fileName));
    const int code = RunWithAddressSpaceLimit([&] {
        const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
        const bool listed = std::any_of(sets.begin(), sets.end(),
                                        [](const backup::RestoreSet& s) { return s.termId == kTerm; });
        if (listed != c.listed) {
            return 10;
        }
        if (!listed && (messages_.size() != 1 ||
                        messages_[0].text.find("Kihon.csv が途中で切れているため") == std::string::npos)) {
            return 11;
        }
        return procs_.RestoreTerminal(kTerm, "本社ビル", "0007", kMode) == d.code ? 0 : 12;
    });
    EXPECT_EQ(code, 0) << "-1: the child died (an abort, the memory taken); 10-12: listing, message, restore";
    ExpectTheCutNamed(d, c.row);
    ExpectTheTerminalAsItWas(before);
}

INSTANTIATE_TEST_SUITE_P(Files, OversizedFile, testing::ValuesIn(kOversizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The set as backed up: no file of it is cut short, and it restores over the terminal and into a program
// folder without it, with every value after the cut points above.
TEST_F(CutFileSet, WhollyRestoresOverTheTerminalAndForAnUnregisteredOne) {
    for (const backup::CsvFileDesc& d : backup::BackupSetFiles()) {
        EXPECT_FALSE(backup::IsCutShort(d, SetFile(kTerm, d.fileName))) << d.fileName;
    }
    const Tables stored = AsRestored(SetTables(kTerm), kMode);
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, "本社ビル", "0007", kMode), 0) << ErrorFile();
    EXPECT_EQ(SetTables(kTerm), stored);
    EXPECT_FALSE(backupDir_->Exists("RestoreError.txt"));

    OpenProgramFolder();
    ASSERT_EQ(procs_.RestoreTerminal(kTerm, "本社ビル", "0007", kMode), 0) << ErrorFile();
    const Tables restored = SetTables(kTerm);
    for (const char* table : {"M_KIHON", "M_KEIBISAKI", "M_KOKYAKU_CARD", "M_TOKUTEIBI", "M_MAIL"}) {
        EXPECT_EQ(restored.at(table), stored.at(table)) << table;
    }
    EXPECT_EQ(procs_.FindTerminalInfo(kTerm), 1);
}

}  // namespace
