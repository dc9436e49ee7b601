// QuilmarReport on its own, on a prepared print work database: its exit statuses, the PDF it writes, the
// layouts the installer put in.
#include "PrintFixture.h"
#include "install/PrintDbSchema.h"
#include "install/ReportLayouts.h"

namespace {

class ReportAppTest : public PrintFixture {
  protected:
    int Run(const std::vector<std::string>& args) {
        return os::Process::Run(folder_.Path("QuilmarReport"), args);
    }
    void Exec(const std::string& sqlText, const sql::Params& params = {}) {
        sql::Connection conn;
        conn.Open(PrtPath());
        conn.Execute(sqlText, params);
    }
};

TEST_F(ReportAppTest, PrintsTheWorkTableByTheMacrosLayoutWithThePageHeader) {
    Exec("insert into T_TERM values (?, ?, ?, ?, 1, ?)", {"01-234567", "東京ビル", "HITAGⅡ", " ", " "});
    for (int n = 1; n <= 3; ++n) {
        std::string marks = "?";
        for (int i = 1; i < 74; ++i) {
            marks += ", ?";
        }
        Exec("insert into T_CARD_INFO values (" + marks + ")", [&] {
            sql::Params p(74, std::string("  "));
            p[0] = "00" + std::to_string(n);
            p[2] = "SER0000" + std::to_string(n);
            p[3] = "山田 太郎" + std::to_string(n);
            return p;
        }());
    }
    ASSERT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_KCARD"}), 0);
    const std::string text = OnlyPdfText("M_KCARD");
    for (const char* expected :
         {"顧客カード一覧", "01-234567", "東京ビル", "HITAGⅡ", "SER00002", "山田 太郎3"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST_F(ReportAppTest, ExitStatusSaysWhatWentWrong) {
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_NOSUCH"}), 3);
    EXPECT_EQ(Run({folder_.Path("missing.mdb"), "/RUNTIME", "/X", "M_Sig"}), 3);
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME"}), 2);
    ::setenv("QUILMAR_PDF_DIR", folder_.Path("no/such/folder").c_str(), 1);
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_Sig"}), 4);
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(ReportAppTest, APreparingMacroPrintsNothingAndSucceeds) {
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_ADRMAIL_Q"}), 0);
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(ReportAppTest, ALongListGoesOnOverPagesWithEveryRow) {
    for (int n = 1; n <= 150; ++n) {
        Exec("insert into T_TERMLIST values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {std::to_string(n), "01-" + std::to_string(100000 + n), "0001", "名称" + std::to_string(n),
              "ZUR-2", "1", "0", "0", "0"});
    }
    ASSERT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_TERMLIST"}), 0);
    const std::string text = OnlyPdfText("M_TERMLIST");
    EXPECT_NE(text.find("01-100001"), std::string::npos);
    EXPECT_NE(text.find("01-100150"), std::string::npos);
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2);  // more than one page
}

TEST_F(ReportAppTest, EveryLayoutNamesInstalledTablesAndColumnsTheyHave) {
    for (const report::ReportLayout& l : install::ReportLayouts()) {
        for (const report::LayoutSection& s : l.sections) {
            const auto def =
                std::find_if(install::PrintWorkTableDefs().begin(), install::PrintWorkTableDefs().end(),
                             [&](const sql::TableDef& d) { return d.name == s.table; });
            ASSERT_NE(def, install::PrintWorkTableDefs().end()) << l.macro << " " << s.table;
            for (const report::LayoutColumn& c : s.columns) {
                EXPECT_LE(c.last, static_cast<int>(def->columns.size())) << l.macro << " " << c.caption;
            }
        }
        const auto parsed = report::ParseSections(report::FormatSections(l.sections));
        ASSERT_TRUE(parsed.has_value()) << l.macro;
        EXPECT_EQ(parsed->size(), l.sections.size());
    }
}

TEST_F(ReportAppTest, ReinstallingKeepsTheFileAndRestoresTheLayouts) {
    Exec("delete from R_LAYOUT");
    Exec("drop table T_SIG");
    Exec("insert into T_TERMLIST values ('1','2','3','4','5','6','7','8','9')");
    EXPECT_FALSE(install::PrintDbInstaller::Install(folder_.Root()));
    EXPECT_EQ(WorkRows("R_LAYOUT").size(), install::ReportLayouts().size());
    EXPECT_EQ(WorkRows("T_SIG").size(), 0u);
    EXPECT_EQ(WorkRows("T_TERMLIST").size(), 1u);
}

}  // namespace
