// The alarm history and terminal log viewers on Qt's offscreen platform against the terminal simulator on a
// pseudo-terminal, with a real terminal database for the sensor and contact names: the rows decoded from the
// pages, the saved CSV bytes, the refusals before a session, a failed read, and printing the selected rows to
// PDF through the report application.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/CsvFile.h"
#include "db/CDbAccess.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/COutputDevTable.h"
#include "install/PrintDbInstaller.h"
#include "install/SystemDbInstaller.h"
#include "link/CAlarmHistoryViewDlg.h"
#include "link/CCommStatusDlg.h"
#include "link/CErrorLogViewDlg.h"
#include "link/EventText.h"
#include "link/LogPages.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "print/Fillers.h"
#include "tests/support/ReadOnlyFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// One 24-byte entry from its text (shorter texts are padded with "_"), with raw bytes 16-19 when given.
LogEntry Entry(std::string_view cp932, std::array<std::uint8_t, 4> serial = {'_', '_', '_', '_'},
               bool withSerial = false) {
    // Every byte is first set to '_', and then up to the entry's size of the text is copied, so
    // any longer text is cut. When withSerial is set, bytes 16-19 are overwritten afterwards,
    // replacing whatever text stood there.
    LogEntry e;
    e.fill('_');
    std::memcpy(e.data(), cp932.data(), std::min(cp932.size(), e.size()));
    if (withSerial) {
        std::copy(serial.begin(), serial.end(), e.begin() + 16);
    }
    return e;
}

// The first event of the alarm history: guard start by the T01 transmitter.
LogEntry GuardStartEntry() {
    // The fields fill bytes 0-21: time 0-7, "01" 8-9, "T01" 10-12, "61" 13-14, key 15, "____"
    // 16-19, state 20, and a last character 21. The serial {0,0,0,1} replaces bytes 16-19, and the
    // viewer shows it as "00000001".
    return Entry(
        "12140930"
        "01"
        "T01"
        "61"
        "0"
        "____"
        "1"
        "0",
        {0, 0, 0, 1}, true);
}

// The file is read in binary mode, so CR LF pairs and CP932 bytes are compared exactly as written.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogViewFixture : public SessionFixture {
  protected:
    // The base SetUp runs first, since it provides dir_. The terminal database is created and
    // connected before Sensor and Contact write into its tables. CommMode 1 is the default here;
    // the remote-line test sets 0 itself.
    void SetUp() override {
        SessionFixture::SetUp();
        ui::test::TestApp();
        boxes_.Install();
        fs::create_directories(dir_ / "prog" / "MDB");
        ASSERT_EQ(TermDbCreator::CreateTermDb("AB123456"), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb("AB123456"), 1);
        CurrentTermDisplayId = "AB-123456";
        CurrentTermName = "テスト端末";
        Settings.CommMode = 1;
        // Channel 7's name contains a comma, which drives the CSV quoting cases. Channel 8's
        // all-'_' name shows as 名称未登録. Contact 5 is what channel 35 displays.
        Sensor("I02", 7, "入口,東");
        Sensor("I02", 8, "________________________");
        Contact("I02", 5, "回転灯");
    }
    // Leftover modal hooks are cleared first, so a handler that no dialog consumed cannot answer a
    // later test's dialog. The database is disconnected before the base teardown.
    void TearDown() override {
        ui::test::ModalHook::Clear();
        CDbAccess::DisconnectTermDb();
        SessionFixture::TearDown();
    }
    // InitRecord sets the record's defaults before the key and name are filled in. ASSERT_EQ
    // inside this void helper records a fatal failure and leaves only the helper, not the test.
    static void Sensor(const char* device, int channel, const char* name) {
        INPUTDEV_REC rec;
        CInputDevTable().InitRecord(&rec);
        rec.TERM_ID = "AB123456";
        rec.SOUCHI_ID = device;
        rec.CHID = static_cast<std::uint8_t>(channel);
        rec.SENCER_NAME = name;
        ASSERT_EQ(CInputDevTable().WriteRecord(&rec), 1);
    }
    static void Contact(const char* device, int channel, const char* name) {
        OUTPUTDEV_REC rec;
        COutputDevTable().InitRecord(&rec);
        rec.TERM_ID = "AB123456";
        rec.SOUCHI_ID = device;
        rec.CHID = static_cast<std::uint8_t>(channel);
        rec.SETTEN_NAME = name;
        ASSERT_EQ(COutputDevTable().WriteRecord(&rec), 1);
    }
    // The entries as the simulator's entry file.
    std::string EntriesFile(const std::string& name, const std::vector<LogEntry>& entries) const {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        for (const LogEntry& e : entries) {
            out.write(reinterpret_cast<const char*>(e.data()), static_cast<std::streamsize>(e.size()));
        }
        return path;
    }
    // Opens the viewer and waits for its read to end.
    void OpenAndRead(CLogViewDlg& dlg) {
        dlg.SetSessionTimeScale(scale_);
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.ShowWindow(true);
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg.Session() != nullptr; }, 10000)) << "no read started";
        EXPECT_FALSE(dlg.IsWindowEnabled());
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg.Session() == nullptr; }, 30000));
        EXPECT_TRUE(dlg.IsWindowEnabled());
    }
    // The next error dialog: its message and detail, closed with OK.
    static void CatchErrorDialog(std::string& message, std::string& detail) {
        ui::test::ModalHook::Push([&message, &detail](ui::Dialog& d) {
            auto& error = dynamic_cast<CErrorDlg&>(d);
            message = error.m_strMessage;
            detail = error.m_strDetail;
            error.EndDialog(ui::IDOK);
        });
    }
    // The control at id is assumed to be a CSpreadSheet; the pointer cast is dereferenced
    // unchecked.
    static ui::CSpreadSheet& Grid(CLogViewDlg& dlg, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(dlg.GetDlgItem(id));
    }
    // Columns and rows are 1-based, and GetCellText takes the column before the row.
    static std::vector<std::string> Row(ui::CSpreadSheet& grid, int row) {
        std::vector<std::string> cells;
        for (int col = 1; col <= grid.GetColumnCount(); ++col) {
            cells.push_back(grid.GetCellText(col, row));
        }
        return cells;
    }

    ui::test::MessageBoxScript boxes_;
};

