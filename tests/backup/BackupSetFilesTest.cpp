// The descriptions against the tables they carry and the header lines as the files give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "backup/CsvEngine.h"
#include "backup/CsvFileDesc.h"
#include "db/TermDbSchema.h"
#include "platform/text/Text.h"

namespace {

using backup::BackupSetFiles;
using backup::CsvHeader;
using backup::FindBackupFile;

// Counts a header line's fields as its commas plus one, so "TERM_ID,a,b" gives 3 and an empty line
// gives 1; CP932 trail bytes never take the comma's value 0x2C, so every comma byte found is a
// separator.
int Fields(const std::string& cp932Line) {
    return static_cast<int>(std::count(cp932Line.begin(), cp932Line.end(), ',')) + 1;
}

TEST(BackupSetFiles, EachFileCarriesEveryColumnOfItsTableOnce) {
    // The set holds exactly 23 descriptors; the later table count depends on this number.
    ASSERT_EQ(BackupSetFiles().size(), 23u);
    std::set<std::string> tables;
    for (const backup::CsvFileDesc& d : BackupSetFiles()) {
        // Every descriptor's table must exist in the terminal database schema; a null lookup stops
        // this test at that file.
        const sql::TableDef* def = TermDbSchema::Find(d.table);
        ASSERT_NE(def, nullptr) << d.table;
        // TERM_ID and the three bookkeeping columns are added here, so the descriptor's column and
        // trailing lists must hold none of them; a name carried twice, or a schema column carried
        // by neither list, makes the two multisets differ.
        std::multiset<std::string> carried = {"TERM_ID", "UPDATE", "READDATE", "WRITEDATE"};
        for (const auto& c : d.columns) {
            carried.insert(c.name);
        }
        for (const auto& c : d.trailing) {
            carried.insert(c.name);
        }
        std::multiset<std::string> stored;
        for (const auto& c : def->columns) {
            stored.insert(c.name);
        }
        EXPECT_EQ(carried, stored) << d.fileName;
        tables.insert(d.table);
    }
    // With 23 files, 23 distinct tables proves no two files share a table.
    EXPECT_EQ(tables.size(), 23u);
}

TEST(BackupSetFiles, OrderAndCodesOfTheSet) {
    // Codes run from -1 to -24 with -19 absent, and the set's order is checked position by
    // position as well as each code.
    const std::vector<std::pair<const char*, int>> expected = {
        {"CameraDevinfo.csv", -1}, {"Cardcount.csv", -2},    {"Carddev.csv", -3},
        {"HosyuCard.csv", -4},     {"Inputdev.csv", -5},     {"JyunkaiCard.csv", -6},
        {"JyunkaiGrp.csv", -7},    {"KaijyoAnsho.csv", -8},  {"Keibisaki.csv", -9},
        {"Kihon.csv", -10},        {"KokyakuCard.csv", -11}, {"Outputdev.csv", -12},
        {"Signal.csv", -13},       {"TenantoGrp.csv", -14},  {"Termconstruct.csv", -15},
        {"Tokkaisen.csv", -16},    {"Tokmail.csv", -17},     {"TokuteiOut.csv", -18},
        {"Schedule.csv", -20},     {"Tokuteibi.csv", -21},   {"Nyutai.csv", -22},
        {"Address.csv", -23},      {"MailData.csv", -24},
    };
    // The size must match before indexing, or the loop would read past the set's end.
    ASSERT_EQ(BackupSetFiles().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(BackupSetFiles()[i].fileName, expected[i].first);
        EXPECT_EQ(BackupSetFiles()[i].code, expected[i].second);
    }
}

struct HeaderCase {
    const char* stem;
    int fields;
    int bytesWithLf;  // as the worked examples count them: CP932, one "\n" at the end; 0 when not given
};

TEST(BackupSetFiles, HeaderFieldsAndBytes) {
    const std::vector<HeaderCase> cases = {
        {"CameraDevInfo", 21, 0}, {"CardCount", 4, 0},      {"CardDev", 153, 0},
        {"HosyuCard", 14, 0},     {"InputDev", 51, 0},      {"JyunkaiCard", 15, 0},
        {"JyunkaiGrp", 11, 0},    {"KaijyoAnsho", 68, 728}, {"Keibisaki", 79, 0},
        {"Kihon", 50, 0},         {"KokyakuCard", 71, 0},   {"OutputDev", 12, 0},
        {"Signal", 66, 838},      {"TenantoGrp", 11, 0},    {"TermConstruct", 244, 4253},
        {"TokKaisen", 57, 0},     {"TokMail", 31, 0},       {"TokuteiOut", 29, 0},
        {"Schedule", 54, 0},      {"Tokuteibi", 121, 848},  {"Nyutai", 17, 0},
        {"Address", 26, 0},       {"Mail", 21, 0},
    };
    for (const HeaderCase& c : cases) {
        // The stems differ in letter case from the file names (for example "CameraDevInfo" against
        // "CameraDevinfo.csv"), and each must still find its descriptor.
        const backup::CsvFileDesc* d = FindBackupFile(c.stem);
        ASSERT_NE(d, nullptr) << c.stem;
        const std::string header = CsvHeader(*d);
        ASSERT_TRUE(header.ends_with("\r\n")) << c.stem;
        // Drops the CR LF that every header must end with, leaving the caption line alone.
        const std::string line = header.substr(0, header.size() - 2);
        EXPECT_EQ(Fields(line), c.fields) << c.stem;
        if (c.bytesWithLf != 0) {
            // The worked examples count one LF instead of CR LF, hence the added 1: a KaijyoAnsho
            // line of 727 bytes gives 728.
            EXPECT_EQ(static_cast<int>(line.size()) + 1, c.bytesWithLf) << c.stem;
        }
    }
}

// Whole headers are compared as CP932 bytes, so a single changed caption character or a wrong line
// end fails.
TEST(BackupSetFiles, HeaderTextsByteForByte) {
    EXPECT_EQ(CsvHeader(*FindBackupFile("CardCount")),
              text::ToCp932("TERM_ID,顧客カード数,巡回カード数,保守カード数") + "\r\n");
    EXPECT_EQ(
        CsvHeader(*FindBackupFile("OutputDev")),
        text::ToCp932("TERM_ID,装置ＩＤ,チャンネルＩＤ,接点名称,出力方法,パルス出力時間(単位),パルス出力時間,"
                      "出力形態,出力要因,出力停止要因,指定時間(出力),指定時間(停止)") +
            "\r\n");
    const std::string special = CsvHeader(*FindBackupFile("TokuteiOut"));
    // Caption 12 keeps its half-width katakana: one byte each.
    EXPECT_NE(special.find(",\x90\x66\x92\x66\x90\xB3\x8F\xED/\x93\x64\x92\x72\xC6\xB1\xB4\xDD\xC4\xDE/"),
              std::string::npos);
    // TokuteiOut is checked only at its start, its end and the one caption found by bytes, since
    // converting the full text would not keep the half-width characters.
    EXPECT_TRUE(special.starts_with(text::ToCp932("TERM_ID,警備開始/解除/セットミス,")));
    EXPECT_TRUE(special.ends_with(text::ToCp932(",電話機フック外れ発生/復旧") + "\r\n"));
    EXPECT_TRUE(
        CsvHeader(*FindBackupFile("Signal")).ends_with(text::ToCp932(",信号コード64,STEP02") + "\r\n"));
    EXPECT_TRUE(
        CsvHeader(*FindBackupFile("Kihon")).ends_with(text::ToCp932(",ＰＤ,自動アップロード") + "\r\n"));
}

}  // namespace
