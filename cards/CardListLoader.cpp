/*
 * Reads one card list of a terminal: the table fills the list's card cache, and each live record
 * becomes a CardRow in the list's empty shape. In card-ID modes each record's serial also marks
 * its card number as used in CardNoTable. Customer cards have their own loader; the patrol, master
 * and maintenance lists share one over JYUNKAI_CARD_REC caches.
 */
#include "cards/CardListLoader.h"

#include "db/tables/CardCaches.h"
#include "db/tables/CardNoTable.h"
#include "platform/text/Text.h"

namespace cards {

namespace {

// Also true for an empty string, so an empty field counts as unset just like an all-underscore
// one.
bool OnlyUnderscores(const std::string& s) {
    return s.find_first_not_of('_') == std::string::npos;
}

template <class Rec>
CardRow CommonRow(const Rec& rec, const CardContext& c) {
    CardRow r;
    r.serial = rec.SERIAL_NO;
    if (KeyIsCardId(c.cardOpMode) && !OnlyUnderscores(rec.ID_18KETA))
        r.cardId = rec.ID_18KETA;
    if (!OnlyUnderscores(rec.CARD_NAME))
        r.name = rec.CARD_NAME;
    r.pin = rec.ANSHO_NO;
    if (c.termMode == 1 || c.termMode == 3)
        r.personal = rec.PERSONAL_CODE;
    return r;
}

void MarkNumber(int list, const std::string& serial) {
    if (serial.size() < 8)
        return;
    // The card number is the serial's sixth to eighth characters, looked up only in its list's
    // range; master cards use the patrol range and the patrol flag. For example, serial "0000A123"
    // gives "123".
    const std::string tail = serial.substr(5, 3);
    std::size_t first = cardno::kJyunkaiFirst;
    std::size_t count = cardno::kJyunkaiCount;
    if (list == kCardListKokyaku) {
        first = cardno::kKokyakuFirst;
        count = cardno::kKokyakuCount;
    } else if (list == kCardListHosyu) {
        first = cardno::kHosyuFirst;
        count = cardno::kHosyuCount;
    }
    for (std::size_t i = first; i < first + count; ++i) {
        if (CardNoTable[i].CardNo != tail)
            continue;
        if (list == kCardListKokyaku)
            CardNoTable[i].KokyakuUsed = 1;
        else if (list == kCardListHosyu)
            CardNoTable[i].HosyuUsed = 1;
        else
            CardNoTable[i].JyunkaiUsed = 1;
    }
}

int LoadCustomers(const CardContext& c, CardList& out) {
    CustomerCardCache.fill({});
    // Set before the read, which receives the cache with this terminal ID in its first record.
    CustomerCardCache[0].TERM_ID = c.termId;
    const bool small = SmallTerminal(c.termMode);
    const int read = CCardTable().ReadAllKokyakuCards(CustomerCardCache, small ? 1 : 0);
    if (read < 0) {
        CustomerCardCache.fill({});
        return -1;
    }
    for (int k = 0; k < read; ++k) {
        const KOKYAKU_CARD_REC& rec = CustomerCardCache[static_cast<std::size_t>(k)];
        // A small terminal places each record at its CARDREG_NO, leaving gaps as empty rows; other
        // terminals fill rows in read order. Deleted records and rows outside the list, such as
        // CARDREG_NO 0, are skipped.
        const int row = small ? rec.CARDREG_NO : k + 1;
        if (rec.DEL_FLAG == 1 || row < 1 || row > static_cast<int>(out.rows.size()))
            continue;
        CardRow r = CommonRow(rec, c);
        r.marks.assign(kAreas, {});
        std::size_t next = 0;
        // Marks are packed to the front: with channels 3 and 7 set, the first two slots get "03"
        // and "07" and the rest stay empty.
        for (std::size_t i = 0; i < rec.ERIA_CH.size(); ++i)
            if (rec.ERIA_CH[i] != 0)
                r.marks[next++] = text::StrPrintf("%02d", static_cast<int>(i) + 1);
        out.rows[static_cast<std::size_t>(row - 1)] = std::move(r);
        if (KeyIsCardId(c.cardOpMode))
            MarkNumber(kCardListKokyaku, rec.SERIAL_NO);
    }
    return read;
}

template <std::size_t N>
int LoadFamily(int list, const CardContext& c, std::array<JYUNKAI_CARD_REC, N>& cache, CardList& out) {
    cache.fill({});
    cache[0].TERM_ID = c.termId;
    const CCardTable table;
    const int read = list == kCardListHosyu
                         ? table.ReadAllHosyuCards(cache)
                         : table.ReadAllJyunkaiCards(list == kCardListJyunkai ? 1 : 0, cache);
    if (read < 0) {
        cache.fill({});
        return -1;
    }
    for (int k = 0; k < read && k < static_cast<int>(out.rows.size()); ++k) {
        const JYUNKAI_CARD_REC& rec = cache[static_cast<std::size_t>(k)];
        if (rec.DEL_FLAG == 1)
            continue;
        CardRow r = CommonRow(rec, c);
        if (list == kCardListMaster) {
            r.marks.assign(kGroups, {});
            // A first group byte of 255 gives kind 2 with no marks; otherwise the kind is 1 and
            // each nonzero byte becomes a two-digit mark in its own slot.
            r.groupKind = rec.ERIA_GRP[0] == 255 ? 2 : 1;
            if (r.groupKind == 1)
                for (std::size_t g = 0; g < rec.ERIA_GRP.size(); ++g)
                    if (rec.ERIA_GRP[g] != 0)
                        r.marks[g] = text::StrPrintf("%02d", rec.ERIA_GRP[g]);
        }
        out.rows[static_cast<std::size_t>(k)] = std::move(r);
        if (KeyIsCardId(c.cardOpMode))
            MarkNumber(list, rec.SERIAL_NO);
    }
    return read;
}

}  // namespace

int LoadCardList(int list, const CardContext& c, CardList& out) {
    // Also after a clearing of the terminal's cards the list is read as the database holds it: a clearing
    // that failed, or whose transaction was rolled back, leaves cards that a save must not number anew.
    CardListReload.Take(c.termId, list);
    out = EmptyList(list, c.termMode);
    switch (list) {
        case kCardListKokyaku:
            return LoadCustomers(c, out);
        case kCardListJyunkai:
            return LoadFamily(list, c, PatrolCardCache, out);
        case kCardListMaster:
            return LoadFamily(list, c, MasterCardCache, out);
        // Any other list number is read as the maintenance list.
        default:
            return LoadFamily(list, c, MaintCardCache, out);
    }
}

const char* ReadFailedMessage(int list) {
    switch (list) {
        case kCardListKokyaku:
            return "顧客カード情報テーブルの読込に失敗しました。";
        case kCardListJyunkai:
            return "巡回カード情報テーブルの読込に失敗しました。";
        case kCardListMaster:
            return "マスタカード情報テーブルの読込に失敗しました。";
        default:
            return "保守カード情報テーブルの読込に失敗しました。";
    }
}

}  // namespace cards
