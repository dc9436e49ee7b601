// Reports handed to a real print server: a cupsd of the test's own whose printers keep what they print. A
// report counts as printed only when the server took its job (a job kept waiting or held is taken); a job the
// server refuses, a server that cannot be reached or fails the lookup (servers of the test's own that hang
// up, answer an HTTP error or never answer) are the print error, and only a server that answers that it has
// no default printer is the missing printer. No password is ever asked for.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "CupsServer.h"
#include "FailingHttpServer.h"
#include "TerminalFixture.h"
#include "core/TimeStamp.h"
#include "platform/os/Clock.h"
#include "platform/ui/BusyWait.h"
#include "print/PrintByKind.h"
#include "support/ForkedChild.h"

namespace {

constexpr const char* kPrinter = "Quilmar_Office";

// Two terminals, reports handed to the print server, and the ways to run the report application.
class PrintServerFixture : public TerminalFixture {
  protected:
    void SetUp() override {
        TerminalFixture::SetUp();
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

    // The report application on its own, on the terminal list's work table with one row, its standard error
    // kept.
    std::pair<int, std::string> RunReportApp() {
        FillTerminalListTable();
        os::Process run;
        if (!run.Start(ReportApp(), ReportArgs(), os::Process::Errors::Keep) || !run.Wait(120000)) {
            return {-1, run.Error()};
        }
        return {run.ExitCode(), run.ErrorOutput()};
    }

    // The report application as when the program was started from a shell: in a session of its own whose
    // controlling terminal is a pseudo-terminal, its standard streams on it. The exit code (-1 when it had
    // not ended within two minutes and was killed: it waited on the terminal) and what the terminal showed.
    std::pair<int, std::string> RunReportAppOnATerminal() {
        FillTerminalListTable();
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            return {-2, "no pseudo-terminal"};
        }
        // Everything the child needs is made before the fork: it only calls what is safe after one.
        const std::string tty = ::ptsname(master);
        const std::string program = ReportApp();
        std::vector<std::string> args = ReportArgs();
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ForkedChild child([&]() -> int {
            ::setsid();
            const int fd = ::open(tty.c_str(), O_RDWR);
            if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) {
                return 126;
            }
            ::dup2(fd, STDIN_FILENO);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::execv(program.c_str(), argv.data());
            return 127;
        });
        std::string shown;
        const auto read = [&] {
            pollfd p{master, POLLIN, 0};
            char buffer[4096];
            ssize_t n = 0;
            while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0 &&
                   (n = ::read(master, buffer, sizeof buffer)) > 0) {
                shown.append(buffer, static_cast<std::size_t>(n));
            }
        };
        os::PollUntil(120000, 20, [&] {
            read();
            return child.Ended();
        });
        const int code = child.Wait(0);
        read();
        ::close(master);
        return {code, shown};
    }

    std::string DebugLog() const { return folder_.Read(FormatTime("DBGLog%Y%m%d.LOG", LocalNow())); }

    std::unique_ptr<CupsServer> server_;
    std::unique_ptr<UsePrintServer> client_;

  private:
    static std::string ReportApp() {
        return std::string(std::getenv("QUILMAR_PROGRAM_DIR")) + "/QuilmarReport";
    }
    std::vector<std::string> ReportArgs() const { return {PrtPath(), "/RUNTIME", "/X", "M_TERMLIST"}; }
    void FillTerminalListTable() const {
        sql::Connection conn;
        conn.Open(PrtPath());
        conn.Execute("delete from T_TERMLIST");
        conn.Execute(
            "insert into T_TERMLIST values ('1', '01-000001', '0042', '東京本社ビル', 'ZUR-2', '1', '0', "
            "'0', '0')");
    }
};

