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
    // A Dispatcher holds only a reference to the staging rows, so the staging object must outlive
    // it; every parser writes straight into those rows.
    explicit Dispatcher(ImportStaging& st) : st_(st) {}

    // The first character picks the family, and for lettered families `n` from KeyNumber is the
    // row. `key[0]` is read before any check, so the key must hold at least one character.
    bool Dispatch(std::string_view key, const std::uint8_t* rec, bool& inRange) {
        // Starting at true means only an InRange call can lower it. A key that no parser takes
        // leaves it true, and the caller then counts it as unknown rather than out of range.
        inRange = true;
        const char c = key[0];
        const int n = regrec::KeyNumber(key);
        switch (c) {
            case '7':
                return GuardDest(key, rec, inRange);
            case 'b':
            case 'c':
            case 'd':
            case 'e':
            case 'f': {
                // Keys 'b' to 'f' are five blocks of 60 inputs laid end to end, with 60 times the
                // letter's distance from 'b' added to n. For example, 'd' with n=3 gives 3 + 60*2
                // = 123. Only n itself is checked against 60.
                const int index = n + 60 * (c - 'b');
                // The comma expression runs the parser and then yields true, so with `&&` the
                // parser runs only when InRange passed. The same pattern repeats in the cases
                // below.
                return InRange(n, 60, inRange) &&
                       (CRegDataConv::ParseInputChannel(st_.expansionInputs[static_cast<std::size_t>(index)],
                                                        rec),
                        true);
            }
            case 'g':
                return InRange(n, st_.ownOutputs.size(), inRange) &&
                       (CRegDataConv::ParseOutputContact(st_.ownOutputs[static_cast<std::size_t>(n)], rec),
                        true);
            case 'i':
                return InRange(n, st_.inputDevOutputs.size(), inRange) &&
                       (CRegDataConv::ParseOutputContact(st_.inputDevOutputs[static_cast<std::size_t>(n)],
                                                         rec),
                        true);
            case 'j':
                return InRange(n, st_.outputDevOutputs.size(), inRange) &&
                       (CRegDataConv::ParseOutputContact(st_.outputDevOutputs[static_cast<std::size_t>(n)],
                                                         rec),
                        true);
            case 'k':
            case 'l':
            case 'm':
                // The 'k', 'l' and 'm' records are three parts of one controller row n, each
                // parsed into the same CARDDEV_REC.
                return InRange(n, st_.controllers.size(), inRange) && (Controller(c, n, rec), true);
            case 'o':
                // 'o' and 'p' take no number, so every key starting with these letters goes to the
                // single cameras or card-count row, and a later record parses into the same row
                // again.
                CRegDataConv::ParseCameras(st_.cameras, rec);
                return true;
            case 'h':
                return HKey(key, n, rec, inRange);
            case 'p':
                CRegDataConv::ParseCardCount(st_.cardCount, rec);
                return true;
            case 'q':
            case 'r':
            case 's':
            case 't': {
                // 'q' to 't' are four blocks of 256 customer cards. 'r' with n=10 gives 10 + 256 =
                // 266, and here the combined index is what gets checked.
                const int index = n + 256 * (c - 'q');
                return InRange(index, st_.customerCards.size(), inRange) &&
                       (CRegDataConv::ParseCustomerCard(st_.customerCards[index], rec), true);
            }
            case 'u':
                // Each 'u' or 'v' record carries two cards, rows 2n and 2n+1. Checking 2n+1 makes
                // sure both fit; n=3 fills rows 6 and 7.
                return InRange(2 * n + 1, st_.patrolCards.size(), inRange) &&
                       (CRegDataConv::ParseStaffCards(&st_.patrolCards[2 * n], rec), true);
            case 'v':
                return InRange(2 * n + 1, st_.maintCards.size(), inRange) &&
                       (CRegDataConv::ParseStaffCards(&st_.maintCards[2 * n], rec), true);
            case 'w':
                return InRange(n, st_.unlockPins.size(), inRange) &&
                       (CRegDataConv::ParseUnlockPins(st_.unlockPins[n], rec), true);
            default:
                // Digit keys other than '7', and any other first character, go to Numbered.
                return Numbered(key, rec, inRange);
        }
    }

  private:
    // Sets `inRange` as a side effect so the caller can tell an out-of-range key from an unknown
    // one. A negative index fails as well.
    static bool InRange(int index, std::size_t size, bool& inRange) {
        inRange = index >= 0 && static_cast<std::size_t>(index) < size;
        return inRange;
    }

    // The letter picks which of the three parsers fills the row. Callers have already checked n
    // against the controllers array.
    void Controller(char c, int n, const std::uint8_t* rec) {
        CARDDEV_REC& row = st_.controllers[static_cast<std::size_t>(n)];
        if (c == 'k') {
            CRegDataConv::ParseAccessCtrlK(row, rec);
        } else if (c == 'l') {
            CRegDataConv::ParseAccessCtrlL(row, rec);
        } else {
            CRegDataConv::ParseAccessCtrlM(row, rec);
        }
    }

    // h000-h009: all parsed in every mode but h007, which only modes 2 and 3 take.
    bool HKey(std::string_view key, int n, const std::uint8_t* rec, bool& inRange) {
        // When DecValue gives a negative result for the characters after 'h', the key is not
        // taken. `inRange` stays true, so the key counts as unknown, not out of range.
        if (regrec::DecValue(key.substr(1), -1) < 0) {
            return false;
        }
        // A valid number outside 0 to 9 counts as out of range.
        if (!InRange(n, 10, inRange)) {
            return false;
        }
        switch (n) {
            case 0:
                CRegDataConv::ParseNetwork(st_.address, rec);
                return true;
            case 1:
                CRegDataConv::ParseScheduleA(st_.schedule, rec);
                return true;
            case 2:
                CRegDataConv::ParseScheduleB(st_.schedule, rec);
                return true;
            case 7:
                // In modes other than 2 and 3, h007 is reported as not taken and is counted as
                // unknown.
                if (!ModeStoresExtras()) {
                    return false;
                }
                CRegDataConv::ParseEntryExit(st_.entryExit, rec);
                return true;
            case 8:
            case 9:
                // h008 and h009 fill part 0 or 1 of the terminal-order codes. The table order is
                // rebuilt from the whole terminal order after each one, so it is current whichever
                // record arrives last.
                CRegDataConv::ParseSignalCodes(n - 8, st_.signalTermOrder, rec);
                PermuteSignalCodesFromTerm(st_.signalTableOrder, st_.signalTermOrder);
                return true;
            default:
                // This case is reached for n = 3 to 6, which become special-day parts 0 to 3.
                CRegDataConv::ParseSpecialDays(n - 3, st_.specialDays, rec);
                return true;
        }
    }

    bool GuardDest(std::string_view key, const std::uint8_t* rec, bool& inRange) {
        // Only a key of four digits names a guard-destination record ("7abc" and "70x1" are nothing).
        const long long value = regrec::DecValue(key, -1);
        // Two keys feed each row: even k fills part A and odd k fills part B. Key 7005 gives k=5,
        // which means row 2, part B.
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
        // Keys 7010-7026 also carry the mail settings in their spare bytes.
        if (value == 7010) {
            CRegDataConv::ParseMailFlags(st_.mail, rec);
        } else if (value > 7010 && value <= 7026) {
            CRegDataConv::ParseMailText(static_cast<int>(value - 7011), st_.mail, rec);
        }
        return true;
    }

    bool Numbered(std::string_view key, const std::uint8_t* rec, bool& inRange) {
        const long long value = regrec::DecValue(key, -1);
        // A key containing a space is not taken even when DecValue yields a value.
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
                // Keys 8000 and 8001 fill patrol-group parts 0 and 1.
                CRegDataConv::ParsePatrolGroups(0, st_.patrolGroups.data(), rec);
                return true;
            case 8001:
                CRegDataConv::ParsePatrolGroups(1, st_.patrolGroups.data(), rec);
                return true;
            default:
                break;
        }
        // Each record carries four tenant groups starting at 4*(value-8002). Key 8005 starts at
        // group 12.
        if (value >= 8002 && value <= 8017) {
            CRegDataConv::ParseTenantGroups(static_cast<int>(4 * (value - 8002)), st_.tenantGroups.data(),
                                            rec);
            return true;
        }
        if (value >= 4000 && value <= 4009) {
            // Each record fills two mail rows starting at 2*(value-4000). Key 4003 starts at row
            // 6.
            CRegDataConv::ParseMailAddresses(static_cast<int>(2 * (value - 4000)), st_.mailRows.data(), rec);
            return true;
        }
        if (value == 6000) {
            CRegDataConv::ParseLineSpecial(st_.lineSpecial, rec);
            return true;
        }
        if (value >= 6001 && value <= 6006) {
            // Keys 6001 to 6006 pass 1 to 6 as the part number.
            CRegDataConv::ParseMailEventFlags(static_cast<int>(value - 6000), st_.mailRows.data(), rec);
            return true;
        }
        if (value == 6007 || value == 6008) {
            (value == 6007 ? CRegDataConv::ParseOutputDestsLow : CRegDataConv::ParseOutputDestsHigh)(
                st_.outputDests, rec);
            return true;
        }
        if (value >= 9000 && value <= 9014) {
            // Keys 9000 to 9014 are the terminal's own inputs, rows 0 to 14.
            CRegDataConv::ParseInputChannel(st_.ownInputs[static_cast<std::size_t>(value - 9000)], rec);
            return true;
        }
        (void)inRange;
        // A number no case matches leaves `inRange` true, so it counts as unknown.
        return false;
    }

    ImportStaging& st_;
};

