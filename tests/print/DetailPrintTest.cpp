// The print dialog's detail print (screen 34, 詳細) of terminals as operators have them: one registered by a
// registration read of a terminal (the records stored through the read's import), and one just made with a
// new terminal's default records. Every report that has data comes out of QuilmarReport, and no error is
// shown.
#include <algorithm>
#include <array>

#include "TerminalFixture.h"
#include "db/CTermInfoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "link/NewTerminalRead.h"
#include "platform/ui/ModalHook.h"
#include "print/CPrintTermDlg.h"
#include "print/CPrintTh.h"
#include "regdata/CRegDataConv.h"
#include "tests/support/TerminalImage.h"

namespace {

constexpr const char* kTerm = "03000007";

// The records a read brings from a terminal: its basic data, `dests` guard destinations (both parts of each)
// and a record of a kind the program does not keep, as the terminal simulator sends them.
std::vector<regrec::Slot> ReadImage(int dests) {
    std::vector<std::string> records{BasicRecord(kTerm, "受信ビル")};
    for (int p = 0; p < dests; ++p) {
        KEIBISAKI_REC d;
        CKeibisakiTable().InitRecord(&d);
        d.TERM_ID = kTerm;
        d.TENANTO_ID = "0007";
        d.KEIBISAKI_NAME = "受信警備先" + std::to_string(p + 1);
        d.KEIBISAKI_RNAME = "ジュシン" + std::to_string(p + 1);
        regrec::Slot a{};
        regrec::Slot b{};
        CRegDataConv::BuildGuardDestA(7000 + 2 * p, d, a.data());
        EXPECT_TRUE(CRegDataConv::BuildGuardDestB(7001 + 2 * p, d, b.data()));
        records.emplace_back(a.begin(), a.begin() + regrec::kRecordBytes);
        records.emplace_back(b.begin(), b.begin() + regrec::kRecordBytes);
    }
    records.push_back(OtherRecord());
    std::vector<regrec::Slot> image(regrec::kSlots);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::copy(records[i].begin(), records[i].end(), image[i].begin());
    }
    return image;
}

struct DetailCase {
    const char* name;
    int mode;       // the terminal's TUHO_MODE
    int readDests;  // -1: a new terminal with its default records; else a read with this many destinations
    std::vector<std::string> printed;  // the reports that have data, each printed once
    std::vector<std::string> absent;   // reports with nothing to print
    std::vector<std::string> texts;    // to be found in the reports printed
};

void PrintTo(const DetailCase& c, std::ostream* os) {
    *os << c.name;
}

class DetailPrintTest : public TerminalFixture, public ::testing::WithParamInterface<DetailCase> {
  protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        PrintCancelFlag = 0;
        thread_.emplace();
        ASSERT_TRUE(thread_->CreateThread());
        PrintThread = &*thread_;
    }
    void TearDown() override {
        PrintThread = nullptr;
        thread_.reset();
        PrintCancelFlag = 0;
        TerminalFixture::TearDown();
    }

    // 詳細, the one terminal as the range, F1 and "はい"; returns when the dialog has closed on the batch's
    // answer.
    void PrintDetail() {
        boxes_.Answer(ui::IDYES);
        CPrintTermDlg dlg;
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            d.SetDlgItemText(CPrintTermDlg::IDC_FROM, kTerm);
            d.SetDlgItemText(CPrintTermDlg::IDC_TO, kTerm);
            d.CheckRadioButton(CPrintTermDlg::IDC_LIST, CPrintTermDlg::IDC_DETAIL, CPrintTermDlg::IDC_DETAIL);
            ui::test::PressKey(d, ui::Key::F1);
            ui::test::RunUntil([&] { return d.IsEnded(); }, 240000);
        });
        dlg.DoModal();
    }

    std::optional<CPrintTh> thread_;
};

