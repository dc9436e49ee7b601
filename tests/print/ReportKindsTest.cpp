// Every per-terminal report kind through the dispatcher: a prepared terminal database → work rows →
// QuilmarReport → PDF text with a few distinctive values of the report.
#include <functional>

#include "TerminalFixture.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/CSignalTable.h"
#include "print/PrintByKind.h"

namespace {

// Terminal id that every helper and test stores; reports print it as "01-000001", which several
// cases expect.
constexpr const char* kTerm = "01000001";

// Inserts one guard destination for kTerm, with TENANTO_ID built as "T" + no + "X" (so "07" gives
// the "T07X" that GuardDestinationRowInFull expects). `more` runs after the defaults, so it can
// override any field before the insert. A failed ASSERT here only returns from this helper, not
// from the calling test.
void AddDestination(const std::string& no, const std::string& name, const std::string& shortName, int kbn,
                    const std::function<void(KEIBISAKI_REC&)>& more = {}) {
    KEIBISAKI_REC d;
    CKeibisakiTable().InitRecord(&d);
    d.TERM_ID = kTerm;
    d.TENANTO_ID = "T" + no + "X";
    d.KEIBISAKI_NO = no;
    d.KEIBISAKI_NAME = name;
    d.KEIBISAKI_RNAME = shortName;
    d.KEIBISAKI_KBN = static_cast<std::uint16_t>(kbn);
    if (more) {
        more(d);
    }
    ASSERT_EQ(CKeibisakiTable().InsertRecord(&d), 1);
}

// Writes one group for kTerm through `selector`; the cases use 1 for tenant groups and 0 for
// patrol groups.
void AddGroup(int selector, int number, const std::string& name, std::vector<std::string> members) {
    GRP_REC g;
    CGroupTable().InitRecord(&g);
    g.TERM_ID = kTerm;
    g.GRP_NO = static_cast<std::uint8_t>(number);
    g.GRP_NAME = name;
    // Pads with "00" up to GRP_REC::kMembers, or truncates beyond it; {"05", "12"} becomes "05",
    // "12", "00", ... so the copy below fills every slot of GRP_ERIA.
    members.resize(GRP_REC::kMembers, "00");
    std::copy(members.begin(), members.end(), g.GRP_ERIA.begin());
    ASSERT_EQ(CGroupTable().WriteRecord(selector, &g), 1);
}

// Adds a release PIN entry. `device` is 1-based: 5 marks DEVICE[4], which a request with DEVICE_NO
// 5 selects and prints as "C05". Zero or less marks no device.
void AddPin(int entry, const std::string& pin, const std::string& name, int device) {
    KAIJYOANSHO_REC p;
    CKaijyoAnshoTable().InitRecord(&p);
    p.TERM_ID = kTerm;
    p.ERIA_NO = static_cast<std::uint8_t>(entry);
    p.ANSHO_NO = pin;
    p.NAME = name;
    if (device > 0) {
        p.DEVICE[static_cast<std::size_t>(device - 1)] = 1;
    }
    ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&p), 1);
}

// Writes a customer card whose areas are 1-based: {3, 10, 64} sets ERIA_CH[2], [9] and [63],
// printed as "03 10 64". The fixed PIN "9876" lets a case check that it is masked and never
// printed.
void AddCustomer(int regNo, const std::string& serial, const std::string& name, std::vector<int> areas) {
    KOKYAKU_CARD_REC k;
    k.TERM_ID = kTerm;
    k.CARDREG_NO = regNo;
    k.SERIAL_NO = serial;
    k.CARD_NAME = name;
    k.ANSHO_NO = "9876";
    k.PERSONAL_CODE = "123";
    k.ID_18KETA = std::string(18, '_');
    for (const int a : areas) {
        k.ERIA_CH[static_cast<std::size_t>(a - 1)] = 1;
    }
    ASSERT_EQ(CCardTable().WriteKokyakuCard(&k), 1);
}