// --- event texts and entry decoding ---

using EventTextTest = LogViewFixture;

// 158 is the expected number of rows in the event text table. The cases show that a known channel
// with an unknown key ('Z') gives an empty text rather than a name.
TEST_F(EventTextTest, TableCodesAndNames) {
    EXPECT_EQ(EventTextTable().size(), 158u);
    struct Case {
        const char* channel;
        char key;
        const char* device;
        const char* text;
    };
    const Case cases[] = {
        {"07", '1', "I02", "入口,東(発生)"},         // sensor channel: its name in front
        {"08", '1', "I02", "名称未登録(発生)"},      // a name of "_" only
        {"09", '3', "I02", "名称未登録(閉塞開始)"},  // no row for the channel
        {"35", '1', "I02", "回転灯(ON)"},            // channels 31-60 are contacts 1-30
        {"60", '0', "I02", "名称未登録(OFF)"},
        {"61", '0', "T01", "警備開始"},
        {"61", 'Z', "T01", ""},  // no such row
        {"63", 'N', "T01", "防犯ルート６部分解除"},
        {"95", '1', "T01", "登録音章名称(送出)"},
        {"B0", '2', "T01", "既着信"},
        {"00", '0', "T01", ""},  // channel 0 is not a sensor
        {"61", '1', "T01", "警備解除"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatEventText(c.channel, c.key, c.device), c.text) << c.channel << c.key;
    }
}

