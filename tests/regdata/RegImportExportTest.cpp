// Import and export against real terminal databases: a full registration image stored and sent back byte
// for byte, the all-or-nothing import, hostile slots, and the export's failures and key order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GoldenRecord.h"
#include "TermDbFixture.h"
#include "core/AppState.h"
#include "db/CTermConstructTable.h"
#include "db/tables/CardCaches.h"
#include "db/tables/GuardDestCache.h"
#include "db/tables/TableTransaction.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace {

using C = CRegDataConv;

struct Image {
    std::vector<regrec::Slot> slots = std::vector<regrec::Slot>(regrec::kSlots);
    std::size_t count = 0;

    regrec::Slots Span() { return regrec::Slots(slots.data(), regrec::kSlots); }
    std::uint8_t* Next() { return slots[count++].data(); }
    std::string Key(std::size_t i) const { return std::string(regrec::SlotKey(slots[i])); }
    int Find(std::string_view key) const {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (regrec::SlotKey(slots[i]) == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

class RegImportExportTest : public TermDbFixture {
  protected:
    void SetUp() override {
        TermDbFixture::SetUp();
        savedMode_ = Settings.PcMode;
        CreateDefaultRows();
    }
    void TearDown() override {
        Settings.PcMode = savedMode_;
        TermDbFixture::TearDown();
    }

    // The rows terminal registration gives every new terminal and that the import and the copy only update.
    void CreateDefaultRows(const char* id = kTerm) {
        TableTransaction transaction(Db());
        TERMCONSTRUCT_REC config;
        config.TERM_ID = id;
        ASSERT_EQ(CTermConstructTable().InsertRecord(config), 1);
        const CKaijyoAnshoTable pins;
        for (int e = 1; e <= 100; ++e) {
            KAIJYOANSHO_REC r;
            pins.InitRecord(&r);
            r.TERM_ID = id;
            r.ERIA_NO = static_cast<std::uint8_t>(e);
            ASSERT_EQ(pins.InsertRecord(&r), 1);
        }
        for (std::size_t c = 0; c < 15; ++c) {
            INPUTDEV_REC in = Channel("T01", c, false);
            in.TERM_ID = id;
            ASSERT_EQ(CInputDevTable().WriteRecord(&in), 1);
            if (c < 3) {
                OUTPUTDEV_REC out = Contact("T01", c, false);
                out.TERM_ID = id;
                ASSERT_EQ(COutputDevTable().WriteRecord(&out), 1);
            }
        }
        transaction.Commit();
    }

    // Every row of every table, in a form that compares whole.
    std::string Snapshot() {
        std::string all;
        for (const sql::TableDef& t : TermDbSchema::Tables()) {
            const sql::Recordset rs(Db(), "SELECT * FROM " + sql::QuoteIdent(t.name) + " ORDER BY rowid");
            all += t.name + "\n";
            for (sql::Recordset r = rs; !r.IsEOF(); r.MoveNext()) {
                for (int i = 0; i < r.FieldCount(); ++i) {
                    const sql::Value v = r.Field(i);
                    all += v ? *v + "|" : "NULL|";
                }
                all += "\n";
            }
        }
        return all;
    }

    // A full registration image in the order the export places it, every field a distinct value and the
    // two-byte texts at their byte limits.
    static Image FullImage(int mode) {
        Settings.PcMode = static_cast<std::int16_t>(mode);
        Image im;
        TERMCONSTRUCT_REC config;
        config.TERM_UMU = 1;
        config.INDEVICE_UMU[2] = 1;  // I03 (c000-c029) and I10 (f030-f059)
        config.INDEVICE_UMU[9] = 1;
        config.OUTDEVICE_UMU[1] = 1;  // O02 (j015-j029)
        config.CARDREADER_UMU[0] = 1;
        config.CARDREADER_UMU[2] = 1;
        config.DSPDEVICE_UMU[1] = 1;
        config.DSPDEVICE_UMU[4] = 1;
        config.INDEVICE_KIND = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
        config.IMGDEVICE_UMU = {1, 0, 1, 0};
        config.ELECTRICKEY_UMU = {1, 0, 0, 0, 0, 0, 0, 1};
        config.CARDREADER_KIND[5] = 3;
        config.KEYBOX_UMU[15] = 1;
        C::BuildDeviceConfigA(config, im.Next());
        C::BuildDeviceConfigB(config, im.Next());
        C::BuildDeviceConfigC(config, im.Next());

        KIHON_REC basic;
        basic.TERM_ID = kTerm;
        basic.TENANTO_ID = "T001";
        basic.BUKKEN_NAME = "警備対象物件名称警備対象物件名称警備対象";  // 40 bytes
        basic.LINE_KIND = 3;
        basic.TELNO = "0312345678";
        basic.SUBADDRESS = "12";
        basic.TUHOSAKI_TELNO_A = "0120000001";
        basic.TUHOSAKI_TELNO_E = "0120000005";
        basic.TUHOSAKI_SUBADR_E = "5";
        basic.TUHOSAKI_COMMFORM_B = 2;
        basic.CALLPRIORITY = 1;
        basic.KAIJO_CYAKUSIN_CNT = 30;
        basic.KAISHI_CYAKUSIN_CNT = 15;
        basic.ANSER_TELNO6 = "0666";
        basic.TEIJI_JIKOKU = "281745";
        basic.LINE_CHANGE_ANSHO = "5678";
        basic.KEYBOX_ERIA = 64;
        basic.BATTERY_CHECK_UMU = 1;
        basic.BATTERY_CHECK_JIKOKU = "010900";
        basic.CARD_OPEMODE = 2;
        basic.AUTO_UPLOAD = 1;
        C::BuildBasicData(basic, im.Next());
        C::BuildReportDestAC(basic, im.Next());
        C::BuildReportDestDE(basic, im.Next());
        C::BuildAnswerNumbersA(basic, im.Next());
        C::BuildAnswerNumbersB(basic, im.Next());

        std::array<TOKMAIL_REC, 20> mailRows{};
        for (std::size_t r = 0; r < mailRows.size(); ++r) {
            mailRows[r].MAIL_ADDRESS = r % 4 == 0 ? "" : text::StrPrintf("mail%02zu@example.jp", r);
            for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
                mailRows[r].TUHOSAKI[e] = static_cast<std::uint8_t>((r * 3 + e) % 2);
            }
        }
        mailRows[1].MAIL_ADDRESS = std::string(40, 'm');
        for (int n = 0; n < 10; ++n) {
            C::BuildMailAddresses(2 * n, 4000 + n, mailRows.data(), im.Next());
        }
        C::BuildLineOptions(basic, im.Next());
        TOKKAISEN_REC line;
        for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
            line.EVENT[e].TUHOSAKI = e % 3 == 0 ? "1010" : "0001";
            line.EVENT[e].END = static_cast<std::uint8_t>(e % 2);
        }
        C::BuildLineSpecial(line, im.Next());
        for (int k = 1; k <= 6; ++k) {
            C::BuildMailEventFlags(k, mailRows.data(), im.Next());
        }
        TOKUTEI_OUT_REC outs;
        outs.TUHOSAKI.fill("_____");
        outs.TUHOSAKI[0] = "T0102";
        outs.TUHOSAKI[27] = "O0215";
        EXPECT_TRUE(C::BuildOutputDestsLow(outs, im.Next()));
        EXPECT_TRUE(C::BuildOutputDestsHigh(outs, im.Next()));

        for (int p = 0; p < 64; ++p) {
            KEIBISAKI_REC g;
            CKeibisakiTable().InitRecord(&g);
            if (p == 0 || p == 1 || p == 63) {
                g.TERM_ID = kTerm;
                g.TENANTO_ID = text::StrPrintf("T%03d", p);
                g.KEIBISAKI_KBN = p == 1 ? 1 : 0;
                g.KEIBISAKI_NAME = "警備先名称" + std::to_string(p);
                g.KEIBISAKI_RNAME = "ケイビサキメイショウヨミ";  // 24 bytes
                g.TEIJIKANSI_UMU = 1;
                g.TEIJI_INT = "60";
                g.START_GARDTIME = "045";
                if (p == 1) {
                    g.KYOYU_ERIA[0] = 1;
                    g.KYOYU_ERIA[63] = 1;
                }
                g.KEIBI_OUTPUT[0] = "T0102";
                g.KEIBI_OUTPUT[3] = "O1015";
            }
            C::BuildGuardDestA(7000 + 2 * p, g, im.Next());
            EXPECT_TRUE(C::BuildGuardDestB(7001 + 2 * p, g, im.Next()));
        }
        const bool extras = mode == 2 || mode == 3;
        MAIL_REC mail;
        CMailTable().InitRecord(&mail);
        mail.MAIL_UMU = 1;
        mail.DNSADDRESS = {8, 8, 4, 4};
        mail.SMTP_LOGIN = 1;
        mail.RCVSRV_PORTNO = 995;
        mail.SNDSRV_PORTNO = 587;
        mail.MYMAILADDRESS = "terminal0001@example.co.jp";
        mail.RCVSRV_NAME = "pop.example.co.jp";
        mail.RCVSRV_PASSWORD = std::string(40, 'p');
        mail.SNDSRV_ACCOUNT = "account";
        if (extras) {
            C::BuildMailFlags(mail, im.slots[38].data());
            for (int piece = 0; piece < 16; ++piece) {
                C::BuildMailText(piece, mail, im.slots[39 + static_cast<std::size_t>(piece)].data());
            }
        }

        std::array<GRP_REC, 64> groups{};
        for (std::size_t i = 0; i < groups.size(); ++i) {
            groups[i].GRP_NAME = i == 3 ? "グループ名称１２" : "G" + std::to_string(i + 1);
            for (std::size_t m = 0; m < 8; ++m) {
                groups[i].GRP_ERIA[m] = text::StrPrintf("%02zu", (i * 8 + m) % 65);
            }
        }
        C::BuildPatrolGroupsLow(groups.data(), im.Next());
        C::BuildPatrolGroupsHigh(groups.data(), im.Next());
        for (int k = 0; k < 16; ++k) {
            C::BuildTenantGroups(8002 + k, 4 * k, groups.data() + 0, im.Next());
        }

        for (std::size_t c = 0; c < 15; ++c) {
            C::BuildOwnInput(9000 + static_cast<int>(c), Channel("T01", c, c % 2 == 0), im.Next());
        }
        for (std::size_t d : {2u, 9u}) {
            for (std::size_t c = 0; c < 30; ++c) {
                const std::string key = text::StrPrintf("%c%03zu", "bcdef"[d / 2], 30 * (d % 2) + c);
                C::BuildExpansionInput(key, Channel(text::StrPrintf("I%02zu", d + 1), c, c % 3 != 1),
                                       im.Next());
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            C::BuildOutputContact(0, text::StrPrintf("g%03zu", c), Contact("T01", c, c != 1), im.Next());
        }
        if (extras) {
            ADDRESS_REC a;
            a.DHCP_UMU = 1;
            a.IPADDRESS = {192, 168, 10, 20};
            a.SUBMASK = {255, 255, 0, 0};
            a.GATEWAY = {192, 168, 0, 1};
            a.KEI_PR_ADRS = {10, 1, 2, 3};
            a.KEI_PR_PORT = 17000;
            a.KEI_PR_RCVTIME = 2;
            a.KEI_SC_PORT = 65535;
            C::BuildNetwork("h000", a, im.Next());
            SCHEDULE_REC sc;
            CScheduleTable().InitRecord(&sc);
            sc.SCHEDULE_UMU = 2;
            sc.YOUBI = {1, 2, 3, 1, 2, 3, 0};
            for (std::size_t p = 0; p < 5; ++p) {
                sc.PATTERN[p].KEIBI = static_cast<std::uint8_t>(p + 1);
                sc.PATTERN[p].SC_TIME[p % 4] = text::StrPrintf("%02zu30", p + 8);
                sc.PATTERN[p].SC_OUT[p % 4] = "1201";
            }
            C::BuildScheduleA("h001", sc, im.Next());
            C::BuildScheduleB("h002", sc, im.Next());
            TOKUTEIBI_REC days;
            CTokuteibiTable().InitRecord(&days);
            for (std::size_t i = 0; i < 60; i += 7) {
                days.DAY[i].TOKU_MODE = static_cast<std::int32_t>(1 + i % 2);
                days.DAY[i].TOKU_DATE = text::StrPrintf("%02zu%02zu", 1 + i % 12, 1 + i % 28);
            }
            for (int p = 0; p < 4; ++p) {
                C::BuildSpecialDays(text::StrPrintf("h%03d", 3 + p), p, days, im.Next());
            }
            NYUTAI_REC ny;
            ny.INOUT_UMU = 1;
            ny.SEND_TYPE = 1;
            ny.SEND_TIME = "2359";
            ny.SEND_ADDRESS = "01000000000000000010";
            ny.LAN_PR_ADRS = {172, 16, 0, 1};
            ny.LAN_PR_PORT = 21;
            ny.LAN_SC_PORT = 2121;
            ny.LAN_LOGINNAME = "loginname1234567";
            ny.LAN_PASSWORD = "pass";
            C::BuildEntryExit("h007", ny, im.Next());
        }
        if (mode == 1 || mode == 3) {
            SIGNAL_REC table;
            CSignalTable().InitRecord(&table);
            table.SIGNAL_CODE[0] = "123";
            table.SIGNAL_CODE[47] = "987";
            SIGNAL_REC term;
            PermuteSignalCodesToTerm(table, term);
            C::BuildSignalCodesA(term, im.Next());
            C::BuildSignalCodesB(term, im.Next());
        }
        for (std::size_t d : {2u, 9u}) {
            for (std::size_t c = 0; c < 6; ++c) {
                C::BuildOutputContact(1, text::StrPrintf("i%03zu", 6 * d + c),
                                      Contact(text::StrPrintf("I%02zu", d + 1), c, c % 2 == 0), im.Next());
            }
        }
        for (std::size_t c = 0; c < 15; ++c) {
            C::BuildOutputContact(2, text::StrPrintf("j%03zu", 15 + c), Contact("O02", c, c < 10), im.Next());
        }
        using Build = void (*)(std::string_view, const CARDDEV_REC&, std::uint8_t*);
        for (const auto& [letter, build] : {std::pair<char, Build>{'k', &C::BuildAccessCtrlK},
                                            {'l', &C::BuildAccessCtrlL},
                                            {'m', &C::BuildAccessCtrlM}}) {
            for (std::size_t d : {0u, 2u}) {
                CARDDEV_REC r;
                r.MYERIA_NO = static_cast<std::uint8_t>(d + 1);
                r.TAIO_ERIANO[d] = 1;
                r.START_BTN_NAME = "開  始";
                r.IDLE_NAME = "待機画面の表示文字列１２";  // 24 bytes
                r.KAIJO_OPE_MODE = 2;
                r.HOLDUP_NUMBER = "99";
                r.SETMISS_MEIDO = 3;
                r.TAIO_LEVEL = 5;
                r.WAITDSP_UMU[63 - d] = 1;
                build(text::StrPrintf("%c%03zu", letter, d), r, im.Next());
            }
        }
        for (int n = 0; n < 4; n += 2) {
            DSPDEV_REC dsp;
            C::BuildDisplayDevLow(text::StrPrintf("n%03d", n), dsp, im.Next());
            C::BuildDisplayDevHigh(text::StrPrintf("n%03d", n + 1), dsp, im.Next());
        }
        CAMERA_DEVINFO_REC cam;
        cam.CAM[0].CH = {"01", "02", "03", "04"};
        cam.CAM[3].CH = {"61", "62", "63", "64"};
        C::BuildCameras(cam, im.Next());

        CARDCOUNT_REC counts;
        counts.KOKYAKU_CNT = 3;
        counts.JYUNKAI_CNT = 3;
        counts.HOSYU_CNT = 1;
        C::BuildCardCount(counts, im.Next());
        for (int j = 0; j < 3; ++j) {
            KOKYAKU_CARD_REC c;
            c.CARDREG_NO = j + 1;
            c.SERIAL_NO = text::StrPrintf("0000100%d", j);
            c.CARD_NAME = "顧客カード名称" + std::to_string(j);
            c.ANSHO_NO = "1111";
            c.ERIA_CH[static_cast<std::size_t>(j)] = 1;
            c.PERSONAL_CODE = "P0" + std::to_string(j);
            c.ID_18KETA = text::StrPrintf("1000000000000000%02d", j);
            C::BuildCustomerCard(text::StrPrintf("q%03d", j), c, im.Next());
        }
        JYUNKAI_CARD_REC staff[3];
        for (int j = 0; j < 3; ++j) {
            staff[j].SERIAL_NO = text::StrPrintf("000003E%d", j);
            staff[j].CARD_NAME = "巡回" + std::to_string(j);
            staff[j].ERIA_GRP.fill(static_cast<std::uint8_t>(j + 1));
            staff[j].CARD_KIND = j == 1 ? 0 : 1;
        }
        C::BuildPatrolCards("u000", staff, im.Next(), 2);
        C::BuildPatrolCards("u001", staff + 2, im.Next(), 1);
        HOSYU_CARD_REC maint;
        maint.SERIAL_NO = "0000044D";
        maint.CARD_NAME = "保守";
        C::BuildMaintCards("v000", &maint, im.Next(), 1);
        for (int e : {0, 5, 99}) {
            KAIJYOANSHO_REC pin;
            pin.ANSHO_NO = "00" + std::to_string(e);
            pin.NAME = "解錠" + std::to_string(e);
            pin.DEVICE[static_cast<std::size_t>(e % 64)] = 1;
            C::BuildUnlockPins(text::StrPrintf("w%03d", e), pin, im.Next());
        }
        return im;
    }

    static INPUTDEV_REC Channel(const std::string& device, std::size_t c, bool named) {
        INPUTDEV_REC r;
        CInputDevTable().InitRecord(&r);
        r.SOUCHI_ID = device;
        r.CHID = static_cast<std::uint8_t>(c + 1);
        if (!named) {
            return r;
        }
        r.ERIANO = text::StrPrintf("%02zu", c + 2);
        r.SENCER_NAME = c == 0 ? "センサ名称１２３４５６７" : "sensor" + std::to_string(c);
        r.SENCER_KEITAI = 1;
        r.KENCHI_JIKAN = static_cast<std::uint8_t>(c % 16);
        r.INPUT_KIND = static_cast<std::uint8_t>(c % 5);
        r.TUHOSAKI_B = 1;
        r.TUHOSAKI_E = static_cast<std::uint8_t>(c % 2);
        r.MAIL_SEND[c % 20] = 1;
        r.MIDOSA_KIND = static_cast<std::uint8_t>(c % 3);
        r.MIDOSA_JIKAN = r.MIDOSA_KIND == 0 ? 0 : static_cast<std::uint8_t>(c + 10);
        r.KEIHO_OUT1 = "O0201";
        r.ANSER_WAITTIME = static_cast<std::uint16_t>(c * 7);
        r.KEIHO_STOP1 = 1;
        if (Settings.PcMode == 1 || Settings.PcMode == 3) {
            r.HASSEI_SINGO = text::StrPrintf("%03zu", c + 100);
            r.SUB_SINGO = "12";
        }
        return r;
    }

    static OUTPUTDEV_REC Contact(const std::string& device, std::size_t c, bool named) {
        OUTPUTDEV_REC r;
        COutputDevTable().InitRecord(&r);
        r.SOUCHI_ID = device;
        r.CHID = static_cast<std::uint8_t>(c + 1);
        if (named) {
            r.SETTEN_NAME = c == 0 ? "出力接点名称１２３４５６７" : "out" + std::to_string(c);
            r.OUTPUT_METHOD = static_cast<std::uint8_t>(c + 1);
            r.PALSTIME_KIND = static_cast<std::uint8_t>(c % 2);
            r.PALSTIME = static_cast<std::uint8_t>(c * 5);
            r.OUTPUT_STOP_FACTOR = 0;
        }
        return r;
    }

    int Import(Image& im, RegImportTally* tally = nullptr) {
        return C().ImportRegRecords(kTerm, regrec::ConstSlots(im.slots.data(), regrec::kSlots), tally);
    }

    int savedMode_ = 0;
};

class RegRoundTripTest : public RegImportExportTest, public ::testing::WithParamInterface<int> {};

TEST_P(RegRoundTripTest, ImportedImageExportsBackByteForByte) {
    Image sent = FullImage(GetParam());
    RegImportTally tally;
    ASSERT_EQ(Import(sent, &tally), 1);
    EXPECT_EQ(tally.parsed, static_cast<int>(sent.count) - 4);
    EXPECT_EQ(tally.unknown, 4);  // the display-device records, which the terminal only receives
    EXPECT_EQ(tally.outOfRange + tally.repeated, 0);

    Image back;
    int count = 0;
    ASSERT_EQ(C().ExportRegRecords(kTerm, back.Span(), &count), 1);
    ASSERT_EQ(count, static_cast<int>(sent.count));
    for (std::size_t i = 0; i < regrec::kSlots; ++i) {
        ASSERT_TRUE(SameRecord(back.slots[i], sent.slots[i])) << "slot " << i << " key " << sent.Key(i);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RegRoundTripTest, ::testing::Values(0, 1, 2, 3));

TEST_F(RegImportExportTest, ImportStoresEveryTableUnderTheImportedId) {
    Image sent = FullImage(2);
    sent.slots[3][4] = 'X';  // the record's own terminal ID is replaced by the one imported under
    ASSERT_EQ(Import(sent), 1);
    EXPECT_EQ(Scalar("SELECT TERM_ID FROM M_KIHON"), kTerm);
    EXPECT_EQ(Scalar("SELECT BUKKEN_NAME FROM M_KIHON"), "警備対象物件名称警備対象物件名称警備対象");
    EXPECT_EQ(Scalar("SELECT PD_UMU FROM M_KIHON"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_KEIBISAKI"), "3");
    EXPECT_EQ(Scalar("SELECT KEIBISAKI_NO FROM M_KEIBISAKI WHERE TENANTO_ID = 'T063'"), "64");
    EXPECT_EQ(Scalar("SELECT KEIBI_OUTPUT4 FROM M_KEIBISAKI WHERE KEIBISAKI_NO = '01'"), "O1015");
    EXPECT_EQ(Scalar("SELECT GRP_NAME FROM M_JYUNKAI_GRP WHERE GRP_NO = 4"), "グループ名称１２");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_TENANTO_GRP"), "64");
    EXPECT_EQ(Scalar("SELECT CARDREG_NO FROM M_KOKYAKU_CARD WHERE SERIAL_NO = '00001002'"), "3");
    EXPECT_EQ(Scalar("SELECT KOKYAKU_CNT || JYUNKAI_CNT || HOSYU_CNT FROM M_CARDCOUNT"), "331");
    EXPECT_EQ(Scalar("SELECT NAME FROM M_KAIJYOANSHO WHERE ERIA_NO = 6"), "解錠5");
    EXPECT_EQ(Scalar("SELECT NAME FROM M_KAIJYOANSHO WHERE ERIA_NO = 2"), std::string(16, '_'));
    EXPECT_EQ(Scalar("SELECT INDEVICE3_KIND FROM M_TERMCONSTRUCT"), "3");
    ASSERT_EQ(GuardDestCache[63].KEIBISAKI_NO, "64");
    EXPECT_EQ(GuardDestCache[63].TERM_ID, kTerm);
    EXPECT_EQ(GuardDestCache[2].TERM_ID, "________");  // not stored: what its record carried
}

TEST_F(RegImportExportTest, OnlyBasicDataReceivedLeavesEmptyRows) {
    Image full = FullImage(0);
    ASSERT_EQ(Import(full), 1);
    Image only;
    only.slots[7] = full.slots[3];  // record 1000, anywhere among empty slots
    ASSERT_EQ(Import(only), 1);
    EXPECT_EQ(Scalar("SELECT INDEVICE1_KIND FROM M_TERMCONSTRUCT"), "0");
    EXPECT_EQ(Scalar("SELECT TERM_UMU FROM M_TERMCONSTRUCT"), "0");
    EXPECT_EQ(Rows("M_KEIBISAKI"), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_JYUNKAI_GRP WHERE GRP_NAME = ''"), "8");
    EXPECT_EQ(Scalar("SELECT group_concat(GRP_NO) FROM (SELECT GRP_NO FROM M_TENANTO_GRP ORDER BY GRP_NO "
                     "LIMIT 3)"),
              "1,2,3");
    EXPECT_EQ(Rows("M_KOKYAKU_CARD") + Rows("M_JYUNKAI_CARD") + Rows("M_HOSYU_CARD"), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_KAIJYOANSHO WHERE NAME = '________________'"), "100");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID = 'T01'"), "15");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV"), "3");
    EXPECT_EQ(Rows("M_CARDDEV"), 0);
    EXPECT_EQ(Scalar("SELECT SIGNAL_CODE1 FROM M_SIGNAL"), "005");  // the default codes
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_TOKMAIL"), "20");
}

TEST_F(RegImportExportTest, ChannelsOfAPresentDeviceAreCompletedWithDefaults) {
    Image im = FullImage(0);
    // Only channel 7 of I03 arrives; I10's records arrive but the configuration no longer has it.
    for (std::size_t i = 0; i < im.count; ++i) {
        const std::string key = im.Key(i);
        if ((key[0] == 'c' && key != "c006")) {
            im.slots[i].fill(0);
        }
    }
    im.slots[0][23] = '0';  // INDEVICE10_UMU
    ASSERT_EQ(Import(im), 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03'"), "30");
    EXPECT_EQ(Scalar("SELECT SENCER_NAME FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03' AND CHID = 7"), "sensor6");
    EXPECT_EQ(Scalar("SELECT SENCER_NAME FROM M_INPUTDEV WHERE SOUCHI_ID = 'I03' AND CHID = 8"),
              std::string(24, '_'));
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_INPUTDEV WHERE SOUCHI_ID = 'I10'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'I10'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_OUTPUTDEV WHERE SOUCHI_ID = 'O02'"), "15");
    EXPECT_EQ(Scalar("SELECT count(*) FROM M_CARDDEV"), "2");
}

// A write failing at the guard destinations (after their delete) or at the last step leaves every table as
// it was before the import.
TEST_F(RegImportExportTest, AFailedImportLeavesTheDatabaseAsItWas) {
    Image first = FullImage(3);
    ASSERT_EQ(Import(first), 1);
    Image second = FullImage(3);
    second.slots[3][20] = 'Z';  // a different name, so a half-done import would show
    for (const auto& [event, table] : {std::pair{"INSERT", "M_KEIBISAKI"}, {"UPDATE", "M_KAIJYOANSHO"}}) {
        const std::string before = Snapshot();
        FailOn(event, table);
        EXPECT_EQ(Import(second), 0) << table;
        Exec(std::string("DROP TRIGGER fail_") + event + "_" + table);
        EXPECT_EQ(Snapshot(), before) << table;
    }
    EXPECT_EQ(Import(second), 1);
}

TEST_F(RegImportExportTest, HostileSlotsAreSkippedAndCounted) {
    Image im = FullImage(0);
    const std::size_t n = im.count;
    const auto put = [&](const char* key) {
        regrec::Slot& s = im.slots[im.count++];
        s.fill('7');
        std::copy(key, key + 4, s.begin());
    };
    put("7128");  // past the 64 guard destinations
    put("7a01");
    put("t232");  // customer card 1000
    put("u050");  // patrol cards 100 and 101
    put("v005");
    put("w100");
    put("X000");
    put("0003");
    im.slots[im.count++] = im.slots[3];  // a second 1000: parsed again, the later wins
    RegImportTally tally;
    ASSERT_EQ(Import(im, &tally), 1);
    EXPECT_EQ(tally.parsed, static_cast<int>(n) - 4 + 1);
    EXPECT_EQ(tally.outOfRange, 5);
    EXPECT_EQ(tally.unknown, 4 + 3);
    EXPECT_EQ(tally.repeated, 1);
    EXPECT_EQ(Rows("M_KEIBISAKI"), 3);
}

TEST_F(RegImportExportTest, AnIdThatCannotNameATerminalIsRefusedBeforeAnyWrite) {
    Image im = FullImage(0);
    const std::string before = Snapshot();
    for (const std::string& id : {std::string("AB/23456"), std::string("..123456"),
                                  std::string("AB\x01"
                                              "23456"),
                                  std::string("AB1234"), std::string()}) {
        EXPECT_EQ(C().ImportRegRecords(id, regrec::ConstSlots(im.slots.data(), regrec::kSlots)), 0) << id;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(RegImportExportTest, ExportPlacesCardsInSerialOrderAndLeavesThemInTheCaches) {
    Image im = FullImage(0);
    ASSERT_EQ(Import(im), 1);
    const CCardTable cards;
    TableTransaction transaction(Db());
    for (int j = 3; j < 257; ++j) {
        KOKYAKU_CARD_REC c;
        c.TERM_ID = kTerm;
        c.SERIAL_NO = text::StrPrintf("%08X", 0x20000 + j);
        ASSERT_EQ(cards.WriteKokyakuCard(&c), 1);
    }
    transaction.Commit();
    Image out;
    int count = 0;
    ASSERT_EQ(C().ExportRegRecords(kTerm, out.Span(), &count), 1);
    EXPECT_EQ(out.Key(38), "7010");
    const int q = out.Find("q000");
    ASSERT_GE(q, 0);
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 255)), "q255");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 256)), "r000");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 257)), "u000");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 258)), "u001");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(q + 259)), "v000");
    EXPECT_EQ(out.Key(static_cast<std::size_t>(count - 1)), "w099");
    EXPECT_EQ(out.Find("w001"), -1);  // an unnamed area is not sent
    EXPECT_EQ(out.slots[static_cast<std::size_t>(count)], regrec::Slot{});
    EXPECT_EQ(CustomerCardCache[256].SERIAL_NO, "00020100");
    EXPECT_EQ(PatrolCardCache[2].SERIAL_NO, "000003E2");
    EXPECT_EQ(MaintCardCache[0].SERIAL_NO, "0000044D");
}

