// The card tables of a terminal's database: the counts (M_CARDCOUNT), the customer cards (M_KOKYAKU_CARD),
// the patrol and master cards (M_JYUNKAI_CARD) and the maintenance cards (M_HOSYU_CARD). Every operation that
// adds or removes card rows changes the matching count in the same transaction, so the two never drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/TableBase.h"

// The card families as the counts and the card registration page's lists number them. Patrol and master cards
// share one count (JYUNKAI_CNT); master cards have none of their own.
enum CardListKind : int {
    kCardListKokyaku = 0,
    kCardListJyunkai = 1,
    kCardListMaster = 2,
    kCardListHosyu = 3,
};

struct CARDCOUNT_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::int16_t KOKYAKU_CNT = 0;  // customer cards
    std::int16_t JYUNKAI_CNT = 0;  // patrol and master cards together
    std::int16_t HOSYU_CNT = 0;    // maintenance cards
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

// The text limits (CP932 bytes) of the columns every card table has.
struct CardTextLimits {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t SERIAL_NO_LEN = 8;
    static constexpr std::size_t CARD_NAME_LEN = 16;
    static constexpr std::size_t ANSHO_NO_LEN = 8;
    static constexpr std::size_t PERSONAL_CODE_LEN = 3;
    static constexpr std::size_t ID_18KETA_LEN = 18;
    static constexpr std::size_t STAMP_LEN = 14;
};

struct KOKYAKU_CARD_REC : CardTextLimits {
    static constexpr std::size_t kEriaCh = 64;

    std::string TERM_ID;
    std::int32_t CARDREG_NO = 0;  // the card's line in the saved customer list, from 1
    std::string SERIAL_NO;
    std::string CARD_NAME;
    std::string ANSHO_NO;
    // ERIA_CH[n-1] is 1 when the card is valid for guard destination n; stored as a text of 64 digits.
    std::array<std::uint8_t, kEriaCh> ERIA_CH{};
    std::string PERSONAL_CODE;
    std::string ID_18KETA;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
    std::uint8_t DEL_FLAG = 0;  // the card page's unsaved-delete mark; no column, never read or written here
};

// Patrol and master cards (M_JYUNKAI_CARD, told apart by CARD_KIND) and maintenance cards (M_HOSYU_CARD, no
// CARD_KIND column) share one record layout.
struct JYUNKAI_CARD_REC : CardTextLimits {
    static constexpr std::size_t kEriaGrp = 8;

    std::string TERM_ID;
    std::string SERIAL_NO;
    std::string CARD_NAME;
    std::string ANSHO_NO;
    // ERIA_GRP[n-1] is column ERIA_GRPn: 255 in all eight for the patrol group kind, else group numbers.
    std::array<std::uint8_t, kEriaGrp> ERIA_GRP{};
    std::uint8_t CARD_KIND = 0;  // 0 master card, 1 patrol card (not CardListKind)
    std::string PERSONAL_CODE;
    std::string ID_18KETA;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
    std::uint8_t DEL_FLAG = 0;  // the card page's unsaved-delete mark; no column, never read or written here
};
using HOSYU_CARD_REC = JYUNKAI_CARD_REC;

// Who keeps the counts when a card is added. A whole-table replacement (the registration import, the copy of
// a terminal) writes every card of its source and then counts the rows once with RecountCards: reading and
// writing the count row for each of up to 1000 cards would only be overwritten. Deletes keep the counts in
// either case.
enum class CardCountUpkeep {
    PerCard,   // each Write...Card that adds a card raises its count
    ByCaller,  // Write...Card leaves the counts; the caller recounts them once, after the cards
};

class CCardTable : public TableBase {
  public:
    using TableBase::TableBase;
    explicit CCardTable(CardCountUpkeep upkeep) : upkeep_(upkeep) {}

    static constexpr std::size_t kMaxKokyakuCards = 1000;
    static constexpr std::size_t kMaxJyunkaiCards = 100;  // patrol and master cards together
    static constexpr std::size_t kMaxHosyuCards = 10;
    // ReadAllJyunkaiCards: both CARD_KIND values.
    static constexpr int kAllJyunkaiKinds = 9;