// Writes a card through WriteJyunkaiCard. The cases pass kind 1 for patrol cards and 0 for master
// cards. `group` goes into the first ERIA_GRP slot, and MasterCards checks it against group
// numbers.
void AddPatrolCard(int kind, const std::string& serial, const std::string& name, std::uint8_t group) {
    JYUNKAI_CARD_REC j;
    j.TERM_ID = kTerm;
    j.SERIAL_NO = serial;
    j.CARD_NAME = name;
    j.ANSHO_NO = "________";
    j.CARD_KIND = static_cast<std::uint8_t>(kind);
    j.PERSONAL_CODE = "___";
    j.ID_18KETA = "12345678901234567_";
    j.ERIA_GRP[0] = group;
    ASSERT_EQ(CCardTable().WriteJyunkaiCard(&j), 1);
}

// One report kind under test: `macros` name the reports whose PDF text is joined and searched,
// `expected` must all appear in it and `absent` must not. `name` becomes the test's name.
struct KindCase {
    const char* name;
    int kind;
    int mode;  // the terminal's TUHO_MODE
    // Runs after the terminal is added, so it can write that terminal's records and set request
    // fields such as DEVICE_NO or KEIBISAKI_NO.
    std::function<void(PrintRequest&)> setup;
    std::vector<const char*> macros;
    std::vector<const char*> expected;
    std::vector<const char*> absent;
};

// The init records of the classes fill TERM_ID in afterwards, as the pages do.
template <class Table, class Rec>
Rec Init() {
    Rec r;
    Table().InitRecord(&r);
    r.TERM_ID = kTerm;
    return r;
}

