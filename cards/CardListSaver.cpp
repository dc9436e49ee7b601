/*
 * Saves one card list in a single transaction through ListSave. It first marks which system-given
 * card numbers are taken, in a working copy of CardNoTable. It then deletes, writes and numbers
 * each edited row, checks the table counts against the terminal's limits, and commits. The working
 * copy goes back to CardNoTable only after the commit, so a failed step leaves the shared table as
 * it was. Failures carry a list-specific message through Fail, which stores it in message_ and
 * returns false, so checks can end with "|| Fail(...)".
 */
#include "cards/CardListSaver.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/TimeStamp.h"
#include "db/DbConnection.h"
#include "db/TableTransaction.h"
#include "db/TermRowCount.h"
#include "db/tables/CardCaches.h"
#include "db/tables/CardNoTable.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

namespace cards {

namespace {

// Used when the patrol table's write returns 0, and when the patrol and master row count passes
// its limit.
const char* kPatrolFull = "すでにカード登録数が１００枚に達してます。";
// Eighteen underscores go into ID_18KETA for every card saved without a card ID.
const std::string kNoId(18, '_');

// Upper-cases byte by byte; serials from the caches and the tables pass through it before they are
// compared with grid serials.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The slice of the number table one list draws from: entries first to first+count-1. Also the
// member of each entry that marks a number as taken, reached through .* and ->*.
struct Range {
    std::size_t first;
    std::size_t count;
    std::uint8_t CardNoEntry::*used;
};

// Customer and maintenance have slices of their own. Patrol, master and any other value share the
// patrol slice and its JyunkaiUsed mark.
Range RangeOf(int list) {
    switch (list) {
        case kCardListKokyaku:
            return {cardno::kKokyakuFirst, cardno::kKokyakuCount, &CardNoEntry::KokyakuUsed};
        case kCardListHosyu:
            return {cardno::kHosyuFirst, cardno::kHosyuCount, &CardNoEntry::HosyuUsed};
        default:
            return {cardno::kJyunkaiFirst, cardno::kJyunkaiCount, &CardNoEntry::JyunkaiUsed};
    }
}

// The entry of the range whose text is the serial's last three characters.
CardNoEntry* EntryOfTail(std::array<CardNoEntry, cardno::kCount>& table, const Range& range,
                         std::size_t count, const std::string& serial) {
    // Serials shorter than eight characters match no entry. Otherwise characters 5 to 7 are
    // compared, so "ABCDE012" is looked up as "012" among the count entries from range.first.
    if (serial.size() < 8)
        return nullptr;
    const std::string tail = serial.substr(5, 3);
    for (std::size_t i = range.first; i < range.first + count; ++i)
        if (table[i].CardNo == tail)
            return &table[i];
    return nullptr;
}

class ListSave {
  public:
    // Copies CardNoTable into numbers_ and takes one time stamp, so every row this save writes
    // carries the same UPDATE value. l_ and c_ refer to the caller's objects, which must outlive
    // Run.
    ListSave(int list, const CardLists& lists, const CardContext& c)
        : list_(list),
          l_(lists[static_cast<std::size_t>(list)]),
          c_(c),
          range_(RangeOf(list)),
          numbers_(CardNoTable),
          stamp_(FormatNowCompact()) {}

    // Every return before Commit leaves the transaction uncommitted. The number marks are filled
    // in before any row is saved, so new serials skip numbers already held.
    SaveOutcome Run() {
        try {
            TableTransaction transaction(*TermConn);
            if (list_ == kCardListKokyaku)
                MarkCustomerNumbers();
            else if (KeyIsCardId(c_.cardOpMode))
                MarkStoredNumbers();
            // Only rows flagged in rowChanged are touched; other rows keep their table records.
            for (std::size_t i = 0; i < l_.rows.size(); ++i)
                if (l_.rowChanged[i] && !SaveRow(i))
                    return {false, message_};
            // Limits are checked after all writes, so they count the rows the tables hold
            // including this save's.
            if (!WithinLimits())
                return {false, message_};
            transaction.Commit();
        } catch (const std::exception&) {
            // Any exception from the database layer becomes the list's update-failed message.
            return {false, UpdateFailedMessage(list_)};
        }
        // Reached only after Commit, so numbers taken or freed by a failed save never reach
        // CardNoTable.
        CardNoTable = numbers_;
        return {true, {}};
    }

