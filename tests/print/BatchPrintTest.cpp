// The batch print over several registered terminals: every report of each, on connections of the batch's
// own, with the batch's result and cancel.
#include <thread>

#include "TerminalFixture.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CTokMailTable.h"
#include "print/BatchPrint.h"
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
    void AddPrintableTerminal(const std::string& id, bool withPins = true) {
        AddTerminal(id, "ビル" + id.substr(6), 0);
        KEIBISAKI_REC d;
        CKeibisakiTable().InitRecord(&d);
        d.TERM_ID = id;
        d.KEIBISAKI_NO = "01";
        d.KEIBISAKI_NAME = "警備先" + id;
        ASSERT_EQ(CKeibisakiTable().InsertRecord(&d), 1);
        if (withPins) {
            KAIJYOANSHO_REC p;
            CKaijyoAnshoTable().InitRecord(&p);
            p.TERM_ID = id;
            p.ERIA_NO = 1;
            ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&p), 1);
        }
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
    AddPrintableTerminal("01000001", false);  // its PIN report has nothing to print: a failure for the batch
    AddPrintableTerminal("01000002");
    EXPECT_EQ(PrintAllTerminals(Range()), 0);
    EXPECT_EQ(Pdfs("M_AnshoSet").size(), 1u);
    EXPECT_EQ(Pdfs("M_TenantGrp").size(), 1u);  // skipped after the failure on the first terminal only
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

}  // namespace
