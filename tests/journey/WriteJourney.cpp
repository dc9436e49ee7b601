// Two pages of a terminal's registration edited and written to the terminal by cable; the image the terminal
// stored holds the edits.
#include <gmock/gmock.h>

#include <filesystem>

#include "Journey.h"
#include "platform/sql/Sql.h"
#include "regdata/RegRecord.h"

using ::testing::HasSubstr;

namespace {

constexpr const char* kEditor = "13:警備先情報登録 (";
constexpr std::size_t kRecordBytes = regrec::kRecordBytes;

}  // namespace

TEST_F(Journey, EditTwoPagesAndWriteByCable) {
    SeedUser("opr", "pw", 1);
    SetSetting("COMM", "CommMode", "1");
    SetSetting("COMM", "PortNo", "3");
    StartPeer("termsim", {Tool("quilmar-termsim"), "--link", Folder("com/COM3"), "--store",
                          Folder("stored.bin"), "--trace", Folder("trace.txt")});
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("56", "000123", "WRITE", "0003");

    {
        // The card mode the write needs, as the basic data page keeps it.
        sql::Connection term;
        term.Open(Program("MDB/T56000123.mdb"));
        term.Execute("UPDATE M_KIHON SET CARD_OPEMODE = 1");
    }

    Step("edit the property name on the device configuration page");
    Key({"F2"});
    WaitWindow(kEditor);
    Key({"Tab"});  // from the tree into the page: the property name
    Key({"ctrl+a"});
    Type("RENAMED");
    Key({"F2"});
    Answer("更新");
    WaitFor("the name was not saved", [&] {
        const auto rows = Rows("MDB/T56000123.mdb", "SELECT BUKKEN_NAME FROM M_KIHON", {"BUKKEN_NAME"});
        return !rows.empty() && rows[0][0] == "RENAMED";
    });
    Step("open the basic data page");
    Key({"shift+Tab", "Down", "Down", "Down", "Down", "Down"});  // the tree: down to 基本データ設定
    FindWindow(kEditor);

    Step("edit the line number on the basic data page");
    Key({"Tab", "Tab", "ctrl+a"});  // past the line kind to the terminal's line number
    Type("0311112222");
    Key({"F2"});
    Answer("保存");
    WaitFor("the basic data were not saved", [&] {
        const auto rows = Rows("MDB/T56000123.mdb", "SELECT TELNO FROM M_KIHON", {"TELNO"});
        return !rows.empty() && rows[0][0].find("0311112222") != std::string::npos;
    });
    Key({"Escape"});
    WaitGone(kEditor);

    Step("write the registration by cable");
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"F3"});
    WaitWindow("07:登録データ読込/書込");
    Key({"F8"});
    Answer("確認");
    WaitFor(
        "the terminal did not store the image", [&] { return !ReadFile(Folder("stored.bin")).empty(); },
        60000);
    WaitGone("通信状況");
    WaitWindow("07:登録データ読込/書込");
    Key({"Escape"});
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"Escape"});
    ExitProgram();

    // The basic-data record the terminal received carries both edits where the terminal reads them.
    const std::string image = ReadFile(Folder("stored.bin"));
    ASSERT_EQ(image.size() % kRecordBytes, 0u);
    std::string basic;
    for (std::size_t at = 0; at < image.size(); at += kRecordBytes) {
        if (image.compare(at, 4, "1000") == 0) {
            basic = image.substr(at, kRecordBytes);
        }
    }
    ASSERT_FALSE(basic.empty()) << "no basic-data record was written";
    EXPECT_EQ(basic.substr(4, 8), "56000123");
    EXPECT_EQ(basic.substr(16, 7), "RENAMED");
    EXPECT_EQ(basic.substr(57, 10), "0311112222");
    EXPECT_THAT(ReadFile(Folder("trace.txt")), HasSubstr("R XWED"));
    const auto list = Rows("MDB/KR7720RMT.MDB", "SELECT LAST_WRITEDATE FROM M_TERMINFO", {"LAST_WRITEDATE"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][0].size(), 14u) << "the write is stamped";
}