TEST_F(EventTextTest, HistoryRowColumns) {
    const HistoryEntry e = Entry(
        "12140930"
        "01"
        "I02"
        "07"
        "1"
        "____"
        "A"
        "3",
        {0x00, 0x1A, 0x2B, 0xFF}, true);
    // The row number is formatted as four digits (6 gives "0006"). The time "12140930" becomes
    // "12/14 09:30". Bytes 16-19 show as eight hex digits, and the state 'A' shows with its text.
    const auto row = HistoryRowTexts(e, 6);
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.end()),
              (std::vector<std::string>{"0006", "12/14 09:30", "01", "I02", "07", "1 入口,東(発生)",
                                        "001A2BFF", "A:通報中止", "3"}));
    struct Case {
        std::uint8_t state;
        const char* text;
    };
    // Only digits and upper-case 'A' have state texts here. 'B', a blank and lower-case 'a' all
    // fall back to "----".
    for (const Case& c : {Case{'0', "0:通報待ち"}, Case{'9', "9:センサ連続"}, Case{'A', "A:通報中止"},
                          Case{'B', "----"}, Case{' ', "----"}, Case{'a', "----"}}) {
        EXPECT_STREQ(ReportStateText(c.state), c.text) << c.state;
    }
    // An unknown event shows its key and a blank only.
    EXPECT_EQ(HistoryRowTexts(Entry("12140930"
                                    "01"
                                    "T01"
                                    "61"
                                    "Z"),
                              1)[5],
              "Z ");
}

TEST_F(EventTextTest, LogEntryOperatorsAndKinds) {
    struct Case {
        const char* entry;
        const char* op;
    };
    // The operator code is taken from bytes 8-10. Known codes gain ":" and a name, while R05,
    // which has no name, shows alone.
    for (const Case& c : {Case{"12140930R00", "R00:センタ"}, Case{"12140930R01", "R01:登録機"},
                          Case{"12140930CXX", "CXX:ｱｸｾｽｺﾝﾄﾛｰﾗ"}, Case{"12140930SXX", "SXX:スケジューラ"},
                          Case{"12140930R05", "R05"}}) {
        EXPECT_EQ(ErrorLogOperator(Entry(c.entry)), c.op) << c.entry;
    }
    // Kind characters and the kinds that list them: all, calls, registration/control, errors, other.
    struct KindCase {
        char kind;
        std::array<bool, 5> listed;
    };
    // The kind character at byte 11 maps '0', '1' and '2' to calls, registration/control and
    // errors. '3', a blank and '_' all go to other. Kind 0 lists every entry, and kind -1 lists
    // none.
    for (const KindCase& c :
         {KindCase{'0', {true, true, false, false, false}}, KindCase{'1', {true, false, true, false, false}},
          KindCase{'2', {true, false, false, true, false}}, KindCase{'3', {true, false, false, false, true}},
          KindCase{' ', {true, false, false, false, true}},
          KindCase{'_', {true, false, false, false, true}}}) {
        LogEntry e = Entry("12140930T01");
        e[11] = static_cast<std::uint8_t>(c.kind);
        for (int kind = 0; kind < 5; ++kind) {
            EXPECT_EQ(ErrorLogKindLists(kind, e), c.listed[static_cast<std::size_t>(kind)]) << c.kind << kind;
        }
        EXPECT_FALSE(ErrorLogKindLists(-1, e));
    }
    // An error log entry counts as empty when it is all '_' or all zero bytes. An all-zero history
    // entry does not count as empty.
    EXPECT_TRUE(IsEmptyErrorLogEntry(Entry("_")));
    LogEntry zero{};
    EXPECT_TRUE(IsEmptyErrorLogEntry(zero));
    EXPECT_FALSE(IsEmptyHistoryEntry(zero));
}

// A field is quoted only when it holds a comma, a double quote, LF or CR, and inner quotes are
// doubled. CsvFileBytes ends every row with CR LF and converts it to CP932.
TEST(CsvFileTest, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CsvField("plain 名前"), "plain 名前");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvField("cr\r"), "\"cr\r\"");
    EXPECT_EQ(CsvFileBytes({{"1", "ソ,表"}, {"2", "x"}}), text::ToCp932("1,\"ソ,表\"") + "\r\n2,x\r\n");
}

// --- alarm history viewer ---

class AlarmHistoryViewTest : public LogViewFixture {
  protected:
    // The dialog is destroyed while the terminal database is still connected.
    void TearDown() override {
        dlg_.DestroyWindow();
        LogViewFixture::TearDown();
    }
    // Two pages: two events and two empty entries, then a sensor event with a comma in its name.
    std::string History() const {
        return EntriesFile("history.bin", {GuardStartEntry(),
                                           Entry("12140931"
                                                 "01"
                                                 "T01"
                                                 "61"
                                                 "1"
                                                 "____"
                                                 "1"
                                                 "0",
                                                 {0, 0, 0, 2}, true),
                                           Entry("_"), Entry("_"),
                                           Entry("12141005"
                                                 "02"
                                                 "I02"
                                                 "07"
                                                 "1"
                                                 "____"
                                                 "A"
                                                 "3",
                                                 {0x00, 0x1A, 0x2B, 0xFF}, true),
                                           Entry("12141006"
                                                 "02"
                                                 "I02"
                                                 "35"
                                                 "1"
                                                 "____"
                                                 "B"
                                                 "0",
                                                 {0, 0, 0, 3}, true)});
    }

