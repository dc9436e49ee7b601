// The signal code, special data (line and mail), schedule, special day, entry/exit and LAN/mail reports.
#include <array>

#include "core/DebugLog.h"
#include "db/CTermInfoTable.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CSignalTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokMailTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "db/tables/CTokuteibiTable.h"
#include "print/Fillers.h"
#include "print/ReportRows.h"

using namespace report_text;

namespace {

// Any value other than 0, negative ones included, prints "あり".
std::string NoneOrYes(long v) {
    return v == 0 ? "なし" : "あり";
}

// A stored password prints as its mask; the password itself never enters a work table.
std::string PasswordMask(const std::string& password) {
    // An empty password prints empty, so an unset one stays blank. Any other password prints
    // exactly eight asterisks, so the mask does not give away its length.
    return password.empty() ? "" : std::string(8, '*');
}

std::string Address(const std::array<std::uint8_t, 4>& a) {
    return text::StrPrintf("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

// The text with `mark` put after its second character (at its end when it is shorter).
std::string Split2(const std::string& s, const char* mark) {
    // "1230" with "：" gives "12：30"; "5" gives "5："; an empty text gives the mark alone.
    return s.size() < 2 ? s + mark : s.substr(0, 2) + mark + s.substr(2);
}

}  // namespace

// The terminal kind is read from the system database and the signal codes from the terminal's own
// database. One T_SIG row is then printed by M_Sig.
int PrintSignals(const PrintRequest& req, const PrintSource& source) {
    TERMINFO_REC info;
    info.TERM_ID = req.TERM_ID;
    // Only a negative result fails the report here; any other result goes on to the kind check
    // with whatever TUHO_MODE the record then holds.
    if (CTermInfoTable(*source.system).ReadRecord(info) < 0) {
        return 0;
    }
    // Terminals of kinds 0 and 2 (and one missing from the list) have no signal codes.
    if (info.TUHO_MODE == 0 || info.TUHO_MODE == 2) {
        // A kind without signal codes counts as printed: 1, with nothing written to a work table.
        return 1;
    }
    SIGNAL_REC sig;
    sig.TERM_ID = req.TERM_ID;
    // Unlike the terminal info read above, anything but exactly 1 fails the report.
    if (CSignalTable(*source.term).ReadRecord(&sig) != 1) {
        return 0;
    }
    ReportRow row{DisplayTermId(req.TERM_ID), req.TERM_NAME};
    // One column per signal code, in stored order, after the ID and name. The insert is built from
    // the row's size, so T_SIG must have that many columns.
    row.insert(row.end(), sig.SIGNAL_CODE.begin(), sig.SIGNAL_CODE.end());
    return RunReportScript(ReportScript().Table("T_SIG", {row}).Macro("M_Sig"), source);
}

int PrintSpecialLine(const PrintRequest& req, const PrintSource& source) {
    TOKUTEI_OUT_REC out;
    out.TERM_ID = req.TERM_ID;
    TOKKAISEN_REC line;
    line.TERM_ID = req.TERM_ID;
    KIHON_REC k;
    k.TERM_ID = req.TERM_ID;
    // The reads run in order and stop at the first failure. Its tag says which one failed: ERR1
    // the output table, ERR2 the line table, ERR3 the basic table.
    const char* failed = CTokuteiOutTable(*source.term).ReadRecord(&out) != 1   ? "ERR1"
                         : CTokKaisenTable(*source.term).ReadRecord(&line) != 1 ? "ERR2"
                         : CKihonTable(*source.term).ReadRecord(&k) != 1        ? "ERR3"
                                                                                : nullptr;
    if (failed != nullptr) {
        // The report ends with 0 before anything is written to the print work database.
        WriteDebugLog("Print_TokKaisen %s ", 1, failed);
        return 0;
    }
    // Kinds 2 and 3 use the ten-label form table, the others the eight-label one. A form value
    // past the chosen table prints empty.
    const bool small = req.TUHO_MODE == 2 || req.TUHO_MODE == 3;
    const auto commForm = [&](int v) {
        return small ? Label({"モデム", "パケット", "ユーザ(送達なし)", "ユーザ(送達あり)", "ZUR-PB", "QN-PB",
                              "ZUR-UUI(なし)", "ZUR-UUI(あり)", "PD-パケット", "音声"},
                             v)
                     : Label({"モデム", "パケット", "ユーザ(送達なし)", "ユーザ(送達あり)", "旧ＰＢ",
                              "新ＰＢ", "旧ユーザ(送達なし)", "旧ユーザ(送達あり)"},
                             v);
    };
    const std::string id = DisplayTermId(req.TERM_ID);
    ReportRow destinations{id, req.TERM_NAME};
    // Destinations A to E each add four columns, 2 + 5 × 4 = 22 in all. Only A to C have a
    // communication form and a timed-report setting, so D and E get " " in those two columns.
    const std::array<const std::string*, 5> tel{&k.TUHOSAKI_TELNO_A, &k.TUHOSAKI_TELNO_B, &k.TUHOSAKI_TELNO_C,
                                                &k.TUHOSAKI_TELNO_D, &k.TUHOSAKI_TELNO_E};
    const std::array<const std::string*, 5> sub{&k.TUHOSAKI_SUBADR_A, &k.TUHOSAKI_SUBADR_B,
                                                &k.TUHOSAKI_SUBADR_C, &k.TUHOSAKI_SUBADR_D,
                                                &k.TUHOSAKI_SUBADR_E};
    const std::array<int, 3> form{k.TUHOSAKI_COMMFORM_A, k.TUHOSAKI_COMMFORM_B, k.TUHOSAKI_COMMFORM_C};
    const std::array<int, 3> teiji{k.TUHOSAKI_TEIJI_A, k.TUHOSAKI_TEIJI_B, k.TUHOSAKI_TEIJI_C};
    for (std::size_t d = 0; d < 5; ++d) {
        // An unset telephone number (empty or starting with "_") prints as 24 blanks, an unset
        // subaddress as 12.
        destinations.push_back(OrBlanks(*tel[d], 24));
        destinations.push_back(OrBlanks(*sub[d], 12));
        destinations.push_back(d < 3 ? commForm(form[d]) : " ");
        destinations.push_back(d < 3 ? Label({"定時通報標準", "定時通報発ＩＤ"}, teiji[d]) : " ");
    }
    // Ten event kinds per table: the four destination marks and the end condition of each.
    std::array<ReportRow, 3> patterns;
    // Row t holds events 10t to 10t+9, so T_TOKKAI02 gets events 10–19. Each row has the ID plus
    // 10 × 5 = 51 columns. Events past those read print blanks.
    for (std::size_t t = 0; t < 3; ++t) {
        patterns[t].push_back(id);
        for (std::size_t e = 10 * t; e < 10 * t + 10; ++e) {
            for (std::size_t c = 0; c < 4; ++c) {
                const std::string& p = e < line.EVENT.size() ? line.EVENT[e].TUHOSAKI : std::string();
                // The c-th character of the event's TUHOSAKI marks destination c+1: "1001" marks
                // the first and fourth.
                patterns[t].push_back(e < line.EVENT.size() && c < p.size() && p[c] == '1' ? "○" : " ");
            }
            // END 0 prints 応答終了, 1 prints 全通報, any other value prints empty.
            patterns[t].push_back(e < line.EVENT.size() ? Label({"応答終了", "全通報"}, line.EVENT[e].END)
                                                        : " ");
        }
    }
    ReportRow outputs{id};
    // Each output takes two columns. An unset one gets four and two blanks. "O0103" gives "O-01"
    // and "03". IsUnset has already ruled out an empty text before o[0] is read.
    for (const std::string& o : out.TUHOSAKI) {
        if (IsUnset(o)) {
            outputs.insert(outputs.end(), {Blanks(4), Blanks(2)});
            continue;
        }
        const std::string device = o.size() > 1 ? o.substr(1, 2) : std::string();
        outputs.push_back(text::StrPrintf("%c-%-2.2s", o[0], device.c_str()));
        outputs.push_back(o.size() > 3 ? o.substr(3, 2) : std::string());
    }
    outputs.insert(outputs.end(), {" ", " ", " ", " "});
    // The steps run in order, so every table is filled before either macro runs. If M_TOKKAIPRINT
    // fails, M_TOKKAISEN is not run.
    return RunReportScript(ReportScript()
                               .Table("T_TERM", {PageHeader(req, req.TERM_NAME, " ", " ")})
                               .Table("T_TOKKAI00", {destinations})
                               .Table("T_TOKKAI01", {patterns[0]})
                               .Table("T_TOKKAI02", {patterns[1]})
                               .Table("T_TOKKAI03", {patterns[2]})
                               .Table("T_TOKOUT", {outputs})
                               .Macro("M_TOKKAIPRINT")
                               .Macro("M_TOKKAISEN"),
                           source);
}

int PrintSpecialMail(const PrintRequest& req, const PrintSource& source) {
    // The record in the first slot carries the terminal key for the read-all; anything but 1 fails
    // the report.
    std::array<TOKMAIL_REC, 20> mails{};
    mails[0].TERM_ID = req.TERM_ID;
    if (CTokMailTable(*source.term).ReadAllRecords(mails) != 1) {
        return 0;
    }
    // Each destination at its MAIL_NO; a number outside 1-20 is left out.
    std::array<const TOKMAIL_REC*, 20> byNumber{};
    int skipped = 0;
    for (const TOKMAIL_REC& m : mails) {
        // Rows read fill the array from its start; the first slot without a TERM_ID ends them.
        if (m.TERM_ID.empty()) {
            break;
        }
        if (m.MAIL_NO < 1 || m.MAIL_NO > 20) {
            ++skipped;
            continue;
        }
        // A later row with the same MAIL_NO replaces the earlier one in its place.
        byNumber[m.MAIL_NO - 1] = &m;
    }
    if (skipped > 0) {
        WriteDebugLog("special mail: %d destinations with a number outside 1-20 not printed", 1, skipped);
    }
    const std::string id = DisplayTermId(req.TERM_ID);
    // Each of the 20 numbers gives one row in each half. Half 0 holds event marks 0–14: 3 + 15 =
    // 18 columns. Half 1 holds marks 15–27 plus two blank columns: 3 + 13 + 2 = 18.
    std::vector<ReportRow> halves[2];
    for (std::size_t n = 0; n < 20; ++n) {
        const TOKMAIL_REC* m = byNumber[n];
        for (std::size_t h = 0; h < 2; ++h) {
            // Place 0 prints as "01". A number with no destination, or an unset address, prints 41
            // blanks.
            ReportRow row{id, Num2(static_cast<long>(n) + 1),
                          m != nullptr ? OrBlanks(m->MAIL_ADDRESS, 41) : Blanks(41)};
            const std::size_t first = h == 0 ? 0 : 15;
            const std::size_t last = h == 0 ? 15 : 28;
            for (std::size_t e = first; e < last; ++e) {
                row.push_back(m != nullptr && m->TUHOSAKI[e] == 1 ? "○" : " ");
            }
            if (h == 1) {
                row.insert(row.end(), {" ", " "});
            }
            halves[h].push_back(std::move(row));
        }
    }
    // The second half's table is filled only after the first half's macros have printed. A failure
    // there leaves T_TOKMAIL02 untouched.
    return RunReportScript(ReportScript()
                               .Table("T_TERM", {PageHeader(req, req.TERM_NAME, " ", " ")})
                               .Table("T_TOKMAIL01", std::move(halves[0]))
                               .Macro("M_TOKMAIL01PRINT")
                               .Macro("M_TOKMAIL01")
                               .Table("T_TOKMAIL02", std::move(halves[1]))
                               .Macro("M_TOKMAIL02PRINT")
                               .Macro("M_TOKMAIL02"),
                           source);
}

int PrintSchedule(const PrintRequest& req, const PrintSource& source) {
    SCHEDULE_REC s;
    s.TERM_ID = req.TERM_ID;
    if (CScheduleTable(*source.term).ReadRecord(&s) != 1) {
        return 0;
    }
    // SCHEDULE_UMU 0 prints なし, 1 prints ＯＲ１・２, any other value ＯＲ１.
    ReportRow row{DisplayTermId(req.TERM_ID), req.TERM_NAME,
                  Label({"なし", "ＯＲ１・２"}, s.SCHEDULE_UMU, "ＯＲ１")};
    // Sunday first; YOUBI[0] is Monday.
    const std::array<std::pair<std::size_t, const char*>, 7> days{
        {{6, "日"}, {0, "月"}, {1, "火"}, {2, "水"}, {3, "木"}, {4, "金"}, {5, "土"}}};
    // The digit at `at` of the output setting picks the label. A missing or non-digit character
    // counts as 0 (未制御), and digits 3–9 print empty.
    const auto output = [](const std::string& setting, std::size_t at) {
        const int digit =
            at < setting.size() && setting[at] >= '0' && setting[at] <= '9' ? setting[at] - '0' : 0;
        return Label({"未制御", "ＯＮ", "ＯＦＦ"}, digit);
    };
    // Only the first three patterns get a day line. A day is marked in pattern p's line when its
    // YOUBI value is p+1: YOUBI[0] == 2 marks Monday in the second line. Other days get a
    // full-width blank.
    for (std::size_t p = 0; p < SCHEDULE_REC::kPatterns; ++p) {
        if (p < 3) {
            std::string text;
            for (const auto& [day, name] : days) {
                text += std::string(name) + "：" + (s.YOUBI[day] == p + 1 ? "○" : "　") + "　";
            }
            row.push_back(text);
        }
        const SCHEDULE_REC::Pattern& pattern = s.PATTERN[p];
        // KEIBI 0 prints 非連動, 1–5 the area numbers, any other value empty.
        row.push_back(
            Label({"非連動", "エリア１", "エリア２", "エリア３", "エリア４", "エリア５"}, pattern.KEIBI));
        // Each step adds three columns: its time as "hh：mm", then the two outputs.
        for (std::size_t step = 0; step < SCHEDULE_REC::kSteps; ++step) {
            row.push_back(Split2(pattern.SC_TIME[step], "："));
            row.push_back(output(pattern.SC_OUT[step], 0));
            row.push_back(output(pattern.SC_OUT[step], 1));
        }
    }
    return RunReportScript(ReportScript().Table("T_SCHEDULE", {row}).Macro("M_SCHEDULE"), source);
}

int PrintSpecialDays(const PrintRequest& req, const PrintSource& source) {
    TOKUTEIBI_REC t;
    t.TERM_ID = req.TERM_ID;
    if (CTokuteibiTable(*source.term).ReadRecord(&t) != 1) {
        return 0;
    }
    // The row starts with the tenant ID from the request, not from the special-day record.
    ReportRow row{DisplayTermId(req.TERM_ID), req.TERM_NAME, req.TENANTO_ID};
    for (const TOKUTEIBI_REC::Day& d : t.DAY) {
        // Each day adds two columns: "1225" becomes "12/25", and mode 0 prints empty, 1 and 2
        // their labels, any other value empty.
        row.push_back(Split2(d.TOKU_DATE, "/"));
        row.push_back(Label({"", "特定日１", "特定日２"}, d.TOKU_MODE));
    }
    return RunReportScript(ReportScript().Table("T_TOKUTEIBI", {row}).Macro("M_TOKUTEIBI"), source);
}

int PrintEntryExit(const PrintRequest& req, const PrintSource& source) {
    NYUTAI_REC n;
    n.TERM_ID = req.TERM_ID;
    if (CNyutaiTable(*source.term).ReadRecord(&n) != 1) {
        return 0;
    }
    // SEND_TYPE 0 prints ＦＴＰ, any other value メール.
    ReportRow row{DisplayTermId(req.TERM_ID), req.TERM_NAME, NoneOrYes(n.INOUT_UMU),
                  n.SEND_TYPE == 0 ? "ＦＴＰ" : "メール"};
    for (std::size_t i = 0; i < 5; ++i) {
        // Five address marks from the characters of SEND_ADDRESS; an unmarked one is an empty
        // string here, not a blank.
        row.push_back(i < n.SEND_ADDRESS.size() && n.SEND_ADDRESS[i] == '1' ? "○" : "");
    }
    row.push_back(Split2(n.SEND_TIME, "："));
    return RunReportScript(ReportScript().Table("T_NYUTAI", {row}).Macro("M_NYUTAI"), source);
}

int PrintLanMail(const PrintRequest& req, const PrintSource& source) {
    ADDRESS_REC a;
    a.TERM_ID = req.TERM_ID;
    NYUTAI_REC n;
    n.TERM_ID = req.TERM_ID;
    MAIL_REC m;
    m.TERM_ID = req.TERM_ID;
    // All three records must read as 1. The short circuit skips the later reads once one fails.
    if (CAddressTable(*source.term).ReadRecord(&a) != 1 || CNyutaiTable(*source.term).ReadRecord(&n) != 1 ||
        CMailTable(*source.term).ReadRecord(&m) != 1) {
        return 0;
    }
    // 0 prints ５秒, 1 prints １５秒, any other value ３０秒.
    const auto interval = [](long v) { return Label({"５秒", "１５秒"}, v, "３０秒"); };
    const std::string id = DisplayTermId(req.TERM_ID);
    const ReportRow address{id,
                            req.TERM_NAME,
                            a.DHCP_UMU == 0 ? "ＯＦＦ" : "ＯＮ",
                            Address(a.IPADDRESS),
                            Address(a.SUBMASK),
                            Address(a.GATEWAY),
                            Address(a.KEI_PR_ADRS),
                            Num(a.KEI_PR_PORT),
                            interval(a.KEI_PR_RCVTIME),
                            Address(a.KEI_SC_ADRS),
                            Num(a.KEI_SC_PORT),
                            interval(a.KEI_SC_RCVTIME),
                            Address(n.LAN_PR_ADRS),
                            Num(n.LAN_PR_PORT),
                            Address(n.LAN_SC_ADRS),
                            Num(n.LAN_SC_PORT),
                            n.LAN_LOGINNAME,
                            PasswordMask(n.LAN_PASSWORD)};
    const ReportRow mail{id,
                         NoneOrYes(m.MAIL_UMU),
                         Address(m.DNSADDRESS),
                         m.MYMAILADDRESS,
                         NoneOrYes(m.SMTP_LOGIN),
                         m.DIGEST_STR,
                         m.RCVSRV_NAME,
                         Num(m.RCVSRV_PORTNO),
                         NoneOrYes(m.POP_BEFORE_SMTP),
                         m.RCVSRV_ACCOUNT,
                         PasswordMask(m.RCVSRV_PASSWORD),
                         m.SNDSRV_NAME,
                         Num(m.SNDSRV_PORTNO),
                         m.SNDSRV_ACCOUNT,
                         PasswordMask(m.SNDSRV_PASSWORD)};
    // Both tables are filled before the two macros run.
    return RunReportScript(ReportScript()
                               .Table("T_ADDRESS", {address})
                               .Table("T_MAILDATA", {mail})
                               .Macro("M_ADRMAIL_Q")
                               .Macro("M_ADDRESS_STEP02"),
                           source);
}