    // Counts.
    void InitCardCount(CARDCOUNT_REC* rec) const;
    // 1 added; 0 the terminal has a row already (nothing written) or database error.
    int InsertCardCount(const CARDCOUNT_REC* rec) const;
    // 1 added or replaced; 0 database error.
    int WriteCardCount(const CARDCOUNT_REC* rec) const;
    // 1 the query ran (without a row the record is left as handed in); 0 database error.
    int ReadCardCount(CARDCOUNT_REC* rec) const;
    // Adds `change` to the kind's count (never below 0); a change of 0 sets it to 0. A kind without a count
    // of its own changes nothing. 1 done, 0 the count could not be read or written.
    int AdjustCardCount(std::string_view termId, int kind, int change) const;
    // The kind's count (0 without a count row); -1 for a kind without a count of its own, and -1 when the
    // count cannot be read, so that no caller mistakes a failure for "no cards".
    int GetCardCount(std::string_view termId, int kind) const;
    // Sets the three counts of the terminal's existing count row to the card rows its tables hold (nothing is
    // added without a row). 1 done, 0 database error.
    int RecountCards(std::string_view termId) const;

    // Customer cards. Element 0's TERM_ID names the terminal; order: non-zero by CARDREG_NO, 0 by SERIAL_NO.
    // The number read (never more than the span holds); 0 none (array untouched); -1 database error.
    int ReadAllKokyakuCards(std::span<KOKYAKU_CARD_REC> recs, int orderByRegNo) const;
    // 1 written (a new card counted); 0 database error (nothing changed).
    int WriteKokyakuCard(const KOKYAKU_CARD_REC* rec) const;
    // 1 done (the count lowered only when a row was removed); 0 database error (nothing changed).
    int DeleteKokyakuCard(const KOKYAKU_CARD_REC* rec) const;
    // 1 all the terminal's customer cards deleted and the count 0; 0 database error (nothing changed).
    int DeleteAllKokyakuCards(std::string_view termId) const;

    // Patrol and master cards. `kind` is a CARD_KIND (0 master, 1 patrol) or kAllJyunkaiKinds; by SERIAL_NO.
    int ReadAllJyunkaiCards(int kind, std::span<JYUNKAI_CARD_REC> recs) const;
    // 1 written; 0 a new card refused because the terminal holds 100 already; -1 database error or a count
    // that could not be read (nothing changed).
    int WriteJyunkaiCard(const JYUNKAI_CARD_REC* rec) const;
    int DeleteJyunkaiCard(const JYUNKAI_CARD_REC* rec) const;
    int DeleteAllJyunkaiCards(std::string_view termId) const;

    // Maintenance cards, no limit of their own; CARD_KIND of the records is neither read nor written.
    int ReadAllHosyuCards(std::span<HOSYU_CARD_REC> recs) const;
    int WriteHosyuCard(const HOSYU_CARD_REC* rec) const;
    int DeleteHosyuCard(const HOSYU_CARD_REC* rec) const;
    int DeleteAllHosyuCards(std::string_view termId) const;

    // Throws away every card of the terminal (maintenance, then patrol and master, then customer cards),
    // resets their counts, clears every mark of CardNoTable and raises the terminal's CardListReload flags. 1
    // every family cleared; 0 a family failed: a failed delete leaves that family whole and goes on with the
    // next, a failed count reset stops there and leaves the later families untouched.
    int ClearAllCards(std::string_view termId) const;

  private:
    // Adds or removes rows and keeps the count in step, in one transaction.
    int DeleteCards(std::string_view table, std::string_view where, const sql::Params& key,
                    std::string_view termId, int kind) const;
    // Deletes every card of the terminal from the table and sets the kind's count to 0, in one transaction.
    // 1 done, 0 database error (nothing changed); `deleted` is set once the delete itself has run.
    int EmptyFamily(std::string_view table, std::string_view termId, int kind, bool* deleted = nullptr) const;
    // AdjustCardCount without its own error handling, for use inside a transaction.
    void Adjust(std::string_view termId, int kind, int change) const;
    // The count of a kind after a card was added, as the upkeep asks.
    void CountAdded(std::string_view termId, int kind) const;
    // One card written by `write` (its WriteOutcome): kept per card, the row and its count in one
    // transaction; left to the caller, the write is one statement and stands alone.
    template <class Write>
    void WriteCounted(std::string_view termId, int kind, Write&& write) const;
    // The count row, or a cleared record when the terminal has none; throws on a database error.
    CARDCOUNT_REC ReadCount(std::string_view termId) const;

    CardCountUpkeep upkeep_ = CardCountUpkeep::PerCard;
};