    CAlarmHistoryViewDlg dlg_{nullptr, PrintAlarmHistoryRows};
};

TEST_F(AlarmHistoryViewTest, ListsTheEventsAndSavesThemAsCsv) {
    StartSim({"--history", History()}, false);
    OpenAndRead(dlg_);
    EXPECT_EQ(dlg_.GetWindowText(), "11:発報履歴表示 (OLVARモード)");
    EXPECT_EQ(ui::test::ReadControl(dlg_, ids::IDC_TERM_ID).text, "AB-123456");
    // The trace shows one LGDA per page of the two-page file, each followed by an ANSE, then END_
    // and its ANSE.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"R LGDR", "S ANSE", "S LGDA", "R ANSE", "S LGDA", "R ANSE",
                                                 "S END_", "R ANSE"}));
    ui::CSpreadSheet& grid = Grid(dlg_, CAlarmHistoryViewDlg::IDC_GRID);
    ASSERT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"0001", "12/14 09:30", "01", "T01", "61", "0 警備開始",
                                                      "00000001", "1:通報終了", "0"}));
    EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{"0005", "12/14 10:05", "02", "I02", "07",
                                                      "1 入口,東(発生)", "001A2BFF", "A:通報中止", "3"}));
    // Column 6 of row 4 shows channel 35 as contact 5's name. Its state 'B' has no text, so column
    // 8 shows "----".
    EXPECT_EQ(grid.GetCellText(6, 4), "1 回転灯(ON)");
    EXPECT_EQ(grid.GetCellText(8, 4), "----");
    EXPECT_TRUE(ui::test::ReadControl(dlg_, ids::IDC_SAVE).enabled);
    EXPECT_TRUE(ui::test::ReadControl(dlg_, ids::IDC_PRINT).enabled);
    ui::test::SaveScreenshot(dlg_, (dir_ / "history.png").string());

    // An old file of the same name is replaced whole.
    fs::create_directories(dir_ / "prog" / "RIREKI");
    const fs::path saved = dir_ / "prog" / "RIREKI" / "AB-123456_RIREKI.CSV";
    // The old file is longer than nothing and ends in "\n". The exact CSV comparison below proves
    // no old byte is left after the new content.
    std::ofstream(saved) << "old content that is longer than nothing\n";
    ui::test::PressKey(dlg_, ui::Key::F2);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "発報履歴を保存しました。");
    EXPECT_EQ(boxes_.Calls()[0].caption, "保存");
    EXPECT_EQ(ReadFile(saved),
              text::ToCp932("1,12/14 09:30,01,T01,61,0 警備開始,00000001,1:通報終了,0\r\n"
                            "2,12/14 09:31,01,T01,61,1 警備解除,00000002,1:通報終了,0\r\n"
                            "3,12/14 10:05,02,I02,07,\"1 入口,東(発生)\",001A2BFF,A:通報中止,3\r\n"
                            "4,12/14 10:06,02,I02,35,1 回転灯(ON),00000003,----,0\r\n"));
    // A count of 1 means only the CSV is in RIREKI; no temporary file from the save remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(saved.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(AlarmHistoryViewTest, TheLongestStateShowsWhole) {
    // The 24-byte name together with key 'B', which gives "(連続センサON)", makes the widest event
    // text. FindClippedText then reports any control whose text does not fit.
    Sensor("I02", 9, "正面玄関通用口東側センサ");  // a name of the full 24 bytes
    StartSim({"--history", EntriesFile("long.bin", {Entry("12141005"
                                                          "02"
                                                          "I02"
                                                          "09"
                                                          "B"
                                                          "____"
                                                          "A"
                                                          "3",
                                                          {0x00, 0x1A, 0x2B, 0xFF}, true)})},
             false);
    OpenAndRead(dlg_);
    ASSERT_EQ(Grid(dlg_, CAlarmHistoryViewDlg::IDC_GRID).GetRowCount(), 1);
    EXPECT_NE(Grid(dlg_, CAlarmHistoryViewDlg::IDC_GRID)
                  .GetCellText(6, 1)
                  .find("正面玄関通用口東側センサ(連続センサON)"),
              std::string::npos);
    const auto clipped = ui::test::FindClippedText(dlg_);
    EXPECT_TRUE(clipped.empty()) << ui::test::Describe(clipped);
}

