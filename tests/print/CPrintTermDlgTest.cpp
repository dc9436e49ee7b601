// Screen 34 on Qt's offscreen platform: the checks of F1, the count in full-width digits, list mode printing
// the terminal list on the print thread (the screens served while the terminals' databases are read, each
// failure told once), detail mode on the print thread with its answer (also from a print server that refuses
// the jobs), and ESC while a batch runs.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <thread>

#include "CupsServer.h"
#include "TerminalFixture.h"
#include "platform/text/Text.h"
#include "platform/ui/ModalHook.h"
#include "print/CPrintTermDlg.h"
#include "print/CPrintTh.h"

namespace {

class PrintTermDlgTest : public TerminalFixture {
  protected:
    // The print thread, as the shell starts it.
    void SetUp() override {
        TerminalFixture::SetUp();
        ASSERT_TRUE(thread_.CreateThread());
        PrintThread = &thread_;
    }
    void TearDown() override {
        PrintThread = nullptr;
        TerminalFixture::TearDown();
    }

    // Runs the dialog with the two IDs typed and F1 pressed; `then` runs after F1 inside the dialog. A print
    // under way is waited for before the dialog is closed.
    int RunWith(const std::string& from, const std::string& to, bool detail,
                const std::function<void(ui::Dialog&)>& then = {}) {
        CPrintTermDlg dlg;
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            d.SetDlgItemText(CPrintTermDlg::IDC_FROM, from);
            d.SetDlgItemText(CPrintTermDlg::IDC_TO, to);
            if (detail) {
                d.CheckRadioButton(CPrintTermDlg::IDC_LIST, CPrintTermDlg::IDC_DETAIL,
                                   CPrintTermDlg::IDC_DETAIL);
            }
            ui::test::PressKey(d, ui::Key::F1);
            if (then) {
                then(d);
            }
            EXPECT_TRUE(ui::test::RunUntil([&] { return !dlg.IsRunning(); }, 240000)) << "the print hangs";
            if (!d.IsEnded()) {
                d.EndDialog(ui::IDCANCEL);
            }
        });
        return dlg.DoModal();
    }
    // The last box is the print screen's own print error: its caption and its icon.
    static void ExpectTheBatchsOwnBox(const ui::test::MessageBoxScript& boxes) {
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().text, "印刷処理でエラーが発生しました。");
        EXPECT_EQ(boxes.Calls().back().caption, "エラー");
        EXPECT_EQ(boxes.Calls().back().icon, ui::mb::IconError);
    }
    static std::vector<std::string> Texts(const ui::test::MessageBoxScript& boxes) {
        std::vector<std::string> texts;
        for (const auto& c : boxes.Calls()) {
            texts.push_back(c.text);
        }
        return texts;
    }

    // `boxes` answers in place of the fixture's script (and of an earlier case's), Yes to the question.
    void TakeBoxes(ui::test::MessageBoxScript& boxes) {
        boxes_.Uninstall();
        boxes.Answer(ui::IDYES);
        boxes.Install();
    }

    CPrintTh thread_;
};

TEST_F(PrintTermDlgTest, ChecksTheRangeBeforeAnythingIsPrinted) {
    AddTerminal("01000001", "本社", 0);
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"0100001", "01000001", "開始IDを入力してください。"},
        {"01000001", "", "終了IDを入力してください。"},
        {"01000002", "01000001", "端末範囲指定が不正です。"},
        {"02000000", "02999999", "印刷対象の端末はありません。"},
    };
    for (const auto& c : cases) {
        boxes_.Uninstall();
        ui::test::MessageBoxScript script;
        script.Install();
        RunWith(c.from, c.to, false);
        ASSERT_EQ(script.Calls().size(), 1u) << c.message;
        EXPECT_EQ(script.Calls()[0].text, c.message);
        EXPECT_EQ(script.Calls()[0].caption, "印刷");
    }
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(PrintTermDlgTest, ListModeAsksWithTheCountInFullWidthDigitsAndPrintsTheList) {
    for (int n = 1; n <= 12; ++n) {
        AddTerminal(text::StrPrintf("010000%02d", n), "ビル" + std::to_string(n), 0);
    }
    boxes_.Answer(ui::IDYES);
    EXPECT_EQ(RunWith("01000001", "01000012", false), ui::IDOK);
    ASSERT_FALSE(boxes_.Calls().empty());
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷対象の端末が１２端末あります。印刷しますか？");
    const std::string text = OnlyPdfText("M_TERMLIST");
    EXPECT_NE(text.find("ビル12"), std::string::npos) << text;
}

