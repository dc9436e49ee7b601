// The import of a registration read: the walk over the received slots hands each record to the parser of
// its key, then the staged rows are stored table by table in one transaction.
#include <memory>
#include <set>
#include <string>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "core/TimeStamp.h"
#include "db/CTermConstructTable.h"
#include "db/DbPaths.h"
#include "db/tables/CardCaches.h"
#include "db/tables/GuardDestCache.h"
#include "db/tables/TableTransaction.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"
#include "regdata/ImportStaging.h"

namespace {

bool IsEmptySlot(const regrec::Slot& slot) {
    for (std::size_t i = 0; i < regrec::kRecordBytes; ++i) {
        if (slot[i] != 0) {
            return false;
        }
    }
    return true;
}

bool ModeStoresExtras() {
    return Settings.PcMode == 2 || Settings.PcMode == 3;
}

// Hands one record to its parser. False when no parser takes the key; `inRange` false when the key belongs
// to a family but its number lies outside the family's table.
class Dispatcher {
  public:
    explicit Dispatcher(ImportStaging& st) : st_(st) {}

    bool Dispatch(std::string_view key, const std::uint8_t* rec, bool& inRange) {
        inRange = true;
        const char c = key[0];
        const int n = regrec::KeyNumber(key);
        switch (c) {
            case '7':
                return GuardDest(key, rec, inRange);
            case 'p':
                CRegDataConv::ParseCardCount(st_.cardCount, rec);
                return true;
            case 'q':
            case 'r':
            case 's':
            case 't': {
                const int index = n + 256 * (c - 'q');
                return InRange(index, st_.customerCards.size(), inRange) &&
                       (CRegDataConv::ParseCustomerCard(st_.customerCards[index], rec), true);
            }
            case 'u':
                return InRange(2 * n + 1, st_.patrolCards.size(), inRange) &&
                       (CRegDataConv::ParseStaffCards(&st_.patrolCards[2 * n], rec), true);
            case 'v':
                return InRange(2 * n + 1, st_.maintCards.size(), inRange) &&
                       (CRegDataConv::ParseStaffCards(&st_.maintCards[2 * n], rec), true);
            case 'w':
                return InRange(n, st_.unlockPins.size(), inRange) &&
                       (CRegDataConv::ParseUnlockPins(st_.unlockPins[n], rec), true);
            default:
                return Numbered(key, rec, inRange);
        }
    }

  private:
    static bool InRange(int index, std::size_t size, bool& inRange) {
        inRange = index >= 0 && static_cast<std::size_t>(index) < size;
        return inRange;
    }

    bool GuardDest(std::string_view key, const std::uint8_t* rec, bool& inRange) {
        // Only a key of four digits names a guard-destination record ("7abc" and "70x1" are nothing).
        const long long value = regrec::DecValue(key, -1);
        const long long k = value - 7000;
        if (value < 0 || !InRange(static_cast<int>(k), 2 * CKeibisakiTable::kMaxRecords, inRange)) {
            return false;
        }
        KEIBISAKI_REC& row = st_.guardDests[static_cast<std::size_t>(k / 2)];
        if (k % 2 == 0) {
            CRegDataConv::ParseGuardDestA(row, rec);
        } else {
            CRegDataConv::ParseGuardDestB(row, rec);
        }
        return true;
    }

    bool Numbered(std::string_view key, const std::uint8_t* rec, bool& inRange) {
        const long long value = regrec::DecValue(key, -1);
        if (value < 0 || key.find(' ') != std::string_view::npos) {
            return false;
        }
        switch (value) {
            case 0:
                CRegDataConv::ParseDeviceConfigA(st_.deviceConfig, rec);
                return true;
            case 1:
                CRegDataConv::ParseDeviceConfigB(st_.deviceConfig, rec);
                return true;
            case 2:
                CRegDataConv::ParseDeviceConfigC(st_.deviceConfig, rec);
                return true;
            case 1000:
                CRegDataConv::ParseBasicData(st_.basic, rec);
                return true;
            case 2000:
                CRegDataConv::ParseReportDestAC(st_.basic, rec);
                return true;
            case 2001:
                CRegDataConv::ParseReportDestDE(st_.basic, rec);
                return true;
            case 3000:
                CRegDataConv::ParseAnswerNumbersA(st_.basic, rec);
                return true;
            case 3001:
                CRegDataConv::ParseAnswerNumbersB(st_.basic, rec);
                return true;
            case 5000:
                CRegDataConv::ParseLineOptions(st_.basic, rec);
                return true;
            case 8000:
                CRegDataConv::ParsePatrolGroups(0, st_.patrolGroups.data(), rec);
                return true;
            case 8001:
                CRegDataConv::ParsePatrolGroups(1, st_.patrolGroups.data(), rec);
                return true;
            default:
                break;
        }
        if (value >= 8002 && value <= 8017) {
            CRegDataConv::ParseTenantGroups(static_cast<int>(4 * (value - 8002)), st_.tenantGroups.data(),
                                            rec);
            return true;
        }
        (void)inRange;
        return false;
    }