std::vector<KindCase> Cases() {
    return {
        {"Property",
         PrintKind::Property,
         3,
         [](PrintRequest&) {},
         {"M_Bukken"},
         {"ZUR-2", "試験ビル", "01-000001"},
         {}},
        {"Signals",
         PrintKind::Signals,
         1,
         [](PrintRequest&) {
             // Two slots far apart, so the report must print more than the first code to pass.
             auto sig = Init<CSignalTable, SIGNAL_REC>();
             sig.SIGNAL_CODE[0] = "123";
             sig.SIGNAL_CODE[47] = "987";
             ASSERT_EQ(CSignalTable().WriteRecord(&sig), 1);
         },
         {"M_Sig"},
         {"123", "987"},
         {}},
        {"SenderIo",
         PrintKind::SenderIo,
         1,
         [](PrintRequest&) {
             auto in = Init<CInputDevTable, INPUTDEV_REC>();
             in.SOUCHI_ID = "T01";
             in.CHID = 1;
             in.SENCER_NAME = "玄関センサ";
             in.KENCHI_JIKAN = 13;
             in.HASSEI_SINGO = "005";
             ASSERT_EQ(CInputDevTable().WriteRecord(&in), 1);
         },
         {"M_TERMIN"},
         {"玄関センサ", "1分", "005", "端末設定 送信機(接点入出力)設定"},
         {}},
        {"AccessController",
         PrintKind::AccessController,
         3,
         [](PrintRequest& r) {
             AddDestination("01", "一号", "イチ", 0);
             AddDestination("02", "二号", "ニゴウシツ", 0);
             // ERIA_IDX matches the request's DEVICE_NO of 5 ("C05"). MYERIA_NO 2 picks
             // destination "02", whose short name "ニゴウシツ" is expected, while destination "01"
             // keeps the lookup from being trivial.
             auto c = Init<CCardDevTable, CARDDEV_REC>();
             c.ERIA_IDX = 5;
             c.MYERIA_NO = 2;
             c.SETMISS_MEIDO = 3;
             c.TAIO_LEVEL = 5;
             ASSERT_EQ(CCardDevTable().InsertRecord(&c), 1);
             r.DEVICE_NO = 5;
         },
         {"M_CARDDEV_318"},
         {"ニゴウシツ", "C05", "01分00秒", "レベル５"},
         {}},
        {"LanMail",
         PrintKind::LanMail,
         2,
         [](PrintRequest&) {
             auto a = Init<CAddressTable, ADDRESS_REC>();
             a.IPADDRESS = {10, 0, 0, 5};
             ASSERT_EQ(CAddressTable().WriteRecord(&a), 1);
             // The FTP and POP passwords are set only so the case can check that neither appears
             // and that "********" does instead.
             auto n = Init<CNyutaiTable, NYUTAI_REC>();
             n.LAN_PASSWORD = "ftpsecret";
             ASSERT_EQ(CNyutaiTable().WriteRecord(&n), 1);
             auto m = Init<CMailTable, MAIL_REC>();
             m.RCVSRV_NAME = "pop.example.jp";
             m.RCVSRV_PASSWORD = "popsecret";
             ASSERT_EQ(CMailTable().WriteRecord(&m), 1);
         },
         {"M_ADDRESS_STEP02"},
         {"10.0.0.5", "pop.example.jp", "********"},
         {"ftpsecret", "popsecret"}},
        {"GuardDestination",
         PrintKind::GuardDestination,
         0,
         [](PrintRequest& r) {
             // An apostrophe in the name must reach the PDF unchanged. TEIJI_INT "90" with
             // TEIJI_INT_KIND 0 prints as "01時間30分", where GuardDestinationRowInFull shows "7"
             // with kind 1 printing as "07日".
             AddDestination("03", "O'Neil 棟", "オニール", 0, [](KEIBISAKI_REC& d) {
                 d.TEIJI_INT = "90";
                 d.TEIJI_INT_KIND = 0;
                 d.KEIBI_OUTPUT[0] = "O0103";
             });
             // Selects which destination the report prints; without it the request names none.
             r.KEIBISAKI_NO = "03";
         },
         {"M_Keibisaki"},
         {"O'Neil 棟", "01時間30分", "O-01", "専有"},
         {}},
        {"SharedAreas",
         PrintKind::SharedAreas,
         0,
         [](PrintRequest&) {
             AddDestination("01", "東棟", "東", 0);
             // Destination 02 has KEIBISAKI_KBN 1 and its first KYOYU_ERIA flag set. The expected
             // "東棟" and "○" show that flag printed against destination 01.
             AddDestination("02", "共用部", "共用", 1, [](KEIBISAKI_REC& d) { d.KYOYU_ERIA[0] = 1; });
         },
         {"M_KYOYO"},
         {"共用部", "東棟", "○"},
         {}},
        {"PinSettings",
         PrintKind::PinSettings,
         0,
         [](PrintRequest&) {
             AddPin(1, "1234", "受付", 0);
             // A second entry of underscores only goes beside the first; only the first entry's
             // values are checked.
             AddPin(2, "________", "________________", 0);
         },
         {"M_AnshoSet"},
         {"受付", "1234", "解除暗証設定"},
         {}},
        {"CardPinSelect",
         PrintKind::CardPinSelect,
         0,
         [](PrintRequest& r) {
             // Marked for device 5, the one the request selects. The PIN itself is listed as
             // absent: this report shows the selection mark, not the number.
             AddPin(1, "1234", "受付", 5);
             r.DEVICE_NO = 5;
         },
         {"M_ANSHOSEL"},
         {"受付", "○", "C05"},
         {"1234"}},
        {"TenantGroups",
         PrintKind::TenantGroups,
         0,
         [](PrintRequest&) {
             AddDestination("05", "五号室", "ゴゴウ", 0);
             // Member "12" has no destination, yet "05 12" is expected: member numbers print
             // whether or not a destination exists for them.
             AddGroup(1, 3, "テナントＡ", {"05", "12"});
         },
         {"M_TenantGrp"},
         {"テナントＡ", "ゴゴウ", "05 12"},
         {}},
        {"PatrolGroups",
         PrintKind::PatrolGroups,
         0,
         [](PrintRequest&) {
             AddDestination("40", "四十号", "ヨンジュウ", 0);
             AddGroup(0, 2, "巡回Ｂ", {"40"});
         },
         {"M_JyunkaiGrp"},
         {"巡回Ｂ", "ヨンジュウ"},
         {}},
        // A registration read stores every group, those without a name too: an empty name prints as blanks.
        {"TenantGroupsOfAReadTerminal",
         PrintKind::TenantGroups,
         0,
         [](PrintRequest&) {
             AddDestination("05", "五号室", "ゴゴウ", 0);
             AddGroup(1, 1, "", {"05"});
             // Only this group has a name, so the expected name and member must come from the
             // second row while the unnamed first row still prints.
             AddGroup(1, 2, "テナントＢ", {"12"});
         },
         {"M_TenantGrp"},
         {"テナントＢ", "ゴゴウ", "05"},
         {}},
        {"PatrolGroupsOfAReadTerminal",
         PrintKind::PatrolGroups,
         0,
         [](PrintRequest&) {
             AddDestination("40", "四十号", "ヨンジュウ", 0);
             AddGroup(0, 1, "", {"40"});
             AddGroup(0, 2, "巡回Ｃ", {"33"});
         },
         {"M_JyunkaiGrp"},
         {"巡回Ｃ", "ヨンジュウ", "33"},
         {}},
        {"CustomerCards",
         PrintKind::CustomerCards,
         1,
         [](PrintRequest&) {
             // Area 64 is included so that the highest area number is printed too.
             AddCustomer(1, "1234ABCD", "山田 太郎", {3, 10, 64});
         },
         {"M_KCARD"},
         {"1234ABCD", "山田 太郎", "03 10 64", "********", "HITAGⅡ"},
         {"9876"}},
        {"CustomerCardsByRegNo",
         PrintKind::CustomerCards,
         2,
         [](PrintRequest&) {
             // Under mode 2 the registration number is printed, padded to three digits: 5 becomes
             // "005".
             AddCustomer(1, "AAAA0001", "一番", {1});
             AddCustomer(5, "AAAA0005", "五番", {2});
         },
         {"M_KCARD"},
         {"AAAA0001", "AAAA0005", "005"},
         {}},
        {"PatrolCards",
         PrintKind::PatrolCards,
         1,
         [](PrintRequest&) { AddPatrolCard(1, "PATROL01", "巡回員", 1); },
         {"M_JCARD"},
         {"PATROL01", "巡回員", "0100"},
         {}},
        {"MasterCards",
         PrintKind::MasterCards,
         1,
         [](PrintRequest&) {
             // Group 7 on the card is looked up as tenant group 7 ("七番テナント"), and the patrol group
             // "巡回一" is expected as well, so both group kinds reach this report.
             AddPatrolCard(0, "MASTER01", "管理者", 7);
             AddGroup(1, 7, "七番テナント", {"01"});
             AddGroup(0, 1, "巡回一", {"01"});
         },
         {"M_MCARD"},
         {"MASTER01", "管理者", "テナント", "07", "七番テナント", "巡回一"},
         {}},
        {"MasterCardsOfAReadTerminal",
         PrintKind::MasterCards,
         1,
         [](PrintRequest&) {
             AddPatrolCard(0, "MASTER02", "読込管理者", 2);
             AddGroup(1, 1, "", {"01"});
             AddGroup(1, 2, "", {"02"});
             AddGroup(0, 1, "", {"01"});
         },
         {"M_MCARD"},
         {"MASTER02", "読込管理者", "テナント"},
         {}},
        {"MaintenanceCards",
         PrintKind::MaintenanceCards,
         1,
         [](PrintRequest&) {
             // Built without InitRecord; only the serial and the name are set before the write.
             HOSYU_CARD_REC h;
             h.TERM_ID = kTerm;
             h.SERIAL_NO = "HOSYU001";
             h.CARD_NAME = "保守員";
             ASSERT_EQ(CCardTable().WriteHosyuCard(&h), 1);
         },
         {"M_HCARD"},
         {"HOSYU001", "保守員", "0010"},
         {}},
    };
}

