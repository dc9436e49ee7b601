// Hostile files, read by the common reader inside a transaction of the test's own.
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "backup/CsvEngine.h"
#include "backup/CsvText.h"
#include "platform/text/Text.h"
#include "support/FullDisk.h"
#include "support/PlantedFault.h"

namespace {

constexpr const char* kTerm = "QA000200";

class RestoreFile : public BackupFixture {
  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        AddTerminal(kTerm);
        db_ = Open(kTerm);
        db_.BeginTrans();
        ctx_.folder = backupDir_->Root().string();
        ctx_.runStamp = "20240102030405";
        log_.SetFolder(ctx_.folder);
        ctx_.errors = &log_;
    }
    void TearDown() override {
        if (db_.TransactionDepth() > 0) {
            db_.RollbackTrans();
        }
        db_.Close();
        BackupFixture::TearDown();
    }

    int Restore(const std::string& stem, const std::string& utf8Body) {
        return RestoreBytes(stem, text::ToCp932(utf8Body));
    }
    // Each line of the body stands for a whole data line: the fields it leaves out go in empty, as the writer
    // writes a NULL, up to the stamps.
    int RestoreBytes(const std::string& stem, const std::string& cp932Body) {
        return RestoreRaw(stem, WholeLines(*backup::FindBackupFile(stem), cp932Body));
    }
    // The body after the header as it stands: a line cut short stays so.
    int RestoreRaw(const std::string& stem, const std::string& cp932Body) {
        const backup::CsvFileDesc* d = backup::FindBackupFile(stem);
        WriteSetFile(kTerm, d->fileName, backup::CsvHeader(*d) + cp932Body);
        return backup::RestoreCsvFile(*d, db_, kTerm, ctx_);
    }

    static std::string WholeLines(const backup::CsvFileDesc& d, const std::string& body) {
        const std::string header = backup::CsvHeader(d);
        const std::size_t fields = backup::FieldCount(header.substr(0, header.size() - 2)) + 3;
        std::string out;
        std::size_t at = 0;
        while (at < body.size()) {
            const std::size_t end = body.find('\n', at);
            std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            std::string lineEnd;
            if (end != std::string::npos) {
                lineEnd = line.ends_with('\r') ? "\r\n" : "\n";
                line.resize(line.size() + 1 - lineEnd.size());
            }
            for (std::size_t n = backup::FieldCount(line); n < fields; ++n) {
                line += ',';
            }
            out += line + lineEnd;
            at = end == std::string::npos ? body.size() : end + 1;
        }
        return out;
    }

    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        const std::string all = text::FromCp932(ErrorFile());
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = all.find("\r\n", at);
            lines.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 2;
        }
        return lines;
    }

    sql::Connection db_;
    backup::CsvContext ctx_;
    backup::RestoreErrorLog log_;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// An error line the disk takes only part of leaves nothing behind, so the next line stands whole.
TEST_F(RestoreFile, AnErrorLineTheDiskCannotTakeWholeLeavesNothingBehind) {
    log_.Write(-1, "M_KIHON");
    {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(log_.Path(), 20));
        log_.Write(-3, "M_MAIL");
    }
    log_.Write(-23, "M_ADDRESS", kTerm, "IPADDRESS2", 3);
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{
                  "リストアファイル M_KIHON がオープンできませんでした",
                  "MDB_NAME[M_ADDRESS] TERM_ID[QA000200] FILD_NAME[IPADDRESS2] ROW[3] : 文字列長不正"}));
}

TEST_F(RestoreFile, ALineOfTenThousandBytesIsOneRowWithItsLengthError) {
    // 10000 bytes of name: one row, one length error, never a second row made of its tail.
    const std::string name = Repeat("x", 10000);
    const std::string line =
        "ZZ999999,01,0001,0,\"" + name + "\",\"略\",0,0,12,1,2" + Repeat(",", 68) + "\r\n";
    EXPECT_EQ(Restore("Keibisaki", line),
              -3);  // the name does not fit TEXT(40): the database refuses the row
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{
                  "MDB_NAME[M_KEIBISAKI] TERM_ID[QA000200] FILD_NAME[KEIBISAKI_NAME] ROW[1] : 文字列長不正",
                  "M_KEIBISAKI の内容がＭＤＢに書き込めませんでした"}));
    EXPECT_TRUE(Rows(db_, "M_KEIBISAKI", kTerm).empty());
}

