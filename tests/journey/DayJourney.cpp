// An operator's day with one terminal, on the screens only: the terminal is registered by reading it by cable
// (the terminal simulator's own image, a terminal the system does not know yet), three pages are edited and
// saved (the groups, which a save checks whole as the read left them, the basic data and the terminal's
// contacts), the registration is written back, the terminal is backed up, deleted in the terminal selection,
// restored from the backup and printed in detail. No step may show an error box (each box answered is looked
// at for the error icon, and an error box anywhere else takes the focus every step waits for); the restored
// terminal must equal the one backed up in every table of its database, and every report that has data must
// be printed. A second journey reads and prints a terminal without guard destinations.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Journey.h"
#include "platform/sql/Sql.h"
#include "tools/termsim/DefaultImage.h"

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

constexpr const char* kTermId = "24681357";
constexpr const char* kTermName = "南町試験ビル";
constexpr const char* kTermFile = "MDB/T24681357.mdb";
constexpr const char* kMainMenu = "登録器 メインメニュー";
constexpr const char* kTermMenu = "01:送信機毎設定メニュー";
constexpr const char* kReadWrite = "07:登録データ読込/書込";
constexpr const char* kSelection = "06:送信機選択設定";
constexpr const char* kEditor = "13:警備先情報登録 (";
constexpr const char* kBackup = "03:バックアップ／リストア";
constexpr const char* kPrint = "34:端末印刷";
// A point inside the editor's window: the name cell of output 01 on the terminal's contacts page.
constexpr int kOutput01NameX = 400, kOutput01NameY = 533;
// A stamp older than any the journey makes.
constexpr const char* kOldStamp = "20010203040506";

// Every table of a database: its rows in the order of all their columns, each row its cells.
struct Cell {
    std::string column;
    bool text;  // declared TEXT
    std::string value;
};
using Row = std::vector<Cell>;
using Tables = std::map<std::string, std::vector<Row>>;

Tables AllTables(const std::string& path) {
    sql::Connection db;
    db.OpenReadOnly(path);
    Tables tables;
    sql::Recordset names(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (names.MoveFirst(); !names.IsEOF(); names.MoveNext()) {
        const std::string table = names.Field("name").value_or("");
        sql::Recordset probe(db, "SELECT * FROM \"" + table + "\" LIMIT 0");
        std::string order;
        for (int c = 1; c <= probe.FieldCount(); ++c) {
            order += (c == 1 ? "" : ", ") + std::to_string(c);
        }
        std::set<std::string> texts;
        sql::Recordset types(db, "SELECT name, type FROM pragma_table_info('" + table + "')");
        for (types.MoveFirst(); !types.IsEOF(); types.MoveNext()) {
            if (types.Field("type").value_or("") == "TEXT") {
                texts.insert(types.Field("name").value_or(""));
            }
        }
        sql::Recordset rows(db, "SELECT * FROM \"" + table + "\" ORDER BY " + order);
        std::vector<Row>& out = tables[table];
        for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) {
            Row row;
            for (int c = 0; c < rows.FieldCount(); ++c) {
                const std::string& column = rows.FieldName(c);
                row.push_back({column, texts.count(column) > 0, rows.Field(c).value_or("<null>")});
            }
            out.push_back(std::move(row));
        }
    }
    return tables;
}

// Whether a restore keeps a cell's value. It does not keep the stamps: a restored row is stamped with the
// restore's time and has not been read or written. A NULL text comes back as the empty text, and an input
// contact's two report-destination flags that were NULL come back as 0: each reads the same.
bool SameAfterRestore(const Cell& was, const std::string& is) {
    const std::string& column = was.column;
    if (column == "UPDATE" || column == "READDATE" || column == "WRITEDATE") {
        return true;
    }
    const bool flag = column == "ELECTRICKEY_TUHOSAKI" || column == "GENBACYAKU_TUHOSAKI";
    if (was.value == "<null>" && ((was.text && is.empty()) || (flag && is == "0"))) {
        return true;
    }
    return was.value == is;
}