  private:
    // Customer numbers in use are those the grid's serials end in.
    void MarkCustomerNumbers() {
        // Clears KokyakuUsed on entries 0 to n-1. It then sets it again for each entry whose text
        // matches a grid serial's tail, searching n entries from the customer slice's first entry.
        const std::size_t n = l_.rows.size();
        for (std::size_t i = 0; i < n; ++i)
            numbers_[i].KokyakuUsed = 0;
        for (const CardRow& r : l_.rows)
            if (CardNoEntry* e = EntryOfTail(numbers_, range_, n, r.serial))
                e->KokyakuUsed = 1;
    }

    // The page marks numbers only for the lists it has shown, and patrol and master cards share their
    // numbers: every card stored in the list's table holds its number, whichever list it belongs to.
    void MarkStoredNumbers() {
        // Patrol and master both read M_JYUNKAI_CARD; marks are only added here, never cleared.
        const char* table = list_ == kCardListHosyu ? "M_HOSYU_CARD" : "M_JYUNKAI_CARD";
        sql::Recordset rs(*TermConn, std::string("SELECT SERIAL_NO FROM ") + table + " WHERE TERM_ID = ?",
                          {c_.termId});
        // A null SERIAL_NO reads as empty and so marks nothing.
        for (; !rs.IsEOF(); rs.MoveNext())
            if (CardNoEntry* e = EntryOfTail(numbers_, range_, range_.count, Upper(rs.Field(0).value_or(""))))
                e->*range_.used = 1;
    }

    // The serial row i had when the list was loaded. On large terminals the customer cache is
    // indexed by row. On small ones the code looks for the record with a terminal ID and
    // CARDREG_NO i+1, so row 0 matches CARDREG_NO 1. A missing maintenance entry counts as no old
    // serial.
    std::string OldSerial(std::size_t i) const {
        if (list_ == kCardListKokyaku) {
            if (!SmallTerminal(c_.termMode))
                return Upper(CustomerCardCache[i].SERIAL_NO);
            for (const KOKYAKU_CARD_REC& rec : CustomerCardCache)
                if (!rec.TERM_ID.empty() && rec.CARDREG_NO == static_cast<int>(i) + 1)
                    return Upper(rec.SERIAL_NO);
            return {};
        }
        if (list_ == kCardListHosyu)
            return i < MaintCardCache.size() ? Upper(MaintCardCache[i].SERIAL_NO) : std::string();
        return Upper((list_ == kCardListMaster ? MasterCardCache : PatrolCardCache)[i].SERIAL_NO);
    }

    // A serial moved to another row is still in the list, so SaveRow does not delete it.
    bool InGrid(const std::string& serial) const {
        return std::any_of(l_.rows.begin(), l_.rows.end(),
                           [&](const CardRow& r) { return r.serial == serial; });
    }

    bool Fail(const char* message) {
        message_ = message;
        return false;
    }

