/*
 * Fills the basic-data report of one terminal: reads the terminal's basic record, turns each field
 * into the text printed in its cell, and hands the single row to the report script's T_Kihon table
 * and M_Kihon macro.
 */
#include "db/tables/CKihonTable.h"
#include "print/Fillers.h"
#include "print/ReportScript.h"
#include "print/ReportText.h"

using namespace report_text;

namespace {

// Zero gives the first label, and any other value gives the second.
std::string NoneOrYes(int v) {
    return v == 0 ? "なし" : "あり";
}

// DDHHMM as "%-2.2s日%-2.2s時%-2.2s分"; empty when unset.
std::string DayTime(const std::string& t) {
    if (IsUnset(t)) {
        return "";
    }
    // A missing part prints as two spaces through the padded format: "0512" gives day "05", hour
    // "12", and part(4) is empty because the size 4 is not above 4.
    const auto part = [&](std::size_t at) { return t.size() > at ? t.substr(at, 2) : std::string(); };
    return text::StrPrintf("%-2.2s日%-2.2s時%-2.2s分", part(0).c_str(), part(2).c_str(), part(4).c_str());
}

}  // namespace

int PrintBasicData(const PrintRequest& req, const PrintSource& source) {
    KIHON_REC k;
    k.TERM_ID = req.TERM_ID;
    // A record that is not found or cannot be read gives 0, the failure result, and nothing is
    // printed.
    if (CKihonTable(*source.term).ReadRecord(&k) != 1) {
        return 0;
    }
    // The cells are positional, with no names, so inserting one shifts every later cell.
    ReportRow row{DisplayTermIdRest(k.TERM_ID),
                  req.TERM_NAME,
                  Label({"PB", "DP10", "DP20", "ISDN"}, k.LINE_KIND),
                  OrBlanks(k.TELNO, 24),
                  OrBlanks(k.SUBADDRESS, 12),
                  k.PACKET_DBIT_UMU == 0 ? "契約なし" : "契約あり",
                  NoneOrYes(k.PACKET_KAKIN_UMU),
                  text::StrPrintf("%02d回", k.KAIJO_CYAKUSIN_CNT),
                  text::StrPrintf("%02d回", k.KAISHI_CYAKUSIN_CNT),
                  Label({"なし", "あり", "あり(アダプタ)"}, k.NUMBER_DISPLAY_UMU, "なし"),
                  NoneOrYes(k.CALLPRIORITY),
                  NoneOrYes(k.DIAL_AUTOCHANGE_UMU)};
    for (const std::string* tel : {&k.ANSER_TELNO1, &k.ANSER_TELNO2, &k.ANSER_TELNO3, &k.ANSER_TELNO4,
                                   &k.ANSER_TELNO5, &k.ANSER_TELNO6}) {
        row.push_back(OrBlanks(*tel, 24));
    }
    // The stored PIN itself never enters a work table: a set PIN prints as its mask.
    const std::string pinMask = IsUnset(k.LINE_CHANGE_ANSHO) ? Blanks(8) : std::string(8, '*');
    // The rest of the row follows the six answer numbers; the battery check time fills its cell
    // only when the check is on, and a key box area of 0 prints as a single space.
    const std::vector<std::string> rest{
        NoneOrYes(k.LINE_CHANGE),
        pinMask,
        k.KEYBOX_KIND == 0 ? "ステータス" : "パルス",
        k.KEYBOX_ERIA == 0 ? " " : Num2(k.KEYBOX_ERIA),
        k.LP_SET == 0 ? "通常" : "反転",
        k.MK_SET == 0 ? "通常" : "反転",
        DayTime(k.TEIJI_JIKOKU),
        k.TEIJI_TUHO == 0 ? "代表一箇所" : "警備先毎",
        NoneOrYes(k.BATTERY_CHECK_UMU),
        k.BATTERY_CHECK_UMU != 0 ? DayTime(k.BATTERY_CHECK_JIKOKU) : "",
        NoneOrYes(k._24SETMISS_UMU),
        NoneOrYes(k.DANSEN_SET_UMU),
        Label({"HITAGⅡ", "フェリカVorn標準", "フェリカ一般", "TypeA"}, k.CARD_OPEMODE, " "),
        NoneOrYes(k.AUTO_UPLOAD)};
    row.insert(row.end(), rest.begin(), rest.end());
    // The report's result is whatever the script run returns.
    return RunReportScript(ReportScript().Table("T_Kihon", {row}).Macro("M_Kihon"), source);
}
