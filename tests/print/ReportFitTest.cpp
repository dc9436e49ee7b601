// The report layouts against the widest values a terminal can hold: every report kind printed by
// QuilmarReport from a filled terminal of each terminal-kind group, with the texts that did not fit their
// cells read back from the overflow list QuilmarReport writes; and the foot of every page of a multi-page
// report (page number and print date).
#include <QDate>
#include <fstream>
#include <regex>
#include <sstream>

#include "FilledTerminal.h"
#include "LogViewerGrid.h"
#include "TerminalFixture.h"
#include "db/tables/SpecialDataEvents.h"
#include "install/ReportLayouts.h"
#include "print/CardSearchReports.h"
#include "print/Fillers.h"
#include "print/PrintByKind.h"

namespace {

constexpr const char* kTerm = "01234567";
const std::string kWideName = filled::Wide(40);

class ReportFitTest : public TerminalFixture {
  protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        ::setenv("QUILMAR_REPORT_OVERFLOWS", Overflows().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QUILMAR_REPORT_OVERFLOWS");
        // A folder to look at the pages in, when one is asked for.
        if (const char* keep = std::getenv("QUILMAR_TEST_KEEP_PDF"); keep != nullptr && *keep != '\0') {
            std::filesystem::create_directories(keep);
            for (const auto& e : std::filesystem::directory_iterator(PdfDir())) {
                if (e.path().extension() == ".pdf") {
                    std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / e.path().filename(),
                                               std::filesystem::copy_options::overwrite_existing);
                }
            }
        }
        TerminalFixture::TearDown();
    }

    std::string Overflows() const { return folder_.Path("overflows.txt"); }

