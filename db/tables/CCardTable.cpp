/*
 * Reads and writes a terminal's card rows and the count row that tracks them. Four descriptors map
 * M_CARDCOUNT and M_KOKYAKU_CARD, plus M_JYUNKAI_CARD and M_HOSYU_CARD through one template, onto
 * their records; TableRows turns them into column lists and row reads and writes. Card additions
 * go through WriteCounted or CountAdded, which raise a count only under PerCard upkeep. Deletions
 * go through DeleteCards or EmptyFamily, which lower or zero the count through Adjust inside the
 * same TableTransaction. Public methods wrap their work in Guard, whose first argument is the
 * result the header gives for a database error.
 */
#include "db/tables/CCardTable.h"

#include <algorithm>

#include "db/TableRows.h"
#include "db/TableTransaction.h"
#include "db/tables/CardNoTable.h"
#include "db/tables/MappedTables.h"

namespace {

struct CardCountDesc {
    using Rec = CARDCOUNT_REC;
    using R = CARDCOUNT_REC;
    static constexpr std::string_view kTable = "M_CARDCOUNT";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("KOKYAKU_CNT", r.KOKYAKU_CNT, {.zeroPad = 4});
        m.Number("JYUNKAI_CNT", r.JYUNKAI_CNT, {.zeroPad = 4});
        m.Number("HOSYU_CNT", r.HOSYU_CNT, {.zeroPad = 2});
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

struct KokyakuCardDesc {
    using Rec = KOKYAKU_CARD_REC;
    using R = KOKYAKU_CARD_REC;
    static constexpr std::string_view kTable = "M_KOKYAKU_CARD";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        constexpr ColumnOptions trimmed{.trimOnWrite = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("CARDREG_NO", r.CARDREG_NO);
        m.Text("SERIAL_NO", r.SERIAL_NO, R::SERIAL_NO_LEN);
        m.Text("CARD_NAME", r.CARD_NAME, R::CARD_NAME_LEN, trimmed);
        m.Text("ANSHO_NO", r.ANSHO_NO, R::ANSHO_NO_LEN, trimmed);
        m.Digits("ERIA_CH", r.ERIA_CH, trimmed);
        m.Text("PERSONAL_CODE", r.PERSONAL_CODE, R::PERSONAL_CODE_LEN, trimmed);
        m.Text("ID_18KETA", r.ID_18KETA, R::ID_18KETA_LEN, trimmed);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

// M_JYUNKAI_CARD and M_HOSYU_CARD: the same columns, but only the first has CARD_KIND.
template <bool kWithKind>
struct GroupCardDesc {
    using Rec = JYUNKAI_CARD_REC;
    using R = JYUNKAI_CARD_REC;
    // kWithKind picks both the table name here and the CARD_KIND column below, so an M_HOSYU_CARD
    // row never reads or writes CARD_KIND.
    static constexpr std::string_view kTable = kWithKind ? "M_JYUNKAI_CARD" : "M_HOSYU_CARD";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        constexpr ColumnOptions trimmed{.trimOnWrite = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Text("SERIAL_NO", r.SERIAL_NO, R::SERIAL_NO_LEN);
        m.Text("CARD_NAME", r.CARD_NAME, R::CARD_NAME_LEN, trimmed);
        m.Text("ANSHO_NO", r.ANSHO_NO, R::ANSHO_NO_LEN, trimmed);
        for (std::size_t i = 0; i < R::kEriaGrp; ++i) {
            // Names come from the zero-based index, so i = 0 is ERIA_GRP1 and i = 7 is ERIA_GRP8.
            // A NULL in any of them fails the read.
            m.Number("ERIA_GRP" + std::to_string(i + 1), r.ERIA_GRP[i], {.nullIsError = true});
        }
        m.Text("PERSONAL_CODE", r.PERSONAL_CODE, R::PERSONAL_CODE_LEN, trimmed);
        m.Text("ID_18KETA", r.ID_18KETA, R::ID_18KETA_LEN, trimmed);
        if constexpr (kWithKind) {
            m.Number("CARD_KIND", r.CARD_KIND);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using CountRows = TableRows<CardCountDesc>;
using KokyakuRows = TableRows<KokyakuCardDesc>;
using JyunkaiRows = TableRows<GroupCardDesc<true>>;
using HosyuRows = TableRows<GroupCardDesc<false>>;

constexpr std::string_view kByTermId = "WHERE TERM_ID = ?";
constexpr std::string_view kBySerial = "WHERE TERM_ID = ? AND SERIAL_NO = ?";
// WriteJyunkaiCard looks rows up with the kind as well, so a serial stored under the other
// CARD_KIND is not found and gets a row of its own.
constexpr std::string_view kBySerialAndKind = "WHERE TERM_ID = ? AND SERIAL_NO = ? AND CARD_KIND = ?";

sql::Params SerialKey(const KOKYAKU_CARD_REC& rec) {
    return {rec.TERM_ID, rec.SERIAL_NO};
}
sql::Params SerialKey(const JYUNKAI_CARD_REC& rec) {
    return {rec.TERM_ID, rec.SERIAL_NO};
}
sql::Params SerialAndKindKey(const JYUNKAI_CARD_REC& rec) {
    return {rec.TERM_ID, rec.SERIAL_NO, sql::Num(rec.CARD_KIND)};
}

// The count field of a kind, or nullptr for a kind without a count of its own.
std::int16_t* CountOf(CARDCOUNT_REC& rec, int kind) {
    // kCardListMaster and any unknown kind reach default. Adjust then changes no count, and
    // GetCardCount answers -1.
    switch (kind) {
        case kCardListKokyaku:
            return &rec.KOKYAKU_CNT;
        case kCardListJyunkai:
            return &rec.JYUNKAI_CNT;
        case kCardListHosyu:
            return &rec.HOSYU_CNT;
        default:
            return nullptr;
    }
}

}  // namespace

std::vector<MappedTable> MappedCardTables() {
    return {{CardCountDesc::kTable, TableRows<CardCountDesc>::ColumnNames()},
            {KokyakuCardDesc::kTable, TableRows<KokyakuCardDesc>::ColumnNames()},
            {GroupCardDesc<true>::kTable, TableRows<GroupCardDesc<true>>::ColumnNames()},
            {GroupCardDesc<false>::kTable, TableRows<GroupCardDesc<false>>::ColumnNames()}};
}

// ---- counts ----

void CCardTable::InitCardCount(CARDCOUNT_REC* rec) const {
    *rec = CARDCOUNT_REC{};
}

int CCardTable::InsertCardCount(const CARDCOUNT_REC* rec) const {
    return Guard(0, [&] {
        return CountRows(Conn()).Write(*rec, kByTermId, {rec->TERM_ID}, WriteMode::InsertOnly) ==
                       WriteOutcome::Added
                   ? 1
                   : 0;
    });
}

int CCardTable::WriteCardCount(const CARDCOUNT_REC* rec) const {
    return Guard(0, [&] {
        // The Upsert outcome is ignored, so adding and replacing both give 1.
        CountRows(Conn()).Write(*rec, kByTermId, {rec->TERM_ID}, WriteMode::Upsert);
        return 1;
    });
}

int CCardTable::ReadCardCount(CARDCOUNT_REC* rec) const {
    return Guard(0, [&] {
        CountRows(Conn()).ReadOne(*rec, kByTermId, {rec->TERM_ID});
        return 1;
    });
}

CARDCOUNT_REC CCardTable::ReadCount(std::string_view termId) const {
    // Starts from a cleared record with only TERM_ID set, so a terminal without a count row reads
    // all three counts as 0. A database error is not caught here; it reaches the caller's Guard.
    CARDCOUNT_REC rec;
    rec.TERM_ID = termId;
    CountRows(Conn()).ReadOne(rec, kByTermId, {rec.TERM_ID});
    return rec;
}

// Reads the whole row, changes one count and upserts the row back. A missing count row is
// therefore created, and callers hold a transaction so the read and the write stay together.
void CCardTable::Adjust(std::string_view termId, int kind, int change) const {
    CARDCOUNT_REC rec = ReadCount(termId);
    if (std::int16_t* count = CountOf(rec, kind)) {
        // Added in the 16 bits the count is kept in: only the low 16 bits of either side reach the result,
        // so no change, however large, can overflow.
        const auto sum = static_cast<std::uint16_t>(static_cast<std::uint16_t>(*count) +
                                                    static_cast<std::uint16_t>(change));
        // A change of 0 means reset, not "leave alone": a count of 5 with change 0 becomes 0.
        // Otherwise the 16-bit sum is read as signed, so count 3 with change -5 gives 65534, which
        // is -2, and is clamped to 0 below.
        const std::int16_t changed = change == 0 ? 0 : static_cast<std::int16_t>(sum);
        *count = std::max<std::int16_t>(changed, 0);
    }
    // The row is written even for a kind without a count, which still creates a missing count row.
    CountRows(Conn()).Write(rec, kByTermId, {rec.TERM_ID}, WriteMode::Upsert);
}

void CCardTable::CountAdded(std::string_view termId, int kind) const {
    // Under ByCaller the increment is left to the caller's later RecountCards.
    if (upkeep_ == CardCountUpkeep::PerCard) {
        Adjust(termId, kind, +1);
    }
}

template <class Write>
void CCardTable::WriteCounted(std::string_view termId, int kind, Write&& write) const {
    // Under ByCaller the single write runs with no transaction, and its outcome is ignored.
    if (upkeep_ == CardCountUpkeep::ByCaller) {
        write();
        return;
    }
    TableTransaction transaction(Conn());
    // Only a new row raises the count, so replacing an existing card leaves it as it was. If the
    // write or Adjust throws, Commit is not reached.
    if (write() == WriteOutcome::Added) {
        Adjust(termId, kind, +1);
    }
    transaction.Commit();
}

int CCardTable::AdjustCardCount(std::string_view termId, int kind, int change) const {
    return Guard(0, [&] {
        TableTransaction transaction(Conn());
        Adjust(termId, kind, change);
        transaction.Commit();
        return 1;
    });
}

int CCardTable::GetCardCount(std::string_view termId, int kind) const {
    return Guard(-1, [&] {
        CARDCOUNT_REC rec = ReadCount(termId);
        const std::int16_t* count = CountOf(rec, kind);
        // A kind without a count of its own gives -1, the same value Guard returns for a database
        // error.
        return count ? static_cast<int>(*count) : -1;
    });
}

int CCardTable::RecountCards(std::string_view termId) const {
    return Guard(0, [&] {
        // Every ?1 binds the one parameter, so a single termId serves the outer WHERE and all
        // three subqueries.
        Conn().Execute(
            "UPDATE M_CARDCOUNT SET KOKYAKU_CNT = (SELECT COUNT(*) FROM M_KOKYAKU_CARD WHERE TERM_ID = ?1), "
            "JYUNKAI_CNT = (SELECT COUNT(*) FROM M_JYUNKAI_CARD WHERE TERM_ID = ?1), "
            "HOSYU_CNT = (SELECT COUNT(*) FROM M_HOSYU_CARD WHERE TERM_ID = ?1) WHERE TERM_ID = ?1",
            {std::string(termId)});
        return 1;
    });
}

int CCardTable::DeleteCards(std::string_view table, std::string_view where, const sql::Params& key,
                            std::string_view termId, int kind) const {
    return Guard(0, [&] {
        sql::Connection& conn = Conn();
        TableTransaction transaction(conn);
        // Execute's result is taken as the number of rows removed, and the count is lowered by
        // exactly that amount, e.g. one matched serial passes -1.
        const int removed =
            conn.Execute("DELETE FROM " + sql::QuoteIdent(table) + " " + std::string(where), key);
        // This test is needed because Adjust treats a change of 0 as a reset to 0. Without it, a
        // delete that matched nothing would zero the count.
        if (removed > 0) {
            Adjust(termId, kind, -removed);
        }
        transaction.Commit();
        return 1;
    });
}

int CCardTable::EmptyFamily(std::string_view table, std::string_view termId, int kind, bool* deleted) const {
    return Guard(0, [&] {
        sql::Connection& conn = Conn();
        TableTransaction transaction(conn);
        conn.Execute("DELETE FROM " + sql::QuoteIdent(table) + " " + std::string(kByTermId),
                     {std::string(termId)});
        // deleted is set after the DELETE has run but before Adjust. A 0 result with deleted true
        // therefore means the count reset failed, which ClearAllCards treats as fatal.
        if (deleted != nullptr) {
            *deleted = true;
        }
        // A change of 0 sets the kind's count to 0, whatever it held before.
        Adjust(termId, kind, 0);
        transaction.Commit();
        return 1;
    });
}

// ---- customer cards ----

int CCardTable::ReadAllKokyakuCards(std::span<KOKYAKU_CARD_REC> recs, int orderByRegNo) const {
    if (recs.empty()) {
        return 0;
    }
    // Any non-zero orderByRegNo orders by CARDREG_NO; only 0 orders by SERIAL_NO.
    const std::string_view clause =
        orderByRegNo != 0 ? "WHERE TERM_ID = ? ORDER BY CARDREG_NO" : "WHERE TERM_ID = ? ORDER BY SERIAL_NO";
    return Guard(
        -1, [&] { return static_cast<int>(KokyakuRows(Conn()).ReadAll(recs, clause, {recs[0].TERM_ID})); });
}

int CCardTable::WriteKokyakuCard(const KOKYAKU_CARD_REC* rec) const {
    return Guard(0, [&] {
        WriteCounted(rec->TERM_ID, kCardListKokyaku, [&] {
            return KokyakuRows(Conn()).Write(*rec, kBySerial, SerialKey(*rec), WriteMode::Upsert);
        });
        return 1;
    });
}

int CCardTable::DeleteKokyakuCard(const KOKYAKU_CARD_REC* rec) const {
    return DeleteCards(KokyakuCardDesc::kTable, kBySerial, SerialKey(*rec), rec->TERM_ID, kCardListKokyaku);
}

int CCardTable::DeleteAllKokyakuCards(std::string_view termId) const {
    return EmptyFamily(KokyakuCardDesc::kTable, termId, kCardListKokyaku);
}

// ---- patrol and master cards ----

int CCardTable::ReadAllJyunkaiCards(int kind, std::span<JYUNKAI_CARD_REC> recs) const {
    if (recs.empty()) {
        return 0;
    }
    return Guard(-1, [&] {
        const JyunkaiRows rows(Conn());
        // kAllJyunkaiKinds (9) drops the CARD_KIND filter. Any other value filters by it, so a
        // kind no row has reads 0 rows.
        const std::size_t read =
            kind == kAllJyunkaiKinds
                ? rows.ReadAll(recs, "WHERE TERM_ID = ? ORDER BY SERIAL_NO", {recs[0].TERM_ID})
                : rows.ReadAll(recs, "WHERE TERM_ID = ? AND CARD_KIND = ? ORDER BY SERIAL_NO",
                               {recs[0].TERM_ID, sql::Num(kind)});
        return static_cast<int>(read);
    });
}

// Unlike the other Write...Card methods, this one opens the row itself so the 100-card limit can
// be checked before adding. Its database-error result is -1, so the refusal can be 0.
int CCardTable::WriteJyunkaiCard(const JYUNKAI_CARD_REC* rec) const {
    return Guard(-1, [&] {
        sql::Connection& conn = Conn();
        TableTransaction transaction(conn);
        const JyunkaiRows rows(conn);
        sql::Recordset rs = rows.Open(kBySerialAndKind, SerialAndKindKey(*rec));
        const RowWriter values = rows.Values(*rec);
        // An existing row with the same serial and kind is updated in place and never meets the
        // limit.
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            rs.Update(values.Names(), values.Values());
        } else {
            // The limit holds against the count and against the rows themselves, so a count that drifted (a
            // restore, a database edited elsewhere) cannot let a 101st card in.
            const int counted = ReadCount(rec->TERM_ID).JYUNKAI_CNT;
            const sql::Recordset stored(conn, "SELECT SERIAL_NO FROM M_JYUNKAI_CARD WHERE TERM_ID = ?",
                                        {rec->TERM_ID});
            // The stored rows are counted without a CARD_KIND filter, so patrol and master cards
            // share the limit. For example, a count of 99 with 100 rows stored gives max 100 >=
            // 100: the card is refused with 0 and the transaction is not committed.
            if (std::max<long>(counted, stored.RecordCount()) >= static_cast<long>(kMaxJyunkaiCards)) {
                return 0;
            }
            rs.AddNew(values.Names(), values.Values());
            // The count used is kCardListJyunkai whatever the CARD_KIND, because master cards are
            // counted in JYUNKAI_CNT.
            CountAdded(rec->TERM_ID, kCardListJyunkai);
        }
        transaction.Commit();
        return 1;
    });
}

int CCardTable::DeleteJyunkaiCard(const JYUNKAI_CARD_REC* rec) const {
    // The delete is keyed by kind too, so it removes only the row of the record's CARD_KIND.
    return DeleteCards(GroupCardDesc<true>::kTable, kBySerialAndKind, SerialAndKindKey(*rec), rec->TERM_ID,
                       kCardListJyunkai);
}

int CCardTable::DeleteAllJyunkaiCards(std::string_view termId) const {
    return EmptyFamily(GroupCardDesc<true>::kTable, termId, kCardListJyunkai);
}

// ---- maintenance cards ----

int CCardTable::ReadAllHosyuCards(std::span<HOSYU_CARD_REC> recs) const {
    if (recs.empty()) {
        return 0;
    }
    return Guard(-1, [&] {
        return static_cast<int>(
            HosyuRows(Conn()).ReadAll(recs, "WHERE TERM_ID = ? ORDER BY SERIAL_NO", {recs[0].TERM_ID}));
    });
}

int CCardTable::WriteHosyuCard(const HOSYU_CARD_REC* rec) const {
    return Guard(0, [&] {
        WriteCounted(rec->TERM_ID, kCardListHosyu, [&] {
            // No limit is checked here, unlike WriteJyunkaiCard.
            return HosyuRows(Conn()).Write(*rec, kBySerial, SerialKey(*rec), WriteMode::Upsert);
        });
        return 1;
    });
}

int CCardTable::DeleteHosyuCard(const HOSYU_CARD_REC* rec) const {
    return DeleteCards(GroupCardDesc<false>::kTable, kBySerial, SerialKey(*rec), rec->TERM_ID,
                       kCardListHosyu);
}

int CCardTable::DeleteAllHosyuCards(std::string_view termId) const {
    return EmptyFamily(GroupCardDesc<false>::kTable, termId, kCardListHosyu);
}

// ---- clearing ----

int CCardTable::ClearAllCards(std::string_view termId) const {
    // Without a connection nothing is touched, not even the marks: the cards are all still there.
    if (Guard(0, [&] { return Conn().IsOpen() ? 1 : 0; }) == 0) {
        return 0;
    }
    // The reload flags and the CardNoTable marks change before any delete, so they stay changed
    // even if a family then fails.
    CardListReload.Raise(termId);
    InitCardNoTable();

    struct Family {
        std::string_view table;
        int kind;
    };
    // Every family is emptied whatever its count says: a count out of step must not leave cards of the old
    // card operation mode behind to be sent to the terminal.
    constexpr Family kFamilies[] = {{GroupCardDesc<false>::kTable, kCardListHosyu},
                                    {GroupCardDesc<true>::kTable, kCardListJyunkai},
                                    {KokyakuCardDesc::kTable, kCardListKokyaku}};
    int result = 1;
    for (const Family& family : kFamilies) {
        // deleted starts false for each family, so it is true only when this family's DELETE ran.
        bool deleted = false;
        const int cleared = EmptyFamily(family.table, termId, family.kind, &deleted);
        if (cleared == 0 && deleted) {
            return 0;  // the count could not be reset: stop before the later families
        }
        if (cleared == 0) {
            result = 0;  // this family keeps its cards and its count; the others are still cleared
        }
    }
    return result;
}