TEST_F(RegImportExportTest, AFailedReadSendsNothing) {
    Image im = FullImage(0);
    ASSERT_EQ(Import(im), 1);
    Image out;
    int count = -5;
    Exec("DROP TABLE M_KAIJYOANSHO");  // the last read fails
    EXPECT_EQ(C().ExportRegRecords(kTerm, out.Span(), &count), 0);
    EXPECT_EQ(count, -5);
    for (const regrec::Slot& s : out.slots) {
        ASSERT_EQ(s, regrec::Slot{});
    }
    Exec("DELETE FROM M_TERMCONSTRUCT");  // no device configuration: the first read fails
    EXPECT_EQ(C().ExportRegRecords(kTerm, out.Span(), &count), 0);
}

// The terminal copy: a second terminal database beside the fixture's, made as terminal registration makes it.
class TermCopyTest : public RegImportExportTest {
  protected:
    static constexpr const char* kDest = "CD000123";

    void SetUp() override {
        RegImportExportTest::SetUp();
        Image im = FullImage(3);
        ASSERT_EQ(Import(im), 1);
        Exec("UPDATE M_KIHON SET CARD_OPEMODE = 0");
        CDbAccess::DisconnectTermDb();
        ASSERT_EQ(TermDbCreator::CreateTermDb(kDest, TermDbSchema::Tables()), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
        CreateDefaultRows(kDest);
        KEIBISAKI_REC own;
        CKeibisakiTable().InitRecord(&own);
        own.TERM_ID = kDest;
        own.TENANTO_ID = "OWN1";
        own.KEIBISAKI_NO = "05";
        ASSERT_EQ(CKeibisakiTable().InsertRecord(&own), 1);
        CDbAccess::DisconnectTermDb();
    }

    // Every table of a terminal without its stamps, the terminal's own ID written as "*".
    std::string TablesOf(const char* id) {
        EXPECT_EQ(CDbAccess::ConnectTermDb(id), 1);
        std::string all;
        for (const sql::TableDef& t : TermDbSchema::Tables()) {
            std::string cols;
            for (const sql::ColumnDef& c : t.columns) {
                if (c.name != "UPDATE" && c.name != "READDATE" && c.name != "WRITEDATE") {
                    cols += (cols.empty() ? "" : ", ") + std::string("replace(") + sql::QuoteIdent(c.name) +
                            ", '" + id + "', '*')";
                }
            }
            const sql::Recordset rs(
                Db(), "SELECT " + cols + " FROM " + sql::QuoteIdent(t.name) + " ORDER BY 1, 2, 3");
            all += t.name + "\n";
            for (sql::Recordset r = rs; !r.IsEOF(); r.MoveNext()) {
                for (int i = 0; i < r.FieldCount(); ++i) {
                    const sql::Value v = r.Field(i);
                    all += v ? *v + "|" : "NULL|";
                }
                all += "\n";
            }
        }
        CDbAccess::DisconnectTermDb();
        return all;
    }

    int Copy(const char* from, const char* to, const char* tenant, int* flag) {
        return C().CopyTermData(from, to, tenant, "警備対象物件名称警備対象物件名称警備対象", 2, flag);
    }
};

TEST_F(TermCopyTest, EveryTableEqualsTheSourcesAfterTheCopy) {
    int flag = 0;
    ASSERT_EQ(Copy(kTerm, kDest, "T001", &flag), 1);  // the source has a guard destination of tenant T001
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(TermConn.IsEmpty() || !TermConn->IsOpen());
    // The mode travels as the new terminal's; the source was imported in mode 3.
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    Exec("UPDATE M_KIHON SET PD_UMU = 2");
    CDbAccess::DisconnectTermDb();
    EXPECT_EQ(TablesOf(kDest), TablesOf(kTerm));
}

TEST_F(TermCopyTest, WithoutItsTenantTheDestinationKeepsItsGuardDestinationUnderAFreeNumber) {
    int flag = 0;
    ASSERT_EQ(Copy(kTerm, kDest, "ZZZZ", &flag), 1);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    EXPECT_EQ(
        Scalar("SELECT group_concat(KEIBISAKI_NO) FROM (SELECT KEIBISAKI_NO FROM M_KEIBISAKI ORDER BY 1)"),
        "01,02,03,64");
    EXPECT_EQ(Scalar("SELECT TENANTO_ID FROM M_KEIBISAKI WHERE KEIBISAKI_NO = '03'"), "OWN1");
}

TEST_F(TermCopyTest, AFailedCopyLeavesTheDestinationAsItWas) {
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    const std::string before = Snapshot();
    FailOn("INSERT", "M_CARDDEV");  // the access controllers come after most tables
    CDbAccess::DisconnectTermDb();
    int flag = 0;
    EXPECT_EQ(Copy(kTerm, kDest, "T001", &flag), 0);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TermCopyTest, RefusesItselfAndIdsThatCannotNameATerminal) {
    int flag = 0;
    for (const auto& [from, to] : {std::pair{kTerm, kTerm},
                                   {"ab123456", kTerm},
                                   {"../x1234", kDest},
                                   {kTerm, "CD/00123"},
                                   {kTerm, ""}}) {
        EXPECT_EQ(C().CopyTermData(from, to, "T001", "name", 0, &flag), 0) << from << " " << to;
    }
    EXPECT_EQ(TablesOf(kDest).find("T001"), std::string::npos);
}

TEST_F(TermCopyTest, GeneralCardModesGiveTheNewTerminalsSerialNumbers) {
    ASSERT_EQ(CDbAccess::ConnectTermDb(kTerm), 1);
    Exec("UPDATE M_KIHON SET CARD_OPEMODE = 2");
    CDbAccess::DisconnectTermDb();
    int flag = 0;
    ASSERT_EQ(Copy(kTerm, kDest, "T001", &flag), 1);
    ASSERT_EQ(CDbAccess::ConnectTermDb(kDest), 1);
    // 123 is 0007B: customer cards from code 1, patrol cards first from 1001 (3E9), then master cards.
    EXPECT_EQ(Scalar("SELECT group_concat(SERIAL_NO) FROM (SELECT SERIAL_NO FROM M_KOKYAKU_CARD ORDER BY 1)"),
              "0007B001,0007B002,0007B003");
    EXPECT_EQ(
        Scalar("SELECT group_concat(SERIAL_NO || CARD_KIND) FROM (SELECT * FROM M_JYUNKAI_CARD ORDER BY "
               "SERIAL_NO)"),
        "0007B3E91,0007B3EA1,0007B3EB0");
    EXPECT_EQ(Scalar("SELECT SERIAL_NO FROM M_HOSYU_CARD"), "0007B44D");
    EXPECT_EQ(Scalar("SELECT KOKYAKU_CNT || JYUNKAI_CNT || HOSYU_CNT FROM M_CARDCOUNT"), "331");
}

}  // namespace