TEST_F(AlarmHistoryViewTest, ANoPageReadGivesAnEmptyListThatSavesAnEmptyFile) {
    // With zero pages the read still succeeds. Save stays usable and writes a file of zero bytes.
    StartSim({"--history-pages", "0"}, false);
    OpenAndRead(dlg_);
    EXPECT_EQ(Grid(dlg_, CAlarmHistoryViewDlg::IDC_GRID).GetRowCount(), 0);
    ui::test::PressKey(dlg_, ui::Key::F2);
    EXPECT_EQ(ReadFile(dir_ / "prog" / "RIREKI" / "AB-123456_RIREKI.CSV"), "");
}

TEST_F(AlarmHistoryViewTest, AFailedSaveSaysSoAndLeavesNothingBehind) {
    StartSim({"--history", History()}, false);
    OpenAndRead(dlg_);
    // The file's place is taken by a folder that is not empty: the rename over it fails.
    const fs::path saved = dir_ / "prog" / "RIREKI" / "AB-123456_RIREKI.CSV";
    // A folder with content sits at the CSV's path, so the save fails. The count afterwards shows
    // that only that folder remains in RIREKI, with no temporary file beside it.
    fs::create_directories(saved / "inside");
    ui::test::PressKey(dlg_, ui::Key::F2);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "保存異常。発報履歴を保存出来ません。");
    EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
    EXPECT_EQ(std::distance(fs::directory_iterator(saved.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(AlarmHistoryViewTest, PrintsTheHighlightedRowsAfterAsking) {
    const fs::path prog = dir_ / "prog";
    install::PrintDbInstaller::Install(prog);
    install::SystemDbInstaller::Install(prog);
    // The report application is linked in from the folder named by QUILMAR_PROGRAM_DIR, and F9
    // prints through it. The first F9, with no row selected, only asks for a selection.
    fs::create_symlink(fs::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport",
                       prog / "QuilmarReport");
    CurrentTerminal.TERM_NAME = "テスト端末";
    StartSim({"--history", History()}, false);
    OpenAndRead(dlg_);

    ui::test::PressKey(dlg_, ui::Key::F9);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷する行を１行以上選択してください");

    // A click on one row; a shift-click on another takes the rows between; a control-click adds one.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> clicks;  // row, 0 plain or 1 shift or 2 control held
        const char* question;
        std::vector<const char*> printed;
        std::vector<const char*> left;
    };
    const Case cases[] = {
        {"one row",
         {{3, 0}},
         "1行選択されました。印刷してもよろしいですか？",
         {"001A2BFF"},
         {"警備開始", "警備解除", "回転灯"}},
        {"a range taken with shift",
         {{1, 0}, {3, 1}},
         "3行選択されました。印刷してもよろしいですか？",
         {"警備開始", "警備解除", "001A2BFF"},
         {"回転灯"}},
        {"a range upwards and a row added with control",
         {{3, 0}, {2, 1}, {4, 2}},
         "3行選択されました。印刷してもよろしいですか？",
         {"警備解除", "001A2BFF", "回転灯"},
         {"警備開始"}},
    };
    // pass gives each case its own PDF folder, so exactly one new PDF can be found per case.
    int pass = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdfDir = dir_ / ("pdf" + std::to_string(++pass));
        fs::create_directories(pdfDir);
        ::setenv("QUILMAR_PDF_DIR", pdfDir.c_str(), 1);
        for (const auto& [row, held] : c.clicks) {
            const int id = CAlarmHistoryViewDlg::IDC_GRID;
            // Clicks go to column 2. In the third case, row 3 then a shift-click on row 2 select
            // rows 2-3, and a control-click adds row 4, making 3 rows.
            EXPECT_TRUE(held == 0 ? ui::test::ClickGridCell(dlg_, id, 2, row)
                                  : ui::test::ClickGridCellHolding(
                                        dlg_, id, 2, row,
                                        held == 1 ? ui::test::Held::Shift : ui::test::Held::Control));
        }
        // The first F9 is answered No, which must ask the question and write no PDF. Only the
        // second F9, answered Yes, produces the one PDF checked below.
        const std::size_t asked = boxes_.Calls().size();
        boxes_.Answer(ui::IDNO);
        ui::test::PressKey(dlg_, ui::Key::F9);
        ASSERT_EQ(boxes_.Calls().size(), asked + 1);
        EXPECT_EQ(boxes_.Calls()[asked].text, c.question);
        EXPECT_EQ(boxes_.Calls()[asked].caption, "印刷確認");
        EXPECT_TRUE(fs::is_empty(pdfDir)) << "No prints nothing";

        boxes_.Answer(ui::IDYES);
        ui::test::PressKey(dlg_, ui::Key::F9);
        ::unsetenv("QUILMAR_PDF_DIR");
        std::vector<fs::path> pdfs;
        for (const auto& e : fs::directory_iterator(pdfDir)) {
            pdfs.push_back(e.path());
        }
        ASSERT_EQ(pdfs.size(), 1u);
        const std::string txt = (dir_ / "report.txt").string();
        // pdftotext turns the PDF into text. The row texts are searched in it: the selected rows
        // must appear and the others must not. The I02 row is recognised by its serial "001A2BFF".
        ASSERT_EQ(std::system(("pdftotext -layout '" + pdfs[0].string() + "' '" + txt + "'").c_str()), 0);
        const std::string printed = ReadFile(txt);
        for (const char* text : c.printed) {
            EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
        }
        for (const char* text : c.left) {
            EXPECT_EQ(printed.find(text), std::string::npos) << "not highlighted: " << text;
        }
    }
}

TEST_F(AlarmHistoryViewTest, AFailedReadIsShownAndLeavesSaveAndPrintOff) {
    // With LGDR unanswered, the read fails with 伝送異常. Save and print stay off, and the list stays
    // empty.
    StartSim({"--fault", "answer:LGDR=SILENT"}, false);
    std::string message, detail;
    CatchErrorDialog(message, detail);
    OpenAndRead(dlg_);
    EXPECT_EQ(message, "発報履歴の読込みに失敗しました。");
    EXPECT_EQ(detail, "伝送異常");
    EXPECT_EQ(Grid(dlg_, CAlarmHistoryViewDlg::IDC_GRID).GetRowCount(), 0);
    EXPECT_FALSE(ui::test::ReadControl(dlg_, ids::IDC_SAVE).enabled);
    // F2 and F9 do nothing while their buttons are off, and Enter in the list does not close the viewer.
    Grid(dlg_, CAlarmHistoryViewDlg::IDC_GRID).SetFocus();
    // Focus is in the grid, so Enter is tested there. No message box may appear, and the dialog
    // must not end.
    for (const ui::Key key : {ui::Key::F2, ui::Key::F9, ui::Key::Enter}) {
        ui::test::PressKey(dlg_, key);
    }
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_FALSE(dlg_.IsEnded());
    EXPECT_FALSE(fs::exists(dir_ / "prog" / "RIREKI" / "AB-123456_RIREKI.CSV"));
}

TEST_F(AlarmHistoryViewTest, ARemoteLineRefusesAMissingOrUnsafeNumberBeforeTheSession) {
    // CommMode 0 makes the viewer check the stored line number before any session. An empty number
    // and one containing ";" are each refused with their own message.
    Settings.CommMode = 0;
    struct Case {
        const char* telno;
        const char* message;
    };
    for (const Case& c : {Case{"", "接続回線番号が設定されていません。"},
                          Case{"03-1234;ATH", "接続回線番号が正しくありません。"}}) {
        KIHON_REC kihon;
        CKihonTable().InitRecord(&kihon);
        kihon.TERM_ID = "AB123456";
        kihon.TELNO = c.telno;
        ASSERT_EQ(CKihonTable().WriteRecord(&kihon), 1);
        // A new default-built viewer is made for each stored number. RunUntil waits because the
        // refusal arrives after Create returns.
        CAlarmHistoryViewDlg dlg;
        ASSERT_TRUE(dlg.Create(nullptr));
        const std::size_t before = boxes_.Calls().size();
        ASSERT_TRUE(ui::test::RunUntil([&] { return boxes_.Calls().size() > before; }, 5000)) << c.telno;
        EXPECT_EQ(boxes_.Calls().back().text, c.message);
        EXPECT_EQ(dlg.Session(), nullptr) << c.telno;
        EXPECT_FALSE(dlg.IsEnded()) << "the viewer stays open";
        dlg.DestroyWindow();
    }
}

// --- terminal log viewer ---

class ErrorLogViewTest : public LogViewFixture {
  protected:
    void TearDown() override {
        dlg_.DestroyWindow();
        LogViewFixture::TearDown();
    }
    // Six entries, one of them empty, give 5 rows. The third entry's comma and quotes exercise CSV
    // quoting, and its R05 has no operator name.
    std::string Log() const {
        return EntriesFile("log.bin", {Entry("12140900R010CALL OUT    "), Entry("12140901T012LINE ERROR  "),
                                       Entry("12140902R051SET,\"A\"     "), Entry("_"),
                                       Entry("12140903SXX3SCHEDULE    "), Entry("12140904CXX2DOOR ERROR  ")});
    }
    // After changing the selection, the kind handler is called directly, as a user's choice would,
    // so the list is filtered again.
    void ChooseKind(int index) {
        dynamic_cast<ui::ComboBox*>(dlg_.GetDlgItem(CErrorLogViewDlg::IDC_KIND))->SetCurSel(index);
        dlg_.OnKindSelected();
    }

    CErrorLogViewDlg dlg_{nullptr, PrintErrorLogRows};
};

TEST_F(ErrorLogViewTest, ListsByKindAndSavesEveryEntry) {
    StartSim({"--errorlog", Log()}, false);
    OpenAndRead(dlg_);
    EXPECT_EQ(dlg_.GetWindowText(), "33:ログ表示 (OLVARモード)");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CErrorLogViewDlg::IDC_KIND).items,
              (std::vector<std::string>{"全て", "発信・着信LOG", "登録・制御LOG", "エラーLOG", "その他"}));
    ui::CSpreadSheet& grid = Grid(dlg_, CErrorLogViewDlg::IDC_GRID);
    ASSERT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"0001", "12/14 09:00", "R01:登録機", "CALL OUT    "}));
    EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{"0003", "12/14 09:02", "R05", "SET,\"A\"     "}));
    ui::test::SaveScreenshot(dlg_, (dir_ / "errorlog.png").string());

    // The filtered list numbers its rows from 1 ("0001", "0002") rather than by the entry's
    // position in the log.
    ChooseKind(kLogErrors);
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"0001", "12/14 09:01", "T01:送信機", "LINE ERROR  "}));
    EXPECT_EQ(Row(grid, 2),
              (std::vector<std::string>{"0002", "12/14 09:04", "CXX:ｱｸｾｽｺﾝﾄﾛｰﾗ", "DOOR ERROR  "}));
    ChooseKind(kLogOther);
    ASSERT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetCellText(3, 1), "SXX:スケジューラ");

    // The save takes every entry, whatever the list shows.
    ui::test::PressKey(dlg_, ui::Key::F2);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "エラーログを保存しました。");
    EXPECT_EQ(ReadFile(dir_ / "prog" / "ERR" / "AB-123456_ERROR.CSV"),
              text::ToCp932("1,12/14 09:00,R01:登録機,CALL OUT    \r\n"
                            "2,12/14 09:01,T01:送信機,LINE ERROR  \r\n"
                            "3,12/14 09:02,R05,\"SET,\"\"A\"\"     \"\r\n"
                            "4,12/14 09:03,SXX:スケジューラ,SCHEDULE    \r\n"
                            "5,12/14 09:04,CXX:ｱｸｾｽｺﾝﾄﾛｰﾗ,DOOR ERROR  \r\n"));
    // Enter in the kind list does not close the viewer.
    dlg_.GetDlgItem(CErrorLogViewDlg::IDC_KIND)->SetFocus();
    ui::test::PressKey(dlg_, ui::Key::Enter);
    EXPECT_FALSE(dlg_.IsEnded());
}