// The store phase. Each step returns false at the first write that fails; the caller's transaction then
// undoes everything.
class Store {
  public:
    // `now_` is formatted once, so every row stamped in this run carries the same UPDATE and
    // READDATE text.
    Store(ImportStaging& st, std::string termId)
        : st_(st), termId_(std::move(termId)), now_(FormatNowCompact()) {}

    bool Run() const {
        // Because `&&` stops at the first false, the steps run in the written order and none runs
        // after a failure. CardCount comes after both card steps, and the device steps read the
        // configuration staged for DeviceConfig.
        return DeviceConfig() && Basic() && LineSpecial() && OutputDests() && MailRows() && GuardDests() &&
               Groups() && OwnChannels() && ExpansionInputs() && InputDevOutputs() && OutputDevOutputs() &&
               Controllers() && Cameras() && CustomerCards() && StaffCards() && CardCount() && UnlockPins() &&
               SignalCodes() && ModeExtras();
    }

  private:
    // Any row type passed in needs TERM_ID, UPDATE and READDATE members. The term ID and both
    // times are set together.
    template <class Rec>
    void Stamp(Rec& r) const {
        r.TERM_ID = termId_;
        r.UPDATE = now_;
        r.READDATE = now_;
    }

    bool DeviceConfig() const {
        Stamp(st_.deviceConfig);
        // Only a result of exactly 1 counts as success here and in every other table call below.
        return CTermConstructTable().UpdateRecord(st_.deviceConfig) == 1;
    }