TEST_F(RestoreFile, LongLinesStayOneLineEachAndBadFieldsAreNamedWithTheirRow) {
    const std::string pad = Repeat("9", 5000);
    const std::string body = "X,1,1234,名前,0,1" + Repeat(",1", 63) + "\r\n" +  // row 1 fine
                             "X,2,1234," + pad + ",208" + Repeat(",0", 63) +
                             ",,,\r\n";  // row 2: long name, DEVICE1 208
    EXPECT_EQ(Restore("KaijyoAnsho", body), -3);
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "MDB_NAME[M_KAIJYOANSHO] TERM_ID[QA000200] FILD_NAME[NAME] ROW[2] : 文字列長不正");
    EXPECT_EQ(lines[1], "MDB_NAME[M_KAIJYOANSHO] TERM_ID[QA000200] FILD_NAME[DEVICE1] ROW[2] : 数値範囲不正");
    EXPECT_EQ(Rows(db_, "M_KAIJYOANSHO", kTerm).size(), 1u);
}

struct FieldCase {
    const char* stem;
    std::string body;  // one data line
    const char* errorLine;
};

TEST_F(RestoreFile, EachKindOfCheckWritesItsLine) {
    const std::vector<FieldCase> cases = {
        {"Address", "X,10",
         "MDB_NAME[M_ADDRESS] TERM_ID[QA000200] FILD_NAME[DHCP_UMU] ROW[1] : 文字列長不正"},
        {"Kihon", "X,,,208",
         "MDB_NAME[M_KIHON] TERM_ID[QA000200] FILD_NAME[LINE_KIND] ROW[1] : 数値範囲不正"},
        {"Kihon", "X,,,0,12-AB",
         "MDB_NAME[M_KIHON] TERM_ID[QA000200] FILD_NAME[TELNO] ROW[1] : 設定内容不正"},
        {"CameraDevInfo", "X,1,7A",
         "MDB_NAME[M_CAMERA_DEVINFO] TERM_ID[QA000200] FILD_NAME[CAM01CH01] ROW[1] : 数値範囲不正"},
        {"CardDev", "X,65",
         "MDB_NAME[M_CARDDEV] TERM_ID[QA000200] FILD_NAME[ERIA_IDX] ROW[1] : 数値範囲不正"},
        {"InputDev", "X,T01,1,01,\"s\",0,1,1,0,,," + Repeat("0,", 27) + "0,0,,,,0,0,0,0,,,漢字",
         "MDB_NAME[M_INPUTDEV] TERM_ID[QA000200] FILD_NAME[SUB_SINGO] ROW[1] : 設定内容不正"},
        {"Signal", "X,1234,",
         "MDB_NAME[M_SIGNAL] TERM_ID[QA000200] FILD_NAME[SIGNAL_CODE1] ROW[1] : 設定内容不正"},
        {"TokMail", "X,0,\"a@b\"",
         "MDB_NAME[M_TOKMAIL] TERM_ID[QA000200] FILD_NAME[MAIL_NO] ROW[1] : 数値範囲不正"},
        {"Keibisaki", "X,65,0001,0,\"n\",\"r\",0,0,1,1,1",
         "MDB_NAME[M_KEIBISAKI] TERM_ID[QA000200] FILD_NAME[KEIBISAKI_NO] ROW[1] : 数値範囲不正"},
        {"OutputDev", "X,T01,4,\"n\",1",
         "MDB_NAME[M_OUTPUTDEV] TERM_ID[QA000200] FILD_NAME[CHID] ROW[1] : 数値範囲不正"},
    };
    for (const FieldCase& c : cases) {
        log_.Reset();
        EXPECT_EQ(Restore(c.stem, c.body + "\r\n"), -2) << c.stem << ": " << ErrorFile();
        const std::vector<std::string> lines = ErrorLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.errorLine), lines.end()) << c.stem;
    }
}

