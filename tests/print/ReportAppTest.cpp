// QuilmarReport on its own, on a prepared print work database: its exit statuses, the PDF it writes, the
// layouts the installer put in.
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "PrintFixture.h"
#include "db/PrintDbSchema.h"
#include "db/tables/SpecialDataEvents.h"
#include "install/ReportLayouts.h"
#include "platform/os/Process.h"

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
    // Another program's statements on the print work database, through SQLite itself.
    void Change(const std::vector<std::string>& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(PrtPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        for (const std::string& statement : statements) {
            EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        }
        sqlite3_close(db);
    }
    // The report application's exit code for the macro, or nothing when it did not end within the hang guard
    // (it is killed then).
    std::optional<int> RunGuarded(const std::string& macro) {
        os::Process report;
        EXPECT_TRUE(report.Start(folder_.Path("QuilmarReport"), {PrtPath(), "/RUNTIME", "/X", macro}));
        if (!report.Wait(60000)) {
            report.Kill(SIGKILL);
            report.Wait();
            return std::nullopt;
        }
        return report.ExitCode();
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

// A report file appears only whole: a run killed while it writes the PDF (here by the file size limit, as the
// kernel ends a process that writes past it) leaves nothing in the folder, and the next run takes the first
// name.
TEST_F(ReportAppTest, ARunKilledWhileWritingLeavesNoReportFile) {
    Exec("insert into T_TERM values (?, ?, ?, ?, 1, ?)", {"01-234567", "大阪ビル", "HITAGⅡ", " ", " "});
    sql::Params row(74, std::string("  "));
    row[0] = "001";
    row[2] = "SER00009";
    row[3] = "鈴木 花子";
    std::string marks = "?";
    for (int i = 1; i < 74; ++i) {
        marks += ", ?";
    }
    Exec("insert into T_CARD_INFO values (" + marks + ")", row);
    os::Process killed;
    ASSERT_TRUE(killed.Start("sh", {"-c", "ulimit -c 0; ulimit -f 8; exec \"$0\" \"$@\"",
                                    folder_.Path("QuilmarReport"), PrtPath(), "/RUNTIME", "/X", "M_KCARD"}));
    ASSERT_TRUE(killed.Wait());
    EXPECT_EQ(killed.Signal(), SIGXFSZ);
    EXPECT_EQ(PdfCount(), 0u);

    ASSERT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_KCARD"}), 0);
    EXPECT_EQ(PdfCount(), 1u);
    ASSERT_EQ(Pdfs("M_KCARD"), std::vector<std::string>{PdfDir() + "/M_KCARD-0001.pdf"});
    EXPECT_NE(PdfText(Pdfs("M_KCARD")[0]).find("鈴木 花子"), std::string::npos);
}

// A disk that fills up while the report is written takes part of it and refuses the rest (here the file size
// limit, with its signal ignored, as a full disk answers): the run fails as on a disk with no room at all,
// and no report file, whole or cut short, nor any file of the run is left in the folder. Names of many
// different kanji make the font embedded in the report large, and the report is cut short inside it or after
// it.
TEST_F(ReportAppTest, AReportCutShortByAFullDiskFailsAndLeavesNoFile) {
    for (int n = 1; n <= 150; ++n) {
        std::string name;
        for (int k = 0; k < 8; ++k) {
            const auto c = static_cast<char32_t>(0x4E00 + (n * 8 + k) * 3);
            name += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
        }
        Exec("insert into T_TERMLIST values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {std::to_string(n), "01-" + std::to_string(200000 + n), "0002", name, "PD-2", "2", "1", "0",
              "1"});
    }
    ASSERT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_TERMLIST"}), 0);
    const auto whole = static_cast<std::uintmax_t>(std::filesystem::file_size(Pdfs("M_TERMLIST").at(0)));
    std::filesystem::remove(Pdfs("M_TERMLIST").at(0));
    // The limit counts blocks of 512 bytes: room for a part of the report, or for all but its last bytes.
    const std::uintmax_t all = (whole - 1) / 512;
    for (const std::uintmax_t blocks : {all / 4, all / 2, all * 3 / 4, all}) {
        SCOPED_TRACE(std::to_string(blocks * 512) + " of " + std::to_string(whole) + " bytes");
        os::Process run;
        ASSERT_TRUE(run.Start(
            "sh",
            {"-c", "ulimit -c 0; trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
             folder_.Path("QuilmarReport"), PrtPath(), "/RUNTIME", "/X", "M_TERMLIST"}));
        ASSERT_TRUE(run.Wait());
        EXPECT_EQ(run.Signal(), 0);
        EXPECT_EQ(run.ExitCode(), 4);
        EXPECT_EQ(PdfCount(), 0u) << "nothing at all in the folder";
    }
    ASSERT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_TERMLIST"}), 0);
    EXPECT_EQ(Pdfs("M_TERMLIST"), std::vector<std::string>{PdfDir() + "/M_TERMLIST-0001.pdf"});
}

TEST_F(ReportAppTest, ExitStatusSaysWhatWentWrong) {
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_NOSUCH"}), 3);
    EXPECT_EQ(Run({folder_.Path("missing.mdb"), "/RUNTIME", "/X", "M_Sig"}), 3);
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME"}), 2);
    ::setenv("QUILMAR_PDF_DIR", folder_.Path("no/such/folder").c_str(), 1);
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_Sig"}), 4);
    EXPECT_EQ(PdfCount(), 0u);
}

// The print work database as another program left it, with SQLite itself: a layout table that never ends, a
// layout of a gigabyte. The report application ends with a failure status within the hang guard and writes
// nothing; on the database as installed the same report prints.
TEST_F(ReportAppTest, ALayoutTableAnotherProgramChangedEndsInAFailureNeverAHang) {
    const struct {
        const char* name;
        std::vector<std::string> change;
    } cases[] = {
        {"endless view",
         {"CREATE TABLE big (n INTEGER)",
          "INSERT INTO big WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
          "SELECT n FROM c",
          "ALTER TABLE R_LAYOUT RENAME TO R_LAYOUT_B",
          "CREATE VIEW R_LAYOUT AS SELECT t.* FROM big a, big b, big c LEFT JOIN R_LAYOUT_B t "
          "WHERE a.n + b.n + c.n < 0"}},
        {"layout of a gigabyte",
         {"ALTER TABLE R_LAYOUT RENAME COLUMN SECTIONS TO SECTIONS_B",
          "ALTER TABLE R_LAYOUT ADD COLUMN SECTIONS TEXT GENERATED ALWAYS AS (hex(zeroblob(499999999))) "
          "VIRTUAL",
          "ALTER TABLE R_LAYOUT DROP COLUMN SECTIONS_B"}},
    };
    const std::string installed = folder_.Read("MDB/Prt_Data.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write("MDB/Prt_Data.mdb", installed);
        Change(c.change);
        const std::optional<int> status = RunGuarded("M_Sig");
        if (!status) {
            ADD_FAILURE() << "the report application did not end";
            continue;
        }
        EXPECT_GT(*status, 0);
        EXPECT_EQ(PdfCount(), 0u);
    }
    folder_.Write("MDB/Prt_Data.mdb", installed);
    EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_Sig"}), 0);
}

// Another program fills a work table with 100 MB and makes a layout name it sixteen times: each read of it is
// within the bound of one read, but the sections together would keep 1.6 GB. The report application ends with
// a failure status within the hang guard, never keeping more than about that bound, and writes nothing.
TEST_F(ReportAppTest, ALayoutNamingOneLargeTableAgainAndAgainFailsWithinTheBoundOfOneRead) {
    const std::string fill =
        "INSERT INTO T_TERMLIST WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 5000) SELECT i, printf('01-%06d', i), '0001', hex(zeroblob(10000)), 'ZUR-2', '1', '0', "
        "'0', '0' FROM n";
    const std::string twice =
        "UPDATE R_LAYOUT SET SECTIONS = SECTIONS || char(10) || SECTIONS WHERE MACRO = 'M_TERMLIST'";
    Change({fill, twice, twice, twice, twice});
    const std::optional<int> status = RunGuarded("M_TERMLIST");
    EXPECT_TRUE(status) << "the report application did not end";
    EXPECT_EQ(status.value_or(-1), 3);
    EXPECT_EQ(PdfCount(), 0u);
    // The most any report application of this test took (the largest child this process waited for).
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 1280L * 1024) << "kB resident at the most";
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
            // A grid's columns count within its last group.
            const int offset =
                s.kind == report::SectionKind::Grid ? s.groupStart - 1 + (s.groupCount - 1) * s.groupSize : 0;
            for (const report::LayoutColumn& c : s.columns) {
                EXPECT_LE(offset + c.last, static_cast<int>(def->columns.size()))
                    << l.macro << " " << c.caption;
            }
            if (s.kind == report::SectionKind::Grid && s.headWidth > 0) {
                EXPECT_EQ(s.heads.size(), static_cast<std::size_t>(s.groupCount))
                    << l.macro << " " << s.table;
            }
        }
        const auto parsed = report::ParseSections(report::FormatSections(l.sections));
        ASSERT_TRUE(parsed.has_value()) << l.macro;
        EXPECT_EQ(parsed->size(), l.sections.size());
    }
}

