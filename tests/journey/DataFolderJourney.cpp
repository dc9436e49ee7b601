// The program started on a data folder of its own (--data-folder, a folder made by quilmar_install), as a
// team's members start it: start-up, a terminal registration, a print to PDF and a backup all read and write
// that folder, a report application put into it is never run, and nothing in the program folder changes.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Journey.h"
#include "platform/text/Text.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Every entry of a folder with its size and time of last change, to see that nothing in it changed.
std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        entries[e.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                     std::to_string(st.st_mtim.tv_sec) + "." +
                                     std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
}

std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(prefix)) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace

TEST_F(Journey, RegisterPrintAndBackUpOnADataFolderApartFromTheProgram) {
    KeepDataApart();
    SeedUser("opr", "pw", 1);  // the program folder's own database has no user: it asks for no login
    SetSetting("DEBUG", "TraceLog", "1");
    std::ofstream(Data("QuilmarReport")) << "#!/bin/sh\ntouch '" << Folder("planted-ran") << "'\n";
    fs::permissions(Data("QuilmarReport"), fs::perms::owner_all);
    fs::create_directories(Folder("backup"));
    const std::map<std::string, std::string> programBefore = Listing(Program());

    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("56", "781234", "DATENORDNER", "0007");

    Step("print the terminal list");
    Key({"F1"});
    WaitWindow("06:送信機選択設定");
    Key({"F9"});
    WaitWindow("34:端末印刷");
    Key({"Tab"});  // from 一覧 to the first ID
    Type("56781234");
    Key({"Tab", "Tab"});  // past the search button
    Type("56781234");
    Key({"F1"});
    AnswerUnlessError("印刷", "y");
    WaitFor(
        "no PDF was written", [&] { return fs::exists(Folder("pdf/M_TERMLIST-0001.pdf")); }, 60000);
    WaitWindow("06:送信機選択設定");
    Key({"Escape"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"Escape"});

    Step("back the terminal up");
    WaitWindow("登録器 メインメニュー");
    Key({"F3"});
    WaitWindow("03:バックアップ／リストア");
    TickFirstTerminalOfFolder(Folder("backup"));
    Key({"F2"});
    AnswerUnlessError("バックアップ");
    Key({"Escape"});
    WaitGone("03:バックアップ／リストア");
    ExitProgram();

    EXPECT_EQ(Rows("MDB/KR7720RMT.MDB", "SELECT * FROM M_TERMINFO", {"TERM_ID", "TERM_NAME", "TENANTO_ID"}),
              (std::vector<std::vector<std::string>>{{"56781234", "DATENORDNER", "0007"}}));
    EXPECT_TRUE(fs::exists(Data("MDB/T56781234.mdb")));
    const std::vector<std::string> log = OperationLog();
    EXPECT_THAT(log, Contains(HasSubstr("システム起動")));
    EXPECT_THAT(log, Contains(HasSubstr("システム終了")));
    std::string debugLog;
    for (const std::string& name : NamesIn(Data(), "DBGLog")) {
        debugLog += ReadFile(Data(name));
    }
    EXPECT_THAT(debugLog, HasSubstr(text::ToCp932("データフォルダ " + Data() + "/")));
    const RunResult text = RunCommand({"pdftotext", Folder("pdf/M_TERMLIST-0001.pdf"), "-"}, {});
    ASSERT_EQ(text.code, 0);
    EXPECT_THAT(text.out, HasSubstr("DATENORDNER"));
    EXPECT_FALSE(fs::exists(Folder("planted-ran"))) << "the report application of the data folder was run";
    EXPECT_FALSE(NamesIn(Folder("backup"), "56781234_").empty());
    EXPECT_EQ(Listing(Program()), programBefore) << "the program folder changed";
}