// A field failing both its check and the table's capacity, or the channels of its device: one error line,
// and the line is not stored.
TEST_F(RestoreFile, AFieldFailingItsCheckAndItsBoundGivesOneLine) {
    const std::vector<FieldCase> cases = {
        {"TokMail", "X,21,\"a@b\"",
         "MDB_NAME[M_TOKMAIL] TERM_ID[QA000200] FILD_NAME[MAIL_NO] ROW[1] : 数値範囲不正"},
        {"Keibisaki", "X,999,0001,0,\"n\",\"r\",0,0,1,1,1",
         "MDB_NAME[M_KEIBISAKI] TERM_ID[QA000200] FILD_NAME[KEIBISAKI_NO] ROW[1] : 設定内容不正"},
        {"OutputDev", "X,T01,31,\"n\",1",
         "MDB_NAME[M_OUTPUTDEV] TERM_ID[QA000200] FILD_NAME[CHID] ROW[1] : 数値範囲不正"},
        {"InputDev", "X,I01,31,01,\"s\",0",
         "MDB_NAME[M_INPUTDEV] TERM_ID[QA000200] FILD_NAME[CHID] ROW[1] : 数値範囲不正"},
    };
    for (const FieldCase& c : cases) {
        log_.Reset();
        EXPECT_EQ(Restore(c.stem, c.body + "\r\n"), -2) << c.stem;
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{c.errorLine}) << c.stem;
        EXPECT_TRUE(Rows(db_, backup::FindBackupFile(c.stem)->table, kTerm).empty()) << c.stem;
    }
}

struct LoneLeadCase {
    const char* name;
    const char* stem;
    std::string body;  // one data line, CP932
    const char* field;
};

// A field whose bytes are no CP932 text because a lead byte stands without its trail byte: the field is read
// with that byte (the quote, comma or line end after it keeps its meaning), the line is refused with the
// field's content error, and the fields around it keep their places, so nothing else is named.
TEST_F(RestoreFile, ALoneLeadByteRefusesItsLineWithTheFieldsContentError) {
    const std::string lead = "\x82";
    const std::string after = ",0,0,1,1,1\r\n";
    const std::vector<LoneLeadCase> cases = {
        {"before the closing quote", "Kihon", "X,0001,\"AB" + lead + "\",1,0120", "BUKKEN_NAME"},
        {"before a separator", "Kihon", "X,00" + lead + ",\"n\",1,0120", "TENANTO_ID"},
        {"inside an unquoted field", "Kihon", "X,0" + lead + " 1,\"n\",1,0120", "TENANTO_ID"},
        {"before the closing quote", "CardDev", "X,1,2," + Repeat("0,", 64) + "\"AB" + lead + "\",\"b\",",
         "START_BTN_NAME"},
        // The card, site, output, schedule and special-data files.
        {"before the closing quote", "Keibisaki", "X,02,0002,0,\"AB" + lead + "\",\"r\"" + after,
         "KEIBISAKI_NAME"},
        {"before a separator", "Keibisaki", "X,02,0002,0,\"n\",\"r\",0,0,1" + lead + after, "TEIJI_INT"},
        {"inside an unquoted field", "Keibisaki", "X,02,0002,0,\"n\",\"r\",0,0,1" + lead + "2" + after,
         "TEIJI_INT"},
        {"before the closing quote", "HosyuCard", "X,0000044D,\"\x95\xDB" + lead + "\",1234,1\r\n",
         "CARD_NAME"},
        {"before a separator", "HosyuCard", "X,0000044D,\"c\",1234,1,0,0,0,0,0,0,0,P" + lead + ",\r\n",
         "PERSONAL_CODE"},
    };
    for (const LoneLeadCase& c : cases) {
        log_.Reset();
        const std::string table = backup::FindBackupFile(c.stem)->table;
        EXPECT_EQ(RestoreBytes(c.stem, c.body), -2) << c.stem << " " << c.name << ": " << ErrorFile();
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{text::StrPrintf(
                                    "MDB_NAME[%s] TERM_ID[QA000200] FILD_NAME[%s] ROW[1] : 設定内容不正",
                                    table.c_str(), c.field)})
            << c.stem << " " << c.name;
        EXPECT_TRUE(Rows(db_, table, kTerm).empty()) << c.stem << " " << c.name;
    }
}

struct CutCase {
    const char* stem;
    std::string body;  // after the header, CP932
    int row;           // of the error line; 0: the header
};

