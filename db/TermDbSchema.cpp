/*
 * Builds the column lists of the terminal database's 23 tables and hands them out as one list,
 * built once. A Columns builder starts each list with TERM_ID and appends plain, numbered or
 * word-suffixed columns in the order the table stores them. Table then moves the finished list
 * into a TableDef together with its key. BuildTables fixes the table order and Tables caches the
 * result; Find, Own and CreateAll all work from that cached list, and Own also accepts an older
 * M_KIHON without AUTO_UPLOAD.
 */
#include "db/TermDbSchema.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace {

using sql::ColumnDef;
using sql::TableDef;

constexpr bool kNotNull = true;

// Left-pads the decimal to `width` with zeros: Number(3, 2) gives "03" and Number(12, 2) stays
// "12". A number longer than `width` is never cut, and width 1 leaves every number from 1 up as it
// is.
std::string Number(int n, int width) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width) {
        // Reached only when the text is shorter than `width`, so the count inserted is always
        // positive.
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

// Column lists as the tables write them: every table starts with its TERM_ID, numbered families run from 1
// upwards, and the three stamps close the table.
class Columns {
  public:
    // Every table's first column, and the first part of every key below.
    Columns() { Add("TERM_ID", "TEXT(8)", kNotNull); }

    Columns& Add(std::string name, std::string type, bool notNull = false) {
        // Each builder method returns *this so a table's columns chain in one expression, in
        // stored order.
        columns_.push_back(ColumnDef{std::move(name), std::move(type), notNull});
        return *this;
    }

    // prefix + n + suffix for n = 1..count; width 2 writes "01".
    Columns& Numbered(const std::string& prefix, const std::string& suffix, int count,
                      const std::string& type, bool notNull = false, int width = 1) {
        // Numbered("CAM01CH", "", 4, type, false, 2) adds CAM01CH01 to CAM01CH04, and a count of 0
        // adds nothing.
        for (int n = 1; n <= count; ++n) {
            Add(prefix + Number(n, width) + suffix, type, notNull);
        }
        return *this;
    }

    // A run of byte columns, the most common kind.
    Columns& Bytes(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            Add(name, "BYTE");
        }
        return *this;
    }

    // prefix + each of the words, e.g. TUHOSAKI_ + A, B, C.
    Columns& Each(const std::string& prefix, std::initializer_list<const char*> words,
                  const std::string& type, bool notNull = false) {
        for (const char* word : words) {
            // TUHOSAKI_ with A, B, C, E gives TUHOSAKI_A, TUHOSAKI_B, TUHOSAKI_C and TUHOSAKI_E,
            // in the order of the words.
            Add(prefix + word, type, notNull);
        }
        return *this;
    }

    Columns& Stamps() {
        // TEXT(14) holds a 14-digit year-to-second stamp. Every table ends with these three
        // columns.
        return Add("UPDATE", "TEXT(14)").Add("READDATE", "TEXT(14)").Add("WRITEDATE", "TEXT(14)");
    }

    // Moves the list out, so each Columns serves one table and is taken once, by Table, after its
    // last Add.
    std::vector<ColumnDef> Take() { return std::move(columns_); }

  private:
    std::vector<ColumnDef> columns_;
};

TableDef Table(std::string name, Columns& columns, std::vector<std::string> key) {
    return TableDef{std::move(name), columns.Take(), std::move(key)};
}

// Presence flags of a device family first, then its kinds: the stored order, not interleaved.
void DeviceFamily(Columns& c, const std::string& device, int count, bool withKind) {
    // For INDEVICE with 10 this adds INDEVICE1_UMU to INDEVICE10_UMU. The number sits between the
    // device name and the suffix, so element 0 of the record's array maps to the column numbered
    // 1.
    c.Numbered(device, "_UMU", count, "BYTE");
    if (withKind) {
        c.Numbered(device, "_KIND", count, "BYTE");
    }
}

TableDef TermConstruct() {
    Columns c;
    c.Add("TERM_UMU", "BYTE");
    // The families follow the field order and array sizes of TERMCONSTRUCT_REC. With TERM_ID,
    // TERM_UMU and the stamps, the table has 247 columns.
    DeviceFamily(c, "SCHEDULER", 4, false);
    DeviceFamily(c, "INDEVICE", 10, true);
    DeviceFamily(c, "OUTDEVICE", 10, true);
    DeviceFamily(c, "IMGDEVICE", 4, true);
    DeviceFamily(c, "DSPDEVICE", 30, false);
    DeviceFamily(c, "ELECTRICKEY", 8, true);
    DeviceFamily(c, "CARDREADER", 64, true);
    DeviceFamily(c, "KEYBOX", 16, false);
    c.Stamps();
    return Table("M_TERMCONSTRUCT", c, {"TERM_ID"});
}

