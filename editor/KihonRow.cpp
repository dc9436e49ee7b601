#include "editor/KihonRow.h"

#include <string>

#include "db/tables/CKihonTable.h"

namespace editor {

bool ReadKihonRow(std::string_view termId, KIHON_REC& rec) {
    // TELNO is never NULL in a row, so a read that leaves this mark found none.
    static const std::string kNoRow = "\x01";
    rec = KIHON_REC{};
    rec.TERM_ID = std::string(termId);
    rec.TELNO = kNoRow;
    // The stamps too, so that a page writing the row back leaves them as they stand.
    return CKihonTable().ReadRecord(&rec) == 1 && rec.TELNO != kNoRow && CKihonTable().ReadStamps(&rec) == 1;
}

}  // namespace editor