// Holds the first read of a terminal's device configuration until the screens have handled a call posted to
// them from that read; `onScreen` runs on the UI thread when the call is handled. The wait is bounded as a
// hang guard only: where the reads hold up the screens, the call is handled only after they have ended.
class ReadGate {
  public:
    explicit ReadGate(std::function<void()> onScreen) {
        OnScreen() = std::move(onScreen);
        armed = true;
        posted = false;
        served = false;
        servedInTime = false;
        previous_ = sql::SetStepFault(&Step);
    }
    ~ReadGate() {
        sql::SetStepFault(previous_);
        // A call still queued must not outlive what it looks at.
        if (posted) {
            ui::test::RunUntil([] { return served.load(); }, 240000);
        }
        OnScreen() = nullptr;
    }
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;

    // Whether a terminal's device configuration was read, and the screens handled the call while it waited.
    static bool Reached() { return posted.load(); }
    static bool ServedDuringRead() { return servedInTime.load(); }

  private:
    static const char* Step(sqlite3* /*db*/, sqlite3_stmt* stmt, const sql::Params& /*params*/) {
        const char* text = sqlite3_sql(stmt);
        if (text == nullptr || std::string_view(text).find("M_TERMCONSTRUCT") == std::string_view::npos ||
            !armed.exchange(false)) {
            return nullptr;
        }
        posted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                OnScreen()();
                served = true;
            },
            Qt::QueuedConnection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!served && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        servedInTime = served.load();
        return nullptr;
    }
    static std::function<void()>& OnScreen() {
        static std::function<void()> onScreen;
        return onScreen;
    }

    static inline std::atomic<bool> armed{false};
    static inline std::atomic<bool> posted{false};
    static inline std::atomic<bool> served{false};
    static inline std::atomic<bool> servedInTime{false};
    sql::StepFault previous_ = nullptr;
};

