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
#include "db/tables/CAddressTable.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CDspDevTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"
#include "db/tables/COutputDevTable.h"
#include "db/tables/CScheduleTable.h"
#include "db/tables/CSignalTable.h"
#include "db/tables/CTokKaisenTable.h"
#include "db/tables/CTokMailTable.h"
#include "db/tables/CTokuteiOutTable.h"
#include "db/tables/CTokuteibiTable.h"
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

    // Fills the database of a newly registered terminal `destId` (created with its default rows) with the
    // registration data of `sourceId`, under the new ID, tenant, name and terminal mode: the basic data
    // takes all four, as the terminal list holds them. The source is read whole first; the destination is
    // written in one transaction, so a failed copy leaves it as it was. Refuses IDs that cannot name a
    // terminal and a copy onto itself. *guardFlag := 1 when the copy failed because no guard-destination
    // number was left for the destination's own one. 1 copied, 0 failed; TermConn is closed on return.
    int CopyTermData(std::string_view sourceId, std::string_view destId, std::string_view destTenantId,
                     std::string_view destName, int destMode, int* guardFlag) const;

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

    // Mail addresses (4000 + n: rows 2n and 2n + 1, blank-filled), line special data (6000), mail flags per
    // event (6000 + k, k 1-6) and output destinations per event (6007, 6008; false when a destination does
    // not fit its field).
    static void BuildMailAddresses(int row, int key, const TOKMAIL_REC* rows, std::uint8_t* record);
    static void ParseMailAddresses(int row, TOKMAIL_REC* rows, const std::uint8_t* record);
    static void BuildLineSpecial(const TOKKAISEN_REC& row, std::uint8_t* record);
    static void ParseLineSpecial(TOKKAISEN_REC& row, const std::uint8_t* record);
    static void BuildMailEventFlags(int k, const TOKMAIL_REC* rows, std::uint8_t* record);
    static void ParseMailEventFlags(int k, TOKMAIL_REC* rows, const std::uint8_t* record);
    static bool BuildOutputDestsLow(const TOKUTEI_OUT_REC& row, std::uint8_t* record);
    static bool BuildOutputDestsHigh(const TOKUTEI_OUT_REC& row, std::uint8_t* record);
    static void ParseOutputDestsLow(TOKUTEI_OUT_REC& row, const std::uint8_t* record);
    static void ParseOutputDestsHigh(TOKUTEI_OUT_REC& row, const std::uint8_t* record);

    // The mail settings in bytes 92-111 of keys 7010 (numbers) and 7011-7026 (piece 0-15: text piece / 2,
    // its bytes 1-20 or 21-40) of records already built. A received piece of only '_' changes nothing.
    static void BuildMailFlags(const MAIL_REC& mail, std::uint8_t* record);
    static void ParseMailFlags(MAIL_REC& mail, const std::uint8_t* record);
    static void BuildMailText(int piece, const MAIL_REC& mail, std::uint8_t* record);
    static void ParseMailText(int piece, MAIL_REC& mail, const std::uint8_t* record);
    // After the last piece: the texts read out of the bytes the pieces were laid into.
    static void FinishMailTexts(MAIL_REC& mail);

    // Input channels (9000-9014 own, b000-f059 expansion) and output contacts (kind 0 g own, 1 i, 2 j). The
    // input builders are false when an alarm output reference does not fit its field.
    static bool BuildOwnInput(int key, const INPUTDEV_REC& row, std::uint8_t* record);
    static bool BuildExpansionInput(std::string_view key, const INPUTDEV_REC& row, std::uint8_t* record);
    static void ParseInputChannel(INPUTDEV_REC& row, const std::uint8_t* record);
    static void BuildOutputContact(int kind, std::string_view key, const OUTPUTDEV_REC& row,
                                   std::uint8_t* record);
    static void ParseOutputContact(OUTPUTDEV_REC& row, const std::uint8_t* record);
    // Store the received channels of one device (30 inputs; `count` outputs) and a default row for every
    // channel number that did not arrive. 1 all written, 0 a write failed.
    static int WriteDeviceInputs(std::string_view termId, std::string_view device, INPUTDEV_REC* rows,
                                 const std::string& now);
    static int WriteDeviceOutputs(int count, std::string_view termId, std::string_view device,
                                  OUTPUTDEV_REC* rows, const std::string& now);

    // Access controllers (k, l, m), display devices (n, sent only) and cameras (o000).
    static void BuildAccessCtrlK(std::string_view key, const CARDDEV_REC& row, std::uint8_t* record);
    static void BuildAccessCtrlL(std::string_view key, const CARDDEV_REC& row, std::uint8_t* record);
    static void BuildAccessCtrlM(std::string_view key, const CARDDEV_REC& row, std::uint8_t* record);
    static void ParseAccessCtrlK(CARDDEV_REC& row, const std::uint8_t* record);
    static void ParseAccessCtrlL(CARDDEV_REC& row, const std::uint8_t* record);
    static void ParseAccessCtrlM(CARDDEV_REC& row, const std::uint8_t* record);
    static void BuildDisplayDevLow(std::string_view key, const DSPDEV_REC& row, std::uint8_t* record);
    static void BuildDisplayDevHigh(std::string_view key, const DSPDEV_REC& row, std::uint8_t* record);
    static void BuildCameras(const CAMERA_DEVINFO_REC& row, std::uint8_t* record);
    static void ParseCameras(CAMERA_DEVINFO_REC& row, const std::uint8_t* record);

    // LAN settings (h000), schedule (h001, h002), special days (h003 + part, 15 days each), entry/exit
    // (h007) and signal codes in the terminal's order (h008 slots 1-25, h009 slots 26-48).
    static void BuildNetwork(std::string_view key, const ADDRESS_REC& row, std::uint8_t* record);
    static void ParseNetwork(ADDRESS_REC& row, const std::uint8_t* record);
    static void BuildScheduleA(std::string_view key, const SCHEDULE_REC& row, std::uint8_t* record);
    static void BuildScheduleB(std::string_view key, const SCHEDULE_REC& row, std::uint8_t* record);
    static void ParseScheduleA(SCHEDULE_REC& row, const std::uint8_t* record);
    static void ParseScheduleB(SCHEDULE_REC& row, const std::uint8_t* record);
    static void BuildSpecialDays(std::string_view key, int part, const TOKUTEIBI_REC& row,
                                 std::uint8_t* record);
    static void ParseSpecialDays(int part, TOKUTEIBI_REC& row, const std::uint8_t* record);
    static void BuildEntryExit(std::string_view key, const NYUTAI_REC& row, std::uint8_t* record);
    static void ParseEntryExit(NYUTAI_REC& row, const std::uint8_t* record);
    static void BuildSignalCodesA(const SIGNAL_REC& termOrder, std::uint8_t* record);
    static void BuildSignalCodesB(const SIGNAL_REC& termOrder, std::uint8_t* record);
    // `part` 0 for h008, 1 for h009.
    static void ParseSignalCodes(int part, SIGNAL_REC& termOrder, const std::uint8_t* record);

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

  private:
    static bool BuildInput(std::string_view key, char letter, const INPUTDEV_REC& row, std::uint8_t* record);
    static void BuildSignalCodes(int part, const SIGNAL_REC& termOrder, std::uint8_t* record);
};

// The signal codes between the table's order and the terminal's slot order (a permutation of 1-48); TERM_ID
// and the stamps are copied as they are.
void PermuteSignalCodesToTerm(const SIGNAL_REC& tableOrder, SIGNAL_REC& termOrder);
void PermuteSignalCodesFromTerm(SIGNAL_REC& tableOrder, const SIGNAL_REC& termOrder);