    bool Basic() const {
        Stamp(st_.basic);
        return CKihonTable().WriteRecord(&st_.basic) == 1;
    }

    bool LineSpecial() const {
        Stamp(st_.lineSpecial);
        return CTokKaisenTable().WriteRecord(&st_.lineSpecial) == 1;
    }

    bool OutputDests() const {
        Stamp(st_.outputDests);
        return CTokuteiOutTable().WriteRecord(&st_.outputDests) == 1;
    }

    bool MailRows() const {
        const CTokMailTable table;
        // Every mail row is written, whether or not a record filled it. MAIL_NO is the 1-based
        // position.
        for (std::size_t i = 0; i < st_.mailRows.size(); ++i) {
            TOKMAIL_REC& r = st_.mailRows[i];
            Stamp(r);
            r.MAIL_NO = static_cast<std::uint8_t>(i + 1);
            if (table.WriteRecord(&r) != 1) {
                return false;
            }
        }
        return true;
    }

    bool GuardDests() const {
        const CKeibisakiTable table;
        // The table is emptied first, so only the rows inserted below remain.
        if (table.DeleteAll() != 1) {
            return false;
        }
        for (std::size_t p = 0; p < st_.guardDests.size(); ++p) {
            KEIBISAKI_REC& r = st_.guardDests[p];
            // Stamp has not run yet, so TERM_ID is still what the parser left. A row where it is
            // empty or all underscores is taken as not received and is skipped.
            std::string mark = r.TERM_ID;
            std::erase(mark, '_');
            if (mark.empty()) {
                continue;
            }
            Stamp(r);
            // The number is the row's 1-based position in two digits, so row 12 becomes "13".
            // Skipped rows leave gaps rather than shifting later numbers.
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
            // Patrol groups are always numbered by position, overwriting any parsed number.
            g.GRP_NO = static_cast<std::uint8_t>(i + 1);
            if (table.WriteRecord(CGroupTable::kJyunkai, &g) != 1) {
                return false;
            }
        }
        for (std::size_t i = 0; i < st_.tenantGroups.size(); ++i) {
            GRP_REC& g = st_.tenantGroups[i];
            Stamp(g);
            // A tenant group keeps a non-zero number it was parsed with.
            if (g.GRP_NO == 0) {
                g.GRP_NO = static_cast<std::uint8_t>(i + 1);
            }
            if (table.WriteRecord(CGroupTable::kTenanto, &g) != 1) {
                return false;
            }
        }
        return true;
    }

