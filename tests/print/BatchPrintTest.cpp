// The batch print over several registered terminals: every report of each, on connections of the batch's
// own, with the batch's result and cancel.
#include <cstdio>
#include <thread>

#include "TerminalFixture.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CTokMailTable.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "print/BatchPrint.h"
#include "print/CPrintTermDlg.h"
#include "print/CPrintTh.h"

namespace {

class BatchPrintTest : public TerminalFixture {
  protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        PrintCancelFlag = 0;
    }
    void TearDown() override {
        PrintCancelFlag = 0;
        TerminalFixture::TearDown();
    }

    // A terminal whose reports all have something to print: a guard destination, a mail destination, a PIN,
    // both group kinds.
    void AddPrintableTerminal(const std::string& id) {
        AddTerminal(id, "ビル" + id.substr(6), 0);
        KEIBISAKI_REC d;
        CKeibisakiTable().InitRecord(&d);
        d.TERM_ID = id;
        d.KEIBISAKI_NO = "01";
        d.KEIBISAKI_NAME = "警備先" + id;
        ASSERT_EQ(CKeibisakiTable().InsertRecord(&d), 1);
        KAIJYOANSHO_REC p;
        CKaijyoAnshoTable().InitRecord(&p);
        p.TERM_ID = id;
        p.ERIA_NO = 1;
        ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&p), 1);
        TOKMAIL_REC mail;
        CTokMailTable().InitRecord(&mail);
        mail.TERM_ID = id;
        mail.MAIL_NO = 1;
        mail.MAIL_ADDRESS = "info@example.jp";
        ASSERT_EQ(CTokMailTable().WriteRecord(&mail), 1);
        for (const int selector : {0, 1}) {
            GRP_REC g;
            CGroupTable().InitRecord(&g);
            g.TERM_ID = id;
            g.GRP_NO = 1;
            ASSERT_EQ(CGroupTable().WriteRecord(selector, &g), 1);
        }
    }

    static PrintRequest Range() {
        PrintRequest r;
        r.PRINT_KIND = PrintKind::AllTerminals;
        r.FROM_TERM_ID = "01000001";
        r.TO_TERM_ID = "01000003";
        return r;
    }
};