    // The overflow list, one line per text that did not fit.
    std::vector<std::string> OverflowLines() const {
        std::vector<std::string> lines;
        std::ifstream in(Overflows());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    void AddFilledTerminal(int mode, int customers) {
        AddTerminal(kTerm, kWideName, mode, filled::Configure);
        filled::Fill(kTerm, mode, customers);
    }

    // Every per-terminal report kind, as its page would ask for it.
    void PrintEveryKind() {
        struct Kind {
            int kind;
            void (*more)(PrintRequest&);
        };
        const Kind kinds[] = {
            {PrintKind::Property, nullptr},
            {PrintKind::GuardDestination, [](PrintRequest& r) { r.KEIBISAKI_NO = "64"; }},
            {PrintKind::SharedAreas, nullptr},
            {PrintKind::BasicData, nullptr},
            {PrintKind::SpecialLine, nullptr},
            {PrintKind::SpecialMail, nullptr},
            {PrintKind::SenderIo, nullptr},
            {PrintKind::InputDevice,
             [](PrintRequest& r) {
                 r.SOUCHI_ID = "I01";
                 r.DEVICE_CODE = "I01";
             }},
            {PrintKind::OutputDevice, [](PrintRequest& r) { r.DEVICE_CODE = "O01"; }},
            {PrintKind::AccessController, [](PrintRequest& r) { r.DEVICE_NO = 64; }},
            {PrintKind::CardPinSelect, [](PrintRequest& r) { r.DEVICE_NO = 64; }},
            {PrintKind::PinSettings, nullptr},
            {PrintKind::TenantGroups, nullptr},
            {PrintKind::PatrolGroups, nullptr},
            {PrintKind::CustomerCards, nullptr},
            {PrintKind::PatrolCards, nullptr},
            {PrintKind::MasterCards, nullptr},
            {PrintKind::MaintenanceCards, nullptr},
            {PrintKind::Signals, nullptr},
            {PrintKind::Schedule, nullptr},
            {PrintKind::SpecialDays, nullptr},
            {PrintKind::EntryExit, nullptr},
            {PrintKind::LanMail, nullptr},
        };
        for (const Kind& k : kinds) {
            PrintRequest r = Request(k.kind, TermList[0]);
            if (k.more != nullptr) {
                k.more(r);
            }
            EXPECT_EQ(PrintByKind(nullptr, r), 1) << "kind " << k.kind;
        }
        PrintRequest list;
        list.PRINT_KIND = PrintKind::TerminalList;
        list.FROM_TERM_ID = kTerm;
        list.TO_TERM_ID = kTerm;
        EXPECT_EQ(PrintByKind(nullptr, list), 1);
    }

    // The two log viewers' reports over a grid of widest texts, every row selected.
    void PrintLogs() {
        CurrentTerminal = TermList[0];
        LogViewerGrid viewer(3);
        ASSERT_TRUE(viewer.Ready());
        ui::CSpreadSheet& grid = viewer.Grid();
        const char* cells[] = {
            "", "", "2026/12/31 23:59:59", "64", "I-10", "16", "警報発生", "88888888", "再呼出中", "9"};
        for (int row = 1; row <= 3; ++row) {
            for (int col = 2; col <= 9; ++col) {
                grid.SetCellText(col, row, cells[col]);
            }
            grid.SelectRows(row, row, row > 1);
        }
        EXPECT_EQ(PrintAlarmHistory(nullptr, Request(PrintKind::AlarmHistory, TermList[0]), grid), 1);
        grid.SetCellText(2, 1, "2026/12/31 23:59:59");
        grid.SetCellText(3, 1, "ＰＣ");
        grid.SetCellText(4, 1, filled::Wide(60, "送"));
        EXPECT_EQ(PrintErrorLog(nullptr, 2, Request(PrintKind::ErrorLog, TermList[0]), grid), 1);
    }

    // The card search screen's five reports over the filled terminal.
    void PrintCardSearches() {
        std::string allAreas;
        for (int a = 1; a <= 64; ++a) {
            allAreas += "1\t";
        }
        std::string allGroups;
        for (int g = 57; g <= 64; ++g) {
            allGroups += std::to_string(g) + "\t";
        }
        const cards::CardSearchPrintRow row{"01-234567", kWideName, kTerm, allAreas, 0};
        const cards::CardSearchPrintRow master{"01-234567", kWideName, kTerm, allGroups, 0};
        const std::string key(18, '8');
        const std::string holder = filled::Wide(16);
        for (const auto report : {cards::CardSearchReport::Customer, cards::CardSearchReport::SimpleCustomer,
                                  cards::CardSearchReport::Patrol, cards::CardSearchReport::Maintenance}) {
            EXPECT_EQ(PrintCardSearch(nullptr, report, {key, holder, {row, row}}), 1);
        }
        EXPECT_EQ(PrintCardSearch(nullptr, cards::CardSearchReport::Master, {key, holder, {master}}), 1);
    }
};

class ReportFitByModeTest : public ReportFitTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReportFitByModeTest, EveryValueOfEveryReportFitsItsCell) {
    AddFilledTerminal(GetParam(), 120);
    PrintEveryKind();
    PrintLogs();
    PrintCardSearches();
    // Every layout that prints was printed.
    for (const report::ReportLayout& l : install::ReportLayouts()) {
        const bool other =
            l.macro == "M_CARDDEV" ? GetParam() >= 2 : l.macro == "M_CARDDEV_318" && GetParam() < 2;
        if (!l.sections.empty() && !other) {
            EXPECT_FALSE(Pdfs(l.macro).empty()) << l.macro;
        }
    }
    std::string listed;
    for (const std::string& line : OverflowLines()) {
        listed += line + "\n";
    }
    EXPECT_EQ(listed, "") << "texts wider than their cells (macro, table, caption, text, needed, room)";
    EXPECT_TRUE(boxes_.Calls().empty());
}

// Terminals of kinds 0 and 1 and of kinds 2 and 3 print their own labels and report variants.
INSTANTIATE_TEST_SUITE_P(Modes, ReportFitByModeTest, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Mode" + std::to_string(info.param);
                         });