    // gone holds when the row had a serial at load time, now shows another, and the old serial is
    // in no row. For example, "AAAA0001" replaced by "AAAA0002" and not entered elsewhere gets
    // deleted.
    bool SaveRow(std::size_t i) {
        const CardRow& r = l_.rows[i];
        const std::string old = OldSerial(i);
        const bool gone = !old.empty() && old != r.serial && !InGrid(old);
        // In serial-keyed modes the old record goes, and an emptied serial leaves the row
        // unwritten. No number is taken or freed.
        if (!KeyIsCardId(c_.cardOpMode)) {
            if (gone && !Delete(old))
                return Fail(UpdateFailedMessage(list_));
            if (r.serial.empty())
                return true;
            return Write(i, r.serial);
        }
        // A card the operator took out of the list leaves the table, whether or not its number is free.
        if (gone && old.front() != '_') {
            if (!Delete(old))
                return Fail(UpdateFailedMessage(list_));
            // Old serials beginning with '_' are neither deleted nor freed. Customer numbers are
            // rebuilt from the grid by MarkCustomerNumbers, so only the other lists free a number
            // here.
            if (list_ != kCardListKokyaku)
                FreeNumber(old);
        }
        // A row whose name, card ID, PIN and personal code are all empty is not written, even if
        // marks or groupKind are set.
        if (r.name.empty() && r.cardId.empty() && r.pin.empty() && r.personal.empty())
            return true;
        std::string serial = r.serial;
        // A new card with no serial gets the first free system number; when the slice is full, the
        // row fails.
        if (serial.empty()) {
            serial = TakeFreeNumber();
            if (serial.empty())
                return Fail(UpdateFailedMessage(list_));
        } else if (list_ != kCardListKokyaku) {
            MarkIfSystemNumber(serial);
        }
        return Write(i, serial);
    }

    // The number's mark goes only when the serial is the one the system gave it.
    void FreeNumber(const std::string& serial) {
        CardNoEntry* e = EntryOfTail(numbers_, range_, range_.count, serial);
        if (e == nullptr)
            return;
        // The number is the entry's position plus one: the entry at index 4 is card number 5. Its
        // system serial must equal the old serial for the mark to clear.
        const auto number = static_cast<int>(e - numbers_.data()) + 1;
        if (SystemSerial(c_.termId, number) == serial)
            e->*range_.used = 0;
    }

    // Checks every number of the slice and marks each one whose system serial equals the text.
    void MarkIfSystemNumber(const std::string& serial) {
        for (std::size_t i = range_.first; i < range_.first + range_.count; ++i)
            if (SystemSerial(c_.termId, static_cast<int>(i) + 1) == serial)
                numbers_[i].*range_.used = 1;
    }

    // Takes the lowest unmarked number and marks it at once, so later rows in the same save skip
    // it. Returns empty when all numbers are marked.
    std::string TakeFreeNumber() {
        for (std::size_t i = range_.first; i < range_.first + range_.count; ++i) {
            if (numbers_[i].*range_.used != 0)
                continue;
            numbers_[i].*range_.used = 1;
            return SystemSerial(c_.termId, static_cast<int>(i) + 1);
        }
        return {};
    }

    // The patrol table also holds master cards, so CARD_KIND (1 patrol, 0 master) picks the
    // record. A nonzero return from the table call counts as done.
    bool Delete(const std::string& serial) const {
        const CCardTable table;
        if (list_ == kCardListKokyaku) {
            KOKYAKU_CARD_REC rec;
            rec.TERM_ID = c_.termId;
            rec.SERIAL_NO = serial;
            return table.DeleteKokyakuCard(&rec) != 0;
        }
        JYUNKAI_CARD_REC rec;
        rec.TERM_ID = c_.termId;
        rec.SERIAL_NO = serial;
        rec.CARD_KIND = list_ == kCardListJyunkai ? 1 : 0;
        return list_ == kCardListHosyu ? table.DeleteHosyuCard(&rec) != 0
                                       : table.DeleteJyunkaiCard(&rec) != 0;
    }

    // Fills the fields shared by the customer and patrol record types. PersonalCodeText pads the
    // code, so "7" is stored as "007".
    template <class Rec>
    void Common(Rec& rec, const CardRow& r, const std::string& serial) const {
        rec.TERM_ID = c_.termId;
        rec.SERIAL_NO = serial;
        rec.CARD_NAME = r.name;
        rec.ANSHO_NO = r.pin;
        rec.PERSONAL_CODE = PersonalCodeText(r.personal);
        // The card ID is stored only in card-ID modes with a non-empty cell; otherwise kNoId is
        // stored.
        rec.ID_18KETA = KeyIsCardId(c_.cardOpMode) && !r.cardId.empty() ? r.cardId : kNoId;
        rec.UPDATE = stamp_;
    }