// Texts that do not fit their cells are listed, those that fit (or break at blanks where the column allows)
// are not; the report is still printed.
TEST_F(ReportAppTest, ListsTheTextsWiderThanTheirCells) {
    Exec("insert into R_LAYOUT values ('M_FIT', '試験', 0, 0, ?)",
         {std::string("T_TERMLIST\tlist\t-\t1:4:No.\t2:6:名称\t3:6+:一覧\t4:8:八字")});
    struct Case {
        const char* name;
        const char* list;
        const char* exact;
        bool listed;
    };
    const Case cases[] = {
        {"ABCDEF", "aa bb cc dd", "全角四字", false},  // six half-width, words broken at blanks, 8 of 8
        {"ABCDEFG", "aa", "四字", true},               // seven half-width in a cell of six
        {"名称三字", "aa", "", true},                  // three full-width characters are six half-width
        {"A", "abcdefg hi", "", true},                 // a word wider than its cell is not cut
        {"A", "", "全角四字A", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.list + " " + c.exact);
        Exec("delete from T_TERMLIST");
        Exec("insert into T_TERMLIST values ('1', ?, ?, ?, '', '', '', '', '')", {c.name, c.list, c.exact});
        const std::string overflows = folder_.Path("overflows.txt");
        std::filesystem::remove(overflows);
        ::setenv("QUILMAR_REPORT_OVERFLOWS", overflows.c_str(), 1);
        EXPECT_EQ(Run({PrtPath(), "/RUNTIME", "/X", "M_FIT"}), 0);
        ::unsetenv("QUILMAR_REPORT_OVERFLOWS");
        std::ifstream in(overflows);
        const std::string listed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (c.listed) {
            EXPECT_NE(listed.find("M_FIT\tT_TERMLIST\t"), std::string::npos) << listed;
        } else {
            EXPECT_EQ(listed, "");
        }
    }
    EXPECT_EQ(Pdfs("M_FIT").size(), std::size(cases));
}