// A line cut short (fewer fields than the header names, the file ending in the last of them or inside a
// quoted text field) and a header without its line end: one error line naming the file and the line, and
// nothing of the line stored. A whole line before the cut is stored, within the caller's transaction.
TEST_F(RestoreFile, ALineCutShortIsRefusedAndNothingOfItIsStored) {
    const std::string kihon = text::ToCp932("X,0001,\"本社\"" + Repeat(",", 46) + ",1,,,");
    const std::string signal = "X" + Repeat(",001", 64) + ",,,\r\n";
    const std::vector<CutCase> cases = {
        {"Address", "X,10", 1},
        {"Address", "X,1,192,168", 1},
        {"Signal", "X,1234", 1},
        {"Signal", signal + "X,123,456", 2},
        {"Mail", "X,1,\"me@x,7,8,9,10,", 1},
        // MailData.csv's last field named is a quoted one, here without its closing quote.
        {"Mail", "X" + Repeat(",", 20) + "\"pa\r\n", 1},
        // Kihon.csv's line ending right in its last field named, cut after a lone lead byte, or missing.
        {"Kihon", kihon.substr(0, kihon.size() - 3), 1},
        {"Kihon", "X,0001,\"AB\x82", 1},
        {"Kihon", "", 1},
    };
    for (const CutCase& c : cases) {
        log_.Reset();
        const backup::CsvFileDesc* d = backup::FindBackupFile(c.stem);
        EXPECT_EQ(RestoreRaw(c.stem, c.body), -2) << c.stem << " " << c.body;
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{text::StrPrintf(
                                    "MDB_NAME[%s] TERM_ID[QA000200] FILE[QA000200_%s] ROW[%d] : "
                                    "ファイルが途中で切れています",
                                    d->table.c_str(), d->fileName.c_str(), c.row)})
            << c.stem << " " << c.body;
        EXPECT_EQ(Rows(db_, d->table, kTerm).size(), c.row - 1u) << c.stem << " " << c.body;
    }
    log_.Reset();
    EXPECT_EQ(RestoreRaw("Kihon", kihon), 0) << "whole: " << ErrorFile();

    // A header cut short: not even the rows of a file that clears them first go.
    Row guard = RequiredColumnsEmpty("M_KEIBISAKI");
    guard["TERM_ID"] = kTerm;
    guard["KEIBISAKI_NO"] = "05";
    guard["KEIBISAKI_NAME"] = "東棟";
    Insert(db_, "M_KEIBISAKI", guard);
    const std::string header = backup::CsvHeader(*backup::FindBackupFile("Keibisaki"));
    for (const std::size_t cut : {std::size_t{0}, std::size_t{7}, header.size() - 1}) {
        log_.Reset();
        WriteSetFile(kTerm, "Keibisaki.csv", header.substr(0, cut));
        EXPECT_EQ(backup::RestoreCsvFile(*backup::FindBackupFile("Keibisaki"), db_, kTerm, ctx_), -2) << cut;
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{"MDB_NAME[M_KEIBISAKI] TERM_ID[QA000200] "
                                                         "FILE[QA000200_Keibisaki.csv] ROW[0] : "
                                                         "ファイルが途中で切れています"})
            << cut;
        EXPECT_EQ(Rows(db_, "M_KEIBISAKI", kTerm).size(), 1u) << cut;
    }
}

TEST_F(RestoreFile, RowsBeyondATablesCapacityGoToTheErrorFileOnly) {
    // Outputs of the terminal itself: 3; the 4th channel is refused, not stored.
    EXPECT_EQ(Restore("OutputDev", "X,T01,3,\"a\",1\r\nX,T01,4,\"b\",1\r\nX,O01,15,\"c\",1\r\n"), -2);
    EXPECT_EQ(Rows(db_, "M_OUTPUTDEV", kTerm).size(), 2u);
    // Outputs of an input expansion device: 6.
    log_.Reset();
    EXPECT_EQ(Restore("OutputDev", "X,I03,6,\"a\",1\r\nX,I03,7,\"b\",1\r\n"), -2);
    EXPECT_EQ(Rows(db_, "M_OUTPUTDEV", kTerm).size(), 1u);
    EXPECT_EQ(ErrorLines(),
              std::vector<std::string>{
                  "MDB_NAME[M_OUTPUTDEV] TERM_ID[QA000200] FILD_NAME[CHID] ROW[2] : 数値範囲不正"});
    // Maintenance cards: ten.
    std::string cards;
    for (int i = 0; i < 11; ++i) {
        cards += text::StrPrintf("X,%08X,\"c\"\r\n", i + 1);
    }
    log_.Reset();
    EXPECT_EQ(Restore("HosyuCard", cards), -2);
    EXPECT_EQ(Rows(db_, "M_HOSYU_CARD", kTerm).size(), 10u);
    EXPECT_EQ(ErrorLines().front(),
              "MDB_NAME[M_HOSYU_CARD] TERM_ID[QA000200] FILD_NAME[SERIAL_NO] ROW[11] : 数値範囲不正");
    // An eleventh card whose serial number fails its own check too: one line for the field.
    cards = cards.substr(0, cards.rfind("X,")) + "X,0000000G,\"c\"\r\n";
    log_.Reset();
    EXPECT_EQ(Restore("HosyuCard", cards), -2);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"MDB_NAME[M_HOSYU_CARD] TERM_ID[QA000200] "
                                                     "FILD_NAME[SERIAL_NO] ROW[11] : 設定内容不正"});
}