    // The terminal's own 15 inputs and 3 outputs, written whole (also the rows no record filled).
    bool OwnChannels() const {
        const CInputDevTable inputs;
        for (std::size_t i = 0; i < st_.ownInputs.size(); ++i) {
            INPUTDEV_REC& r = st_.ownInputs[i];
            Stamp(r);
            // Own channels use the fixed device ID "T01" with 1-based channel numbers.
            r.SOUCHI_ID = "T01";
            r.CHID = static_cast<std::uint8_t>(i + 1);
            if (inputs.WriteRecord(&r) != 1) {
                return false;
            }
        }
        const COutputDevTable outputs;
        for (std::size_t i = 0; i < st_.ownOutputs.size(); ++i) {
            OUTPUTDEV_REC& r = st_.ownOutputs[i];
            Stamp(r);
            r.SOUCHI_ID = "T01";
            r.CHID = static_cast<std::uint8_t>(i + 1);
            if (outputs.WriteRecord(&r) != 1) {
                return false;
            }
        }
        return true;
    }

    // Every channel of every expansion device is replaced by what arrived for the devices the received
    // configuration has.
    template <class Table, class Rec>
    static bool DeleteDevices(const Table& table, char letter, const std::string& termId) {
        // Device numbers 1 to 10 are fixed, so letter 'I' deletes I01 to I10. Each delete must
        // return 1.
        for (int d = 1; d <= 10; ++d) {
            Rec r;
            r.TERM_ID = termId;
            r.SOUCHI_ID = text::StrPrintf("%c%02d", letter, d);
            if (table.DeleteRecord(&r) != 1) {
                return false;
            }
        }
        return true;
    }

    bool ExpansionInputs() const {
        // Only devices flagged 1 in INDEVICE_UMU are written. Device d's channels start at n*d in
        // staging, and d=2 is written as "I03".
        if (!DeleteDevices<CInputDevTable, INPUTDEV_REC>(CInputDevTable(), 'I', termId_)) {
            return false;
        }
        constexpr std::size_t n = CInputDevTable::kDeviceChannels;
        for (std::size_t d = 0; d < ImportStaging::kInputDevices; ++d) {
            if (st_.deviceConfig.INDEVICE_UMU[d] == 1 &&
                CRegDataConv::WriteDeviceInputs(termId_, text::StrPrintf("I%02zu", d + 1),
                                                &st_.expansionInputs[n * d], now_) != 1) {
                return false;
            }
        }
        return true;
    }

    bool InputDevOutputs() const {
        // These outputs belong to the input devices, so they use 'I' IDs inside the output table.
        if (!DeleteDevices<COutputDevTable, OUTPUTDEV_REC>(COutputDevTable(), 'I', termId_)) {
            return false;
        }
        constexpr std::size_t n = COutputDevTable::kInputDevContacts;
        for (std::size_t d = 0; d < ImportStaging::kInputDevices; ++d) {
            if (st_.deviceConfig.INDEVICE_UMU[d] == 1 &&
                CRegDataConv::WriteDeviceOutputs(static_cast<int>(n), termId_,
                                                 text::StrPrintf("I%02zu", d + 1),
                                                 &st_.inputDevOutputs[n * d], now_) != 1) {
                return false;
            }
        }
        return true;
    }

