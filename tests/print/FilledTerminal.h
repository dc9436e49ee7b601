// A terminal filled to the brim for the report layout tests: every text at its full length in full-width
// characters, every list at its full count, and the coded values running through all their labels (channel n
// takes the n-th label), so each report prints the widest values it can. Writes through the table classes
// into the terminal database TermConn is on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/CTermConstructTable.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/COutputDevTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CSignalTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokMailTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "db/tables/CTokuteibiTable.h"

namespace filled {

// `bytes` bytes of full-width text (two bytes a character), the widest a field of that size can print.
inline std::string Wide(std::size_t bytes, const char* character = "鷹") {
    // Adds bytes / 2 copies of character, so odd counts round down: Wide(41) gives 20 copies, the
    // same as Wide(40).
    std::string s;
    for (std::size_t i = 0; i < bytes / 2; ++i) {
        s += character;
    }
    return s;
}

// n copies of '8'; Digits(0) is empty.
inline std::string Digits(std::size_t n) {
    return std::string(n, '8');
}

// A serial number of its own for card n: the letter, then seven digits.
inline std::string Serial(char letter, int n) {
    // Adding 8880000 keeps seven digits for n up to 1119999, so substr keeps them all: Serial('W',
    // 5) is "W8880005". For larger n the sum has eight digits and its leading digit is cut.
    const std::string number = std::to_string(8880000 + n);
    return letter + number.substr(number.size() - 7);
}

// Zero-pads to two digits: Two(7) is "07" and Two(64) is "64". Three-digit n stays three digits.
inline std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Every device of the configuration present: input and output devices, card readers, image devices.
inline void Configure(TERMCONSTRUCT_REC& c) {
    // Only edits c; the caller writes the record.
    c.TERM_UMU = 1;
    c.INDEVICE_UMU.fill(1);
    c.OUTDEVICE_UMU.fill(1);
    c.IMGDEVICE_UMU.fill(1);
    c.DSPDEVICE_UMU.fill(1);
    c.CARDREADER_UMU.fill(1);
    // The loop runs over the input array's size and indexes OUTDEVICE_KIND with it too, so both
    // arrays must be at least that long. Inputs cycle through kinds 0..5 and outputs through 0..1:
    // input 7 gets kind 1, output 7 kind 1.
    for (std::size_t i = 0; i < c.INDEVICE_KIND.size(); ++i) {
        c.INDEVICE_KIND[i] = static_cast<std::uint16_t>(i % 6);
        c.OUTDEVICE_KIND[i] = static_cast<std::uint16_t>(i % 2);
    }
    c.IMGDEVICE_KIND = {0, 1, 0, 1};
}

// Writes one basic-data record with every telephone number at 24 digits and every subaddress at
// 12.
inline void BasicData(const std::string& id, int mode) {
    KIHON_REC k;
    CKihonTable().InitRecord(&k);
    k.TERM_ID = id;
    k.BUKKEN_NAME = Wide(40);
    k.TELNO = Digits(24);
    k.SUBADDRESS = Digits(12);
    for (std::string* tel : {&k.TUHOSAKI_TELNO_A, &k.TUHOSAKI_TELNO_B, &k.TUHOSAKI_TELNO_C,
                             &k.TUHOSAKI_TELNO_D, &k.TUHOSAKI_TELNO_E, &k.ANSER_TELNO1, &k.ANSER_TELNO2,
                             &k.ANSER_TELNO3, &k.ANSER_TELNO4, &k.ANSER_TELNO5, &k.ANSER_TELNO6}) {
        *tel = Digits(24);
    }
    for (std::string* sub : {&k.TUHOSAKI_SUBADR_A, &k.TUHOSAKI_SUBADR_B, &k.TUHOSAKI_SUBADR_C,
                             &k.TUHOSAKI_SUBADR_D, &k.TUHOSAKI_SUBADR_E}) {
        *sub = Digits(12);
    }
    // The widest communication forms of the terminal's kind; both periodic-report labels.
    k.TUHOSAKI_COMMFORM_A = 7;
    // Modes 2 and 3 give destination B form 8; every other mode gives 6.
    k.TUHOSAKI_COMMFORM_B = mode == 2 || mode == 3 ? 8 : 6;
    k.TUHOSAKI_COMMFORM_C = 3;
    k.TUHOSAKI_TEIJI_A = 1;
    k.TUHOSAKI_TEIJI_B = 0;
    k.TUHOSAKI_TEIJI_C = 1;
    k.LINE_KIND = 3;
    k.NUMBER_DISPLAY_UMU = 2;
    k.TEIJI_JIKOKU = "231230";
    k.TEIJI_TUHO = 1;
    k.LINE_CHANGE = 1;
    k.LINE_CHANGE_ANSHO = Digits(4);
    k.KEYBOX_KIND = 1;
    k.KEYBOX_ERIA = 64;
    k.BATTERY_CHECK_UMU = 1;
    k.BATTERY_CHECK_JIKOKU = "231230";
    k.CARD_OPEMODE = 1;
    // PD_UMU takes the mode itself, narrowed to one byte.
    k.PD_UMU = static_cast<std::uint8_t>(mode);
    // A failed ASSERT_EQ returns from this helper only, so callers such as Fill carry on to their
    // next step.
    ASSERT_EQ(CKihonTable().WriteRecord(&k), 1);
}

// 64 guard destinations with full names, every other one shared with all areas marked, all outputs set.
inline void GuardDestinations(const std::string& id) {
    // Numbers run "01".."64". KEIBISAKI_KBN alternates 1, 0, so odd n are the shared ones.
    // TEIJIKANSI_UMU cycles 1, 2, 0. Even n take interval kind 0 with "1410", odd n kind 1 with
    // "99".
    for (int n = 1; n <= 64; ++n) {
        KEIBISAKI_REC d;
        CKeibisakiTable().InitRecord(&d);
        d.TERM_ID = id;
        d.TENANTO_ID = Digits(4);
        d.KEIBISAKI_NO = Two(n);
        d.KEIBISAKI_KBN = static_cast<std::uint16_t>(n % 2);
        d.KEIBISAKI_NAME = Wide(40);
        d.KEIBISAKI_RNAME = Wide(24);
        d.TEIJIKANSI_UMU = static_cast<std::uint16_t>(n % 3);
        d.TEIJI_INT_KIND = static_cast<std::uint16_t>(n % 2);
        d.TEIJI_INT = n % 2 == 0 ? "1410" : "99";
        d.START_GARDTIME = "999";
        d.STOP_GARDTIME = "999";
        if (d.KEIBISAKI_KBN == 1) {
            d.KYOYU_ERIA.fill(1);
        }
        d.KEIBI_OUTPUT = {"O1004", "I1004", "O0916", "T0103"};
        ASSERT_EQ(CKeibisakiTable().InsertRecord(&d), 1);
    }
}

inline void Groups(const std::string& id) {
    // Patrol groups get 8 records and tenant groups 64, numbered from 1. Slot m of every group's
    // area list gets Two(57 + m): slot 0 "57", slot 7 "64".
    for (const int selector : {CGroupTable::kJyunkai, CGroupTable::kTenanto}) {
        const int count = selector == CGroupTable::kJyunkai ? 8 : 64;
        for (int n = 1; n <= count; ++n) {
            GRP_REC g;
            CGroupTable().InitRecord(&g);
            g.TERM_ID = id;
            g.GRP_NO = static_cast<std::uint8_t>(n);
            g.GRP_NAME = Wide(16);
            for (std::size_t m = 0; m < g.GRP_ERIA.size(); ++m) {
                g.GRP_ERIA[m] = Two(static_cast<int>(57 + m));
            }
            ASSERT_EQ(CGroupTable().WriteRecord(selector, &g), 1);
        }
    }
}

inline void Pins(const std::string& id) {
    // One record for each area 1..100, each with an eight-digit number and every device flag set.
    for (int n = 1; n <= 100; ++n) {
        KAIJYOANSHO_REC p;
        CKaijyoAnshoTable().InitRecord(&p);
        p.TERM_ID = id;
        p.ERIA_NO = static_cast<std::uint8_t>(n);
        p.ANSHO_NO = Digits(8);
        p.NAME = Wide(16);
        p.DEVICE.fill(1);
        ASSERT_EQ(CKaijyoAnshoTable().InsertRecord(&p), 1);
    }
}

// The fields every card kind has, each at its widest.
template <class Rec>
Rec FullCard(const std::string& id, char letter, int n) {
    // Rec is only default-constructed and never passed through a table's InitRecord, so the fields
    // not set here keep their constructed values.
    Rec r;
    r.TERM_ID = id;
    r.SERIAL_NO = Serial(letter, n);
    r.CARD_NAME = Wide(16);
    r.ANSHO_NO = Digits(8);
    r.PERSONAL_CODE = Digits(3);
    r.ID_18KETA = Digits(18);
    return r;
}

// Customer cards with every area, master and patrol cards with every group, maintenance cards.
inline void Cards(const std::string& id, int customers) {
    // Customer cards get registration numbers 1..customers and serials from "W8880001". Patrol
    // cards take serials from "M8880001" and alternate CARD_KIND 1, 0. Ten maintenance cards
    // follow.
    for (int n = 1; n <= customers; ++n) {
        auto k = FullCard<KOKYAKU_CARD_REC>(id, 'W', n);
        k.CARDREG_NO = n;
        k.ERIA_CH.fill(1);
        ASSERT_EQ(CCardTable().WriteKokyakuCard(&k), 1);
    }
    for (int n = 1; n <= 100; ++n) {
        auto j = FullCard<JYUNKAI_CARD_REC>(id, 'M', n);
        j.CARD_KIND = static_cast<std::uint8_t>(n % 2);
        for (std::size_t g = 0; g < j.ERIA_GRP.size(); ++g) {
            // Every fourth patrol card (n = 4, 8, ...) fills all group slots with 0xFF. The others
            // put 57 + g in slot g.
            j.ERIA_GRP[g] = static_cast<std::uint8_t>(n % 4 == 0 ? 0xFF : 57 + g);
        }
        ASSERT_EQ(CCardTable().WriteJyunkaiCard(&j), 1);
    }
    for (int n = 1; n <= 10; ++n) {
        const auto h = FullCard<HOSYU_CARD_REC>(id, 'H', n);
        ASSERT_EQ(CCardTable().WriteHosyuCard(&h), 1);
    }
}

// The contacts of one device: `inputs` input channels and `outputs` output contacts.
inline void Contacts(const std::string& id, const std::string& device, int inputs, int outputs) {
    // Input channel ch takes area Two(64 - ch), so ch 1 gives "63". The coded fields run by ch
    // modulo their counts: ch 7 gets form 1, detection time 7 and input kind 2.
    for (int ch = 1; ch <= inputs; ++ch) {
        INPUTDEV_REC in;
        CInputDevTable().InitRecord(&in);
        in.TERM_ID = id;
        in.SOUCHI_ID = device;
        in.CHID = static_cast<std::uint8_t>(ch);
        in.ERIANO = Two(64 - ch);
        in.SENCER_NAME = Wide(24);
        in.SENCER_KEITAI = static_cast<std::uint8_t>(ch % 2);
        in.KENCHI_JIKAN = static_cast<std::uint8_t>(ch % 16);
        in.INPUT_KIND = static_cast<std::uint8_t>(ch % 5);
        in.HASSEIFUKKYU_UMU = 1;
        in.TUHOSAKI_A = in.TUHOSAKI_B = in.TUHOSAKI_C = in.TUHOSAKI_E = 1;
        in.ENDFORM = static_cast<std::uint8_t>(ch % 2);
        in.HAPPO = 1;
        in.TUWA_USEN = 1;
        in.MAIL_SEND.fill(1);
        in.MIDOSA_KIND = static_cast<std::uint8_t>(ch % 3);
        in.MIDOSA_JIKAN = 47;
        in.KEIHO_OUT1 = "O1016";
        in.KEIHO_OUT2 = "I0916";
        in.KEIHO_STOP1 = in.KEIHO_STOP2 = 1;
        in.HASSEI_SINGO = "999";
        in.FUKKYU_SINGO = "999";
        in.SUB_SINGO = "99";
        ASSERT_EQ(CInputDevTable().WriteRecord(&in), 1);
    }
    // Output ch takes method ch % 10 and alternating pulse kind and make/break. outputs 0 writes
    // no output record, and inputs 0 writes no input record.
    for (int ch = 1; ch <= outputs; ++ch) {
        OUTPUTDEV_REC out;
        COutputDevTable().InitRecord(&out);
        out.TERM_ID = id;
        out.SOUCHI_ID = device;
        out.CHID = static_cast<std::uint8_t>(ch);
        out.SETTEN_NAME = Wide(24);
        out.OUTPUT_METHOD = static_cast<std::uint8_t>(ch % 10);
        out.PALSTIME_KIND = static_cast<std::uint8_t>(ch % 2);
        out.PALSTIME = 99;
        out.OUTPUT_MKBRK = static_cast<std::uint8_t>(ch % 2);
        ASSERT_EQ(COutputDevTable().WriteRecord(&out), 1);
    }
}

// number becomes the controller's ERIA_IDX. Every area and wait-display flag is set, and each
// button name is Wide(6), three copies.
inline void AccessController(const std::string& id, int number) {
    CARDDEV_REC c;
    CCardDevTable().InitRecord(&c);
    c.TERM_ID = id;
    c.ERIA_IDX = static_cast<std::uint8_t>(number);
    c.MYERIA_NO = 64;
    c.TAIO_ERIANO.fill(1);
    c.WAITDSP_UMU.fill(1);
    c.START_BTN_NAME = Wide(6);
    c.STOP_BTN_NAME = Wide(6);
    c.RETURN_BTN_NAME = Wide(6);
    c.IDLE_NAME = Wide(24);
    c.TEXT1_NAME = Wide(24);
    c.TEXT2_NAME = Wide(24);
    c.IDLE_DSPMODE = 1;
    c.ERIA_DSP_SETTING = 1;
    c.GRAPH_DSP_SETTING = 3;
    c.MODE_SETTING = 1;
    c.KAIJO_OPE_MODE = 1;
    c.KEY_OFF_MODE = 2;
    c.KEY_OFF_OUTPUT = 1;
    c.KEY_OFF_SEND = 1;
    c.HOLDUP_NUMBER = Digits(8);
    c.SETMISS_MEIDO = 39;
    c.CARDERR_TUHO_UMU = 1;
    c.TAIO_LEVEL = 7;
    ASSERT_EQ(CCardDevTable().InsertRecord(&c), 1);
}

// Special data: every destination marked, both end conditions, every output set; 20 mail destinations with
// full addresses and every flag.
inline void SpecialData(const std::string& id) {
    TOKKAISEN_REC line;
    CTokKaisenTable().InitRecord(&line);
    line.TERM_ID = id;
    // Every event gets destinations "1111", and END alternates 0, 1 by event index.
    for (std::size_t e = 0; e < line.EVENT.size(); ++e) {
        line.EVENT[e].TUHOSAKI = "1111";
        line.EVENT[e].END = static_cast<std::uint8_t>(e % 2);
    }
    ASSERT_EQ(CTokKaisenTable().WriteRecord(&line), 1);
    TOKUTEI_OUT_REC out;
    CTokuteiOutTable().InitRecord(&out);
    out.TERM_ID = id;
    for (std::string& o : out.TUHOSAKI) {
        o = "O1016";
    }
    ASSERT_EQ(CTokuteiOutTable().WriteRecord(&out), 1);
    // Twenty records numbered 1..20 share one 40-character address: a w, 29 more, then the
    // 10-character "@wwwwww.jp".
    for (int n = 1; n <= 20; ++n) {
        TOKMAIL_REC m;
        CTokMailTable().InitRecord(&m);
        m.TERM_ID = id;
        m.MAIL_NO = static_cast<std::uint8_t>(n);
        m.MAIL_ADDRESS = "w" + std::string(29, 'w') + "@wwwwww.jp";
        m.TUHOSAKI.fill(1);
        ASSERT_EQ(CTokMailTable().WriteRecord(&m), 1);
    }
}

inline void Signals(const std::string& id) {
    SIGNAL_REC sig;
    CSignalTable().InitRecord(&sig);
    sig.TERM_ID = id;
    for (std::string& code : sig.SIGNAL_CODE) {
        code = "888";
    }
    ASSERT_EQ(CSignalTable().WriteRecord(&sig), 1);
}

// Schedule, special days, entry/exit, LAN and mail settings.
inline void Settings(const std::string& id) {
    SCHEDULE_REC s;
    CScheduleTable().InitRecord(&s);
    s.TERM_ID = id;
    s.SCHEDULE_UMU = 2;
    s.YOUBI = {1, 2, 3, 1, 2, 3, 1};
    // Pattern p gets KEIBI p + 1. Step s outputs the digits s % 3 and (s + 2) % 3 followed by
    // "00": step 0 "0200", step 1 "1000", step 2 "2100", then repeating.
    for (std::size_t p = 0; p < s.PATTERN.size(); ++p) {
        s.PATTERN[p].KEIBI = static_cast<std::uint8_t>(p + 1);
        for (std::size_t step = 0; step < SCHEDULE_REC::kSteps; ++step) {
            s.PATTERN[p].SC_TIME[step] = "2359";
            s.PATTERN[p].SC_OUT[step] = std::to_string(step % 3) + std::to_string((step + 2) % 3) + "00";
        }
    }
    ASSERT_EQ(CScheduleTable().WriteRecord(&s), 1);
    TOKUTEIBI_REC t;
    CTokuteibiTable().InitRecord(&t);
    t.TERM_ID = id;
    for (std::size_t d = 0; d < t.DAY.size(); ++d) {
        // Special days alternate mode 1 and 2 by index, all dated "1231".
        t.DAY[d].TOKU_MODE = static_cast<std::int32_t>(1 + d % 2);
        t.DAY[d].TOKU_DATE = "1231";
    }
    ASSERT_EQ(CTokuteibiTable().WriteRecord(&t), 1);
    NYUTAI_REC n;
    CNyutaiTable().InitRecord(&n);
    n.TERM_ID = id;
    n.INOUT_UMU = 1;
    n.SEND_TYPE = 1;
    n.SEND_TIME = "2359";
    n.SEND_ADDRESS = std::string(20, '1');
    // Each octet is 255 and each port 65535, the largest values an octet and a 16-bit port can
    // hold.
    n.LAN_PR_ADRS = {255, 255, 255, 255};
    n.LAN_SC_ADRS = {255, 255, 255, 255};
    n.LAN_PR_PORT = n.LAN_SC_PORT = 65535;
    n.LAN_LOGINNAME = std::string(16, 'w');
    n.LAN_PASSWORD = "secret";
    ASSERT_EQ(CNyutaiTable().WriteRecord(&n), 1);
    ADDRESS_REC a;
    CAddressTable().InitRecord(&a);
    a.TERM_ID = id;
    a.DHCP_UMU = 1;
    a.IPADDRESS = a.SUBMASK = a.GATEWAY = a.KEI_PR_ADRS = a.KEI_SC_ADRS = {255, 255, 255, 255};
    a.KEI_PR_PORT = a.KEI_SC_PORT = 65535;
    a.KEI_PR_RCVTIME = 1;
    a.KEI_SC_RCVTIME = 2;
    ASSERT_EQ(CAddressTable().WriteRecord(&a), 1);
    MAIL_REC m;
    CMailTable().InitRecord(&m);
    m.TERM_ID = id;
    m.MAIL_UMU = 1;
    m.MYMAILADDRESS = std::string(30, 'w') + "@wwwwww.jp";
    m.DNSADDRESS = {255, 255, 255, 255};
    m.SMTP_LOGIN = 1;
    m.DIGEST_STR = std::string(40, 'W');
    m.RCVSRV_NAME = std::string(40, 'W');
    m.RCVSRV_PORTNO = 65535;
    m.POP_BEFORE_SMTP = 1;
    m.RCVSRV_ACCOUNT = std::string(40, 'W');
    m.RCVSRV_PASSWORD = "secret";
    m.SNDSRV_NAME = std::string(40, 'W');
    m.SNDSRV_PORTNO = 65535;
    m.SNDSRV_ACCOUNT = std::string(40, 'W');
    m.SNDSRV_PASSWORD = "secret";
    ASSERT_EQ(CMailTable().WriteRecord(&m), 1);
}

inline void Cameras(const std::string& id) {
    // Not passed through InitRecord: every channel of every camera is set to "64", and the other
    // fields keep their constructed values.
    CAMERA_DEVINFO_REC camera;
    camera.TERM_ID = id;
    for (auto& device : camera.CAM) {
        for (std::string& ch : device.CH) {
            ch = "64";
        }
    }
    ASSERT_EQ(CCameraDevInfoTable().WriteRecord(&camera), 1);
}

// Everything above for one terminal of the given kind (its database on TermConn).
inline void Fill(const std::string& id, int mode, int customers) {
    // Three devices get contacts: T01 with 15 inputs and 3 outputs, I01 with 30 and 6, and O01
    // with 15 outputs only. Access controller 64 is added as well. A fatal failure inside one
    // helper does not stop the later ones.
    BasicData(id, mode);
    GuardDestinations(id);
    Groups(id);
    Pins(id);
    Cards(id, customers);
    Contacts(id, "T01", 15, 3);
    Contacts(id, "I01", 30, 6);
    Contacts(id, "O01", 0, 15);
    AccessController(id, 64);
    SpecialData(id);
    Signals(id);
    Settings(id);
    Cameras(id);
}

}  // namespace filled