// Adds the KindCase parameter to TerminalFixture, so each case gets its own prepared terminal
// database.
class ReportKindsTest : public TerminalFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ReportKindsTest, PrintsItsDistinctiveValues) {
    const KindCase& c = GetParam();
    // The terminal's mode comes from the case, as some reports differ by TUHO_MODE (CustomerCards
    // under 1 and 2).
    AddTerminal(kTerm, "試験ビル", c.mode);
    PrintRequest r = Request(c.kind, TermList[0]);
    c.setup(r);
    // 1 means the report was made. The PDF text of each macro is then joined, so a case may span
    // several reports.
    ASSERT_EQ(PrintByKind(nullptr, r), 1);
    std::string text;
    for (const char* macro : c.macros) {
        text += OnlyPdfText(macro);
    }
    for (const char* v : c.expected) {
        EXPECT_NE(text.find(v), std::string::npos) << v << "\n" << text;
    }
    for (const char* v : c.absent) {
        EXPECT_EQ(text.find(v), std::string::npos) << v;
    }
    // A successful print shows no message box.
    EXPECT_TRUE(boxes_.Calls().empty());
}

// Every report tells the operator when the print work database is damaged, and prints nothing.
TEST_P(ReportKindsTest, ADamagedPrintDatabaseIsShown) {
    const KindCase& c = GetParam();
    AddTerminal(kTerm, "試験ビル", c.mode);
    PrintRequest r = Request(c.kind, TermList[0]);
    // Setup runs before the damage, so the terminal data is intact and only the print work
    // database fails.
    c.setup(r);
    folder_.Write("MDB/Prt_Data.mdb", std::string(4096, 'x'));
    // The failure returns 0, writes no PDF and shows exactly one error box with the caption
    // checked below.
    EXPECT_EQ(PrintByKind(nullptr, r), 0);
    EXPECT_EQ(PdfCount(), 0u);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷データの作成中にエラーが発生しました。");
    EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
}

