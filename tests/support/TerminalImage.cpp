/*
 * Builds the registration records a simulated terminal sends, for use as test images. BasicRecord
 * and SecretRecords each start from a record type's InitRecord defaults (or a default-constructed
 * struct), fill a few fields, and set the global Settings.PcMode to the wanted mode only while the
 * CRegDataConv builders run, restoring it afterwards. RecordSecrets is one static table of values
 * keyed by record key and byte offset. SecretRecords takes each secret field's value from that
 * table through Secret. Every builder writes into a shared slot, and Record copies the record
 * bytes out before the next build overwrites them.
 */
#include "tests/support/TerminalImage.h"

#include "core/AppState.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "regdata/CRegDataConv.h"
#include "regdata/RegRecord.h"

std::string BasicRecord(const std::string& termId, const std::string& name, int mode, std::uint8_t cardMode) {
    KIHON_REC row;
    // Defaults come first so that only the fields set below differ from an initialised row.
    CKihonTable().InitRecord(&row);
    row.TERM_ID = termId;
    row.TENANTO_ID = "0007";
    row.BUKKEN_NAME = name;
    row.TELNO = "0312345678";
    row.CARD_OPEMODE = cardMode;
    const std::int16_t saved = Settings.PcMode;
    Settings.PcMode = static_cast<std::int16_t>(mode);
    // The slot is value-initialised, so it starts as all zero bytes before the builder writes into
    // it.
    regrec::Slot slot{};
    CRegDataConv::BuildBasicData(row, slot.data());
    Settings.PcMode = saved;
    // Only the first kRecordBytes bytes of the slot form the returned record.
    return std::string(slot.begin(), slot.begin() + regrec::kRecordBytes);
}

std::string OtherRecord() {
    // Every byte is '_' except the first four, which become zz99.
    std::string r(regrec::kRecordBytes, '_');
    r.replace(0, 4, "zz99");
    return r;
}

const std::vector<RecordSecret>& RecordSecrets() {
    // Built once on the first call and returned by reference for the life of the program. u000 and
    // v000 each appear twice, at offsets 24 and 64, so an entry is identified by its key and
    // offset together.
    static const std::vector<RecordSecret> secrets = {
        {"line-change PIN", "5000", 10, "48213759"},
        {"customer card PIN", "q000", 24, "73920461"},
        {"first patrol card PIN", "u000", 24, "51840372"},
        {"second patrol card PIN", "u000", 64, "60493815"},
        {"first maintenance card PIN", "v000", 24, "82057163"},
        {"second maintenance card PIN", "v000", 64, "93168204"},
        {"unlock PIN", "w000", 4, "27506918"},
        {"hold-up number", "l000", 88, "64091783"},
        {"LAN password", "h007", 66, "Lq7#Vw2!Zr9$Tn4&"},
        {"receive-server password 1-20", "7019", 92, "Rc0Pw-A1b2C3d4E5f6G7"},
        {"receive-server password 21-40", "7020", 92, "h8F6u0X2e1P5s0F2k3A6"},
        {"send-server password 1-20", "7025", 92, "Sn0Pw-Z9y8X7w6V5u4T3"},
        {"send-server password 21-40", "7026", 92, "s2X8n7M3u0A8a9I2m0B5"},
    };
    return secrets;
}

namespace {

// Linear search returning the first entry whose key and offset both match. A pair with no entry
// yields an empty string rather than an error.
const std::string& Secret(const std::string& key, std::size_t at) {
    for (const RecordSecret& s : RecordSecrets()) {
        if (s.key == key && s.at == at) {
            return s.value;
        }
    }
    // Static so that the returned reference stays valid after the function returns.
    static const std::string none;
    return none;
}

// Copies the record out, because every builder below reuses the same slot.
std::string Record(const regrec::Slot& slot) {
    return std::string(slot.begin(), slot.begin() + regrec::kRecordBytes);
}

}  // namespace

