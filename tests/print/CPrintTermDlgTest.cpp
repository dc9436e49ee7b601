// Screen 34 on Qt's offscreen platform: the checks of F1, the count in full-width digits, list mode printing
// the terminal list, detail mode on the print thread with its answer (also from a print server that refuses
// the jobs), and ESC while a batch runs.
#include "CupsServer.h"
#include "TerminalFixture.h"
#include "platform/text/Text.h"
#include "platform/ui/ModalHook.h"
#include "print/CPrintTermDlg.h"
#include "print/CPrintTh.h"

namespace {

class PrintTermDlgTest : public TerminalFixture {
  protected:
    // Runs the dialog with the two IDs typed and F1 pressed; `then` runs after F1 inside the dialog.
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

TEST_F(PrintTermDlgTest, ListModeWithATerminalsDatabaseUnreadableSaysThePrintFailed) {
    AddTerminal("01000001", "本社", 0);
    AddTerminal("01000002", "支社", 0);
    CDbAccess::DisconnectTermDb();
    folder_.Write("MDB/T01000002.mdb", std::string(4096, 'x'));
    boxes_.Answer(ui::IDYES);
    RunWith("01000001", "01000002", false);
    EXPECT_EQ(Texts(boxes_), (std::vector<std::string>{"印刷対象の端末が２端末あります。印刷しますか？",
                                                       "印刷処理でエラーが発生しました。"}));
    EXPECT_EQ(boxes_.Calls().back().caption, "エラー");
    EXPECT_EQ(boxes_.Calls().back().icon, ui::mb::IconError);
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(PrintTermDlgTest, DetailModeRunsOnThePrintThreadAndClosesOnItsAnswer) {
    AddTerminal("01000001", "本社", 0);
    RefuseRows("T_bukken");  // its first report fails
    CPrintTh thread;
    ASSERT_TRUE(thread.CreateThread());
    PrintThread = &thread;
    boxes_.Answer(ui::IDYES);
    bool inputsOffWhileRunning = false;
    RunWith("01000001", "01000001", true, [&](ui::Dialog& d) {
        inputsOffWhileRunning = !ui::test::ReadControl(d, ui::IDOK).enabled &&
                                !ui::test::ReadControl(d, CPrintTermDlg::IDC_FROM).enabled;
        ui::test::PressKey(d, ui::Key::F1);  // does nothing while the batch runs
        ui::test::RunUntil([&] { return d.IsEnded(); }, 240000);
    });
    PrintThread = nullptr;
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
    CPrintTh thread;
    ASSERT_TRUE(thread.CreateThread());
    PrintThread = &thread;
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
        boxes_.Uninstall();
        ui::test::MessageBoxScript boxes;
        boxes.Answer(ui::IDYES);
        boxes.Install();
        RunWith("01000001", "01000001", true,
                [&](ui::Dialog& d) { ui::test::RunUntil([&] { return d.IsEnded(); }, 240000); });
        std::vector<std::string> expected{"印刷対象の端末が１端末あります。印刷しますか？"};
        expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
        EXPECT_EQ(Texts(boxes), expected);
        ExpectTheBatchsOwnBox(boxes);
        EXPECT_EQ(PdfCount(), 0u);
    }
    PrintThread = nullptr;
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
    CPrintTh thread;
    ASSERT_TRUE(thread.CreateThread());
    PrintThread = &thread;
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
        boxes_.Uninstall();
        ui::test::MessageBoxScript boxes;
        boxes.Answer(ui::IDYES);
        boxes.Install();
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
    PrintThread = nullptr;
}

TEST_F(PrintTermDlgTest, EscWhileABatchRunsCancelsItAndTheDialogSaysSo) {
    AddTerminal("01000001", "本社", 0);
    AddTerminal("01000002", "支社", 0);
    CPrintTh thread;
    ASSERT_TRUE(thread.CreateThread());
    PrintThread = &thread;
    boxes_.Answer(ui::IDYES);
    bool openAfterEsc = false;
    RunWith("01000001", "01000002", true, [&](ui::Dialog& d) {
        ui::test::PressKey(d, ui::Key::Escape);
        openAfterEsc = !d.IsEnded();
        ui::test::RunUntil([&] { return d.IsEnded(); }, 240000);
    });
    PrintThread = nullptr;
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(Texts(boxes_).back(), "印刷処理をキャンセルしました。");
    EXPECT_EQ(PrintCancelFlag.load(), 1);
}

TEST_F(PrintTermDlgTest, WithoutThePrintThreadTheDialogDoesNotWaitForever) {
    AddTerminal("01000001", "本社", 0);
    PrintThread = nullptr;
    boxes_.Answer(ui::IDYES);
    bool stillUsable = false;
    RunWith("01000001", "01000001", true,
            [&](ui::Dialog& d) { stillUsable = ui::test::ReadControl(d, ui::IDOK).enabled && !d.IsEnded(); });
    EXPECT_TRUE(stillUsable);
    EXPECT_EQ(Texts(boxes_).back(), "印刷処理でエラーが発生しました。");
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