// A kind is chosen while the read is still running. When the read ends, the kind is back at "all"
// and all 5 entries are listed.
TEST_F(ErrorLogViewTest, AReadSetsTheKindBackToAll) {
    StartSim({"--errorlog", Log()}, false);
    dlg_.SetSessionTimeScale(scale_);
    ASSERT_TRUE(dlg_.Create(nullptr));
    ChooseKind(kLogCalls);
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_.Session() != nullptr; }, 10000));
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_.Session() == nullptr; }, 30000));
    EXPECT_EQ(ui::test::ReadControl(dlg_, CErrorLogViewDlg::IDC_KIND).selected, kLogAll);
    EXPECT_EQ(Grid(dlg_, CErrorLogViewDlg::IDC_GRID).GetRowCount(), 5);
}

TEST_F(ErrorLogViewTest, ARefusedRequestIsShownWithItsDetail) {
    // An ANSE2 answer to LGNR fails the read with the detail 認証エラー, and print stays off.
    StartSim({"--fault", "answer:LGNR=ANSE2"}, false);
    std::string message, detail;
    CatchErrorDialog(message, detail);
    OpenAndRead(dlg_);
    EXPECT_EQ(message, "エラーログの読込みに失敗しました。");
    EXPECT_EQ(detail, "認証エラー");
    EXPECT_FALSE(ui::test::ReadControl(dlg_, ids::IDC_PRINT).enabled);
}

