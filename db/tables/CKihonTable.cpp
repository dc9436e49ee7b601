/*
 * Reads and writes a terminal's single M_KIHON row through KihonDesc. The optional AUTO_UPLOAD
 * column is handled by comparing the table's real column count with kColumnCountWithoutAutoUpload:
 * reads pick it up only when the recordset is wider, and writes add it only when the table has it.
 * The stamps are write-only in the map and are fetched on their own by ReadStamps. Rename and the
 * single-column getters touch only the columns they name. InitRecord's line-change PIN comes from
 * a shared FactoryValue whose source can be replaced through SetLineChangePinSource.
 */
#include "db/tables/CKihonTable.h"

#include <array>
#include <utility>

#include "core/DebugLog.h"
#include "core/TimeStamp.h"
#include "db/TableRows.h"
#include "db/tables/FactoryValue.h"
#include "db/tables/MappedTables.h"

namespace {

using R = KIHON_REC;

// The five report destinations: number and sub-address, in column order.
constexpr std::array<std::pair<std::string R::*, std::string R::*>, 5> kDestinations = {{
    {&R::TUHOSAKI_TELNO_A, &R::TUHOSAKI_SUBADR_A},
    {&R::TUHOSAKI_TELNO_B, &R::TUHOSAKI_SUBADR_B},
    {&R::TUHOSAKI_TELNO_C, &R::TUHOSAKI_SUBADR_C},
    {&R::TUHOSAKI_TELNO_D, &R::TUHOSAKI_SUBADR_D},
    {&R::TUHOSAKI_TELNO_E, &R::TUHOSAKI_SUBADR_E},
}};
// Only destinations A to C have a communication form and a periodic-report flag, so these arrays
// hold three fields, not five.
constexpr std::array<std::uint8_t R::*, 3> kCommForms = {&R::TUHOSAKI_COMMFORM_A, &R::TUHOSAKI_COMMFORM_B,
                                                         &R::TUHOSAKI_COMMFORM_C};
constexpr std::array<std::uint8_t R::*, 3> kTeiji = {&R::TUHOSAKI_TEIJI_A, &R::TUHOSAKI_TEIJI_B,
                                                     &R::TUHOSAKI_TEIJI_C};
constexpr std::array<std::string R::*, 6> kAnswered = {&R::ANSER_TELNO1, &R::ANSER_TELNO2, &R::ANSER_TELNO3,
                                                       &R::ANSER_TELNO4, &R::ANSER_TELNO5, &R::ANSER_TELNO6};
// Indexed by position in all three loops, so index i stands for destination letter i.
constexpr char kDestLetters[] = "ABCDE";

struct KihonDesc {
    using Rec = KIHON_REC;
    static constexpr std::string_view kTable = "M_KIHON";