    bool OutputDevOutputs() const {
        if (!DeleteDevices<COutputDevTable, OUTPUTDEV_REC>(COutputDevTable(), 'O', termId_)) {
            return false;
        }
        constexpr std::size_t n = COutputDevTable::kOutputDevContacts;
        for (std::size_t d = 0; d < ImportStaging::kOutputDevices; ++d) {
            if (st_.deviceConfig.OUTDEVICE_UMU[d] == 1 &&
                CRegDataConv::WriteDeviceOutputs(static_cast<int>(n), termId_,
                                                 text::StrPrintf("O%02zu", d + 1),
                                                 &st_.outputDevOutputs[n * d], now_) != 1) {
                return false;
            }
        }
        return true;
    }

    // Controllers the received configuration does not have are dropped, also when their records arrived.
    bool Controllers() const {
        // First every area index from 1 to the array size is deleted. Then only the controllers
        // whose CARDREADER_UMU flag is 1 are inserted.
        const CCardDevTable table;
        for (std::size_t i = 0; i < st_.controllers.size(); ++i) {
            CARDDEV_REC r;
            r.TERM_ID = termId_;
            r.ERIA_IDX = static_cast<std::uint8_t>(i + 1);
            if (table.DeleteRecord(&r) != 1) {
                return false;
            }
        }
        for (std::size_t i = 0; i < st_.controllers.size(); ++i) {
            if (st_.deviceConfig.CARDREADER_UMU[i] != 1) {
                continue;
            }
            CARDDEV_REC& r = st_.controllers[i];
            Stamp(r);
            r.ERIA_IDX = static_cast<std::uint8_t>(i + 1);
            if (table.InsertRecord(&r) != 1) {
                return false;
            }
        }
        return true;
    }

    bool Cameras() const {
        Stamp(st_.cameras);
        return CCameraDevInfoTable().WriteRecord(&st_.cameras) == 1;
    }

    // The first `count` staged cards, at most the table's size; cards without a serial number are passed
    // over.
    template <class Rec, std::size_t N, class Write>
    bool WriteCards(std::array<Rec, N>& cards, int count, Write write, bool* anyUnnumbered = nullptr) const {
        // Clamps the count. A count of -5 writes nothing, and a count larger than N writes N
        // cards.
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
            // This check compiles only for card types that have CARDREG_NO. It runs after a
            // successful write, so only cards actually written can raise the flag.
            if constexpr (requires { card.CARDREG_NO; }) {
                if (anyUnnumbered != nullptr && card.CARDREG_NO == 0) {
                    *anyUnnumbered = true;
                }
            }
        }
        return true;
    }

    // The cards are written without their counts, which CardCount takes from the rows once after them.
    bool CustomerCards() const {
        const CCardTable table(CardCountUpkeep::ByCaller);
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
        // The read fills the array and returns n, the number of rows renumbered below. The number
        // is the 1-based position in the order read.
        auto cards = std::make_unique<std::array<KOKYAKU_CARD_REC, CCardTable::kMaxKokyakuCards>>();
        (*cards)[0].TERM_ID = termId_;
        const int n = table.ReadAllKokyakuCards(*cards, 0);
        for (int i = 0; i < n; ++i) {
            KOKYAKU_CARD_REC& c = (*cards)[static_cast<std::size_t>(i)];
            c.CARDREG_NO = i + 1;
            // A refused write ends the renumbering quietly; the import's result is not affected.
            if (table.WriteKokyakuCard(&c) != 1) {
                return;
            }
        }
    }

    bool StaffCards() const {
        const CCardTable table(CardCountUpkeep::ByCaller);
        // The order is: delete patrol cards, write them, delete maintenance cards, write them. A
        // failure stops the chain, so later lists are left untouched.
        return table.DeleteAllJyunkaiCards(termId_) == 1 &&
               WriteCards(st_.patrolCards, st_.cardCount.JYUNKAI_CNT,
                          [&](const JYUNKAI_CARD_REC& c) { return table.WriteJyunkaiCard(&c) == 1; }) &&
               table.DeleteAllHosyuCards(termId_) == 1 &&
               WriteCards(st_.maintCards, st_.cardCount.HOSYU_CNT,
                          [&](const HOSYU_CARD_REC& c) { return table.WriteHosyuCard(&c) == 1; });
    }

    // The counts are the cards stored, which can be fewer than the card-count record says: a card without a
    // serial number is passed over, a repeated serial number is one card, and in modes 2 and 3 a card the
    // table refuses ends its list.
    bool CardCount() const {
        // The received count row is stored first. RecountCards then sets the counts from the
        // stored card rows.
        Stamp(st_.cardCount);
        const CCardTable table;
        return table.WriteCardCount(&st_.cardCount) == 1 && table.RecountCards(termId_) == 1;
    }

    bool UnlockPins() const {
        const CKaijyoAnshoTable table;
        for (std::size_t e = 0; e < st_.unlockPins.size(); ++e) {
            KAIJYOANSHO_REC& r = st_.unlockPins[e];
            // An area whose name is empty or starts with '_' is reset by InitRecord before it is
            // stamped. ERIA_NO is always the 1-based position.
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

    // Without a signal-code record the terminal gets the default codes.
    bool SignalCodes() const {
        SIGNAL_REC& r = st_.signalTableOrder;
        // Only the first code is checked to decide whether a record arrived.
        if (r.SIGNAL_CODE[0].empty()) {
            CSignalTable().InitRecord(&r);
        }
        Stamp(r);
        return CSignalTable().WriteRecord(&r) == 1;
    }

    // Modes 2 and 3 only, without stamps: LAN, schedule, special days, entry/exit and mail settings.
    bool ModeExtras() const {
        if (!ModeStoresExtras()) {
            return true;
        }
        // Only the term ID is set. The five writes run in order and stop at the first failure.
        st_.address.TERM_ID = termId_;
        st_.schedule.TERM_ID = termId_;
        st_.specialDays.TERM_ID = termId_;
        st_.entryExit.TERM_ID = termId_;
        st_.mail.TERM_ID = termId_;
        return CAddressTable().WriteRecord(&st_.address) == 1 &&
               CScheduleTable().WriteRecord(&st_.schedule) == 1 &&
               CTokuteibiTable().WriteRecord(&st_.specialDays) == 1 &&
               CNyutaiTable().WriteRecord(&st_.entryExit) == 1 && CMailTable().WriteRecord(&st_.mail) == 1;
    }

    ImportStaging& st_;
    const std::string termId_;
    const std::string now_;
};

}  // namespace

