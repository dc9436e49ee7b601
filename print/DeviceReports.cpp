// The property overview, the contact input/output reports and the access controller report.
#include <array>
#include <vector>

#include "core/DebugLog.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/COutputDevTable.h"
#include "print/Fillers.h"
#include "print/ReportRows.h"

using namespace report_text;

// Needs both the terminal construction row and the camera device row (ReadRecord exactly 1);
// otherwise 0 without printing.
int PrintProperty(const PrintRequest& req, const PrintSource& source) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = req.TERM_ID;
    CAMERA_DEVINFO_REC camera;
    camera.TERM_ID = req.TERM_ID;
    if (CTermConstructTable(*source.term).ReadRecord(config) != 1 ||
        CCameraDevInfoTable(*source.term).ReadRecord(&camera) != 1) {
        return 0;
    }
    // The counts are how many flags are set in each presence array; the display count is followed
    // by 台, and the fifth value is always "01".
    ReportRow row{DisplayTermIdRest(req.TERM_ID),
                  req.TENANTO_ID,
                  req.TERM_NAME,
                  TerminalKindName(req.TUHO_MODE),
                  "01",
                  Num2(CountSet(config.INDEVICE_UMU)),
                  Num2(CountSet(config.OUTDEVICE_UMU)),
                  Num2(CountSet(config.CARDREADER_UMU)),
                  Num2(CountSet(config.IMGDEVICE_UMU)),
                  Num2(CountSet(config.DSPDEVICE_UMU)) + "台"};
    // All four image device positions add a type text and every channel of the matching camera
    // entry; an absent device adds empty texts so each position keeps the same number of values.
    for (std::size_t n = 0; n < 4; ++n) {
        const bool present = config.IMGDEVICE_UMU[n] == 1;
        // IMGDEVICE_KIND 0 prints as an IP adapter, anything else as an IP image device.
        row.push_back(present ? (config.IMGDEVICE_KIND[n] == 0 ? "IPアダプタ" : "IP画像装置") : "");
        for (const std::string& ch : camera.CAM[n].CH) {
            row.push_back(present ? ch : "");
        }
    }
    return RunReportScript(ReportScript().Table("T_bukken", {row}).Macro("M_Bukken"), source);
}