TEST_F(BatchPrintTest, PrintsEveryReportOfEachTerminalOfTheRange) {
    // Three terminals in the range, one beyond it.
    for (const char* id : {"01000001", "01000002", "01000003", "01000004"}) {
        AddPrintableTerminal(id);
    }
    sql::Connection* selected = TermConn.Get();
    EXPECT_EQ(PrintAllTerminals(Range()), 1);
    for (const char* macro :
         {"M_Keibisaki", "M_Kihon", "M_AnshoSet", "M_ANSHOSEL", "M_TenantGrp", "M_JyunkaiGrp"}) {
        if (std::string(macro) != "M_ANSHOSEL") {
            EXPECT_EQ(Pdfs(macro).size(), 3u) << macro;
        }
    }
    EXPECT_NE(PdfText(Pdfs("M_Keibisaki")[1]).find("警備先01000002"), std::string::npos);
    EXPECT_NE(PdfText(Pdfs("M_Keibisaki")[2]).find("警備先01000003"), std::string::npos);
    EXPECT_EQ(TermConn.Get(), selected);  // the screens' connection still on the selected terminal
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(BatchPrintTest, AFailedTerminalMakesTheBatchFailButTheOthersArePrinted) {
    AddPrintableTerminal("01000001");
    AddPrintableTerminal("01000002");
    RefuseRows("T_ANSHO01", "01-000001");  // the first terminal's PIN report fails
    EXPECT_EQ(PrintAllTerminals(Range()), 0);
    EXPECT_EQ(Pdfs("M_AnshoSet").size(), 1u);
    EXPECT_EQ(Pdfs("M_TenantGrp").size(), 1u);  // skipped after the failure on the first terminal only
}

// A report with nothing to print is passed over: the terminal's other reports print and the batch is done.
TEST_F(BatchPrintTest, AReportWithNothingToPrintIsNoFailure) {
    const struct {
        const char* id;
        const char* emptied;               // the terminal table whose rows are taken away
        std::vector<std::string> skipped;  // the macros that then do not run
    } cases[] = {
        {"01000001", "M_KAIJYOANSHO", {"M_AnshoSet"}},
        // The group reports list the guard destinations beside the groups: without any they print nothing.
        {"01000002", "M_KEIBISAKI", {"M_Keibisaki", "M_TenantGrp", "M_JyunkaiGrp"}},
        {"01000003", "M_TENANTO_GRP", {"M_TenantGrp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emptied);
        for (const auto& pdf : std::filesystem::directory_iterator(PdfDir())) {
            std::filesystem::remove(pdf.path());
        }
        AddPrintableTerminal(c.id);
        TermConn->Execute(std::string("DELETE FROM ") + c.emptied);
        PrintRequest range = Range();
        range.FROM_TERM_ID = range.TO_TERM_ID = c.id;
        EXPECT_EQ(PrintAllTerminals(range), 1);
        for (const char* macro : {"M_Bukken", "M_Keibisaki", "M_Kihon", "M_TOKMAIL01", "M_TERMIN",
                                  "M_AnshoSet", "M_TenantGrp", "M_JyunkaiGrp"}) {
            const bool skipped = std::count(c.skipped.begin(), c.skipped.end(), macro) > 0;
            EXPECT_EQ(Pdfs(macro).size(), skipped ? 0u : 1u) << macro;
        }
        EXPECT_TRUE(boxes_.Calls().empty());
    }
}

TEST_F(BatchPrintTest, RunsOnAThreadOfItsOwnAndStopsWhenCancelled) {
    AddPrintableTerminal("01000001");
    int result = -1;
    std::thread worker([&] { result = RunBatchPrint(Range()); });
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Pdfs("M_Kihon").size(), 1u);

    PrintCancelFlag = 1;
    std::thread cancelled([&] { result = RunBatchPrint(Range()); });
    cancelled.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Pdfs("M_Kihon").size(), 1u);  // nothing more printed
}

TEST_F(BatchPrintTest, AMissingTerminalDatabaseEndsTheBatch) {
    AddPrintableTerminal("01000001");
    AddPrintableTerminal("01000002");
    CDbAccess::DisconnectTermDb();
    std::filesystem::remove(folder_.Path("MDB/T01000001.mdb"));
    EXPECT_EQ(PrintAllTerminals(Range()), 0);
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(BatchPrintTest, ThePrintDialogShowsWhichReportOfHowManyRuns) {
    // Fifteen reports each (a guard destination, no devices); the first terminal's PIN report fails, which
    // skips its two group reports.
    AddPrintableTerminal("01000001");
    AddPrintableTerminal("01000002");
    RefuseRows("T_ANSHO01", "01-000001");
    CPrintTh thread;
    ASSERT_TRUE(thread.CreateThread());
    PrintThread = &thread;
    boxes_.Answer(ui::IDYES);
    std::vector<std::string> shown;
    std::vector<ui::test::ClippedText> clipped;
    CPrintTermDlg dlg;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        d.SetDlgItemText(CPrintTermDlg::IDC_FROM, "01000001");
        d.SetDlgItemText(CPrintTermDlg::IDC_TO, "01000002");
        d.CheckRadioButton(CPrintTermDlg::IDC_LIST, CPrintTermDlg::IDC_DETAIL, CPrintTermDlg::IDC_DETAIL);
        ui::test::PressKey(d, ui::Key::F1);
        ui::test::RunUntil(
            [&] {
                if (d.IsEnded()) {
                    return true;
                }
                const std::string text = ui::test::ReadControl(d, CPrintTermDlg::IDC_PROGRESS).text;
                if (shown.empty() || shown.back() != text) {
                    shown.push_back(text);
                    if (shown.size() == 2) {
                        clipped = ui::test::FindClippedText(d);
                        ui::test::SaveScreenshot(d, ::testing::TempDir() + "print_progress.png");
                    }
                }
                return false;
            },
            240000);
    });
    dlg.DoModal();
    PrintThread = nullptr;
    EXPECT_TRUE(clipped.empty()) << ui::test::Describe(clipped);
    ASSERT_FALSE(shown.empty());
    const std::string notice = "印刷中です。しばらくお待ちください。";
    EXPECT_EQ(shown.front(), notice);
    // Each report that starts shows its number; the screen may miss one that ends at once. The skipped
    // reports count as passed, so the count still reaches the total.
    int last = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]);
        ASSERT_EQ(shown[i].rfind(notice + "\n", 0), 0u);
        int n = 0;
        int total = 0;
        ASSERT_EQ(std::sscanf(shown[i].c_str() + notice.size() + 1, "%d / %d", &n, &total), 2);
        EXPECT_EQ(total, 30);
        EXPECT_GT(n, last);
        EXPECT_TRUE(n != 14 && n != 15) << "the first terminal's group reports are skipped";
        last = n;
    }
    EXPECT_EQ(shown.back(), notice + "\n30 / 30");
}

}  // namespace