    ImportStaging& st_;
};

// The store phase. Each step returns false at the first write that fails; the caller's transaction then
// undoes everything.
class Store {
  public:
    Store(ImportStaging& st, std::string termId)
        : st_(st), termId_(std::move(termId)), now_(FormatNowCompact()) {}

    bool Run() const {
        return DeviceConfig() && Basic() && GuardDests() && Groups() && CustomerCards() && StaffCards() &&
               CardCount() && UnlockPins();
    }

  private:
    template <class Rec>
    void Stamp(Rec& r) const {
        r.TERM_ID = termId_;
        r.UPDATE = now_;
        r.READDATE = now_;
    }

    bool DeviceConfig() const {
        Stamp(st_.deviceConfig);
        return CTermConstructTable().UpdateRecord(st_.deviceConfig) == 1;
    }

    bool Basic() const {
        Stamp(st_.basic);
        return CKihonTable().WriteRecord(&st_.basic) == 1;
    }

    bool GuardDests() const {
        const CKeibisakiTable table;
        if (table.DeleteAll() != 1) {
            return false;
        }
        for (std::size_t p = 0; p < st_.guardDests.size(); ++p) {
            KEIBISAKI_REC& r = st_.guardDests[p];
            std::string mark = r.TERM_ID;
            std::erase(mark, '_');
            if (mark.empty()) {
                continue;
            }
            Stamp(r);
            r.KEIBISAKI_NO = text::StrPrintf("%02zu", p + 1);
            if (table.InsertRecord(&r) != 1) {
                return false;
            }
        }
        return true;
    }

    // Both group tables are written whole. A tenant group whose record did not arrive is numbered by its row
    // like the patrol groups (left at 0, all 16 of a missing record would land on one row numbered 0).
    bool Groups() const {
        const CGroupTable table;
        for (std::size_t i = 0; i < st_.patrolGroups.size(); ++i) {
            GRP_REC& g = st_.patrolGroups[i];
            Stamp(g);
            g.GRP_NO = static_cast<std::uint8_t>(i + 1);
            if (table.WriteRecord(CGroupTable::kJyunkai, &g) != 1) {
                return false;
            }
        }
        for (std::size_t i = 0; i < st_.tenantGroups.size(); ++i) {
            GRP_REC& g = st_.tenantGroups[i];
            Stamp(g);
            if (g.GRP_NO == 0) {
                g.GRP_NO = static_cast<std::uint8_t>(i + 1);
            }
            if (table.WriteRecord(CGroupTable::kTenanto, &g) != 1) {
                return false;
            }
        }
        return true;
    }