    // Returns false with a message on any failed write, so Run stops at the first failing row.
    bool Write(std::size_t i, const std::string& serial) {
        const CardRow& r = l_.rows[i];
        const CCardTable table;
        if (list_ == kCardListKokyaku) {
            KOKYAKU_CARD_REC rec;
            Common(rec, r, serial);
            rec.CARDREG_NO = static_cast<int>(i) + 1;
            // Each mark cell's text is read as an area number: "05" sets ERIA_CH[4]. Empty cells
            // and numbers outside 1 to kAreas leave the flags unset.
            for (const std::string& m : r.marks) {
                const int area = m.empty() ? 0 : text::AtoI(m);
                if (area >= 1 && area <= kAreas)
                    rec.ERIA_CH[static_cast<std::size_t>(area - 1)] = 1;
            }
            return table.WriteKokyakuCard(&rec) != 0 || Fail(UpdateFailedMessage(list_));
        }
        JYUNKAI_CARD_REC rec;
        Common(rec, r, serial);
        // All group slots start at 255. Only a master row of group kind 1 replaces them, using
        // each group cell's number, or 0 for an empty or missing cell.
        rec.ERIA_GRP.fill(255);
        if (list_ == kCardListMaster && r.groupKind == 1)
            for (std::size_t g = 0; g < rec.ERIA_GRP.size(); ++g)
                rec.ERIA_GRP[g] = static_cast<std::uint8_t>(
                    g < r.marks.size() && !r.marks[g].empty() ? text::AtoI(r.marks[g]) : 0);
        if (list_ == kCardListHosyu)
            return table.WriteHosyuCard(&rec) != 0 || Fail(UpdateFailedMessage(list_));
        rec.CARD_KIND = list_ == kCardListJyunkai ? 1 : 0;
        // A return of 0 gets kPatrolFull, 1 means written, and any other value gets the list's
        // update-failed message.
        const int written = table.WriteJyunkaiCard(&rec);
        if (written == 0)
            return Fail(kPatrolFull);
        return written == 1 || Fail(UpdateFailedMessage(list_));
    }

    // The limits hold against the rows the tables really hold once this save's rows are in.
    bool WithinLimits() {
        // Counts the terminal's rows in a table, read on TermConn, the connection the transaction
        // runs on.
        const auto count = [&](const char* table) { return CountTermRows(*TermConn, table, c_.termId); };
        switch (list_) {
            case kCardListKokyaku:
                return count("M_KOKYAKU_CARD") <= ListRows(kCardListKokyaku, c_.termMode) ||
                       Fail(UpdateFailedMessage(list_));
            case kCardListHosyu:
                return count("M_HOSYU_CARD") <= ListRows(kCardListHosyu, c_.termMode) ||
                       Fail(UpdateFailedMessage(list_));
            default:
                // Patrol and master share M_JYUNKAI_CARD and one limit across both lists: 100
                // cards, or 30 on a small terminal.
                return count("M_JYUNKAI_CARD") <= PatrolMasterLimit(c_.termMode) || Fail(kPatrolFull);
        }
    }

    int list_;
    const CardList& l_;
    const CardContext& c_;
    Range range_;
    std::array<CardNoEntry, cardno::kCount> numbers_;
    std::string stamp_;
    // Set by Fail; read by Run when a step returns false.
    std::string message_;
};

}  // namespace

// Maintenance and any list value not named get the default message.
const char* UpdateFailedMessage(int list) {
    switch (list) {
        case kCardListKokyaku:
            return "顧客カード情報の更新に失敗しました。";
        case kCardListJyunkai:
            return "巡回カード情報の更新に失敗しました。";
        case kCardListMaster:
            return "マスタカード情報の更新に失敗しました。";
        default:
            return "保守カード情報の更新に失敗しました。";
    }
}

// The ListSave is a temporary, so its references to lists and context last only for this call.
SaveOutcome SaveCardList(int list, const CardLists& lists, const CardContext& context) {
    return ListSave(list, lists, context).Run();
}

}  // namespace cards