// --- a save over a file an administrator made read-only ---

struct ReadOnlySaveCase {
    const char* name;
    bool history;      // else the terminal log
    const char* file;  // in the program folder
    const char* message;
};

class ReadOnlySaveTest : public LogViewFixture, public ::testing::WithParamInterface<ReadOnlySaveCase> {};

// A file made read-only must be left unchanged by the save, which is refused with an error icon.
// The folder count of 1 shows that no other file was written beside it.
TEST_P(ReadOnlySaveTest, FailsAsAFileThatCannotBeOpenedAndLeavesIt) {
    const ReadOnlySaveCase& c = GetParam();
    const fs::path saved = dir_ / "prog" / c.file;
    fs::create_directories(saved.parent_path());
    std::ofstream(saved, std::ios::binary) << "1,an earlier save of 2031/04/26\r\n";
    const ReadOnlyFile kept(saved);
    std::unique_ptr<CLogViewDlg> dlg;
    if (c.history) {
        dlg = std::make_unique<CAlarmHistoryViewDlg>(nullptr, PrintAlarmHistoryRows);
        StartSim({"--history", EntriesFile("history.bin", {GuardStartEntry()})}, false);
    } else {
        dlg = std::make_unique<CErrorLogViewDlg>(nullptr, PrintErrorLogRows);
        StartSim({"--errorlog", EntriesFile("log.bin", {Entry("12140900R010CALL OUT    ")})}, false);
    }
    OpenAndRead(*dlg);
    ui::test::PressKey(*dlg, ui::Key::F2);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, c.message);
    EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
    EXPECT_EQ(boxes_.Calls()[0].icon, ui::mb::IconError);
    EXPECT_TRUE(kept.Unchanged());
    EXPECT_EQ(std::distance(fs::directory_iterator(saved.parent_path()), fs::directory_iterator()), 1)
        << "nothing is written beside it";
    dlg->DestroyWindow();
}

// One case per viewer, each with its own CSV path and failure message.
INSTANTIATE_TEST_SUITE_P(Viewers, ReadOnlySaveTest,
                         ::testing::Values(ReadOnlySaveCase{"AlarmHistory", true,
                                                            "RIREKI/AB-123456_RIREKI.CSV",
                                                            "保存異常。発報履歴を保存出来ません。"},
                                           ReadOnlySaveCase{"ErrorLog", false, "ERR/AB-123456_ERROR.CSV",
                                                            "保存異常。エラーログを保存出来ません。"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