// The list of a range opens every terminal's database of it: the screen shows the notice from the start and
// serves its messages while the databases are read, ESC does not stop the list, and the list printed holds
// every terminal of the range in the terminal list's order, none beyond it.
TEST_F(PrintTermDlgTest, ListModeServesTheScreensWhileTheTerminalsAreReadAndPrintsEveryOne) {
    constexpr int kInRange = 25;
    AddTerminal("01000000", "範囲前ビル", 0);
    for (int n = 1; n <= kInRange; ++n) {
        AddTerminal(text::StrPrintf("010000%02d", n), "ビル" + std::to_string(n), n % 4,
                    [n](TERMCONSTRUCT_REC& c) {
                        for (int i = 0; i < n % 5; ++i) {
                            c.INDEVICE_UMU[static_cast<std::size_t>(i)] = 1;
                        }
                    });
    }
    AddTerminal("01000026", "範囲後ビル", 0);
    CDbAccess::DisconnectTermDb();
    boxes_.Answer(ui::IDYES);

    const std::string notice = "印刷中です。しばらくお待ちください。";
    std::string shownDuringRead;
    bool inputsOffDuringRead = false;
    bool endedByEsc = true;
    int result = 0;
    {
        CPrintTermDlg* screen = nullptr;
        const ReadGate gate([&] {
            ASSERT_NE(screen, nullptr);
            shownDuringRead = ui::test::ReadControl(*screen, CPrintTermDlg::IDC_PROGRESS).text;
            inputsOffDuringRead = !ui::test::ReadControl(*screen, ui::IDOK).enabled;
            ui::test::PressKey(*screen, ui::Key::Escape);
            endedByEsc = screen->IsEnded();
        });
        CPrintTermDlg dlg;
        screen = &dlg;
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            d.SetDlgItemText(CPrintTermDlg::IDC_FROM, "01000001");
            d.SetDlgItemText(CPrintTermDlg::IDC_TO, text::StrPrintf("010000%02d", kInRange));
            ui::test::PressKey(d, ui::Key::F1);
            EXPECT_TRUE(ui::test::RunUntil([&] { return d.IsEnded(); }, 240000)) << "the print hangs";
            if (!d.IsEnded()) {
                d.EndDialog(ui::IDCANCEL);
            }
        });
        result = dlg.DoModal();
        ASSERT_TRUE(ReadGate::Reached());
        EXPECT_TRUE(ReadGate::ServedDuringRead()) << "the screens were held up while the terminals were read";
    }
    EXPECT_EQ(shownDuringRead, notice);
    EXPECT_TRUE(inputsOffDuringRead);
    EXPECT_FALSE(endedByEsc);
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(Texts(boxes_), std::vector<std::string>{"印刷対象の端末が２５端末あります。印刷しますか？"});

    const auto rows = WorkRows("T_TERMLIST");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kInRange));
    for (int n = 1; n <= kInRange; ++n) {
        const auto& row = rows[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE(n);
        EXPECT_EQ(row[0], std::to_string(n));
        EXPECT_EQ(row[1], text::StrPrintf("01-0000%02d", n));
        EXPECT_EQ(row[3], "ビル" + std::to_string(n));
        EXPECT_EQ(row[5], std::to_string(n % 5));  // its input devices, read from its own database
    }
    const std::string text = OnlyPdfText("M_TERMLIST");
    for (const char* name : {"ビル1 ", "ビル25"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    }
    EXPECT_EQ(text.find("範囲"), std::string::npos) << text;
}

// A list that fails on the print thread is told once, by what the report leaves to the screen or by the
// report itself, and nothing is printed; the screen closes as after a list printed.
TEST_F(PrintTermDlgTest, ListModeTellsEachFailureOnce) {
    const struct {
        const char* name;
        const char* first;
        std::function<void()> fault;  // on the two terminals first and first + 1
        const char* text;
        const char* caption;
        unsigned icon;
    } cases[] = {
        {"a terminal's database unreadable", "01000001",
         [&] { folder_.Write("MDB/T01000002.mdb", std::string(4096, 'x')); },
         "印刷処理でエラーが発生しました。", "エラー", ui::mb::IconError},
        {"the work table refuses its rows", "02000001", [&] { RefuseRows("T_TERMLIST"); },
         "印刷データの作成中にエラーが発生しました。", "エラー", ui::mb::IconError},
        {"the report application fails", "03000001",
         [&] { ReplaceReportApp("echo 'M_TERMLIST: exit 6: no printer took it' >&2; exit 6"); },
         "印刷処理でエラーが発生しました。", "QN_KR7720RmtPc", ui::mb::IconWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long first = std::stol(c.first);
        const std::string last = text::StrPrintf("%08ld", first + 1);
        AddTerminal(c.first, "本社", 0);
        AddTerminal(last, "支社", 0);
        CDbAccess::DisconnectTermDb();
        c.fault();
        ui::test::MessageBoxScript boxes;
        TakeBoxes(boxes);
        EXPECT_EQ(RunWith(c.first, last, false), ui::IDOK);
        EXPECT_EQ(Texts(boxes),
                  (std::vector<std::string>{"印刷対象の端末が２端末あります。印刷しますか？", c.text}));
        EXPECT_EQ(boxes.Calls().back().caption, c.caption);
        EXPECT_EQ(boxes.Calls().back().icon, c.icon);
        EXPECT_EQ(PdfCount(), 0u);
        refusals_.clear();
    }
}

TEST_F(PrintTermDlgTest, DetailModeRunsOnThePrintThreadAndClosesOnItsAnswer) {
    AddTerminal("01000001", "本社", 0);
    RefuseRows("T_bukken");  // its first report fails
    boxes_.Answer(ui::IDYES);
    bool inputsOffWhileRunning = false;
    RunWith("01000001", "01000001", true, [&](ui::Dialog& d) {
        inputsOffWhileRunning = !ui::test::ReadControl(d, ui::IDOK).enabled &&
                                !ui::test::ReadControl(d, CPrintTermDlg::IDC_FROM).enabled;
        ui::test::PressKey(d, ui::Key::F1);  // does nothing while the batch runs
        ui::test::RunUntil([&] { return d.IsEnded(); }, 240000);
    });
    EXPECT_TRUE(inputsOffWhileRunning);
    // The failure ends the terminal's reports, and the dialog reports it.
    EXPECT_EQ(Texts(boxes_).back(), "印刷処理でエラーが発生しました。");
    EXPECT_EQ(Pdfs("M_Kihon").size(), 0u);
}

// A report the report application fails (or cannot run) ends the batch, and the dialog tells it with the
// batch's own box: the report application's print error is not shown on the way, so the operator sees one
// box, with the caption and icon of the print screen. A report application that is missing is told by the
// report runner as ever, before the batch's box.
TEST_F(PrintTermDlgTest, DetailModeTellsAFailedReportWithTheBatchsOwnBox) {
    AddTerminal("01000001", "本社", 0);
    const struct {
        const char* name;
        const char* reportApp;  // the report application's script; empty: none in the program folder
        std::vector<std::string> boxes;
    } cases[] = {
        {"failing",
         "echo 'M_Bukken: exit 6: no printer took it' >&2; exit 6",
         {"印刷処理でエラーが発生しました。"}},
        {"missing", "", {"QuilmarReportが見つかりません", "印刷処理でエラーが発生しました。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.reportApp != '\0') {
            ReplaceReportApp(c.reportApp);
        } else {
            std::filesystem::remove(folder_.Root() / "QuilmarReport");
        }
        ui::test::MessageBoxScript boxes;
        TakeBoxes(boxes);
        RunWith("01000001", "01000001", true,
                [&](ui::Dialog& d) { ui::test::RunUntil([&] { return d.IsEnded(); }, 240000); });
        std::vector<std::string> expected{"印刷対象の端末が１端末あります。印刷しますか？"};
        expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
        EXPECT_EQ(Texts(boxes), expected);
        ExpectTheBatchsOwnBox(boxes);
        EXPECT_EQ(PdfCount(), 0u);
    }
}

// Detail mode against a print server that fails: a printer that refuses the jobs (the first report the server
// does not take ends the batch), and a server that has stopped (told before the batch starts). The dialog
// says the print failed instead of closing as if all had printed, once.
TEST_F(PrintTermDlgTest, DetailModeSaysOnceThatThePrintFailedWhenTheServerFails) {
    const std::string missing = CupsServer::Missing();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    ::unsetenv("QUILMAR_PDF_DIR");
    // A new terminal with its default records: every report of its batch prints where printing works.
    TERMINFO_REC rec;
    rec.TERM_ID = "01000001";
    rec.TENANTO_ID = "0042";
    rec.TERM_NAME = "本社";
    ASSERT_EQ(CTermInfoTable().CreateTerminalDatabase(rec), 1);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "refusing");
        auto server = std::make_unique<CupsServer>(folder_.Root() / (stopped ? "stopped" : "refusing"));
        ASSERT_TRUE(server->Ready()) << server->Log();
        ASSERT_TRUE(server->AddDefaultPrinter("Quilmar_Front")) << server->Log();
        const UsePrintServer client(server->Address());
        if (stopped) {
            server.reset();
        } else {
            ASSERT_TRUE(server->Admin("cupsreject", {"Quilmar_Front"})) << server->Log();
        }
        ui::test::MessageBoxScript boxes;
        TakeBoxes(boxes);
        bool stillOpen = false;
        RunWith("01000001", "01000001", true, [&](ui::Dialog& d) {
            if (stopped) {
                stillOpen = !d.IsEnded();  // told at F1: the operator may try again
                return;
            }
            ui::test::RunUntil([&] { return d.IsEnded(); }, 240000);
        });
        EXPECT_EQ(stillOpen, stopped);
        EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"印刷対象の端末が１端末あります。印刷しますか？",
                                                          "印刷処理でエラーが発生しました。"}));
        ExpectTheBatchsOwnBox(boxes);
        if (server) {
            EXPECT_TRUE(server->Jobs().empty());
        }
    }
}