// With a cupsd of the test's own, which runs only where the test may start one.
class PrintServerTest : public PrintServerFixture {
  protected:
    void SetUp() override {
        PrintServerFixture::SetUp();
        const std::string missing = CupsServer::Missing();
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
    }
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

// What the operator is told when the report cannot reach paper: the server's refusal is the print error, with
// the reason in the report application's line; only a server that says it has no default printer sends the
// operator to set one.
TEST_F(PrintServerTest, AReportTheServerDidNotTakeIsThePrintError) {
    // The report application, recording its one line on standard error.
    const std::string real = std::string(std::getenv("QUILMAR_PROGRAM_DIR")) + "/QuilmarReport";
    ReplaceReportApp("exec \"" + real + "\" \"$@\" 2>>\"$(dirname \"$0\")/report.txt\"");
    const struct {
        const char* name;
        const char* command;  // run on the server
        std::vector<std::string> args;
        const char* box;
        std::string line;  // in the report application's line; empty when it must not run
    } cases[] = {
        {"refusing",
         "cupsreject",
         {kPrinter},
         "印刷処理でエラーが発生しました。",
         "exit 6: Quilmar_Office did not take the job: Destination \"Quilmar_Office\" is not accepting "
         "jobs."},
        {"no-default", "lpadmin", {"-x", kPrinter}, "標準のプリンタが設定されていません。", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.name);
        ASSERT_TRUE(server_->Admin(c.command, c.args)) << server_->Log();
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

// A queue that asks for a password, the program started from a shell: the client library would ask on the
// terminal and wait there for ever, the print lock held. No password is asked for: the job is refused, the
// print error, with the report application's exit status and the server's reason in the debug log.
TEST_F(PrintServerTest, AQueueThatAsksForAPasswordIsThePrintErrorWithoutAPrompt) {
    StartServer("password");
    ASSERT_TRUE(server_->Admin("lpadmin", {"-p", kPrinter, "-o", "printer-op-policy=password"}))
        << server_->Log();
    const auto [code, shown] = RunReportAppOnATerminal();
    EXPECT_EQ(shown.find("Password"), std::string::npos) << shown;
    EXPECT_EQ(code, 6) << shown;
    EXPECT_NE(shown.find("exit 6: Quilmar_Office did not take the job: "), std::string::npos) << shown;

    Settings.TraceLog = 1;
    EXPECT_EQ(PrintTerminalList(), 0);
    Settings.TraceLog = 0;
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷処理でエラーが発生しました。");
    const std::string log = DebugLog();
    EXPECT_NE(
        log.find("QuilmarReport M_TERMLIST exit 6 QuilmarReport: M_TERMLIST: exit 6: Quilmar_Office did "
                 "not take the job: "),
        std::string::npos)
        << log;
    EXPECT_TRUE(server_->Jobs().empty());
}

using FailingServerTest = PrintServerFixture;

// How long a failing print server may keep a report waiting before the operator is told: the client waits a
// few seconds for each answer, this leaves room for a loaded machine and no more.
constexpr std::chrono::seconds kToldWithin{20};

// A print server that fails the lookup: nobody listens, it hangs up at once, answers an HTTP error (404 among
// them, which the client library turns into IPP's "not found"), or takes the connection and never answers.
// Each is the print error, never the missing printer, told after a bounded wait with the screens painting
// meanwhile, and its reason goes to the debug log. The report application asking on its own fails the same
// way, with the reason in its line.
TEST_F(FailingServerTest, IsThePrintErrorWithItsReason) {
    struct Case {
        const char* name;
        int status;  // the HTTP status it answers; 0 hangs up, -1 never answers, -2 nobody listens
        const char* reason;
        bool waits;  // keeps the lookup waiting for its time-out
    };
    for (const Case& c : {Case{"nobody listens", -2, " cannot be reached: ", false},
                          Case{"hangs up", 0, " did not answer: ", false},
                          Case{"forbidden", 403, " did not answer: Forbidden", false},
                          Case{"not found", 404, " did not answer: Not Found", false},
                          Case{"unavailable", 503, " did not answer: Service Unavailable", false},
                          Case{"never answers", -1, " did not answer: Connection timed out", true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FailingHttpServer> failing;
        std::unique_ptr<SilentTcpServer> silent;
        std::string address = "127.0.0.1:" + std::to_string(FreeTcpPort());
        if (c.status == -1) {
            silent = std::make_unique<SilentTcpServer>();
            address = "127.0.0.1:" + std::to_string(silent->Port());
        } else if (c.status >= 0) {
            failing = std::make_unique<FailingHttpServer>(c.status);
            address = failing->Address();
        }
        const UsePrintServer client(address);
        boxes_.Uninstall();
        ui::test::MessageBoxScript boxes;
        boxes.Install();
        bool sawWaitWindow = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { sawWaitWindow = sawWaitWindow || ui::BusyWaitShowing(); });
        probe.start(10);
        Settings.TraceLog = 1;

        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(PrintTerminalList(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kToldWithin);
        Settings.TraceLog = 0;
        probe.stop();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, "印刷処理でエラーが発生しました。");
        if (c.waits) {
            EXPECT_TRUE(sawWaitWindow) << "the timer ran during the wait: the event loop was not blocked";
        }
        const std::string reason = "the print server " + address + c.reason;
        const std::string log = DebugLog();
        EXPECT_NE(log.find("CheckDefaultPrinter " + reason), std::string::npos) << log;

        const auto started = std::chrono::steady_clock::now();
        const auto [code, line] = RunReportApp();
        EXPECT_LT(std::chrono::steady_clock::now() - started, kToldWithin);
        EXPECT_EQ(code, 6) << line;
        EXPECT_NE(line.find("exit 6: " + reason), std::string::npos) << line;
    }
}

}  // namespace