TableDef Keibisaki() {
    Columns c;
    c.Add("KEIBISAKI_NO", "TEXT(2)", kNotNull)
        .Add("TENANTO_ID", "TEXT(4)", kNotNull)
        .Add("KEIBISAKI_KBN", "BYTE")
        .Add("KEIBISAKI_NAME", "TEXT(40)", kNotNull)
        .Add("KEIBISAKI_RNAME", "TEXT(24)", kNotNull)
        .Bytes({"TEIJIKANSI_UMU", "TEIJI_INT_KIND"})
        .Add("TEIJI_INT", "TEXT(5)", kNotNull)
        .Add("START_GARDTIME", "TEXT(3)", kNotNull)
        .Add("STOP_GARDTIME", "TEXT(3)", kNotNull)
        .Numbered("KEIBI_OUTPUT", "", 4, "TEXT(5)", kNotNull)
        .Numbered("KYOYU_ERIA", "", 64, "BYTE")
        .Stamps();
    // Keyed by TERM_ID and KEIBISAKI_NO, so one terminal can hold several rows, unlike the tables
    // keyed by TERM_ID alone.
    return Table("M_KEIBISAKI", c, {"TERM_ID", "KEIBISAKI_NO"});
}

TableDef Kihon() {
    Columns c;
    c.Add("TENANTO_ID", "TEXT(4)", kNotNull)
        .Add("BUKKEN_NAME", "TEXT(40)", kNotNull)
        .Add("LINE_KIND", "BYTE")
        .Add("TELNO", "TEXT(24)", kNotNull)
        .Add("SUBADDRESS", "TEXT(12)", kNotNull)
        .Bytes({"PACKET_DBIT_UMU", "PACKET_KAKIN_UMU", "DIAL_AUTOCHANGE_UMU"});
    // Telephone and subaddress alternate per destination, giving TUHOSAKI_TELNO_A,
    // TUHOSAKI_SUBADR_A, TUHOSAKI_TELNO_B and so on through E. Each would have put all the numbers
    // first.
    for (const char* dest : {"A", "B", "C", "D", "E"}) {
        c.Add(std::string("TUHOSAKI_TELNO_") + dest, "TEXT(24)", kNotNull)
            .Add(std::string("TUHOSAKI_SUBADR_") + dest, "TEXT(12)", kNotNull);
    }
    // The COMMFORM and TEIJI columns exist only for A to C, not for D and E.
    c.Each("TUHOSAKI_COMMFORM_", {"A", "B", "C"}, "BYTE")
        .Each("TUHOSAKI_TEIJI_", {"A", "B", "C"}, "BYTE")
        .Bytes({"CALLPRIORITY", "KAIJO_CYAKUSIN_CNT", "KAISHI_CYAKUSIN_CNT", "NUMBER_DISPLAY_UMU"})
        .Numbered("ANSER_TELNO", "", 6, "TEXT(24)", kNotNull)
        .Add("TEIJI_JIKOKU", "TEXT(6)", kNotNull)
        .Bytes({"TEIJI_TUHO", "LINE_CHANGE"})
        .Add("LINE_CHANGE_ANSHO", "TEXT(8)", kNotNull)
        .Bytes({"KEYBOX_KIND", "KEYBOX_ERIA", "LP_SET", "MK_SET", "24SETMISS_UMU", "BATTERY_CHECK_UMU"})
        .Add("BATTERY_CHECK_JIKOKU", "TEXT(6)")
        .Bytes({"DANSEN_SET_UMU", "CARD_OPEMODE", "PD_UMU", "AUTO_UPLOAD"})
        .Stamps();
    // AUTO_UPLOAD, the last byte column before the stamps, is the one Own drops to describe older
    // files.
    return Table("M_KIHON", c, {"TERM_ID"});
}

TableDef TokMail() {
    Columns c;
    c.Add("MAIL_NO", "BYTE", kNotNull).Add("MAIL_ADDRESS", "TEXT(40)", kNotNull);
    // One byte column per word of ReportKindWords, in that order, starting with KEIBI_TUHOSAKI.
    for (const std::string_view word : TermDbSchema::ReportKindWords()) {
        c.Add(std::string(word) + "_TUHOSAKI", "BYTE");
    }
    c.Stamps();
    return Table("M_TOKMAIL", c, {"TERM_ID", "MAIL_NO"});
}