// Returns 1 when every row was stored and committed, and 0 for a refused term ID, a failed step or
// an SQL error. The tally is optional.
int CRegDataConv::ImportRegRecords(std::string_view termId, regrec::ConstSlots slots,
                                   RegImportTally* tally) const {
    RegImportTally count;
    // The received ID names the terminal's database file and keys every row: one that could not is refused
    // before anything is touched.
    if (!DbPaths::IsValidTermId(termId)) {
        WriteDebugLog("受信データ取込 端末ID不正", 0);
        return 0;
    }
    // All rows are staged first, so no table is touched until every slot has been parsed.
    auto st = std::make_unique<ImportStaging>();
    Dispatcher dispatcher(*st);
    // Only parsed keys are recorded. A repeated key is still parsed again into the same staged
    // row, and it also counts as parsed.
    std::set<std::string, std::less<>> seen;
    for (const regrec::Slot& slot : slots) {
        if (IsEmptySlot(slot)) {
            continue;
        }
        const std::string_view key = regrec::SlotKey(slot);
        bool inRange = true;
        if (!dispatcher.Dispatch(key, slot.data(), inRange)) {
            // Which counter is raised depends on how Dispatch set `inRange`: unknown key or number
            // out of range.
            ++(inRange ? count.unknown : count.outOfRange);
            continue;
        }
        ++count.parsed;
        if (!seen.emplace(key).second) {
            ++count.repeated;
        }
    }
    // Runs once after the walk, when every mail text part that arrived has been parsed.
    CRegDataConv::FinishMailTexts(st->mail);
    // The tally is filled before storing, so the caller gets the counts even when the store fails.
    if (tally != nullptr) {
        *tally = count;
    }
    WriteDebugLog("受信データ取込 レコード:%d 対象外:%d 範囲外:%d 重複:%d", 4, count.parsed, count.unknown,
                  count.outOfRange, count.repeated);

    try {
        TableTransaction transaction(*TermConn);
        // Returning here leaves the try block without Commit.
        if (!Store(*st, std::string(termId)).Run()) {
            return 0;
        }
        transaction.Commit();
    } catch (const sql::Error&) {
        // An SQL error from any step is reported and gives 0.
        ReportAdoErrors(TermConn);
        return 0;
    }
    // The cache is updated only after a commit, and it takes the whole staged array, including
    // rows the store skipped.
    GuardDestCache = st->guardDests;
    return 1;
}