    // Every column but AUTO_UPLOAD, which only newer files have. The stamps are written but never read: a
    // read leaves them as the caller set them.
    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        constexpr ColumnOptions trimmed{.trimOnWrite = true};
        constexpr ColumnOptions stamp{.writeOnly = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Text("TENANTO_ID", r.TENANTO_ID, R::TENANTO_ID_LEN);
        m.Text("BUKKEN_NAME", r.BUKKEN_NAME, R::BUKKEN_NAME_LEN, trimmed);
        m.Number("LINE_KIND", r.LINE_KIND);
        m.Text("TELNO", r.TELNO, R::TELNO_LEN, trimmed);
        m.Text("SUBADDRESS", r.SUBADDRESS, R::SUBADDRESS_LEN, trimmed);
        m.Number("PACKET_DBIT_UMU", r.PACKET_DBIT_UMU);
        m.Number("PACKET_KAKIN_UMU", r.PACKET_KAKIN_UMU);
        m.Number("DIAL_AUTOCHANGE_UMU", r.DIAL_AUTOCHANGE_UMU);
        // For example, i = 3 maps "TUHOSAKI_TELNO_D" and "TUHOSAKI_SUBADR_D" onto the D fields.
        for (std::size_t i = 0; i < kDestinations.size(); ++i) {
            const std::string letter(1, kDestLetters[i]);
            m.Text("TUHOSAKI_TELNO_" + letter, r.*kDestinations[i].first, R::TELNO_LEN, trimmed);
            m.Text("TUHOSAKI_SUBADR_" + letter, r.*kDestinations[i].second, R::SUBADDRESS_LEN, trimmed);
        }
        for (std::size_t i = 0; i < kCommForms.size(); ++i) {
            m.Number("TUHOSAKI_COMMFORM_" + std::string(1, kDestLetters[i]), r.*kCommForms[i]);
        }
        for (std::size_t i = 0; i < kTeiji.size(); ++i) {
            m.Number("TUHOSAKI_TEIJI_" + std::string(1, kDestLetters[i]), r.*kTeiji[i]);
        }
        m.Number("CALLPRIORITY", r.CALLPRIORITY);
        m.Number("KAIJO_CYAKUSIN_CNT", r.KAIJO_CYAKUSIN_CNT);
        m.Number("KAISHI_CYAKUSIN_CNT", r.KAISHI_CYAKUSIN_CNT);
        m.Number("NUMBER_DISPLAY_UMU", r.NUMBER_DISPLAY_UMU);
        // Maps ANSER_TELNO1 to ANSER_TELNO6 onto the six answer numbers in order.
        for (std::size_t i = 0; i < kAnswered.size(); ++i) {
            m.Text("ANSER_TELNO" + std::to_string(i + 1), r.*kAnswered[i], R::TELNO_LEN, trimmed);
        }
        m.Text("TEIJI_JIKOKU", r.TEIJI_JIKOKU, R::JIKOKU_LEN);
        m.Number("TEIJI_TUHO", r.TEIJI_TUHO);
        m.Number("LINE_CHANGE", r.LINE_CHANGE);
        m.Text("LINE_CHANGE_ANSHO", r.LINE_CHANGE_ANSHO, R::LINE_CHANGE_ANSHO_LEN, trimmed);
        m.Number("KEYBOX_KIND", r.KEYBOX_KIND);
        m.Number("KEYBOX_ERIA", r.KEYBOX_ERIA);
        m.Number("LP_SET", r.LP_SET);
        m.Number("MK_SET", r.MK_SET);
        // A C++ name cannot begin with a digit, so the column "24SETMISS_UMU" maps to the field
        // _24SETMISS_UMU.
        m.Number("24SETMISS_UMU", r._24SETMISS_UMU);
        m.Number("BATTERY_CHECK_UMU", r.BATTERY_CHECK_UMU);
        m.Text("BATTERY_CHECK_JIKOKU", r.BATTERY_CHECK_JIKOKU, R::JIKOKU_LEN);
        m.Number("DANSEN_SET_UMU", r.DANSEN_SET_UMU);
        m.Number("CARD_OPEMODE", r.CARD_OPEMODE);
        m.Number("PD_UMU", r.PD_UMU);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN, stamp);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN, stamp);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN, stamp);
    }
};

constexpr std::string_view kByTermId = "WHERE TERM_ID = ?";

// A function-local static, built with the delivered PIN on first use and then shared by
// SetLineChangePinSource and DefaultLineChangePin.
FactoryValue& LineChangePin() {
    static FactoryValue value(CKihonTable::kDeliveredLineChangePin);
    return value;
}

}  // namespace

std::vector<MappedTable> MappedKihonTables() {
    return {{KihonDesc::kTable, TableRows<KihonDesc>::ColumnNames()}};
}

// Replacing the source affects the PIN that later InitRecord calls put into new records.
void CKihonTable::SetLineChangePinSource(std::function<std::string()> source) {
    LineChangePin().SetSource(std::move(source));
}

std::string CKihonTable::DefaultLineChangePin() {
    return LineChangePin().Get();
}

void CKihonTable::InitRecord(KIHON_REC* rec) const {
    *rec = KIHON_REC{};
    // Unset phone numbers are filled with "_", but unset sub-addresses are filled with spaces.
    const std::string noNumber(R::TELNO_LEN, '_');
    const std::string noSubaddress(R::SUBADDRESS_LEN, ' ');
    rec->TELNO = noNumber;
    rec->SUBADDRESS = noSubaddress;
    for (const auto& [number, subaddress] : kDestinations) {
        rec->*number = noNumber;
        rec->*subaddress = noSubaddress;
    }
    for (const auto number : kAnswered) {
        rec->*number = noNumber;
    }
    rec->DIAL_AUTOCHANGE_UMU = 1;
    rec->CALLPRIORITY = 1;
    rec->KAIJO_CYAKUSIN_CNT = 30;
    rec->KAISHI_CYAKUSIN_CNT = 30;
    rec->LINE_CHANGE = 1;
    // Taken from the shared FactoryValue, not a constant, so a source installed earlier changes
    // the default.
    rec->LINE_CHANGE_ANSHO = DefaultLineChangePin();
    rec->KEYBOX_KIND = 1;
    rec->CARD_OPEMODE = 4;
}

int CKihonTable::ReadRecord(KIHON_REC* rec) const {
    // A missing row still returns 1 here. ReadStoredRecord returns 0 for the same case.
    return ReadLogged(*rec, false);
}

int CKihonTable::ReadStoredRecord(KIHON_REC* rec) const {
    return ReadLogged(*rec, true);
}