TableDef CameraDevInfo() {
    Columns c;
    // Per camera, a number byte comes first and then its four channels, all with two-digit
    // numbers: CAMNO01, CAM01CH01 to CAM01CH04, then CAMNO02.
    for (int cam = 1; cam <= 4; ++cam) {
        c.Add("CAMNO" + Number(cam, 2), "BYTE")
            .Numbered("CAM" + Number(cam, 2) + "CH", "", 4, "TEXT(2)", false, 2);
    }
    c.Stamps();
    return Table("M_CAMERA_DEVINFO", c, {"TERM_ID"});
}

TableDef InputDev() {
    Columns c;
    c.Add("SOUCHI_ID", "TEXT(3)", kNotNull)
        .Add("CHID", "BYTE", kNotNull)
        .Add("ERIANO", "TEXT(2)", kNotNull)
        .Add("SENCER_NAME", "TEXT(24)", kNotNull)
        .Bytes({"SENCER_KEITAI", "KENCHI_JIKAN", "INPUT_KIND", "HASSEIFUKKYU_UMU", "ELECTRICKEY_TUHOSAKI",
                "GENBACYAKU_TUHOSAKI"});
    // Report destination D has no column here.
    c.Each("TUHOSAKI_", {"A", "B", "C", "E"}, "BYTE")
        .Bytes({"ENDFORM", "HAPPO", "TUWA_USEN"})
        .Numbered("MAIL_SEND", "", 20, "BYTE")
        .Bytes({"MIDOSA_KIND", "MIDOSA_JIKAN"})
        .Numbered("KEIHO_OUT", "", 2, "TEXT(5)", kNotNull)
        .Add("ANSER_OUT", "TEXT(5)", kNotNull)
        .Add("ANSER_MKBRK", "BYTE")
        .Add("ANSER_WAITTIME", "LONG")
        .Numbered("KEIHO_STOP", "", 2, "BYTE")
        .Add("HASSEI_SINGO", "TEXT(3)")
        .Add("FUKKYU_SINGO", "TEXT(3)")
        .Add("SUB_SINGO", "TEXT(2)")
        .Stamps();
    // One row per SOUCHI_ID and CHID pair of a terminal. M_OUTPUTDEV below uses the same key.
    return Table("M_INPUTDEV", c, {"TERM_ID", "SOUCHI_ID", "CHID"});
}

TableDef OutputDev() {
    Columns c;
    c.Add("SOUCHI_ID", "TEXT(3)", kNotNull)
        .Add("CHID", "BYTE", kNotNull)
        .Add("SETTEN_NAME", "TEXT(24)", kNotNull)
        .Bytes({"OUTPUT_METHOD", "PALSTIME_KIND", "PALSTIME", "OUTPUT_MKBRK", "OUTPUT_FACTOR",
                "OUTPUT_STOP_FACTOR"})
        .Add("OUTPUT_TIME", "TEXT(14)")
        .Add("OUTPUT_STOP_TIME", "TEXT(14)")
        .Stamps();
    return Table("M_OUTPUTDEV", c, {"TERM_ID", "SOUCHI_ID", "CHID"});
}

TableDef CardDev() {
    Columns c;
    // TAIO_ERIANO and WAITDSP_UMU run 1 to 64 without padding, from TAIO_ERIANO1 to TAIO_ERIANO64.
    c.Add("ERIA_IDX", "BYTE", kNotNull)
        .Add("MYERIA_NO", "BYTE")
        .Numbered("TAIO_ERIANO", "", 64, "BYTE")
        .Add("START_BTN_NAME", "TEXT(6)")
        .Add("STOP_BTN_NAME", "TEXT(6)")
        .Add("RETURN_BTN_NAME", "TEXT(6)")
        .Add("IDLE_NAME", "TEXT(24)")
        .Add("TEXT1_NAME", "TEXT(24)")
        .Add("TEXT2_NAME", "TEXT(24)")
        .Bytes({"IDLE_DSPMODE", "ERIA_DSP_SETTING", "GRAPH_DSP_SETTING", "TAG_SETTING", "OUTPUT_MKBRK",
                "INPUT_MKBRK", "MODE_SETTING", "KAIJO_OPE_MODE", "KAIJO_KEY_MKBRK", "KEY_OFF_MODE",
                "KEY_OFF_OUTPUT", "KEY_OFF_SEND"})
        .Add("HOLDUP_NUMBER", "TEXT(8)")
        .Add("SETMISS_MEIDO", "LONG")
        .Bytes({"CARDERR_TUHO_UMU", "TAIO_LEVEL"})
        .Numbered("WAITDSP_UMU", "", 64, "BYTE")
        .Stamps();
    return Table("M_CARDDEV", c, {"TERM_ID", "ERIA_IDX"});
}