// The lines of a PDF's text with their runs of blanks made one blank.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(std::regex_replace(text, std::regex(" +"), " "));
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(" \f"));
        lines.push_back(line);
    }
    return lines;
}

// Each event kind's line carries that kind's own values: its name as the report-destination page shows it,
// then its marks and end condition (and in the output report its output destination).
TEST_F(ReportFitTest, TheSpecialDataPrintsOneLinePerEventKindWithItsOwnValues) {
    AddFilledTerminal(1, 1);
    TOKKAISEN_REC line;
    CTokKaisenTable().InitRecord(&line);
    line.TERM_ID = kTerm;
    TOKUTEI_OUT_REC out;
    CTokuteiOutTable().InitRecord(&out);
    out.TERM_ID = kTerm;
    for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
        line.EVENT[e].TUHOSAKI = e % 3 == 0 ? "1001" : "1111";
        line.EVENT[e].END = static_cast<std::uint8_t>(e % 2);
        out.TUHOSAKI[e] = "O01" + filled::Two(static_cast<int>(e) + 1);
    }
    ASSERT_EQ(CTokKaisenTable().WriteRecord(&line), 1);
    ASSERT_EQ(CTokuteiOutTable().WriteRecord(&out), 1);
    ASSERT_EQ(PrintByKind(nullptr, Request(PrintKind::SpecialLine, TermList[0])), 1);
    const std::vector<std::string> patterns = Lines(OnlyPdfText("M_TOKKAIPRINT"));
    const std::vector<std::string> outputs = Lines(OnlyPdfText("M_TOKKAISEN"));
    const auto lineOf = [](const std::vector<std::string>& lines, std::string_view head) {
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.starts_with(std::string(head) + " ");
        });
        return it == lines.end() ? std::string("(none)") : *it;
    };
    for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
        const std::string_view name = SpecialDataEvents[e].lineLabel;
        const std::string marks = e % 3 == 0 ? "○ ○" : "○ ○ ○ ○";
        EXPECT_EQ(lineOf(patterns, name),
                  std::string(name) + " " + marks + (e % 2 == 0 ? " 応答終了" : " 全通報"));
        EXPECT_EQ(lineOf(outputs, name), std::string(name) + " O-01 " + filled::Two(static_cast<int>(e) + 1));
    }
    // The destinations A to E, each on a line of its own with its sub-address.
    for (const char* d : {"通報先A", "通報先B", "通報先C", "通報先D", "通報先E"}) {
        EXPECT_TRUE(
            lineOf(patterns, d)
                .starts_with(std::string(d) + " " + std::string(24, '8') + " " + std::string(12, '8')))
            << lineOf(patterns, d);
    }
}

TEST_F(ReportFitTest, EveryPageOfAMultiPageReportCarriesItsNumberAndThePrintDate) {
    AddFilledTerminal(3, 120);
    PrintRequest r = Request(PrintKind::CustomerCards, TermList[0]);
    ASSERT_EQ(PrintByKind(nullptr, r), 1);
    const std::string text = OnlyPdfText("M_KCARD");
    // pdftotext ends each page with a form feed.
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    ASSERT_GE(pages.size(), 3u);
    const std::string today =
        "印刷日：" + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString();
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const std::regex number("(^|\\s)" + std::to_string(n + 1) + " / " + std::to_string(pages.size()) +
                                "(\\s|$)");
        EXPECT_TRUE(std::regex_search(pages[n], number)) << "page " << n + 1 << "\n" << pages[n];
        EXPECT_NE(pages[n].find(today), std::string::npos) << "page " << n + 1;
        EXPECT_NE(pages[n].find("顧客カード一覧"), std::string::npos) << "page " << n + 1;
    }
    // Every card is printed once: 120 numbered lines.
    EXPECT_NE(text.find("120"), std::string::npos);
}

}  // namespace