    // The first `count` staged cards, at most the table's size; cards without a serial number are passed
    // over.
    template <class Rec, std::size_t N, class Write>
    bool WriteCards(std::array<Rec, N>& cards, int count, Write write, bool* anyUnnumbered = nullptr) const {
        const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), N);
        for (std::size_t i = 0; i < n; ++i) {
            Rec& card = cards[i];
            if (regrec::IsUnset(card.SERIAL_NO)) {
                continue;
            }
            Stamp(card);
            if (!write(card)) {
                return false;
            }
            if constexpr (requires { card.CARDREG_NO; }) {
                if (anyUnnumbered != nullptr && card.CARDREG_NO == 0) {
                    *anyUnnumbered = true;
                }
            }
        }
        return true;
    }

    bool CustomerCards() const {
        const CCardTable table;
        if (table.DeleteAllKokyakuCards(termId_) != 1) {
            return false;
        }
        const auto write = [&](const KOKYAKU_CARD_REC& c) { return table.WriteKokyakuCard(&c) == 1; };
        if (!ModeStoresExtras()) {
            return WriteCards(st_.customerCards, st_.cardCount.KOKYAKU_CNT, write);
        }
        // In modes 2 and 3 a card the table refuses ends the cards without failing the import, and cards that
        // came without a registration number are all numbered again in serial-number order.
        bool anyUnnumbered = false;
        WriteCards(st_.customerCards, st_.cardCount.KOKYAKU_CNT, write, &anyUnnumbered);
        if (anyUnnumbered) {
            Renumber(table);
        }
        return true;
    }

    void Renumber(const CCardTable& table) const {
        auto cards = std::make_unique<std::array<KOKYAKU_CARD_REC, CCardTable::kMaxKokyakuCards>>();
        (*cards)[0].TERM_ID = termId_;
        const int n = table.ReadAllKokyakuCards(*cards, 0);
        for (int i = 0; i < n; ++i) {
            KOKYAKU_CARD_REC& c = (*cards)[static_cast<std::size_t>(i)];
            c.CARDREG_NO = i + 1;
            if (table.WriteKokyakuCard(&c) != 1) {
                return;
            }
        }
    }

    bool StaffCards() const {
        const CCardTable table;
        return table.DeleteAllJyunkaiCards(termId_) == 1 &&
               WriteCards(st_.patrolCards, st_.cardCount.JYUNKAI_CNT,
                          [&](const JYUNKAI_CARD_REC& c) { return table.WriteJyunkaiCard(&c) == 1; }) &&
               table.DeleteAllHosyuCards(termId_) == 1 &&
               WriteCards(st_.maintCards, st_.cardCount.HOSYU_CNT,
                          [&](const HOSYU_CARD_REC& c) { return table.WriteHosyuCard(&c) == 1; });
    }

    bool CardCount() const {
        Stamp(st_.cardCount);
        return CCardTable().WriteCardCount(&st_.cardCount) == 1;
    }

    bool UnlockPins() const {
        const CKaijyoAnshoTable table;
        for (std::size_t e = 0; e < st_.unlockPins.size(); ++e) {
            KAIJYOANSHO_REC& r = st_.unlockPins[e];
            if (r.NAME.empty() || r.NAME.front() == '_') {
                table.InitRecord(&r);
            }
            Stamp(r);
            r.ERIA_NO = static_cast<std::uint8_t>(e + 1);
            if (table.UpdateRecord(&r) != 1) {
                return false;
            }
        }
        return true;
    }

    ImportStaging& st_;
    const std::string termId_;
    const std::string now_;
};

}  // namespace

int CRegDataConv::ImportRegRecords(std::string_view termId, regrec::ConstSlots slots,
                                   RegImportTally* tally) const {
    RegImportTally count;
    // The received ID names the terminal's database file and keys every row: one that could not is refused
    // before anything is touched.
    if (!DbPaths::IsValidTermId(termId)) {
        WriteDebugLog("受信データ取込 端末ID不正", 0);
        return 0;
    }
    auto st = std::make_unique<ImportStaging>();
    Dispatcher dispatcher(*st);
    std::set<std::string, std::less<>> seen;
    for (const regrec::Slot& slot : slots) {
        if (IsEmptySlot(slot)) {
            continue;
        }
        const std::string_view key = regrec::SlotKey(slot);
        bool inRange = true;
        if (!dispatcher.Dispatch(key, slot.data(), inRange)) {
            ++(inRange ? count.unknown : count.outOfRange);
            continue;
        }
        ++count.parsed;
        if (!seen.emplace(key).second) {
            ++count.repeated;
        }
    }
    if (tally != nullptr) {
        *tally = count;
    }
    WriteDebugLog("受信データ取込 レコード:%d 対象外:%d 範囲外:%d 重複:%d", 4, count.parsed, count.unknown,
                  count.outOfRange, count.repeated);

    try {
        TableTransaction transaction(*TermConn);
        if (!Store(*st, std::string(termId)).Run()) {
            return 0;
        }
        transaction.Commit();
    } catch (const sql::Error&) {
        ReportAdoErrors(TermConn);
        return 0;
    }
    GuardDestCache = st->guardDests;
    return 1;
}