namespace {

// Small label helpers; how a value outside the list prints is left to Label.
std::string YesNo(int v) {
    return Label({"なし", "あり"}, v);
}
std::string Mark(int v) {
    return Label({" ", "○"}, v);
}
std::string ContactForm(int v) {
    return Label({"ブレーク", "メーク"}, v);
}

// The device and contact texts of an alarm output reference ("O0102" → "O-01", "02").
std::pair<std::string, std::string> AlarmOutput(const std::string& ref) {
    // An unset reference prints as なし with a full-width blank contact.
    if (IsUnset(ref)) {
        return {"なし", "　"};
    }
    // Characters 1-2 give the device and everything from 3 the contact; a one-character reference
    // such as "O" prints "O-  " with an empty contact.
    const std::string device = ref.size() > 1 ? ref.substr(1, 2) : std::string();
    return {text::StrPrintf("%c-%-2.2s", ref[0], device.c_str()),
            ref.size() > 3 ? ref.substr(3) : std::string()};
}

// Kind 1 counts half-hours: MIDOSA_JIKAN 5 prints 02時間30分; any other set kind prints days, 7
// giving 07日; 0 or '_' means none.
std::string Inactivity(const INPUTDEV_REC& r) {
    if (r.MIDOSA_KIND == 0 || r.MIDOSA_KIND == '_') {
        return "なし";
    }
    if (r.MIDOSA_KIND == 1) {
        return text::StrPrintf("%02d時間%02d分", r.MIDOSA_JIKAN / 2, r.MIDOSA_JIKAN % 2 != 0 ? 30 : 0);
    }
    return text::StrPrintf("%02d日", r.MIDOSA_JIKAN);
}

// '_' prints none; kind 0 is seconds (a time of 0 also none), kind 1 minutes, any other kind an
// empty text.
std::string Pulse(const OUTPUTDEV_REC& r) {
    if (r.PALSTIME_KIND == '_') {
        return "なし";
    }
    if (r.PALSTIME_KIND == 0) {
        return r.PALSTIME == 0 ? "なし" : text::StrPrintf("%d秒", r.PALSTIME);
    }
    return r.PALSTIME_KIND == 1 ? text::StrPrintf("%d分", r.PALSTIME) : "";
}

// The same channels fill three tables: which 1 gives the detection settings, 2 the mail marks and
// inactivity time, any other value the alarm outputs and signal codes.
std::vector<ReportRow> InputRows(const std::string& id, const std::vector<INPUTDEV_REC>& in, int which,
                                 std::int32_t termMode) {
    std::vector<ReportRow> rows;
    for (const INPUTDEV_REC& r : in) {
        ReportRow row{id, Num2(r.CHID), OrBlanks(r.SENCER_NAME, 24)};
        if (which == 1) {
            for (const std::string& v :
                 {r.ERIANO, ContactForm(r.SENCER_KEITAI),
                  Label({"なし", "1m秒", "300m秒", "1秒", "2秒", "3秒", "4秒", "5秒", "6秒", "7秒", "8秒",
                         "9秒", "10秒", "1分", "5分", "10分"},
                        r.KENCHI_JIKAN),
                  Label({"24時間", "警備中", "ガード付き", "アンサバック", "開始/解除"}, r.INPUT_KIND),
                  YesNo(r.HASSEIFUKKYU_UMU), Mark(r.TUHOSAKI_A), Mark(r.TUHOSAKI_B), Mark(r.TUHOSAKI_C),
                  Mark(r.TUHOSAKI_E), Label({"応答終了", "全通報"}, r.ENDFORM), YesNo(r.HAPPO),
                  YesNo(r.TUWA_USEN)}) {
                row.push_back(v);
            }
        } else if (which == 2) {
            for (const auto m : r.MAIL_SEND) {
                row.push_back(Mark(m));
            }
            row.push_back(Inactivity(r));
        } else {
            const auto [dev1, contact1] = AlarmOutput(r.KEIHO_OUT1);
            const auto [dev2, contact2] = AlarmOutput(r.KEIHO_OUT2);
            // Signal codes print only when the terminal's TUHO_MODE is non-zero; otherwise blanks
            // of their width.
            const bool codes = termMode != 0;
            row.insert(row.end(), {dev1, contact1, Mark(r.KEIHO_STOP1), dev2, contact2, Mark(r.KEIHO_STOP2),
                                   codes ? OrBlanks(r.HASSEI_SINGO, 3) : Blanks(3),
                                   codes ? OrBlanks(r.FUKKYU_SINGO, 3) : Blanks(3),
                                   codes ? OrBlanks(r.SUB_SINGO, 2) : Blanks(2)});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ReportRow> OutputRows(const std::string& id, const std::vector<OUTPUTDEV_REC>& out) {
    std::vector<ReportRow> rows;
    for (const OUTPUTDEV_REC& r : out) {
        // '_' counts as method 0, which prints なし.
        const int method = r.OUTPUT_METHOD == '_' ? 0 : r.OUTPUT_METHOD;
        rows.push_back({id, Num2(r.CHID), OrBlanks(r.SETTEN_NAME, 24),
                        Label({"なし", "警報発生～警備解除間", "警報発生～復旧間", "警報発生後連続",
                               "警報時パルス出力", "警備解除～開始間", "警備解除時パルス出力",
                               "警備開始～解除間", "警備開始時パルス出力", "警備開始・解除時パルス出力"},
                              method),
                        Pulse(r), ContactForm(r.OUTPUT_MKBRK), " ", " "});
    }
    return rows;
}

// The channels of one device in CHID order, `count` positions (zero-filled past the rows read); false on a
// database error.
template <class Rec, class Table>
bool ReadChannels(const PrintSource& source, const std::string& termId, const std::string& device,
                  std::size_t room, std::size_t count, std::vector<Rec>& out) {
    // The key goes in element 0, so room must be at least 1; ReadAllRecords must return exactly 1.
    std::vector<Rec> recs(room);
    recs[0].TERM_ID = termId;
    recs[0].SOUCHI_ID = device;
    if (Table(*source.term).ReadAllRecords(recs) != 1) {
        return false;
    }
    // A device without rows leaves element 0 as handed in: it prints as a zero-filled position.
    recs[0].TERM_ID.clear();
    recs[0].SOUCHI_ID.clear();
    if (recs[0].CHID == 0) {
        recs[0] = Rec{};
    }
    // Cuts to count or zero-fills up to it: an input expansion device reads 15 outputs and prints
    // only the first 6.
    recs.resize(count);
    out = std::move(recs);
    return true;
}

// The sender reads device T01 with 15 inputs and 3 outputs and skips the construction row; an
// input expansion device uses SOUCHI_ID with 30 inputs and 6 printed outputs. Any failed read
// gives 0.
int PrintContacts(const PrintRequest& req, const PrintSource& source, bool sender) {
    const std::string device = sender ? "T01" : req.SOUCHI_ID;
    TERMINFO_REC info;
    info.TERM_ID = req.TERM_ID;
    TERMCONSTRUCT_REC config;
    config.TERM_ID = req.TERM_ID;
    std::vector<INPUTDEV_REC> in;
    std::vector<OUTPUTDEV_REC> out;
    if (!ReadChannels<INPUTDEV_REC, CInputDevTable>(source, req.TERM_ID, device, sender ? 15 : 30,
                                                    sender ? 15 : 30, in) ||
        CTermInfoTable(*source.system).ReadRecord(info) < 0 ||
        (!sender && CTermConstructTable(*source.term).ReadRecord(config) != 1) ||
        !ReadChannels<OUTPUTDEV_REC, COutputDevTable>(source, req.TERM_ID, device, sender ? 3 : 15,
                                                      sender ? 3 : 6, out)) {
        return 0;
    }
    ReportRow header;
    if (sender) {
        header = PageHeader(req, req.TERM_NAME, " ", "T01", 1, "端末設定 送信機(接点入出力)設定");
    } else {
        // The device code's text after its first character gives the device number; 1-10 picks
        // that entry of INDEVICE_KIND, anything else passes -1 to Label.
        const long n = LeadingNumber(req.DEVICE_CODE.size() > 1 ? req.DEVICE_CODE.substr(1) : "");
        const int kind = n >= 1 && n <= 10 ? config.INDEVICE_KIND[static_cast<std::size_t>(n - 1)] : -1;
        header = PageHeader(req, req.TERM_NAME,
                            Label({"種別    : 接点", "種別    : バス", "種別    : 無線",
                                   "種別    : SCD(接点)", "種別    : SCD(バス)", "種別    : SCD(無線)"},
                                  kind),
                            req.SOUCHI_ID, 2, "端末設定 入力増設装置(接点入出力)設定");
    }
    const std::string id = DisplayTermId(req.TERM_ID);
    // The three input tables use the TUHO_MODE read from M_TERMINFO, not the request's.
    return RunReportScript(ReportScript()
                               .Table("T_TERM", {header})
                               .Table("T_TERM_IN01", InputRows(id, in, 1, info.TUHO_MODE))
                               .Table("T_TERM_IN02", InputRows(id, in, 2, info.TUHO_MODE))
                               .Table("T_TERM_IN03", InputRows(id, in, 3, info.TUHO_MODE))
                               .Table("T_TERM_OUT", OutputRows(id, out))
                               .Macro("M_TERMIN"),
                           source);
}

}  // namespace

int PrintSenderIo(const PrintRequest& req, const PrintSource& source) {
    return PrintContacts(req, source, true);
}

int PrintInputDevice(const PrintRequest& req, const PrintSource& source) {
    return PrintContacts(req, source, false);
}

// Reads 15 output channels of the device named by DEVICE_CODE; the header shows kind 0 of that
// device's OUTDEVICE_KIND entry as a sender connection, any other as an SCD connection, and
// nothing for a number outside 1-10.
int PrintOutputDevice(const PrintRequest& req, const PrintSource& source) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = req.TERM_ID;
    std::vector<OUTPUTDEV_REC> out;
    if (CTermConstructTable(*source.term).ReadRecord(config) != 1 ||
        !ReadChannels<OUTPUTDEV_REC, COutputDevTable>(source, req.TERM_ID, req.DEVICE_CODE, 15, 15, out)) {
        return 0;
    }
    const long n = LeadingNumber(req.DEVICE_CODE.size() > 1 ? req.DEVICE_CODE.substr(1) : "");
    const std::string connection =
        n >= 1 && n <= 10
            ? (config.OUTDEVICE_KIND[static_cast<std::size_t>(n - 1)] == 0 ? "送信機接続"
                                                                           : "スケジューラ(SCD)接続")
            : "";
    return RunReportScript(ReportScript()
                               .Table("T_TERM", {PageHeader(req, req.TERM_NAME, connection, req.DEVICE_CODE)})
                               .Table("T_TERM_OUT", OutputRows(DisplayTermId(req.TERM_ID), out))
                               .Macro("M_OUTDEV"),
                           source);
}

// Prints one controller row, 64 guard destination positions and a page header naming the
// controller as C plus two digits.
int PrintAccessControllers(const PrintRequest& req, const PrintSource& source) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = req.TERM_ID;
    CARDDEV_REC c;
    c.TERM_ID = req.TERM_ID;
    // The controller row is read by terminal and the request's device number.
    c.ERIA_IDX = static_cast<std::uint8_t>(req.DEVICE_NO);
    std::array<KEIBISAKI_REC, 64> dests{};
    dests[0].TERM_ID = req.TERM_ID;
    if (CTermConstructTable(*source.term).ReadRecord(config) != 1 ||
        CCardDevTable(*source.term).ReadRecord(&c) != 1) {
        return 0;
    }
    // Up to 64 guard destinations; a read error gives 0.
    const int n = CKeibisakiTable(*source.term).ReadAllRecords(dests);
    if (n <= 0) {
        return n == 0 ? 1 : 0;  // no guard destination: nothing to print
    }
    // The guard destination in charge is looked up by its number; a number outside 1-64 names none.
    std::string inCharge = " ";
    if (c.MYERIA_NO >= 1 && c.MYERIA_NO <= 64) {
        if (const KEIBISAKI_REC* d = GuardDestinationNumbered(dests, n, c.MYERIA_NO)) {
            inCharge = IsUnset(d->KEIBISAKI_RNAME) ? " " : d->KEIBISAKI_RNAME;
        }
    } else if (c.MYERIA_NO != 0) {
        WriteDebugLog("access controller %d: guard destination %d out of range", 2, req.DEVICE_NO,
                      c.MYERIA_NO);
    }
    // The setting counts 15-second steps from 15: 0 gives 15秒, 3 gives 60 and 01分00秒, 4 gives 75
    // and 01分15秒.
    const int t = (c.SETMISS_MEIDO + 1) * 15;
    const std::string setMiss =
        t >= 60 ? text::StrPrintf("%02d分%02d秒", t / 60, t % 60) : text::StrPrintf("%02d秒", t);
    const std::string id = DisplayTermId(req.TERM_ID);
    const ReportRow controller{
        id,
        inCharge,
        OrBlanks(c.IDLE_NAME, 24),
        Label({"開始解除モード", "電気錠モード"}, c.MODE_SETTING),
        Label({"ブレーク", "メーク"}, c.OUTPUT_MKBRK),
        Label({"ブレーク", "メーク"}, c.INPUT_MKBRK),
        Label({"前タグ", "後タグ"}, c.TAG_SETTING),
        Label({"タグ", "タグ＋暗証", "暗証"}, c.KAIJO_OPE_MODE),
        Label({"なし", "あり"}, c.KEY_OFF_OUTPUT),
        Label({"解錠操作無し", "タグ（解錠押下有り）", "タグ＋暗証（解錠押下有り）", "暗証（解錠押下有り）"},
              c.KEY_OFF_MODE),
        Label({"なし", "あり"}, c.KEY_OFF_SEND),
        setMiss,
        OrBlanks(c.HOLDUP_NUMBER, 8),
        Label({"グラフィック", "テキスト"}, c.IDLE_DSPMODE),
        Label({"番号表示", "名称表示"}, c.ERIA_DSP_SETTING),
        Label({"8エリア表示", "16エリア表示", "32エリア表示", "64エリア表示"}, c.GRAPH_DSP_SETTING),
        OrBlanks(c.TEXT1_NAME, 24),
        OrBlanks(c.TEXT2_NAME, 24),
        OrBlanks(c.START_BTN_NAME, 6),
        OrBlanks(c.STOP_BTN_NAME, 6),
        OrBlanks(c.RETURN_BTN_NAME, 6),
        Label(
            {"レベル０", "レベル１", "レベル２", "レベル３", "レベル４", "レベル５", "レベル６", "レベル７"},
            c.TAIO_LEVEL, " "),
        c.CARDERR_TUHO_UMU == 1 ? "あり" : "なし"};
    // Sixty-four positions, the first 32 into T_TENANTO01 and the rest into T_TENANTO02, each
    // numbered p-1 from 0.
    std::vector<ReportRow> positions[2];
    for (int p = 1; p <= 64; ++p) {
        // Position p shows the p-th destination read, if any; its own KEIBISAKI_NO k, when 1-64,
        // picks flag k-1 of the controller's area and standby display arrays and lets its tenant
        // ID print, while an unnumbered destination still prints its name.
        const KEIBISAKI_REC* d = p <= n ? &dests[static_cast<std::size_t>(p - 1)] : nullptr;
        const long k = d != nullptr && !IsUnset(d->KEIBISAKI_NO) ? LeadingNumber(d->KEIBISAKI_NO) : 0;
        const bool numbered = k >= 1 && k <= 64;
        const auto mark = [&](const std::array<std::uint8_t, 64>& flags) {
            return numbered ? Mark(flags[static_cast<std::size_t>(k - 1)]) : " ";
        };
        // Positions beyond the destinations read print blanks in every column but ID and number.
        positions[(p - 1) / 32].push_back(
            {id, Num(p - 1), numbered ? d->TENANTO_ID : Blanks(4), mark(c.TAIO_ERIANO),
             d != nullptr ? OrBlanks(d->KEIBISAKI_RNAME, 24) : Blanks(24), mark(c.WAITDSP_UMU)});
    }
    return RunReportScript(
        ReportScript()
            .Table("T_TERM", {PageHeader(req, req.TERM_NAME, text::StrPrintf("C%02d", req.DEVICE_NO), " ")})
            .Table("T_ACSCNTDEV", {controller})
            .Table("T_TENANTO01", std::move(positions[0]))
            .Table("T_TENANTO02", std::move(positions[1]))
            .Macro(req.TUHO_MODE == 2 || req.TUHO_MODE == 3 ? "M_CARDDEV_318" : "M_CARDDEV"),
        source);
}