TEST_F(RestoreFile, MissingFileNamesItsPathAndTouchesNothing) {
    const backup::CsvFileDesc* d = backup::FindBackupFile("CardDev");
    EXPECT_EQ(backup::RestoreCsvFile(*d, db_, kTerm, ctx_), -1);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"リストアファイル " + SetFile(kTerm, "Carddev.csv") +
                                                     " がオープンできませんでした"});
}

TEST_F(RestoreFile, ClearFirstFailureStopsBeforeAnyLine) {
    db_.Execute("INSERT INTO M_CARDDEV (TERM_ID, ERIA_IDX) VALUES (?, 1)", {kTerm});
    const PlantedFault noDelete = PlantedFault::FailOn(db_, "DELETE", "M_CARDDEV");
    EXPECT_EQ(Restore("CardDev", "X,2\r\n"), -4);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"M_CARDDEV の初期化に失敗しました"});
}

TEST_F(RestoreFile, KihonWithoutTheUploadColumnKeepsTheStoredValue) {
    ASSERT_EQ(Restore("Kihon", "X" + Repeat(",", 48) + ",1"), 0) << ErrorFile();
    const backup::CsvFileDesc* d = backup::FindBackupFile("Kihon");
    std::string header = backup::CsvHeader(*d);
    header = header.substr(0, header.rfind(',')) + "\r\n";
    WriteSetFile(kTerm, d->fileName, header + text::ToCp932("X,0002,\"新~&名\"" + Repeat(",", 46) + ",0"));
    EXPECT_EQ(backup::RestoreCsvFile(*d, db_, kTerm, ctx_), 0) << ErrorFile();
    const std::vector<Row> rows = Rows(db_, "M_KIHON", kTerm);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("AUTO_UPLOAD"), "1");
    EXPECT_EQ(rows[0].at("BUKKEN_NAME"), "新,名");
    EXPECT_EQ(rows[0].at("TENANTO_ID"), "0002");
}

TEST_F(RestoreFile, SignalCodesOfTheOlderLayoutSwapSlots28And29AndABadLineStoresNothing) {
    const backup::CsvFileDesc* d = backup::FindBackupFile("Signal");
    std::string codes;
    for (int n = 1; n <= 64; ++n) {
        codes += text::StrPrintf(",%03d", n);
    }
    std::string header = backup::CsvHeader(*d);
    header = header.substr(0, header.find(",STEP02")) + "\r\n";
    WriteSetFile(kTerm, d->fileName, header + "X" + codes + "\r\n");
    EXPECT_EQ(backup::RestoreCsvFile(*d, db_, kTerm, ctx_), 0);
    std::vector<Row> rows = Rows(db_, "M_SIGNAL", kTerm);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SIGNAL_CODE28"), "029");
    EXPECT_EQ(rows[0].at("SIGNAL_CODE29"), "028");
    // A bad first line: neither it nor the good second one is stored.
    EXPECT_EQ(Restore("Signal", "X,ABC,\r\nX" + codes + "\r\n"), -2);
    rows = Rows(db_, "M_SIGNAL", kTerm);
    EXPECT_EQ(rows[0].at("SIGNAL_CODE1"), "001");
    EXPECT_EQ(rows[0].at("SIGNAL_CODE28"), "029");
}

}  // namespace
