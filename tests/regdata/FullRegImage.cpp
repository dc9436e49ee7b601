// A full registration image, built record by record with the export's own builders.
#include "FullRegImage.h"

#include <cstdio>
#include <cstdlib>

#include "core/AppState.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace regimage {

using C = CRegDataConv;

namespace {

// A builder refused a field of the image: the image itself is wrong, and nothing built on it means anything.
void Built(bool ok, const char* what) {
    // Aborting ends the whole test process at once, so no test goes on to compare against a slot
    // that a builder only partly wrote or left as it was.
    if (!ok) {
        std::fprintf(stderr, "full registration image: %s does not fit its record\n", what);
        std::abort();
    }
}

}  // namespace

// i must be below slots.size(), since operator[] does not check it; the key comes back as its own
// string.
std::string Image::Key(std::size_t i) const {
    return std::string(regrec::SlotKey(slots[i]));
}

// Scans all slots, not only the first count filled ones, and returns the first match, so a
// repeated key reports its earliest slot; -1 means no slot carries the key.
int Image::Find(std::string_view key) const {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (regrec::SlotKey(slots[i]) == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The mode is set before any builder runs, and Channel below also reads Settings.PcMode to decide
// whether to fill the signal fields.
Image FullImage(int mode, const char* termId, CardCounts cards) {
    Settings.PcMode = static_cast<std::int16_t>(mode);
    // Each im.Next() hands out the following slot and raises count, so the order of the Build
    // calls below is the order of the records in the image.
    Image im;
    TERMCONSTRUCT_REC config;
    // Only some positions of each device list are switched on, so the three device-configuration
    // records carry both set and unset entries.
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
    // All three device-configuration records come from the same config row, in consecutive slots.
    C::BuildDeviceConfigA(config, im.Next());
    C::BuildDeviceConfigB(config, im.Next());
    C::BuildDeviceConfigC(config, im.Next());

    KIHON_REC basic;
    basic.TERM_ID = termId;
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
    // One basic row feeds the five records that follow, and later the line-options record as well.
    C::BuildBasicData(basic, im.Next());
    C::BuildReportDestAC(basic, im.Next());
    C::BuildReportDestDE(basic, im.Next());
    C::BuildAnswerNumbersA(basic, im.Next());
    C::BuildAnswerNumbersB(basic, im.Next());

    // Rows 0, 4, 8, 12 and 16 have no address. The event flags alternate with (r*3+e)%2: row 1
    // gets 1 for event 0 and 0 for event 1.
    std::array<TOKMAIL_REC, 20> mailRows{};
    for (std::size_t r = 0; r < mailRows.size(); ++r) {
        mailRows[r].MAIL_ADDRESS = r % 4 == 0 ? "" : text::StrPrintf("mail%02zu@example.jp", r);
        for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
            mailRows[r].TUHOSAKI[e] = static_cast<std::uint8_t>((r * 3 + e) % 2);
        }
    }
    // Row 1 is then given a 40-character address instead of its formatted one.
    mailRows[1].MAIL_ADDRESS = std::string(40, 'm');
    // Ten records under keys 4000-4009 get start rows 0, 2, … 18; for example, n=3 passes row 6
    // with key 4003.
    for (int n = 0; n < 10; ++n) {
        C::BuildMailAddresses(2 * n, 4000 + n, mailRows.data(), im.Next());
    }
    C::BuildLineOptions(basic, im.Next());
    TOKKAISEN_REC line;
    // Events whose index is divisible by 3 get "1010" and the others "0001"; END alternates, so
    // event 3 gets "1010" with END 1.
    for (std::size_t e = 0; e < kSpecialDataEventCount; ++e) {
        line.EVENT[e].TUHOSAKI = e % 3 == 0 ? "1010" : "0001";
        line.EVENT[e].END = static_cast<std::uint8_t>(e % 2);
    }
    C::BuildLineSpecial(line, im.Next());
    // The six event-flag pieces, numbered 1 to 6, all read the same twenty mail rows.
    for (int k = 1; k <= 6; ++k) {
        C::BuildMailEventFlags(k, mailRows.data(), im.Next());
    }
    TOKUTEI_OUT_REC outs;
    // Every reference starts as the five-underscore fill, which the guard-destination tests read
    // back as unset; only entries 0 and 27 carry real references.
    outs.TUHOSAKI.fill("_____");
    outs.TUHOSAKI[0] = "T0102";
    outs.TUHOSAKI[27] = "O0215";
    // Only these two builders and BuildGuardDestB report whether their fields fit; the other
    // builders here return nothing to check.
    Built(C::BuildOutputDestsLow(outs, im.Next()), "output destinations 6007");
    Built(C::BuildOutputDestsHigh(outs, im.Next()), "output destinations 6008");

    // Sixty-four positions of two records each, keys 7000+2p and 7001+2p, so p=63 ends at
    // 7126/7127. Only positions 0, 1 and 63 get values; the rest travel with their InitRecord
    // defaults.
    for (int p = 0; p < 64; ++p) {
        KEIBISAKI_REC g;
        CKeibisakiTable().InitRecord(&g);
        if (p == 0 || p == 1 || p == 63) {
            g.TERM_ID = termId;
            // Gives "T000", "T001" and "T063" for the three filled positions.
            g.TENANTO_ID = text::StrPrintf("T%03d", p);
            g.KEIBISAKI_KBN = p == 1 ? 1 : 0;
            g.KEIBISAKI_NAME = "警備先名称" + std::to_string(p);
            g.KEIBISAKI_RNAME = "ケイビサキメイショウヨミ";  // 24 bytes
            g.TEIJIKANSI_UMU = 1;
            g.TEIJI_INT = "60";
            g.START_GARDTIME = "045";
            // Position 1 alone is given kind 1 and shared areas at both ends of its 64 flags.
            if (p == 1) {
                g.KYOYU_ERIA[0] = 1;
                g.KYOYU_ERIA[63] = 1;
            }
            g.KEIBI_OUTPUT[0] = "T0102";
            g.KEIBI_OUTPUT[3] = "O1015";
        }
        C::BuildGuardDestA(7000 + 2 * p, g, im.Next());
        Built(C::BuildGuardDestB(7001 + 2 * p, g, im.Next()), "guard destination part B");
    }
    // The mail, network, schedule, special-day and entry/exit records below are built only in
    // modes 2 and 3.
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
        // Index 3 gets a double-byte name; the others get "G1" to "G64".
        groups[i].GRP_NAME = i == 3 ? "グループ名称１２" : "G" + std::to_string(i + 1);
        for (std::size_t m = 0; m < 8; ++m) {
            // Area numbers are (i*8+m)%65 and stay within 00-64; for example, i=8, m=1 gives
            // 65%65, which is "00".
            groups[i].GRP_ERIA[m] = text::StrPrintf("%02zu", (i * 8 + m) % 65);
        }
    }
    C::BuildPatrolGroupsLow(groups.data(), im.Next());
    C::BuildPatrolGroupsHigh(groups.data(), im.Next());
    // Sixteen records with keys 8002-8017 and start groups 0, 4, … 60; the test for key 8003 shows
    // start 4 covering groups 4-7.
    for (int k = 0; k < 16; ++k) {
        C::BuildTenantGroups(8002 + k, 4 * k, groups.data() + 0, im.Next());
    }

    for (std::size_t c = 0; c < 15; ++c) {
        // Fifteen own-input channels with keys 9000-9014 on device T01; even channels are fully
        // named, odd ones keep the defaults.
        C::BuildOwnInput(9000 + static_cast<int>(c), Channel("T01", c, c % 2 == 0), im.Next());
    }
    for (std::size_t d : {2u, 9u}) {
        for (std::size_t c = 0; c < 30; ++c) {
            // The device index picks the letter: d=2 gives "bcdef"[1], 'c', and d=9 gives
            // "bcdef"[4], 'f'. An odd d starts the numbers at 30.
            const std::string key = text::StrPrintf("%c%03zu", "bcdef"[d / 2], 30 * (d % 2) + c);
            // The device name is the index plus one (I03, I10); every channel with c%3==1 stays
            // unnamed.
            C::BuildExpansionInput(key, Channel(text::StrPrintf("I%02zu", d + 1), c, c % 3 != 1), im.Next());
        }
    }
    for (std::size_t c = 0; c < 3; ++c) {
        // Kind-0 contacts g000-g002 on T01; contact 1 keeps the defaults.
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
        // Each pattern p sets its time slot p%4 to hour p+8 and minute 30, so pattern 4 writes
        // "1230" into slot 0.
        for (std::size_t p = 0; p < 5; ++p) {
            sc.PATTERN[p].KEIBI = static_cast<std::uint8_t>(p + 1);
            sc.PATTERN[p].SC_TIME[p % 4] = text::StrPrintf("%02zu30", p + 8);
            sc.PATTERN[p].SC_OUT[p % 4] = "1201";
        }
        C::BuildScheduleA("h001", sc, im.Next());
        C::BuildScheduleB("h002", sc, im.Next());
        TOKUTEIBI_REC days;
        CTokuteibiTable().InitRecord(&days);
        // Days 0, 7, … 56 are set, nine in all, with mode 1 or 2 by parity; day 7 gives "0808",
        // and day 56 gives month 9, day 1, "0901".
        for (std::size_t i = 0; i < 60; i += 7) {
            days.DAY[i].TOKU_MODE = static_cast<std::int32_t>(1 + i % 2);
            days.DAY[i].TOKU_DATE = text::StrPrintf("%02zu%02zu", 1 + i % 12, 1 + i % 28);
        }
        // Four special-day pieces, 0-3, under keys h003-h006.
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
    // Signal codes are built only in modes 1 and 3, the same modes in which Channel fills its
    // signal fields.
    if (mode == 1 || mode == 3) {
        SIGNAL_REC table;
        CSignalTable().InitRecord(&table);
        table.SIGNAL_CODE[0] = "123";
        table.SIGNAL_CODE[47] = "987";
        SIGNAL_REC term;
        // The codes are set in table order and then rearranged into the terminal's order before
        // both records are built from the rearranged row.
        PermuteSignalCodesToTerm(table, term);
        C::BuildSignalCodesA(term, im.Next());
        C::BuildSignalCodesB(term, im.Next());
    }
    for (std::size_t d : {2u, 9u}) {
        for (std::size_t c = 0; c < 6; ++c) {
            // Kind-1 contacts are keyed by 6d+c: device I03 gives i012-i017 and I10 gives
            // i054-i059; even contacts are named.
            C::BuildOutputContact(1, text::StrPrintf("i%03zu", 6 * d + c),
                                  Contact(text::StrPrintf("I%02zu", d + 1), c, c % 2 == 0), im.Next());
        }
    }
    for (std::size_t c = 0; c < 15; ++c) {
        // Only the first ten of the fifteen O02 contacts are named; the last five keep the
        // defaults.
        C::BuildOutputContact(2, text::StrPrintf("j%03zu", 15 + c), Contact("O02", c, c < 10), im.Next());
    }
    using Build = void (*)(std::string_view, const CARDDEV_REC&, std::uint8_t*);
    // Each of the three builders gets one record per reader position 0 and 2, under its own
    // letter, so 'l' with d=2 writes "l002".
    for (const auto& [letter, build] : {std::pair<char, Build>{'k', &C::BuildAccessCtrlK},
                                        {'l', &C::BuildAccessCtrlL},
                                        {'m', &C::BuildAccessCtrlM}}) {
        for (std::size_t d : {0u, 2u}) {
            CARDDEV_REC r;
            r.MYERIA_NO = static_cast<std::uint8_t>(d + 1);
            // The area number, the answered area and the waiting-display flag depend on d: d=2
            // gives area 3, answered-area index 2 and display flag 61.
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
    // Two pairs, n000/n001 and n002/n003, each built from one default display row.
    for (int n = 0; n < 4; n += 2) {
        DSPDEV_REC dsp;
        C::BuildDisplayDevLow(text::StrPrintf("n%03d", n), dsp, im.Next());
        C::BuildDisplayDevHigh(text::StrPrintf("n%03d", n + 1), dsp, im.Next());
    }
    CAMERA_DEVINFO_REC cam;
    cam.CAM[0].CH = {"01", "02", "03", "04"};
    cam.CAM[3].CH = {"61", "62", "63", "64"};
    C::BuildCameras(cam, im.Next());

    // The count record states the three counts passed in, and the loops below build exactly that
    // many cards of each kind.
    CARDCOUNT_REC counts;
    counts.KOKYAKU_CNT = static_cast<std::int16_t>(cards.customer);
    counts.JYUNKAI_CNT = static_cast<std::int16_t>(cards.patrol);
    counts.HOSYU_CNT = static_cast<std::int16_t>(cards.maint);
    C::BuildCardCount(counts, im.Next());
    for (int j = 0; j < cards.customer; ++j) {
        KOKYAKU_CARD_REC c;
        c.CARDREG_NO = j + 1;
        // The serial is the hexadecimal form of 0x1000+j, so card 0 is "00001000".
        c.SERIAL_NO = text::StrPrintf("%08X", 0x1000 + j);
        c.CARD_NAME = "顧客カード名称" + std::to_string(j);
        c.ANSHO_NO = "1111";
        c.ERIA_CH[static_cast<std::size_t>(j % 64)] = 1;
        c.PERSONAL_CODE = text::StrPrintf("P%02d", j);
        // Sixteen digits plus two for j make the eighteen; this holds while j stays below 100.
        c.ID_18KETA = text::StrPrintf("1000000000000000%02d", j);
        // Keys q000-q255 come first, then r000 and on; j=256 gives "r000". With four letters, at
        // most 1024 customer cards get a key.
        C::BuildCustomerCard(text::StrPrintf("%c%03d", "qrst"[j / 256], j % 256), c, im.Next());
    }
    // Two cards a record, the last one alone when their number is odd.
    const auto staffRecords = [&](char letter, const std::vector<JYUNKAI_CARD_REC>& staff, auto build) {
        // Five cards give keys 000 (cards 0 and 1), 001 (cards 2 and 3) and 002 (card 4 alone,
        // count 1).
        for (std::size_t i = 0; i < staff.size(); i += 2) {
            build(text::StrPrintf("%c%03zu", letter, i / 2), &staff[i], im.Next(),
                  i + 1 < staff.size() ? 2 : 1);
        }
    };
    std::vector<JYUNKAI_CARD_REC> staff(static_cast<std::size_t>(cards.patrol));
    for (std::size_t j = 0; j < staff.size(); ++j) {
        // Patrol serials start at 0x3E0, so card 1 is "000003E1".
        staff[j].SERIAL_NO = text::StrPrintf("%08zX", 0x3E0 + j);
        staff[j].CARD_NAME = "巡回" + std::to_string(j);
        staff[j].ERIA_GRP.fill(static_cast<std::uint8_t>(j + 1));
        // Cards 1, 4, 7 and so on get kind 0; the others get kind 1.
        staff[j].CARD_KIND = j % 3 == 1 ? 0 : 1;
    }
    staffRecords('u', staff, &C::BuildPatrolCards);
    std::vector<HOSYU_CARD_REC> maint(static_cast<std::size_t>(cards.maint));
    for (std::size_t j = 0; j < maint.size(); ++j) {
        // Maintenance serials start at 0x44D, and the first card's name has no number after it.
        maint[j].SERIAL_NO = text::StrPrintf("%08zX", 0x44D + j);
        maint[j].CARD_NAME = "保守" + (j == 0 ? std::string() : std::to_string(j));
    }
    staffRecords('v', maint, &C::BuildMaintCards);
    // Three unlock records, w000, w005 and w099. The PIN is "00" followed by the number, so e=99
    // gives the four-character "0099". The device flag goes to e%64, which is 35 for e=99.
    for (int e : {0, 5, 99}) {
        KAIJYOANSHO_REC pin;
        pin.ANSHO_NO = "00" + std::to_string(e);
        pin.NAME = "解錠" + std::to_string(e);
        pin.DEVICE[static_cast<std::size_t>(e % 64)] = 1;
        C::BuildUnlockPins(text::StrPrintf("w%03d", e), pin, im.Next());
    }
    // On return, count equals the number of Next calls made above.
    return im;
}

// The row starts from the table's defaults, and CHID is one-based.
INPUTDEV_REC Channel(const std::string& device, std::size_t c, bool named) {
    INPUTDEV_REC r;
    CInputDevTable().InitRecord(&r);
    r.SOUCHI_ID = device;
    r.CHID = static_cast<std::uint8_t>(c + 1);
    if (!named) {
        // An unnamed channel goes back with only its device and channel number changed.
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
    // The time follows the kind: c=3 gives kind 0 and time 0, c=4 gives kind 1 and time 14.
    r.MIDOSA_JIKAN = r.MIDOSA_KIND == 0 ? 0 : static_cast<std::uint8_t>(c + 10);
    r.KEIHO_OUT1 = "O0201";
    r.ANSER_WAITTIME = static_cast<std::uint16_t>(c * 7);
    r.KEIHO_STOP1 = 1;
    // The signal fields depend on the global mode, so FullImage must have set it first; c=5 gives
    // "105".
    if (Settings.PcMode == 1 || Settings.PcMode == 3) {
        r.HASSEI_SINGO = text::StrPrintf("%03zu", c + 100);
        r.SUB_SINGO = "12";
    }
    return r;
}

OUTPUTDEV_REC Contact(const std::string& device, std::size_t c, bool named) {
    OUTPUTDEV_REC r;
    COutputDevTable().InitRecord(&r);
    r.SOUCHI_ID = device;
    r.CHID = static_cast<std::uint8_t>(c + 1);
    if (named) {
        // Contact 0 gets a double-byte name and the others "out<c>"; c=2 gives method 3, pulse
        // kind 0 and pulse time 10.
        r.SETTEN_NAME = c == 0 ? "出力接点名称１２３４５６７" : "out" + std::to_string(c);
        r.OUTPUT_METHOD = static_cast<std::uint8_t>(c + 1);
        r.PALSTIME_KIND = static_cast<std::uint8_t>(c % 2);
        r.PALSTIME = static_cast<std::uint8_t>(c * 5);
        r.OUTPUT_STOP_FACTOR = 0;
    }
    return r;
}

}  // namespace regimage