int CKihonTable::ReadLogged(KIHON_REC& rec, bool rowNeeded) const {
    WriteDebugLog("基本データ読込 ID:%s", 1, rec.TERM_ID.c_str());
    // For example, if no row exists and rowNeeded is false, the expression is 0 || 1, so 1 is
    // returned and the record stays as passed.
    const int result = Guard(0, [&] { return ReadRow(rec) || !rowNeeded ? 1 : 0; });
    // Logged after the read, so when there is no row the line shows the name the caller passed in.
    WriteDebugLog("基本データ読込 名称 NAME:%s", 1, rec.BUKKEN_NAME.c_str());
    return result;
}

bool CKihonTable::ReadRow(KIHON_REC& rec) const {
    const TableRows<KihonDesc> rows(Conn());
    const sql::Recordset rs = rows.Open(kByTermId, {rec.TERM_ID});
    // With no row, rec is not touched at all.
    if (rs.RecordCount() == 0) {
        return false;
    }
    rows.MapRow(rs, rec);
    // The recordset's width shows the real layout, so older files without AUTO_UPLOAD are never
    // asked for it.
    if (rs.FieldCount() > kColumnCountWithoutAutoUpload) {
        RowReader(Conn(), rs).Number("AUTO_UPLOAD", rec.AUTO_UPLOAD);
    }
    return true;
}

int CKihonTable::ReadStamps(KIHON_REC* rec) const {
    return Guard(0, [&] {
        const sql::Recordset rs = TableRows<KihonDesc>(Conn()).Open(kByTermId, {rec->TERM_ID});
        // Without a row the stamps stay as they were, and 1 is still returned.
        if (rs.RecordCount() > 0) {
            RowReader stamps(Conn(), rs);
            stamps.Text("UPDATE", rec->UPDATE, R::STAMP_LEN);
            stamps.Text("READDATE", rec->READDATE, R::STAMP_LEN);
            stamps.Text("WRITEDATE", rec->WRITEDATE, R::STAMP_LEN);
        }
        return 1;
    });
}

int CKihonTable::WriteRecord(const KIHON_REC* rec) const {
    WriteDebugLog("基本データ追加 ID:%s NAME:%s", 2, rec->TERM_ID.c_str(), rec->BUKKEN_NAME.c_str());
    // GetColumnCount returns -1 on a database failure, which is below the threshold, so nothing is
    // written and 0 is returned.
    const int columns = GetColumnCount(rec->TERM_ID);
    // Without a known layout the lists cannot be sized; writing a guess could only fail or lose a column.
    const int result = columns < kColumnCountWithoutAutoUpload ? 0 : Guard(0, [&] {
        const TableRows<KihonDesc> rows(Conn());
        RowWriter values = rows.Values(*rec);
        // AUTO_UPLOAD is added to the values only when the table has more columns than the layout
        // without it.
        if (columns > kColumnCountWithoutAutoUpload) {
            values.Number("AUTO_UPLOAD", rec->AUTO_UPLOAD);
        }
        // Upsert inserts the terminal's row if it is missing, otherwise it updates it. The outcome
        // is not checked.
        rows.Store(values, kByTermId, {rec->TERM_ID}, WriteMode::Upsert);
        return 1;
    });
    WriteDebugLog("基本データ追加 結果 RET:%d", 1, result);
    return result;
}

int CKihonTable::Rename(std::string_view termId, std::string_view name) const {
    const std::string id(termId);
    const std::string newName(name);
    WriteDebugLog("基本データ名称変更 ID:%s NAME:%s", 2, id.c_str(), newName.c_str());
    const int result = Guard(0, [&] {
        // A RowWriter built here holds only the name and UPDATE, so all other columns of the row
        // stay as they are.
        RowWriter values;
        values.Text("BUKKEN_NAME", newName, R::BUKKEN_NAME_LEN);
        // The update stamp is set to the current time in its compact form.
        values.Text("UPDATE", FormatNowCompact(), R::STAMP_LEN);
        // UpdateOnly never creates a row. When the terminal has no row, nothing changes and the
        // result is still 1.
        TableRows<KihonDesc>(Conn()).Store(values, kByTermId, {id}, WriteMode::UpdateOnly);
        return 1;
    });
    WriteDebugLog("基本データ名称変更 結果:%d", 1, result);
    return result;
}

int CKihonTable::GetCardOpeMode(std::string_view termId) const {
    return SingleValue("CARD_OPEMODE", termId);
}

int CKihonTable::GetLineKind(std::string_view termId) const {
    return SingleValue("LINE_KIND", termId);
}

int CKihonTable::SingleValue(std::string_view column, std::string_view termId) const {
    return Guard(-1, [&] {
        // A missing row and a database failure both give -1.
        return TableRows<KihonDesc>(Conn()).Single(column, kByTermId, {std::string(termId)}).value_or(-1);
    });
}

int CKihonTable::GetColumnCount(std::string_view termId) const {
    // Counted from the table itself, so a file without the terminal's row still tells its real layout.
    return Guard(
        -1, [&] { return TableRows<KihonDesc>(Conn()).Open(kByTermId, {std::string(termId)}).FieldCount(); });
}