TEST_P(DetailPrintTest, PrintsEveryReportThatHasDataAndNoError) {
    const DetailCase& c = GetParam();
    TERMINFO_REC rec;
    rec.TERM_ID = kTerm;
    rec.TENANTO_ID = "0007";
    rec.TERM_NAME = "受信ビル";
    rec.TUHO_MODE = c.mode;
    if (c.readDests < 0) {
        ASSERT_EQ(CTermInfoTable().CreateTerminalDatabase(rec), 1);
    } else {
        const std::vector<regrec::Slot> image = ReadImage(c.readDests);
        ASSERT_EQ(RegisterReadTerminal(rec, regrec::ConstSlots(image.data(), regrec::kSlots)),
                  NewTerminalRead::Registered);
    }
    ASSERT_EQ(TermCount, 1);

    PrintDetail();

    std::vector<std::string> texts;
    for (const auto& call : boxes_.Calls()) {
        texts.push_back(call.text);
    }
    EXPECT_EQ(texts, std::vector<std::string>{"印刷対象の端末が１端末あります。印刷しますか？"});
    std::string printed;
    for (const std::string& macro : c.printed) {
        const auto pdfs = Pdfs(macro);
        EXPECT_EQ(pdfs.size(),
                  macro == "M_Keibisaki" ? static_cast<std::size_t>(std::max(c.readDests, 1)) : 1u)
            << macro;
        for (const std::string& pdf : pdfs) {
            printed += PdfText(pdf);
        }
    }
    for (const std::string& macro : c.absent) {
        EXPECT_TRUE(Pdfs(macro).empty()) << macro;
    }
    for (const std::string& text : c.texts) {
        EXPECT_NE(printed.find(text), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, DetailPrintTest,
    ::testing::Values(
        // A read stores the groups without names: they print as blanks beside the guard destinations.
        DetailCase{"ReadWithGuardDestinations",
                   0,
                   2,
                   {"M_Bukken", "M_Keibisaki", "M_Kihon", "M_TOKKAISEN", "M_TOKMAIL01", "M_TOKMAIL02",
                    "M_TERMIN", "M_AnshoSet", "M_TenantGrp", "M_JyunkaiGrp"},
                   {"M_KYOYO", "M_Sig", "M_KCARD", "M_JCARD", "M_MCARD", "M_HCARD"},
                   {"受信警備先2", "ジュシン1", "ジュシン2"}},
        // Without any guard destination the shared-area and group reports have nothing to print.
        DetailCase{
            "ReadWithoutGuardDestination",
            0,
            0,
            {"M_Bukken", "M_Kihon", "M_TOKKAISEN", "M_TOKMAIL01", "M_TOKMAIL02", "M_TERMIN", "M_AnshoSet"},
            {"M_Keibisaki", "M_KYOYO", "M_TenantGrp", "M_JyunkaiGrp"},
            {"受信ビル"}},
        DetailCase{"NewTerminalWithItsDefaults",
                   0,
                   -1,
                   {"M_Bukken", "M_Keibisaki", "M_Kihon", "M_TOKKAISEN", "M_TOKMAIL01", "M_TOKMAIL02",
                    "M_TERMIN", "M_AnshoSet", "M_TenantGrp", "M_JyunkaiGrp"},
                   {"M_KYOYO", "M_Sig", "M_KCARD", "M_MCARD"},
                   {"受信ビル"}},
        // A small transmitter also has its signal codes and the schedule, special day, entry/exit and LAN
        // reports.
        DetailCase{"NewSmallTransmitterWithItsDefaults",
                   3,
                   -1,
                   {"M_Bukken", "M_Keibisaki", "M_Kihon", "M_TOKKAISEN", "M_TOKMAIL01", "M_Sig", "M_TERMIN",
                    "M_AnshoSet", "M_TenantGrp", "M_JyunkaiGrp", "M_SCHEDULE", "M_TOKUTEIBI", "M_NYUTAI",
                    "M_ADDRESS_STEP02"},
                   {"M_KYOYO", "M_KCARD", "M_MCARD"},
                   {"受信ビル", "ZUR-2"}}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

}  // namespace