// Where a restore left `after` different from `before`: a table missing or added, a count of rows, and each
// value of a row it did not keep ("M_KIHON row 1 TELNO: \"031\" became \"032\""), one a line.
std::string Differences(const Tables& before, const Tables& after) {
    std::vector<std::string> found;
    for (const auto& [table, rows] : before) {
        const auto other = after.find(table);
        if (other == after.end()) {
            found.push_back(table + " is missing");
            continue;
        }
        if (other->second.size() != rows.size()) {
            found.push_back(table + " has " + std::to_string(other->second.size()) + " rows, not " +
                            std::to_string(rows.size()));
            continue;
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size() && c < other->second[r].size(); ++c) {
                const Cell& was = rows[r][c];
                const std::string& is = other->second[r][c].value;
                if (!SameAfterRestore(was, is)) {
                    found.push_back(table + " row " + std::to_string(r + 1) + " " + was.column + ": \"" +
                                    was.value + "\" became \"" + is + "\"");
                }
            }
        }
    }
    for (const auto& [table, rows] : after) {
        if (before.count(table) == 0) {
            found.push_back(table + " was added");
        }
    }
    std::string text;
    for (const std::string& line : found) {
        text += line + "\n";
    }
    return text;
}

std::vector<std::string> PdfNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() == ".pdf") {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class DayJourney : public Journey {
  protected:
    // The operator opr logged in, with the cable on COM3 and the terminal simulator behind it; `image` are
    // the simulator's arguments for the image it holds (none: its own).
    void StartWithTerminalOnCable(const std::vector<std::string>& image = {}) {
        SeedUser("opr", "pw", 1);
        SetSetting("COMM", "CommMode", "1");
        SetSetting("COMM", "PortNo", "3");
        std::vector<std::string> argv = {Tool("quilmar-termsim"), "--link",  Folder("com/COM3"), "--store",
                                         Folder("stored.bin"),    "--trace", Folder("trace.txt")};
        argv.insert(argv.end(), image.begin(), image.end());
        StartPeer("termsim", argv);
        StartProgram();
        LogIn("opr", "pw");
    }

    // From the main menu, a read by cable with no terminal selected: the ID read is not registered and is
    // added. Ends on the terminal menu with that terminal selected; the terminal list holds it alone.
    void ReadNewTerminalByCable() {
        Step("read the terminal by cable with none selected");
        Key({"F1"});
        WaitWindow(kTermMenu);
        Key({"F3"});
        WaitWindow(kReadWrite);
        Key({"F7"});
        AnswerUnlessError("確認");
        AnswerUnlessError("確認", "y");  // the ID read is not registered: add it
        WaitGone("通信状況");
        WaitWindow(std::string(kReadWrite) + " (");
        Key({"Escape"});
        WaitWindow(std::string(kTermMenu) + " (");
        ASSERT_EQ(TerminalList(), (std::vector<std::vector<std::string>>{{kTermId, kTermName, "0046", "0"}}));
    }

    std::vector<std::vector<std::string>> TerminalList() const {
        return Rows("MDB/KR7720RMT.MDB", "SELECT * FROM M_TERMINFO",
                    {"TERM_ID", "TERM_NAME", "TENANTO_ID", "TUHO_MODE"});
    }

    // From the main menu, the terminal printed in detail from the terminal selection (F9), each report to a
    // PDF; no error box may show. Ends on the main menu.
    void PrintTerminalInDetail() {
        Step("print the terminal in detail");
        OpenSelection();
        const std::string selection = FindWindow(kSelection);
        Key({"F9"});
        WaitWindow(kPrint);
        Key({"Right"});  // from 一覧 to 詳細
        Key({"Tab"});
        Type(kTermId);
        Key({"Tab", "Tab"});  // past the search button
        Type(kTermId);
        Key({"F1"});
        AnswerUnlessError("印刷", "y");
        // The batch ends by closing the dialog, after an error box when it failed.
        WaitFor(
            "the print did not end",
            [&] {
                if (Shown("エラー") || Shown("中断")) {
                    Fail("the print ended with an error box");
                }
                return !Shown(kPrint) && ActiveWindow() == selection;
            },
            300000);
        WaitWindow(kSelection);
        Key({"Escape"});
        WaitWindow(kTermMenu);
        Key({"Escape"});
    }

    // From the main menu to the terminal selection.
    void OpenSelection() {
        WaitWindow(kMainMenu);
        Key({"F1"});
        WaitWindow(kTermMenu);
        Key({"F1"});
        WaitWindow(kSelection);
    }

    // Ticks the first terminal of the backup/restore screen's list for the folder of the backup set and runs
    // the screen's F2.
    void RunBackupScreen() {
        TickFirstTerminalOfFolder(Folder("backup"));
        Key({"F2"});
    }
};

TEST_F(DayJourney, ReadEditWriteBackUpDeleteRestoreAndPrintATerminal) {
    std::filesystem::create_directories(Folder("backup"));
    StartWithTerminalOnCable();
    ReadNewTerminalByCable();
    if (HasFatalFailure()) {
        return;
    }
    const auto list = TerminalList();
    // The simulator's image, field by field as the terminal holds it.
    EXPECT_EQ(Rows(kTermFile, "SELECT * FROM M_KIHON",
                   {"LINE_KIND", "TELNO", "SUBADDRESS", "PACKET_KAKIN_UMU", "TUHOSAKI_TELNO_A",
                    "TUHOSAKI_SUBADR_E", "TUHOSAKI_COMMFORM_C", "TUHOSAKI_TEIJI_B", "KAISHI_CYAKUSIN_CNT",
                    "ANSER_TELNO6", "TEIJI_JIKOKU", "LINE_CHANGE", "LINE_CHANGE_ANSHO", "KEYBOX_ERIA",
                    "BATTERY_CHECK_JIKOKU", "CARD_OPEMODE", "AUTO_UPLOAD"}),
              (std::vector<std::vector<std::string>>{{"3", "0459876543", "7001", "1", "0120111222", "55", "3",
                                                      "0", "17", "0451110006", "150940", "0", "________", "3",
                                                      "070230", "2", "1"}}));
    EXPECT_EQ(Rows(kTermFile, "SELECT * FROM M_KEIBISAKI ORDER BY KEIBISAKI_NO",
                   {"KEIBISAKI_NO", "TENANTO_ID", "KEIBISAKI_KBN", "KEIBISAKI_NAME", "KYOYU_ERIA1"}),
              (std::vector<std::vector<std::string>>{{"01", "0046", "0", "南町試験ビル1F", "0"},
                                                     {"02", "0047", "1", "南町試験ビル2F", "1"}}));

    Step("edit and save the group page");
    // The read left each group as the terminal holds it; a save checks them all, whichever tab changed.
    {
        sql::Connection list;
        list.Open(Program("MDB/KR7720RMT.MDB"));
        list.Execute(std::string("UPDATE M_TERMINFO SET LAST_UPDATE14 = '") + kOldStamp + "'");
    }
    Key({"F2"});
    WaitWindow(kEditor);
    // The tree's last node, 警備先グループ設定: the page comes up with the tenant groups' list focused on the
    // name of group 1.
    Key({"End"});
    Key({"Down", "Down"});
    Type("TENANT-48");
    Key({"Return"});
    Key({"F2"});
    AnswerUnlessError("保存", "y");
    WaitFor("the groups were not saved and stamped", [&] {
        const auto name =
            Rows(kTermFile, "SELECT GRP_NAME FROM M_TENANTO_GRP WHERE GRP_NO = 3", {"GRP_NAME"});
        const auto stamp =
            Rows("MDB/KR7720RMT.MDB", "SELECT LAST_UPDATE14 FROM M_TERMINFO", {"LAST_UPDATE14"});
        return !name.empty() && name[0][0] == "TENANT-48" && !stamp.empty() && stamp[0][0] != kOldStamp;
    });
    EXPECT_EQ(
        Rows(kTermFile, "SELECT * FROM M_TENANTO_GRP WHERE GRP_NO <= 3 ORDER BY GRP_NO",
             {"GRP_NO", "GRP_NAME", "GRP_ERIA1", "GRP_ERIA2"}),
        (std::vector<std::vector<std::string>>{
            {"1", "TENANT-46", "01", "00"}, {"2", "TENANT-47", "02", "00"}, {"3", "TENANT-48", "00", "00"}}));
    EXPECT_EQ(Rows(kTermFile, "SELECT * FROM M_JYUNKAI_GRP WHERE GRP_ERIA1 <> '00' ORDER BY GRP_NO",
                   {"GRP_NO", "GRP_NAME", "GRP_ERIA1", "GRP_ERIA2"}),
              (std::vector<std::vector<std::string>>{{"2", "JUNKAI-B", "01", "00"},
                                                     {"4", "JUNKAI-D", "02", "00"}}));
    Key({"Escape"});
    WaitGone(kEditor);

    Step("edit and save the basic data page");
    WaitWindow(std::string(kTermMenu) + " (");
    Key({"F2"});
    WaitWindow(kEditor);
    // The tree: past the guard destination list with its two destinations and the shared area, and the
    // system settings, down to 基本データ設定.
    Key({"Down", "Down", "Down", "Down", "Down", "Down"});
    Key({"Tab", "Tab", "ctrl+a"});  // past the line kind to the terminal's line number
    Type("0452223333");
    Key({"F2"});
    AnswerUnlessError("保存");
    WaitFor("the basic data were not saved", [&] {
        const auto rows = Rows(kTermFile, "SELECT TELNO FROM M_KIHON", {"TELNO"});
        return !rows.empty() && rows[0][0] == "0452223333";
    });
    Key({"Escape"});
    WaitGone(kEditor);

    Step("edit and save the terminal's output contacts");
    WaitWindow(std::string(kTermMenu) + " (");
    Key({"F2"});
    std::string editor = WaitWindow(kEditor);
    Key({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"});
    FindWindow(kEditor);
    Click(editor, kOutput01NameX, kOutput01NameY);
    Type("GATE-LOCK");
    Key({"Return"});
    Key({"F2"});
    AnswerUnlessError("更新");
    WaitFor("the output contacts were not saved", [&] {
        const auto rows =
            Rows(kTermFile, "SELECT SETTEN_NAME FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'T01' AND CHID = 1",
                 {"SETTEN_NAME"});
        return !rows.empty() && rows[0][0] == "GATE-LOCK";
    });
    Key({"Escape"});
    WaitGone(kEditor);

    Step("write the registration to the terminal by cable");
    WaitWindow(std::string(kTermMenu) + " (");
    Key({"F3"});
    WaitWindow(std::string(kReadWrite) + " (");
    Key({"F8"});
    AnswerUnlessError("確認");
    WaitFor(
        "the terminal did not store the registration",
        [&] { return ReadFile(Folder("trace.txt")).find("R XWED") != std::string::npos; }, 120000);
    WaitGone("通信状況");
    WaitWindow(std::string(kReadWrite) + " (");
    Key({"Escape"});
    WaitWindow(std::string(kTermMenu) + " (");
    Key({"Escape"});
    const Tables backedUp = AllTables(Program(kTermFile));

    Step("back the terminal up");
    WaitWindow(kMainMenu);
    Key({"F3"});
    WaitWindow(kBackup);
    RunBackupScreen();
    AnswerUnlessError("バックアップ");
    Key({"Escape"});
    WaitGone(kBackup);

    Step("delete the terminal in the terminal selection");
    OpenSelection();
    Key({"F4"});
    AnswerUnlessError("削除", "y");
    WaitFor("the terminal was not deleted",
            [&] { return Rows("MDB/KR7720RMT.MDB", "SELECT TERM_ID FROM M_TERMINFO", {"TERM_ID"}).empty(); });
    EXPECT_FALSE(std::filesystem::exists(Program(kTermFile))) << "the terminal's database outlived it";
    Key({"Escape"});
    WaitWindow(kTermMenu);
    Key({"Escape"});

    Step("restore the terminal");
    WaitWindow(kMainMenu);
    Key({"F3"});
    WaitWindow(kBackup);
    Key({"Right"});  // the restore choice
    RunBackupScreen();
    AnswerUnlessError("リストア", "y");
    AnswerUnlessError("リストア");
    Key({"Escape"});
    WaitGone(kBackup);

    PrintTerminalInDetail();
    ExitProgram();

    EXPECT_EQ(TerminalList(), list);
    const Tables restored = AllTables(Program(kTermFile));
    EXPECT_EQ(Differences(backedUp, restored), "");
    // Every row the restore wrote carries its one time stamp.
    std::set<std::string> stamps;
    for (const auto& [table, rows] : restored) {
        for (const Row& row : rows) {
            for (const Cell& cell : row) {
                if (cell.column == "UPDATE") {
                    stamps.insert(cell.value);
                }
            }
        }
    }
    EXPECT_EQ(stamps.size(), 1u);
    EXPECT_TRUE(
        std::all_of(stamps.begin(), stamps.end(), [](const std::string& s) { return s.size() == 14; }));
    // A PDF per report of the batch that has data: the property, each guard destination, the shared area
    // (destination 02), the basic data, the special data (line and mail), the terminal's contacts, the PINs
    // and both kinds of groups. There are no cards, devices, access controllers or signal codes (Olvar).
    EXPECT_THAT(PdfNames(Folder("pdf")),
                ElementsAreArray({"M_AnshoSet-0001.pdf", "M_Bukken-0001.pdf", "M_JyunkaiGrp-0001.pdf",
                                  "M_KYOYO-0001.pdf", "M_Keibisaki-0001.pdf", "M_Keibisaki-0002.pdf",
                                  "M_Kihon-0001.pdf", "M_TERMIN-0001.pdf", "M_TOKKAIPRINT-0001.pdf",
                                  "M_TOKKAISEN-0001.pdf", "M_TOKMAIL01-0001.pdf", "M_TOKMAIL02-0001.pdf",
                                  "M_TenantGrp-0001.pdf"}));
    const auto log = OperationLog();
    EXPECT_THAT(log, Contains("端末制御|工注読込||正常|opr"));
    EXPECT_THAT(log, Contains("送信機登録|接点入出力(送信機)更新|24681357|正常|opr"));
    EXPECT_THAT(log, Contains("端末制御|工注書込|24681357|正常|opr"));
    EXPECT_THAT(log, Contains(HasSubstr("削除(送信機ID:24681357)")));
}

// A terminal with no guard destination (the simulator's own image without keys 7000-7003) read by cable and
// printed in detail: the batch must go past the reports that find nothing to print, without an error box, and
// print every other report that has data.
TEST_F(DayJourney, ReadAndPrintATerminalWithoutGuardDestinations) {
    {
        std::ofstream image(Folder("image.bin"), std::ios::binary);
        for (const termsim::Bytes& record : termsim::DefaultImage()) {
            const std::string key(record.begin(), record.begin() + 4);
            if (key < "7000" || key > "7003") {
                image.write(reinterpret_cast<const char*>(record.data()),
                            static_cast<std::streamsize>(record.size()));
            }
        }
    }
    StartWithTerminalOnCable({"--records", Folder("image.bin")});
    ReadNewTerminalByCable();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(Rows(kTermFile, "SELECT KEIBISAKI_NO FROM M_KEIBISAKI", {"KEIBISAKI_NO"}),
              std::vector<std::vector<std::string>>{});
    Key({"Escape"});

    PrintTerminalInDetail();
    ExitProgram();

    // The reports of the other journey less the guard destinations, the shared area and both kinds of groups
    // (a group report lists the guard destinations beside the groups: without any it has nothing to print,
    // though the read stored the groups).
    EXPECT_THAT(PdfNames(Folder("pdf")),
                ElementsAreArray({"M_AnshoSet-0001.pdf", "M_Bukken-0001.pdf", "M_Kihon-0001.pdf",
                                  "M_TERMIN-0001.pdf", "M_TOKKAIPRINT-0001.pdf", "M_TOKKAISEN-0001.pdf",
                                  "M_TOKMAIL01-0001.pdf", "M_TOKMAIL02-0001.pdf"}));
    EXPECT_THAT(OperationLog(), Contains("端末制御|工注読込||正常|opr"));
}
