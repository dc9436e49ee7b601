/*
 * Holds the factory signal codes, one name and one default code per entry, and maps M_SIGNAL's row
 * of codes onto SIGNAL_REC. InitRecord fills the record from that table by position, so entry i is
 * the default of SIGNAL_CODE[i] and the table's order must follow the record's.
 */
#include "db/tables/CSignalTable.h"

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

// Each default is three characters; many entries use "___" rather than digits.
const std::array<SignalCodeDefault, kSignalCodeCount> SignalCodeDefaults{{
    {"警備開始", "005"},
    {"警備解除", "006"},
    {"セットミス", "011"},
    {"強制開始", "898"},
    {"強制解除", "899"},
    {"強制セットミス", "897"},
    {"ホールドアップ解除", "___"},
    {"暗証番号エラー", "___"},
    {"未登録カード操作", "___"},
    {"電気錠施錠", "___"},
    {"電気錠解錠", "___"},
    {"電気錠ホールドアップ解錠", "___"},
    {"現場到着", "___"},
    {"定時", "015"},
    {"電源オン", "___"},
    {"停電発生", "012"},
    {"停電復旧", "013"},
    {"診断正常", "___"},
    {"電池ニアエンド", "___"},
    {"電池劣化", "___"},
    {"ノードエラー発生", "889"},
    {"ノードエラー復旧", "890"},
    {"外部遮断発生", "___"},
    {"外部遮断復旧", "___"},
    {"タンパ発生", "___"},
    {"タンパ復旧", "___"},
    {"試験", "014"},
    {"全閉塞開始", "___"},
    {"全閉塞解除", "___"},
    {"メモリエラー", "894"},
    {"登録エラー", "___"},
    {"登録完了", "___"},
    {"電気錠異常発生", "___"},
    {"電気錠異常復旧", "___"},
    {"電気錠ドア異常発生", "___"},
    {"電気錠ドア異常復旧", "___"},
    {"電話機フック外れ発生", "887"},
    {"電話機フック外れ復旧", "___"},
    {"全機器登録終了", "___"},
    {"センサ閉塞開始", "___"},
    {"センサ閉塞解除", "___"},
    {"センサタンパON", "794"},
    {"センサタンパOFF", "795"},
    {"センサ通信異常", "796"},
    {"センサ通信復旧", "797"},
    {"センサ電圧低下", "___"},
    {"センサ電圧復旧", "___"},
    {"センサ未動作", "___"},
}};

namespace {

struct SignalDesc {
    using Rec = SIGNAL_REC;
    using R = SIGNAL_REC;
    static constexpr std::string_view kTable = "M_SIGNAL";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        // The code array is spread over a run of SIGNAL_CODE columns, one per element.
        TextRun(m, "SIGNAL_CODE", r.SIGNAL_CODE, R::SIGNAL_CODE_LEN);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

}  // namespace

std::vector<MappedTable> MappedSignalTables() {
    return {{SignalDesc::kTable, TableRows<SignalDesc>::ColumnNames()}};
}

void CSignalTable::InitRecord(SIGNAL_REC* rec) const {
    *rec = SIGNAL_REC{};
    for (std::size_t i = 0; i < kSignalCodeCount; ++i) {
        // Copied by index, so a new record starts with every default code.
        rec->SIGNAL_CODE[i] = std::string(SignalCodeDefaults[i].code);
    }
}

int CSignalTable::WriteRecord(const SIGNAL_REC* rec) const {
    return WriteTermRow<SignalDesc>(*rec);
}

int CSignalTable::ReadRecord(SIGNAL_REC* rec) const {
    return ReadTermRow<SignalDesc>(*rec);
}

// ReadStoredTermRow, as used by CMailTable::ReadRecord, fails when the terminal has no row.
// ReadRecord's ReadTermRow gives 1 either way and leaves the record as handed in.
int CSignalTable::ReadStoredRecord(SIGNAL_REC* rec) const {
    return ReadStoredTermRow<SignalDesc>(*rec);
}
