// The conversion between a terminal's database and its registration records: the export fills the record
// slots of a registration write, the import stores the records of a registration read. Both work on the
// terminal database that TermConn is connected to, on the user-interface thread. The builders and parsers
// of the single keys are public so that each layout can be checked byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/CDbAccess.h"
#include "db/TermConstructRec.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "regdata/RegRecord.h"

// What an import's walk over the slots found besides the records it parsed. Slots that are all zero bytes
// are empty and not counted.
struct RegImportTally {
    int parsed = 0;      // records handed to a parser
    int unknown = 0;     // keys no parser takes (also keys of records the terminal only receives)
    int outOfRange = 0;  // keys of a known family whose number lies outside its table
    int repeated = 0;    // keys met a second time (the later record wins)
};

class CRegDataConv : public CDbAccess {
  public:
    CRegDataConv() = default;

    // Stores every received record under `termId` (which replaces any terminal ID a record carries). All
    // tables are written in one transaction: 1 when every table was written; 0 when a write failed or the
    // terminal ID cannot name a terminal, and then the database is exactly as it was. Leaves the received
    // guard destinations in GuardDestCache.
    int ImportRegRecords(std::string_view termId, regrec::ConstSlots slots,
                         RegImportTally* tally = nullptr) const;

    // Clears all slots and places the terminal's records in slots 0 to n−1; *count := n. 1 when every table
    // could be read; 0 when a read failed (the slots are cleared again and the count is not set: nothing of a
    // half-built image can be sent). Leaves the terminal's cards in the three card caches.
    int ExportRegRecords(std::string_view termId, regrec::Slots slots, int* count) const;

    // Device configuration (keys 0000-0002) and basic data (1000, 2000, 2001, 3000, 3001, 5000). A builder
    // fills a whole slot (128 bytes); a parser stores only the fields its key carries.
    static void BuildDeviceConfigA(const TERMCONSTRUCT_REC& row, std::uint8_t* record);
    static void BuildDeviceConfigB(const TERMCONSTRUCT_REC& row, std::uint8_t* record);
    static void BuildDeviceConfigC(const TERMCONSTRUCT_REC& row, std::uint8_t* record);
    static void ParseDeviceConfigA(TERMCONSTRUCT_REC& row, const std::uint8_t* record);
    static void ParseDeviceConfigB(TERMCONSTRUCT_REC& row, const std::uint8_t* record);
    static void ParseDeviceConfigC(TERMCONSTRUCT_REC& row, const std::uint8_t* record);
    // Byte 98 is the session's terminal mode (Settings.PcMode), not the row's PD_UMU.
    static void BuildBasicData(const KIHON_REC& row, std::uint8_t* record);
    static void BuildReportDestAC(const KIHON_REC& row, std::uint8_t* record);
    static void BuildReportDestDE(const KIHON_REC& row, std::uint8_t* record);
    static void BuildAnswerNumbersA(const KIHON_REC& row, std::uint8_t* record);
    static void BuildAnswerNumbersB(const KIHON_REC& row, std::uint8_t* record);
    static void BuildLineOptions(const KIHON_REC& row, std::uint8_t* record);
    static void ParseBasicData(KIHON_REC& row, const std::uint8_t* record);
    static void ParseReportDestAC(KIHON_REC& row, const std::uint8_t* record);
    static void ParseReportDestDE(KIHON_REC& row, const std::uint8_t* record);
    static void ParseAnswerNumbersA(KIHON_REC& row, const std::uint8_t* record);
    static void ParseAnswerNumbersB(KIHON_REC& row, const std::uint8_t* record);
    static void ParseLineOptions(KIHON_REC& row, const std::uint8_t* record);

    // Guard destinations (7000 + 2p part A, 7001 + 2p part B) and groups (8000, 8001 patrol; 8002-8017
    // tenant).
    static void BuildGuardDestA(int key, const KEIBISAKI_REC& row, std::uint8_t* record);
    // False when an output reference does not fit its field (the record is not to be sent).
    static bool BuildGuardDestB(int key, const KEIBISAKI_REC& row, std::uint8_t* record);
    static void ParseGuardDestA(KEIBISAKI_REC& row, const std::uint8_t* record);
    static void ParseGuardDestB(KEIBISAKI_REC& row, const std::uint8_t* record);
    // `rows` points at the 8 patrol rows; `first` is 0, 4, ..., 60 of the 64 tenant rows.
    static void BuildPatrolGroupsLow(const GRP_REC* rows, std::uint8_t* record);
    static void BuildPatrolGroupsHigh(const GRP_REC* rows, std::uint8_t* record);
    static void BuildTenantGroups(int key, int first, const GRP_REC* rows, std::uint8_t* record);
    // `high` 0 for key 8000 (rows 1-4), 1 for 8001 (rows 5-8); `rows` the 8 staged patrol rows.
    static void ParsePatrolGroups(int high, GRP_REC* rows, const std::uint8_t* record);
    // `first` is 4k for key 8002 + k; `rows` the 64 staged tenant rows.
    static void ParseTenantGroups(int first, GRP_REC* rows, const std::uint8_t* record);

    // Card counts (p000), customer cards (q000-t231), patrol and master cards (u, two a record), maintenance
    // cards (v, two a record) and unlock PINs (w000-w099). `count` is the number of cards the record carries
    // (1 or 2); the customer card's registration number travels in modes 2 and 3 only (Settings.PcMode).
    static void BuildCardCount(const CARDCOUNT_REC& row, std::uint8_t* record);
    static void BuildCustomerCard(std::string_view key, const KOKYAKU_CARD_REC& card, std::uint8_t* record);
    static void BuildPatrolCards(std::string_view key, const JYUNKAI_CARD_REC* cards, std::uint8_t* record,
                                 int count);
    static void BuildMaintCards(std::string_view key, const HOSYU_CARD_REC* cards, std::uint8_t* record,
                                int count);
    static void BuildUnlockPins(std::string_view key, const KAIJYOANSHO_REC& row, std::uint8_t* record);
    static void ParseCardCount(CARDCOUNT_REC& row, const std::uint8_t* record);
    static void ParseCustomerCard(KOKYAKU_CARD_REC& card, const std::uint8_t* record);
    // Fills cards[0] and cards[1].
    static void ParseStaffCards(JYUNKAI_CARD_REC* cards, const std::uint8_t* record);
    static void ParseUnlockPins(KAIJYOANSHO_REC& row, const std::uint8_t* record);

    // Output reference of a contact: device ID and contact number, the number raised by 30 on the way.
    // Empty: 5 '_' stay; '_' first: copied; otherwise "%-3.3s%02d". False (nothing written) when the raised
    // number does not fit two digits.
    static bool PutOutputRef(std::uint8_t* at, const std::string& ref);
    static std::string GetOutputRef(const std::uint8_t* at);
};