TableDef Signal() {
    Columns c;
    // All 64 codes sit in the terminal's single row, SIGNAL_CODE1 to SIGNAL_CODE64.
    c.Numbered("SIGNAL_CODE", "", 64, "TEXT(3)").Stamps();
    return Table("M_SIGNAL", c, {"TERM_ID"});
}

TableDef KaijyoAnsho() {
    Columns c;
    c.Add("ERIA_NO", "BYTE", kNotNull)
        .Add("ANSHO_NO", "TEXT(8)", kNotNull)
        .Add("NAME", "TEXT(16)", kNotNull)
        .Numbered("DEVICE", "", 64, "BYTE")
        .Stamps();
    return Table("M_KAIJYOANSHO", c, {"TERM_ID", "ERIA_NO"});
}

TableDef TokKaisen() {
    Columns c;
    for (const std::string_view word : TermDbSchema::ReportKindWords()) {
        // Two columns per report kind, kept together: KEIBI_TUHOSAKI, KEIBI_END, then
        // KYOSEI_TUHOSAKI. These are the same words as M_TOKMAIL, but here the destination is
        // text.
        c.Add(std::string(word) + "_TUHOSAKI", "TEXT(4)", kNotNull).Add(std::string(word) + "_END", "BYTE");
    }
    c.Stamps();
    return Table("M_TOKKAISEN", c, {"TERM_ID"});
}

TableDef TokuteiOut() {
    Columns c;
    for (const std::string_view word : TermDbSchema::ReportKindWords()) {
        // The same words once more, with one TEXT(5) column each.
        c.Add(std::string(word) + "_TUHOSAKI", "TEXT(5)", kNotNull);
    }
    c.Stamps();
    return Table("M_TOKUTEI_OUT", c, {"TERM_ID"});
}

// The patrol groups and the tenant groups share one column list.
TableDef Group(std::string name) {
    Columns c;
    // Both group tables are keyed by TERM_ID and GRP_NO and carry GRP_ERIA1 to GRP_ERIA8.
    c.Add("GRP_NO", "BYTE", kNotNull)
        .Add("GRP_NAME", "TEXT(16)", kNotNull)
        .Numbered("GRP_ERIA", "", 8, "TEXT(2)", kNotNull)
        .Stamps();
    return Table(std::move(name), c, {"TERM_ID", "GRP_NO"});
}

TableDef CardCount() {
    Columns c;
    // One row per terminal holding three INT counts.
    c.Add("KOKYAKU_CNT", "INT").Add("JYUNKAI_CNT", "INT").Add("HOSYU_CNT", "INT").Stamps();
    return Table("M_CARDCOUNT", c, {"TERM_ID"});
}

TableDef KokyakuCard() {
    Columns c;
    c.Add("CARDREG_NO", "LONG")
        .Add("SERIAL_NO", "TEXT(8)", kNotNull)
        .Add("CARD_NAME", "TEXT(16)")
        .Add("ANSHO_NO", "TEXT(8)")
        .Add("ERIA_CH", "TEXT(64)")
        .Add("PERSONAL_CODE", "TEXT(3)")
        .Add("ID_18KETA", "TEXT(18)")
        .Stamps();
    // CARDREG_NO is not part of the key; a card row is found by its terminal and SERIAL_NO.
    return Table("M_KOKYAKU_CARD", c, {"TERM_ID", "SERIAL_NO"});
}

// Patrol/master cards carry a card kind in their key; maintenance cards have the same columns without it.
TableDef GroupCard(std::string name, bool withKind) {
    Columns c;
    c.Add("SERIAL_NO", "TEXT(8)", kNotNull)
        .Add("CARD_NAME", "TEXT(16)")
        .Add("ANSHO_NO", "TEXT(8)")
        .Numbered("ERIA_GRP", "", 8, "BYTE")
        .Add("PERSONAL_CODE", "TEXT(3)");
    // CARD_KIND sits just before ID_18KETA when present and also joins the key. M_JYUNKAI_CARD can
    // therefore hold one SERIAL_NO under several kinds, while M_HOSYU_CARD holds it once per
    // terminal.
    if (withKind) {
        c.Add("CARD_KIND", "BYTE");
    }
    c.Add("ID_18KETA", "TEXT(18)").Stamps();
    std::vector<std::string> key{"TERM_ID", "SERIAL_NO"};
    if (withKind) {
        key.emplace_back("CARD_KIND");
    }
    return Table(std::move(name), c, std::move(key));
}