TEST_F(PrintTermDlgTest, EscWhileABatchRunsCancelsItAndTheDialogSaysSo) {
    AddTerminal("01000001", "本社", 0);
    AddTerminal("01000002", "支社", 0);
    boxes_.Answer(ui::IDYES);
    bool openAfterEsc = false;
    RunWith("01000001", "01000002", true, [&](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::Escape);
        openAfterEsc = !d.IsEnded();
        ui::test::RunUntil([&] { return d.IsEnded(); }, 240000);
    });
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(Texts(boxes_).back(), "印刷処理をキャンセルしました。");
    EXPECT_EQ(PrintCancelFlag.load(), 1);
}

TEST_F(PrintTermDlgTest, WithoutThePrintThreadTheDialogDoesNotWaitForever) {
    AddTerminal("01000001", "本社", 0);
    PrintThread = nullptr;
    for (const bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "detail" : "list");
        ui::test::MessageBoxScript boxes;
        TakeBoxes(boxes);
        bool stillUsable = false;
        RunWith("01000001", "01000001", detail, [&](ui::Dialog& d) {
            stillUsable = ui::test::ReadControl(d, ui::IDOK).enabled && !d.IsEnded() &&
                          ui::test::ReadControl(d, CPrintTermDlg::IDC_PROGRESS).text.empty();
        });
        EXPECT_TRUE(stillUsable);
        EXPECT_EQ(Texts(boxes).back(), "印刷処理でエラーが発生しました。");
    }
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(PrintTermDlgTest, CaptionAndScreenshot) {
    CPrintTermDlg dlg;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "34:端末印刷");
        EXPECT_TRUE(d.IsDlgButtonChecked(CPrintTermDlg::IDC_LIST));
        ui::test::SaveScreenshot(d, (std::filesystem::temp_directory_path() / "print_term_dlg.png").string());
        ui::test::PressKey(d, ui::Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(PrintCancelFlag.load(), 1);
}

}  // namespace
