// One terminal per terminal mode, shared by the tests that compare what the program writes with stored
// fixtures (registration records, CSV backup sets, print work rows). Each starts from the default rows of a
// new terminal and adds a few values that touch every table and every kind of field: two-byte texts at their
// byte limits, digits at their limits, "_" fillers and blanks, card numbers with and without an 18-digit ID,
// output references, and a customer card without a registration number. The LAN, schedule, entry/exit and
// mail settings are filled in every mode, so that the modes that must not send or store them show it.
// Every stamp is pinned, so the rows are the same on every run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/TermDbSchema.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/COutputDevTable.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

namespace fixture_terminal {

constexpr const char* kStamp = "20260401093000";

// "FX00000<mode>".
inline std::string IdOf(int mode) {
    return "FX00000" + std::to_string(mode);
}

// Its entry of the terminal list.
inline TERMINFO_REC Info(int mode) {
    TERMINFO_REC info;
    info.TERM_ID = IdOf(mode);
    info.TENANTO_ID = "0042";
    info.TERM_NAME = "第" + std::to_string(mode) + "ビル";
    info.TUHO_MODE = mode;
    return info;
}

namespace detail {

using Columns = std::vector<std::pair<const char*, std::string>>;

// Sets the columns of the terminal's rows of `table` that match `where` (an SQL condition of constants).
inline void Set(const char* table, const std::string& where, const Columns& columns) {
    std::string sets;
    sql::Params params;
    for (const auto& [name, value] : columns) {
        sets += (sets.empty() ? "" : ", ") + sql::QuoteIdent(name) + " = ?";
        params.emplace_back(value);
    }
    std::string text = "UPDATE " + sql::QuoteIdent(table) + " SET " + sets;
    if (!where.empty()) {
        text += " WHERE " + where;
    }
    TermConn->Execute(text, params);
}

inline void Channels(const std::string& id, const std::string& device, int inputs, int outputs) {
    for (int c = 1; c <= inputs; ++c) {
        INPUTDEV_REC r;
        CInputDevTable().InitRecord(&r);
        r.TERM_ID = id;
        r.SOUCHI_ID = device;
        r.CHID = static_cast<std::uint8_t>(c);
        ASSERT_EQ(CInputDevTable().WriteRecord(&r), 1);
    }
    for (int c = 1; c <= outputs; ++c) {
        OUTPUTDEV_REC r;
        COutputDevTable().InitRecord(&r);
        r.TERM_ID = id;
        r.SOUCHI_ID = device;
        r.CHID = static_cast<std::uint8_t>(c);
        ASSERT_EQ(COutputDevTable().WriteRecord(&r), 1);
    }
}

inline void Cards(const std::string& id) {
    const CCardTable cards;
    KOKYAKU_CARD_REC first;
    first.TERM_ID = id;
    first.CARDREG_NO = 1;
    first.SERIAL_NO = "0000A001";
    first.CARD_NAME = "顧客カード名称１";  // 16 bytes
    first.ANSHO_NO = "12345678";
    first.ERIA_CH[0] = 1;
    first.ERIA_CH[63] = 1;
    first.PERSONAL_CODE = "P01";
    first.ID_18KETA = "0123456789ABCDEF01";
    ASSERT_EQ(cards.WriteKokyakuCard(&first), 1);
    KOKYAKU_CARD_REC second;  // no 18-digit ID and no registration number yet
    second.TERM_ID = id;
    second.SERIAL_NO = "00009FFF";
    second.CARD_NAME = "B";
    second.ERIA_CH[1] = 1;
    second.ID_18KETA = std::string(18, '_');
    ASSERT_EQ(cards.WriteKokyakuCard(&second), 1);

    JYUNKAI_CARD_REC patrol;
    patrol.TERM_ID = id;
    patrol.SERIAL_NO = "000003E9";
    patrol.CARD_NAME = "巡回";
    patrol.ANSHO_NO = "9999";
    patrol.ERIA_GRP = {1, 8, 0, 0, 0, 0, 0, 0};
    patrol.CARD_KIND = 1;
    patrol.PERSONAL_CODE = "J01";
    patrol.ID_18KETA = "FEDCBA987654321000";
    ASSERT_EQ(cards.WriteJyunkaiCard(&patrol), 1);
    JYUNKAI_CARD_REC master;
    master.TERM_ID = id;
    master.SERIAL_NO = "000003EA";
    master.CARD_NAME = "マスタ";
    master.ERIA_GRP.fill(255);
    master.CARD_KIND = 0;
    master.ID_18KETA = std::string(18, '_');
    ASSERT_EQ(cards.WriteJyunkaiCard(&master), 1);
    HOSYU_CARD_REC maint;
    maint.TERM_ID = id;
    maint.SERIAL_NO = "0000044D";
    maint.CARD_NAME = "保守員カード名称";  // 16 bytes
    maint.ID_18KETA = std::string(18, '_');
    ASSERT_NE(cards.WriteHosyuCard(&maint), 0);
    Set("M_CARDCOUNT", "", {{"KOKYAKU_CNT", "2"}, {"JYUNKAI_CNT", "2"}, {"HOSYU_CNT", "1"}});
}

inline void Controller(const std::string& id) {
    CARDDEV_REC r;
    CCardDevTable().InitRecord(&r);
    r.TERM_ID = id;
    r.ERIA_IDX = 1;
    ASSERT_EQ(CCardDevTable().InsertRecord(&r), 1);
    Set("M_CARDDEV", "ERIA_IDX = 1",
        {{"MYERIA_NO", "64"},  // guard destination 64, the third row: found by its number
         {"TAIO_ERIANO1", "1"},
         {"TAIO_ERIANO64", "1"},
         {"START_BTN_NAME", "開  始"},
         {"STOP_BTN_NAME", "終了"},
         {"IDLE_NAME", "待機画面の表示文字列１２"},  // 24 bytes
         {"TEXT2_NAME", "ｶﾞｲﾄﾞ"},
         {"KAIJO_OPE_MODE", "2"},
         {"HOLDUP_NUMBER", "12345678"},
         {"SETMISS_MEIDO", "3"},
         {"TAIO_LEVEL", "5"},
         {"WAITDSP_UMU64", "1"}});
}

}  // namespace detail

// TermConn is on the terminal's database (its tables made, no rows of the terminal yet). Writes the default
// rows of a new terminal of `mode` and then the fixture's values; every stamp is set to kStamp.
inline void Fill(int mode) {
    using detail::Set;
    const TERMINFO_REC info = Info(mode);
    const std::string& id = info.TERM_ID;
    ASSERT_EQ(CTermInfoTable::WriteTerminalDefaults(info), 1);

    Set("M_TERMCONSTRUCT", "",
        {{"TERM_UMU", "1"},
         {"SCHEDULER1_UMU", "1"},
         {"INDEVICE3_UMU", "1"},
         {"INDEVICE3_KIND", "2"},
         {"OUTDEVICE2_UMU", "1"},
         {"OUTDEVICE2_KIND", "1"},
         {"IMGDEVICE1_UMU", "1"},
         {"IMGDEVICE1_KIND", "1"},
         {"DSPDEVICE2_UMU", "1"},
         {"ELECTRICKEY8_UMU", "1"},
         {"ELECTRICKEY8_KIND", "1"},
         {"CARDREADER1_UMU", "1"},
         {"CARDREADER1_KIND", "3"},
         {"KEYBOX16_UMU", "1"}});
    detail::Channels(id, "I03", 30, 6);
    detail::Channels(id, "O02", 0, 15);
    detail::Controller(id);

    Set("M_KIHON", "",
        {{"BUKKEN_NAME", "警備対象物件名称警備対象物件名称警備対象"},  // 40 bytes
         {"LINE_KIND", "3"},
         {"TELNO", "012345678901234567890123"},  // 24 digits
         {"SUBADDRESS", "12"},
         {"TUHOSAKI_TELNO_A", "0312345678"},
         {"TUHOSAKI_TELNO_B", "IP192.168.1.10:5000"},  // a LAN destination
         {"TUHOSAKI_TELNO_E", "0120000005"},
         {"TUHOSAKI_SUBADR_E", "5"},
         {"CALLPRIORITY", "1"},
         {"KAIJO_CYAKUSIN_CNT", "30"},
         {"ANSER_TELNO6", "0666"},
         {"TEIJI_JIKOKU", "281745"},
         {"LINE_CHANGE_ANSHO", "56781234"},
         {"BATTERY_CHECK_UMU", "1"},
         {"BATTERY_CHECK_JIKOKU", "010900"},
         {"CARD_OPEMODE", "2"},
         {"AUTO_UPLOAD", "1"}});
    Set("M_KEIBISAKI", "KEIBISAKI_NO = '01'",
        {{"KEIBI_OUTPUT1", "O0205"}, {"KEIBI_OUTPUT4", "T0103"}, {"KYOYU_ERIA64", "1"}});
    for (const char* no : {"02", "64"}) {
        KEIBISAKI_REC r;
        CKeibisakiTable().InitRecord(&r);
        r.TERM_ID = id;
        r.KEIBISAKI_NO = no;
        ASSERT_EQ(CKeibisakiTable().InsertRecord(&r), 1);
    }
    Set("M_KEIBISAKI", "KEIBISAKI_NO = '02'",
        {{"TENANTO_ID", "0002"},
         {"KEIBISAKI_KBN", "1"},
         {"KEIBISAKI_NAME", "警備先名称警備先名称警備先名称警備先名称"},  // 40 bytes
         {"KEIBISAKI_RNAME", "ｹｲﾋﾞｻｷ ﾒｲｼｮｳ ﾖﾐｶﾞﾅ12345"},                  // 24 bytes
         {"TEIJIKANSI_UMU", "2"},
         {"TEIJI_INT_KIND", "1"},
         {"TEIJI_INT", "12"},
         {"START_GARDTIME", "045"},
         {"STOP_GARDTIME", "___"},
         {"KYOYU_ERIA1", "1"}});
    Set("M_KEIBISAKI", "KEIBISAKI_NO = '64'",
        {{"TENANTO_ID", "0064"},
         {"KEIBISAKI_NAME", "本館,別館"},
         {"KEIBISAKI_RNAME", "西棟"},
         {"TEIJI_INT", "45"}});

    Set("M_TOKMAIL", "MAIL_NO = 2",
        {{"MAIL_ADDRESS", "abcdefghij0123456789@mail.example.co.jp"}, {"KEIBI_TUHOSAKI", "1"}});
    Set("M_TOKMAIL", "MAIL_NO = 20", {{"MAIL_ADDRESS", "z@example.jp"}});
    const auto& words = TermDbSchema::ReportKindWords();
    const std::string first(words.front()), last(words.back());
    Set("M_TOKMAIL", "MAIL_NO = 20", {{(last + "_TUHOSAKI").c_str(), "1"}});
    Set("M_TOKKAISEN", "", {{(first + "_TUHOSAKI").c_str(), "1010"}, {(first + "_END").c_str(), "1"}});
    Set("M_TOKUTEI_OUT", "",
        {{(first + "_TUHOSAKI").c_str(), "T0102"}, {(last + "_TUHOSAKI").c_str(), "O0215"}});
    Set("M_CAMERA_DEVINFO", "", {{"CAMNO01", "1"}, {"CAM01CH01", "01"}, {"CAM04CH04", "64"}});

    Set("M_INPUTDEV", "SOUCHI_ID = 'T01' AND CHID = 1",
        {{"ERIANO", "02"},
         {"SENCER_NAME", "センサ名称１２３４５６７"},  // 24 bytes
         {"SENCER_KEITAI", "1"},
         {"KENCHI_JIKAN", "15"},
         {"TUHOSAKI_B", "1"},
         {"MAIL_SEND1", "1"},
         {"MAIL_SEND20", "1"},
         {"MIDOSA_KIND", "2"},
         {"MIDOSA_JIKAN", "12"},
         {"KEIHO_OUT1", "O0201"},
         {"ANSER_OUT", "T0103"},
         {"ANSER_WAITTIME", "300"},
         {"KEIHO_STOP1", "1"},
         {"HASSEI_SINGO", "123"},
         {"SUB_SINGO", "12"}});
    Set("M_INPUTDEV", "SOUCHI_ID = 'I03' AND CHID = 30",
        {{"ERIANO", "64"}, {"SENCER_NAME", "末尾の入力"}, {"INPUT_KIND", "4"}});
    Set("M_OUTPUTDEV", "SOUCHI_ID = 'T01' AND CHID = 1",
        {{"SETTEN_NAME", "出力接点名称１２３４５６"},  // 24 bytes
         {"OUTPUT_METHOD", "2"},
         {"PALSTIME_KIND", "1"},
         {"PALSTIME", "50"}});
    Set("M_OUTPUTDEV", "SOUCHI_ID = 'I03' AND CHID = 6", {{"SETTEN_NAME", "out6"}, {"OUTPUT_METHOD", "1"}});
    Set("M_OUTPUTDEV", "SOUCHI_ID = 'O02' AND CHID = 15", {{"SETTEN_NAME", "ﾌｧﾝ"}, {"OUTPUT_METHOD", "3"}});

    Set("M_SIGNAL", "", {{"SIGNAL_CODE1", "123"}, {"SIGNAL_CODE48", "987"}});
    Set("M_KAIJYOANSHO", "ERIA_NO = 1",
        {{"ANSHO_NO", "12345678"}, {"NAME", "解錠エリア名称１"}, {"DEVICE1", "1"}, {"DEVICE64", "1"}});
    Set("M_KAIJYOANSHO", "ERIA_NO = 100", {{"ANSHO_NO", "0000"}, {"NAME", "末尾"}});
    Set("M_JYUNKAI_GRP", "GRP_NO = 1",
        {{"GRP_NAME", "巡回グループ名１"}, {"GRP_ERIA1", "01"}, {"GRP_ERIA8", "64"}});
    Set("M_TENANTO_GRP", "GRP_NO = 64", {{"GRP_NAME", "G64"}, {"GRP_ERIA3", "07"}});
    detail::Cards(id);

    Set("M_ADDRESS", "",
        {{"DHCP_UMU", "1"},
         {"IPADDRESS1", "192"},
         {"IPADDRESS2", "168"},
         {"IPADDRESS3", "10"},
         {"IPADDRESS4", "20"},
         {"SUBMASK1", "255"},
         {"SUBMASK2", "255"},
         {"KEI_PR_PORT", "17000"},
         {"KEI_SC_PORT", "65535"},
         {"KEI_PR_RCVTIME", "2"}});
    Set("M_SCHEDULE", "",
        {{"SCHEDULE_UMU", "2"},
         {"YOUBI_MON", "1"},
         {"YOUBI_SUN", "3"},
         {"YOUBI1_KEIBI", "1"},
         {"YOUBI1_SC1_TIME", "0830"},
         {"YOUBI1_SC1_OUT", "1201"},
         {"TOKU2_SC4_TIME", "2359"}});
    Set("M_TOKUTEIBI", "",
        {{"TOKU_MODE01", "1"}, {"TOKU_DATE01", "0101"}, {"TOKU_MODE60", "2"}, {"TOKU_DATE60", "1231"}});
    Set("M_NYUTAI", "",
        {{"INOUT_UMU", "1"},
         {"SEND_TYPE", "1"},
         {"SEND_TIME", "2359"},
         {"SEND_ADDRESS", "01000000000000000010"},
         {"LAN_PR_ADRS1", "172"},
         {"LAN_PR_ADRS4", "1"},
         {"LAN_PR_PORT", "21"},
         {"LAN_LOGINNAME", "loginname1234567"},
         {"LAN_PASSWORD", "pass"}});
    Set("M_MAIL", "",
        {{"MAIL_UMU", "1"},
         {"MYMAILADDRESS", "terminal0001-0002-0003@mail.example.jp"},  // 38 bytes: both pieces
         {"DNSADDRESS1", "8"},
         {"DNSADDRESS4", "4"},
         {"SMTP_LOGIN", "1"},
         {"RCVSRV_NAME", "pop.example.jp"},  // 20 bytes or less: an empty second piece
         {"RCVSRV_PORTNO", "995"},
         {"SNDSRV_PORTNO", "587"},
         {"SNDSRV_ACCOUNT", "account"}});

    for (const sql::TableDef& t : TermDbSchema::Tables()) {
        for (const char* stamp : {"UPDATE", "READDATE", "WRITEDATE"}) {
            TermConn->Execute("UPDATE " + sql::QuoteIdent(t.name) + " SET " + sql::QuoteIdent(stamp) +
                                  " = ? WHERE " + sql::QuoteIdent(stamp) + " <> ''",
                              {std::string(kStamp)});
        }
    }
}

}  // namespace fixture_terminal