TableDef Schedule() {
    Columns c;
    c.Add("SCHEDULE_UMU", "BYTE");
    c.Each("YOUBI_", {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}, "BYTE");
    // Each pattern gets one _KEIBI byte and then four unpadded time and output pairs:
    // YOUBI1_KEIBI, YOUBI1_SC1_TIME, YOUBI1_SC1_OUT, up to YOUBI1_SC4_OUT. That makes nine columns
    // per pattern, 45 for the five.
    for (const char* pattern : {"YOUBI1", "YOUBI2", "YOUBI3", "TOKU1", "TOKU2"}) {
        const std::string p(pattern);
        c.Add(p + "_KEIBI", "BYTE");
        for (int sc = 1; sc <= 4; ++sc) {
            const std::string prefix = p + "_SC" + std::to_string(sc);
            c.Add(prefix + "_TIME", "TEXT(4)").Add(prefix + "_OUT", "TEXT(4)");
        }
    }
    c.Stamps();
    return Table("M_SCHEDULE", c, {"TERM_ID"});
}

TableDef Tokuteibi() {
    Columns c;
    // Mode and date alternate per day with two-digit numbers, TOKU_MODE01, TOKU_DATE01, up to
    // TOKU_DATE60: 120 columns before the stamps.
    for (int day = 1; day <= 60; ++day) {
        c.Add("TOKU_MODE" + Number(day, 2), "BYTE").Add("TOKU_DATE" + Number(day, 2), "TEXT(4)");
    }
    c.Stamps();
    return Table("M_TOKUTEIBI", c, {"TERM_ID"});
}

TableDef Nyutai() {
    Columns c;
    // The primary and secondary addresses are four byte columns each, LAN_PR_ADRS1 to
    // LAN_PR_ADRS4, and each is followed by its LONG port.
    c.Bytes({"INOUT_UMU", "SEND_TYPE"})
        .Add("SEND_TIME", "TEXT(4)")
        .Add("SEND_ADDRESS", "TEXT(20)", kNotNull)
        .Numbered("LAN_PR_ADRS", "", 4, "BYTE")
        .Add("LAN_PR_PORT", "LONG")
        .Numbered("LAN_SC_ADRS", "", 4, "BYTE")
        .Add("LAN_SC_PORT", "LONG")
        .Add("LAN_LOGINNAME", "TEXT(16)")
        .Add("LAN_PASSWORD", "TEXT(16)")
        .Stamps();
    return Table("M_NYUTAI", c, {"TERM_ID"});
}

TableDef Address() {
    Columns c;
    // IPADDRESS, SUBMASK, GATEWAY and both server addresses are four numbered byte columns each.
    c.Add("DHCP_UMU", "BYTE")
        .Numbered("IPADDRESS", "", 4, "BYTE")
        .Numbered("SUBMASK", "", 4, "BYTE")
        .Numbered("GATEWAY", "", 4, "BYTE")
        .Numbered("KEI_PR_ADRS", "", 4, "BYTE")
        .Add("KEI_PR_PORT", "LONG")
        .Add("KEI_PR_RCVTIME", "BYTE")
        .Numbered("KEI_SC_ADRS", "", 4, "BYTE")
        .Add("KEI_SC_PORT", "LONG")
        .Add("KEI_SC_RCVTIME", "BYTE")
        .Stamps();
    return Table("M_ADDRESS", c, {"TERM_ID"});
}

TableDef Mail() {
    Columns c;
    // Server names, accounts and passwords are TEXT(40) each, with the receive server's columns
    // before the send server's.
    c.Add("MAIL_UMU", "BYTE")
        .Add("MYMAILADDRESS", "TEXT(40)")
        .Numbered("DNSADDRESS", "", 4, "BYTE")
        .Bytes({"SMTP_LOGIN", "SMTP_PLAIN", "SMTP_CRAM", "SMTP_DIGEST"})
        .Add("DIGEST_STR", "TEXT(40)")
        .Add("RCVSRV_NAME", "TEXT(40)")
        .Add("RCVSRV_PORTNO", "LONG")
        .Add("POP_BEFORE_SMTP", "BYTE")
        .Add("RCVSRV_ACCOUNT", "TEXT(40)")
        .Add("RCVSRV_PASSWORD", "TEXT(40)")
        .Add("SNDSRV_NAME", "TEXT(40)")
        .Add("SNDSRV_PORTNO", "LONG")
        .Add("SNDSRV_ACCOUNT", "TEXT(40)")
        .Add("SNDSRV_PASSWORD", "TEXT(40)")
        .Stamps();
    return Table("M_MAIL", c, {"TERM_ID"});
}

