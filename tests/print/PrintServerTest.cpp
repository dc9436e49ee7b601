// Reports handed to a real print server: a cupsd of the test's own whose printers keep what they print. A
// report counts as printed only when the server took its job (a job kept waiting or held is taken); a job the
// server refuses, and a server that cannot be reached, are the print error, and only a server that answers
// that it has no default printer is the missing printer.
#include <memory>

#include "CupsServer.h"
#include "TerminalFixture.h"
#include "print/PrintByKind.h"

namespace {

constexpr const char* kPrinter = "Quilmar_Office";

class PrintServerTest : public TerminalFixture {
  protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        const std::string missing = CupsServer::Missing();
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        ::unsetenv("QUILMAR_PDF_DIR");  // reports go to the print server
        AddTerminal("01000001", "東京本社ビル", 0);
        AddTerminal("01000002", "大阪第二倉庫", 2);
    }
    void TearDown() override {
        client_.reset();
        server_.reset();
        TerminalFixture::TearDown();
    }

    // A new print server in `name` of the test's folder, with one printer that is the default, and the
    // program's CUPS client pointed at it.
    void StartServer(const std::string& name) {
        client_.reset();
        server_ = std::make_unique<CupsServer>(folder_.Root() / name);
        ASSERT_TRUE(server_->Ready()) << server_->Log();
        ASSERT_TRUE(server_->AddDefaultPrinter(kPrinter)) << server_->Log();
        client_ = std::make_unique<UsePrintServer>(server_->Address());
    }

    // The terminal list of both terminals through the dispatcher, as the print screen's 一覧 prints it.
    static int PrintTerminalList() {
        PrintRequest r;
        r.PRINT_KIND = PrintKind::TerminalList;
        r.FROM_TERM_ID = "01000001";
        r.TO_TERM_ID = "01000002";
        return PrintByKind(nullptr, r);
    }

    std::unique_ptr<CupsServer> server_;
    std::unique_ptr<UsePrintServer> client_;
};

TEST_F(PrintServerTest, AReportTheServerTookComesOutWholeWithItsText) {
    StartServer("cups");
    ASSERT_EQ(PrintTerminalList(), 1);
    EXPECT_TRUE(boxes_.Calls().empty());
    ASSERT_TRUE(server_->WaitPrinted(1)) << server_->Log();
    const auto printed = server_->Printed();
    ASSERT_EQ(printed.size(), 1u);
    const std::string bytes = folder_.Read(std::filesystem::relative(printed[0], folder_.Root()));
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos) << "the PDF ends whole";
    // The pages carry text, in Japanese, not drawn shapes.
    const std::string text = PdfText(printed[0].string());
    for (const char* expected : {"東京本社ビル", "大阪第二倉庫", "01-000002"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// A printer that is stopped queues the job, and one that holds every job keeps it: either way the server took
// the report, which is printed as far as the program is concerned.
TEST_F(PrintServerTest, AJobTheServerKeepsForLaterIsTaken) {
    const struct {
        const char* name;
        const char* command;
        std::vector<std::string> args;
        ipp_jstate_t state;
    } cases[] = {
        {"stopped", "cupsdisable", {kPrinter}, IPP_JSTATE_PENDING},
        {"holding", "lpadmin", {"-p", kPrinter, "-o", "job-hold-until-default=indefinite"}, IPP_JSTATE_HELD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.name);
        ASSERT_TRUE(server_->Admin(c.command, c.args)) << server_->Log();
        boxes_.Uninstall();
        ui::test::MessageBoxScript boxes;
        boxes.Install();
        EXPECT_EQ(PrintTerminalList(), 1);
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(server_->Jobs(), std::vector<ipp_jstate_t>{c.state});
        EXPECT_TRUE(server_->Printed().empty());
    }
}

// What the operator is told when the report cannot reach paper: the server's refusal and a server that cannot
// be reached are the print error, with the reason in the report application's line; only a server that says
// it has no default printer sends the operator to set one.
TEST_F(PrintServerTest, AReportTheServerDidNotTakeIsThePrintError) {
    // The report application, recording its one line on standard error.
    const std::string real = std::string(std::getenv("QUILMAR_PROGRAM_DIR")) + "/QuilmarReport";
    ReplaceReportApp("exec \"" + real + "\" \"$@\" 2>>\"$(dirname \"$0\")/report.txt\"");
    const std::string noServer = "127.0.0.1:" + std::to_string(FreeTcpPort());
    const struct {
        const char* name;
        const char* command;  // run on the server, or nothing
        std::vector<std::string> args;
        bool reachable;
        const char* box;
        std::string line;  // in the report application's line; empty when it must not run
    } cases[] = {
        {"refusing",
         "cupsreject",
         {kPrinter},
         true,
         "印刷処理でエラーが発生しました。",
         "exit 6: Quilmar_Office did not take the job: Destination \"Quilmar_Office\" is not accepting "
         "jobs."},
        {"unreachable",
         nullptr,
         {},
         false,
         "印刷処理でエラーが発生しました。",
         "exit 6: the print server " + noServer + " cannot be reached: "},
        {"no-default", "lpadmin", {"-x", kPrinter}, true, "標準のプリンタが設定されていません。", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.name);
        if (c.command != nullptr) {
            ASSERT_TRUE(server_->Admin(c.command, c.args)) << server_->Log();
        }
        std::unique_ptr<UsePrintServer> elsewhere;
        if (!c.reachable) {
            elsewhere = std::make_unique<UsePrintServer>(noServer);
        }
        std::filesystem::remove(folder_.Path("report.txt"));
        boxes_.Uninstall();
        ui::test::MessageBoxScript boxes;
        boxes.Install();

        EXPECT_EQ(PrintTerminalList(), 0);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, c.box);
        const std::string line = folder_.Read("report.txt");
        if (c.line.empty()) {
            EXPECT_EQ(line, "") << "the report application did not run";
        } else {
            EXPECT_NE(line.find(c.line), std::string::npos) << line;
        }
        EXPECT_TRUE(server_->Jobs().empty()) << "no job exists";
        EXPECT_TRUE(server_->Printed().empty());
    }
}

}  // namespace
