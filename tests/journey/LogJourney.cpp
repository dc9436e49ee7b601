// The alarm history and the error log read from the terminal by cable, each saved as CSV and printed to PDF.
#include <gmock/gmock.h>

#include <filesystem>

#include "Journey.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::vector<std::string> PdfFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() == ".pdf") {
            files.push_back(e.path().string());
        }
    }
    return files;
}

}  // namespace

class LogJourney : public Journey {
  protected:
    std::string Trace() const { return ReadFile(Folder("trace.txt")); }

    // Opens a viewer from the terminal menu, waits for its read, saves the CSV and prints every row (the
    // list reached with `toList` from the first field).
    void ReadSaveAndPrint(const std::string& menuKey, const std::string& question, const std::string& viewer,
                          std::size_t reads, std::vector<std::string> toList) {
        Step("read " + viewer);
        WaitWindow("01:送信機毎設定メニュー (");
        Key({menuKey});
        Answer(question);
        WaitFor(
            "the read did not end", [&] { return Count(Trace(), "S END_") >= reads; }, 60000);
        WaitGone("通信状況");
        WaitWindow(viewer);

        Step("save " + viewer + " as CSV");
        Key({"F2"});
        Answer("保存");

        Step("print " + viewer);
        const std::size_t printed = PdfFiles(Folder("pdf")).size();
        toList.insert(toList.end(), {"ctrl+a", "F9"});
        Key(toList);
        Answer("印刷確認");
        WaitFor(
            "no PDF was written", [&] { return PdfFiles(Folder("pdf")).size() > printed; }, 60000);
        WaitWindow(viewer);
        Key({"Escape"});
        WaitGone(viewer);
    }
};

TEST_F(LogJourney, AlarmHistoryAndErrorLogToCsvAndPdf) {
    SeedUser("opr", "pw", 1);
    SetSetting("COMM", "CommMode", "1");
    SetSetting("COMM", "PortNo", "3");
    StartPeer("termsim", {Tool("quilmar-termsim"), "--link", Folder("com/COM3"), "--history-pages", "1",
                          "--errorlog-pages", "1", "--trace", Folder("trace.txt")});
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("12", "345678", "LOGS");
    ReadSaveAndPrint("F7", "発報履歴表示", "11:発報履歴表示 (", 1, {});
    ReadSaveAndPrint("F8", "エラーログ表示", "33:ログ表示 (", 2, {"Tab"});  // past the log kind
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"Escape"});
    ExitProgram();

    // One page of the simulator: one entry each, as the viewers list and save them (CP932 text).
    EXPECT_THAT(ReadFile(Program("RIREKI/12-345678_RIREKI.CSV")), StartsWith("1,PA/GE 00:01,"));
    EXPECT_THAT(ReadFile(Program("ERR/12-345678_ERROR.CSV")), StartsWith("1,PA/GE 00:01,"));
    for (const auto& [file, title] :
         {std::pair{"M_HRIREKI-0001.pdf", "発報履歴"}, {"M_ERRORLOG-0001.pdf", "ログ"}}) {
        const RunResult text = RunCommand({"pdftotext", Folder("pdf/") + file, "-"}, {});
        ASSERT_EQ(text.code, 0) << file;
        EXPECT_THAT(text.out, StartsWith(title)) << file;
        EXPECT_THAT(text.out, HasSubstr("12-345678 LOGS")) << file;
        EXPECT_THAT(text.out, HasSubstr("PA/GE 00:01")) << file;
    }
}