std::vector<TableDef> BuildTables() {
    // CreateAll and TermDbCreator create the tables in this order. TermDbCreator stops at the
    // first refused table, so every table listed before it stays.
    std::vector<TableDef> tables;
    tables.push_back(TermConstruct());
    tables.push_back(Keibisaki());
    tables.push_back(Kihon());
    tables.push_back(TokMail());
    tables.push_back(CameraDevInfo());
    tables.push_back(InputDev());
    tables.push_back(OutputDev());
    tables.push_back(CardDev());
    tables.push_back(Signal());
    tables.push_back(KaijyoAnsho());
    tables.push_back(TokKaisen());
    tables.push_back(TokuteiOut());
    tables.push_back(Group("M_JYUNKAI_GRP"));
    tables.push_back(Group("M_TENANTO_GRP"));
    tables.push_back(CardCount());
    tables.push_back(KokyakuCard());
    tables.push_back(GroupCard("M_JYUNKAI_CARD", true));
    tables.push_back(GroupCard("M_HOSYU_CARD", false));
    tables.push_back(Schedule());
    tables.push_back(Tokuteibi());
    tables.push_back(Nyutai());
    tables.push_back(Address());
    tables.push_back(Mail());
    return tables;
}

}  // namespace

const std::array<std::string_view, TermDbSchema::kReportKindCount>& TermDbSchema::ReportKindWords() {
    // The views point at string literals, which live for the whole program, so the returned
    // reference and its elements never dangle.
    static constexpr std::array<std::string_view, kReportKindCount> kWords{
        "KEIBI",      "KYOSEI",       "HOLDUP",     "ANSHOERR", "CARDERR", "CARDREADERR", "ELECTRICKEY",
        "GENBACYAKU", "TEIJI",        "DENGEN",     "TEIDEN",   "BATTERY", "NODEERR",     "SYADAN",
        "TANPA",      "COMMERR",      "KANKYO",     "TEST",     "HOSYU",   "HEISOKU",     "HEIKAITEN",
        "ZANRYU",     "SHUTTEROPCLS", "SHUTTERERR", "MEMERR",   "DOORERR", "NAMESND",     "TELHOOK"};
    return kWords;
}

const std::vector<sql::TableDef>& TermDbSchema::Tables() {
    // Built on the first call only. Every later call returns the same vector, so the pointers Find
    // hands out stay valid for the whole program.
    static const std::vector<sql::TableDef> kTables = BuildTables();
    return kTables;
}

// An exact, case-sensitive name match over the cached list, and nullptr for a name that is not in
// it.
const sql::TableDef* TermDbSchema::Find(std::string_view tableName) {
    for (const sql::TableDef& table : Tables()) {
        if (table.name == tableName) {
            return &table;
        }
    }
    return nullptr;
}

const sql::OwnSchemaRef& TermDbSchema::Own() {
    static const sql::OwnSchemaRef schema = [] {
        // The full, current table list is the schema's main form.
        auto own = std::make_shared<sql::OwnSchema>(Tables());
        // Older terminal files have M_KIHON without AUTO_UPLOAD; the basic data table reads and writes them
        // so.
        TableDef olderKihon = *Find("M_KIHON");
        // The copy keeps every other M_KIHON column in its order. The cached definition Find
        // points into is left unchanged.
        std::erase_if(olderKihon.columns, [](const ColumnDef& c) { return c.name == "AUTO_UPLOAD"; });
        own->AcceptEarlierForm(olderKihon);
        return sql::OwnSchemaRef(std::move(own));
    }();
    return schema;
}

void TermDbSchema::CreateAll(sql::Connection& conn) {
    // An sql::Error thrown by sql::CreateTable leaves the loop at once, so the later tables are
    // not created. TermDbCreator instead catches the error per table.
    for (const sql::TableDef& table : Tables()) {
        sql::CreateTable(conn, table);
    }
}