TEST(ReportLayoutTest, SectionsReadBackAsWritten) {
    const std::string text =
        "T_A\tlist:2\tpage,vert\t2:5:No.\t3-9:26+:通報先|警備先\n"
        "T_B\tgrid:3:4:2:1\tcont\t=9:通報先A|通報先B:見出し\t1:25:電話番号\n"
        "T_C\tcard:3\t-\t1:10:物件ＩＤ\t2:8+!:名称";
    const auto sections = report::ParseSections(text);
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 3u);
    const report::LayoutSection& list = (*sections)[0];
    EXPECT_EQ(list.kind, report::SectionKind::List);
    EXPECT_EQ(list.bands, 2);
    EXPECT_TRUE(list.newPage && list.verticalCaptions && !list.continued);
    ASSERT_EQ(list.columns.size(), 2u);
    EXPECT_EQ(list.columns[1].first, 3);
    EXPECT_EQ(list.columns[1].last, 9);
    EXPECT_EQ(list.columns[1].width, 26);
    EXPECT_TRUE(list.columns[1].wrap);
    EXPECT_FALSE(list.columns[0].wrap);
    EXPECT_EQ(report::SplitCaption(list.columns[1].caption),
              (std::pair<std::string_view, std::string_view>{"通報先", "警備先"}));
    const report::LayoutSection& grid = (*sections)[1];
    EXPECT_EQ(grid.kind, report::SectionKind::Grid);
    EXPECT_EQ(grid.groupStart, 3);
    EXPECT_EQ(grid.groupSize, 4);
    EXPECT_EQ(grid.groupCount, 2);
    EXPECT_TRUE(grid.continued);
    EXPECT_EQ(grid.headWidth, 9);
    EXPECT_EQ(grid.heads, (std::vector<std::string>{"通報先A", "通報先B"}));
    EXPECT_EQ(grid.headCaption, "見出し");
    EXPECT_EQ((*sections)[2].kind, report::SectionKind::Card);
    EXPECT_EQ((*sections)[2].cells, 3);
    EXPECT_TRUE((*sections)[2].columns[1].lineStart && (*sections)[2].columns[1].wrap);
    EXPECT_FALSE((*sections)[2].columns[0].lineStart);
    // Written again, the text reads back to the same sections.
    const auto again = report::ParseSections(report::FormatSections(*sections));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(report::FormatSections(*again), report::FormatSections(*sections));
}

TEST(ReportLayoutTest, AMalformedSectionIsRefused) {
    for (const char* bad : {"T_A\tlist\t-", "T_A\ttable\t-\t1:5:x", "T_A\tlist\tnew\t1:5:x",
                            "T_A\tgrid:1:2\t-\t1:5:x", "T_A\tlist\t-\t=4:a|b:x", "T_A\tlist\t-\t3-2:5:x",
                            "T_A\tlist\t-\t1:0:x", "T_A\tlist\t-\t1:5x:x", "T_A\tcard:0\t-\t1:5:x"}) {
        EXPECT_FALSE(report::ParseSections(bad).has_value()) << bad;
    }
}

// Captions are the system's own words: never the name of a work or terminal table column.
TEST(ReportLayoutTest, NoCaptionIsAColumnName) {
    for (const report::ReportLayout& l : install::ReportLayouts()) {
        for (const report::LayoutSection& s : l.sections) {
            std::vector<std::string> captions{s.headCaption};
            captions.insert(captions.end(), s.heads.begin(), s.heads.end());
            for (const report::LayoutColumn& c : s.columns) {
                const auto [group, caption] = report::SplitCaption(c.caption);
                captions.emplace_back(group);
                captions.emplace_back(caption);
            }
            for (const std::string& caption : captions) {
                for (const SpecialDataEvent& e : SpecialDataEvents) {
                    EXPECT_EQ(caption.find(e.stem), std::string::npos) << l.macro << ": " << caption;
                }
                EXPECT_EQ(caption.find("_"), std::string::npos) << l.macro << ": " << caption;
            }
        }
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