// Appends 17 records in a fixed order: three device configurations, the k000, l000 and m000
// controller records, card counts, line options, one customer card, the patrol cards, the
// maintenance cards, the unlock PINs, entry/exit, and four guard/mail records. All of them are
// built under PcMode 3.
std::vector<std::string> SecretRecords() {
    using C = CRegDataConv;
    const std::int16_t saved = Settings.PcMode;
    Settings.PcMode = 3;
    std::vector<std::string> records;
    regrec::Slot slot{};

    // The device configuration with access controller 1, so that a read stores its records and a write
    // sends them.
    TERMCONSTRUCT_REC config;
    config.TERM_UMU = 1;
    config.CARDREADER_UMU[0] = 1;
    // The three configuration builders receive the same config, and each output is copied before
    // the next build.
    for (const auto build : {&C::BuildDeviceConfigA, &C::BuildDeviceConfigB, &C::BuildDeviceConfigC}) {
        build(config, slot.data());
        records.push_back(Record(slot));
    }
    CARDDEV_REC controller;
    controller.MYERIA_NO = 1;
    controller.IDLE_NAME = "通用口";
    // The same controller is given to all three access-controller builders; the table holds its
    // hold-up number under l000 at offset 88.
    controller.HOLDUP_NUMBER = Secret("l000", 88);
    C::BuildAccessCtrlK("k000", controller, slot.data());
    records.push_back(Record(slot));
    C::BuildAccessCtrlL("l000", controller, slot.data());
    records.push_back(Record(slot));
    C::BuildAccessCtrlM("m000", controller, slot.data());
    records.push_back(Record(slot));

    CARDCOUNT_REC counts;
    // The counts, one customer card and two each of patrol and maintenance cards, match the cards
    // built below.
    counts.KOKYAKU_CNT = 1;
    counts.JYUNKAI_CNT = 2;
    counts.HOSYU_CNT = 2;
    C::BuildCardCount(counts, slot.data());
    records.push_back(Record(slot));

    KIHON_REC kihon;
    CKihonTable().InitRecord(&kihon);
    kihon.LINE_CHANGE_ANSHO = Secret("5000", 10);
    C::BuildLineOptions(kihon, slot.data());
    records.push_back(Record(slot));

    KOKYAKU_CARD_REC customer;
    customer.CARDREG_NO = 1;
    customer.SERIAL_NO = "0000A001";
    customer.CARD_NAME = "顧客カード";
    customer.ANSHO_NO = Secret("q000", 24);
    C::BuildCustomerCard("q000", customer, slot.data());
    records.push_back(Record(slot));

    // The same two-element array is reused for the maintenance cards. CARD_KIND is set only on
    // staff[0] and keeps the value 1 for the maintenance build.
    std::array<JYUNKAI_CARD_REC, 2> staff;
    staff[0].SERIAL_NO = "000003E9";
    staff[0].CARD_NAME = "巡回カード";
    staff[0].ANSHO_NO = Secret("u000", 24);
    staff[0].CARD_KIND = 1;
    staff[1].SERIAL_NO = "000003EA";
    staff[1].CARD_NAME = "マスターカード";
    staff[1].ANSHO_NO = Secret("u000", 64);
    C::BuildPatrolCards("u000", staff.data(), slot.data(), 2);
    records.push_back(Record(slot));
    staff[0].SERIAL_NO = "0000044D";
    staff[0].CARD_NAME = "保守カード１";
    staff[0].ANSHO_NO = Secret("v000", 24);
    staff[1].SERIAL_NO = "0000044E";
    staff[1].CARD_NAME = "保守カード２";
    staff[1].ANSHO_NO = Secret("v000", 64);
    C::BuildMaintCards("v000", staff.data(), slot.data(), 2);
    records.push_back(Record(slot));

    KAIJYOANSHO_REC pin;
    CKaijyoAnshoTable().InitRecord(&pin);
    pin.ERIA_NO = 1;
    pin.ANSHO_NO = Secret("w000", 4);
    pin.NAME = "通用口";
    C::BuildUnlockPins("w000", pin, slot.data());
    records.push_back(Record(slot));

    NYUTAI_REC nyutai;
    CNyutaiTable().InitRecord(&nyutai);
    nyutai.INOUT_UMU = 1;
    nyutai.SEND_ADDRESS = "10100000000000000001";
    nyutai.LAN_LOGINNAME = "lan-login-7";
    nyutai.LAN_PASSWORD = Secret("h007", 66);
    C::BuildEntryExit("h007", nyutai, slot.data());
    records.push_back(Record(slot));

    MAIL_REC mail;
    CMailTable().InitRecord(&mail);
    // Each password is the two table halves joined in key order, matching the table labels 1-20
    // and 21-40.
    mail.RCVSRV_PASSWORD = Secret("7019", 92) + Secret("7020", 92);
    mail.SNDSRV_PASSWORD = Secret("7025", 92) + Secret("7026", 92);
    KEIBISAKI_REC guard;
    CKeibisakiTable().InitRecord(&guard);
    // Keys 7011 + piece; an odd key is part B of its guard destination, an even one part A.
    for (const int piece : {8, 9, 14, 15}) {
        const int key = 7011 + piece;
        if (key % 2 != 0) {
            C::BuildGuardDestB(key, guard, slot.data());
        } else {
            C::BuildGuardDestA(key, guard, slot.data());
        }
        C::BuildMailText(piece, mail, slot.data());
        records.push_back(Record(slot));
    }
    // Restores the mode that was in force before the call.
    Settings.PcMode = saved;
    return records;
}