// Each instance is named after KindCase::name, so names must be unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(Kinds, ReportKindsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

using ReportRowsTest = TerminalFixture;

// Checks one work row column by column. Here TEIJIKANSI_UMU 2 prints "開始～解除", KEIBISAKI_KBN 1
// prints "共用", "7" with kind 1 prints "07日", and STOP_GARDTIME "60" comes before START_GARDTIME
// "120" as "60秒" then "120秒".
TEST_F(ReportRowsTest, GuardDestinationRowInFull) {
    AddTerminal(kTerm, "試験ビル", 0);
    AddDestination("07", "七号棟", "ナナ", 1, [](KEIBISAKI_REC& d) {
        d.TEIJIKANSI_UMU = 2;
        d.TEIJI_INT = "7";
        d.TEIJI_INT_KIND = 1;
        d.START_GARDTIME = "120";
        d.STOP_GARDTIME = "60";
        d.KEIBI_OUTPUT = {"O0103", "_____", "O01__", "_____"};
    });
    PrintRequest r = Request(PrintKind::GuardDestination, TermList[0]);
    r.KEIBISAKI_NO = "07";
    ASSERT_EQ(PrintByKind(nullptr, r), 1);
    const auto rows = WorkRows("Ｔ_KeibisakiInfo");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"01-000001", "試験ビル", "T07X", "七号棟", "開始～解除",
                                                 "ナナ", "07日", "共用", "60秒", "120秒", "O-01", "", "O-01",
                                                 "", "03", "", "__", ""}));
}

// With no destination, or with destinations but no group, the report still returns 1 and writes no
// PDF. Once any group exists, the work table holds one row per group number, 64 in all: a missing
// group 1 or an empty name prints 16 spaces, and unused member slots print two spaces.
TEST_F(ReportRowsTest, GroupsArePrintedAtTheirNumbersAndWithoutAnyNothingIsPrinted) {
    AddTerminal(kTerm, "試験ビル", 0);
    PrintRequest r = Request(PrintKind::TenantGroups, TermList[0]);
    EXPECT_EQ(PrintByKind(nullptr, r), 1);  // no guard destination, no group: nothing to print, no failure
    EXPECT_EQ(PdfCount(), 0u);
    AddDestination("01", "一号", "イチ", 0);
    EXPECT_EQ(PrintByKind(nullptr, r), 1);  // no group row
    EXPECT_EQ(PdfCount(), 0u);
    AddGroup(1, 2, "二番", {"01"});
    AddGroup(1, 3, "", {"07"});
    ASSERT_EQ(PrintByKind(nullptr, r), 1);
    const auto rows = WorkRows("T_TNTGRP");
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows[0][2], std::string(16, ' '));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"01-000001", "02", "二番", "01", "  ", "  ", "  ", "  ",
                                                 "  ", "  ", "  "}));
    // Member "07" has no destination but still prints as its number.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"01-000001", "03", std::string(16, ' '), "07", "  ", "  ",
                                                 "  ", "  ", "  ", "  ", "  "}));
    EXPECT_TRUE(boxes_.Calls().empty());
}

}  // namespace
