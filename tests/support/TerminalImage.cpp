#include "tests/support/TerminalImage.h"

#include "core/AppState.h"
#include "db/tables/CKihonTable.h"
#include "regdata/CRegDataConv.h"
#include "regdata/RegRecord.h"

std::string BasicRecord(const std::string& termId, const std::string& name, int mode, std::uint8_t cardMode) {
    KIHON_REC row;
    CKihonTable().InitRecord(&row);
    row.TERM_ID = termId;
    row.TENANTO_ID = "0007";
    row.BUKKEN_NAME = name;
    row.TELNO = "0312345678";
    row.CARD_OPEMODE = cardMode;
    const std::int16_t saved = Settings.PcMode;
    Settings.PcMode = static_cast<std::int16_t>(mode);
    regrec::Slot slot{};
    CRegDataConv::BuildBasicData(row, slot.data());
    Settings.PcMode = saved;
    return std::string(slot.begin(), slot.begin() + regrec::kRecordBytes);
}

std::string OtherRecord() {
    std::string r(regrec::kRecordBytes, '_');
    r.replace(0, 4, "zz99");
    return r;
}
