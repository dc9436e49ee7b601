// The copy of one terminal's registration data into a newly registered terminal: every table of the source
// read into memory, then written under the new terminal's ID in one transaction on its database.
#include <algorithm>
#include <cctype>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "db/CTermConstructTable.h"
#include "db/DbPaths.h"
#include "db/tables/TableTransaction.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"
#include "regdata/CardHex.h"

namespace {

// Everything read from the source terminal.
struct SourceData {
    // Read first, because its INDEVICE_UMU and OUTDEVICE_UMU flags choose the expansion blocks to
    // read; it is written back over the destination's row with UpdateRecord.
    TERMCONSTRUCT_REC config;
    // An empty TERM_ID marks the end of the rows read; guards[0] is cleared when the source has
    // none, so the writer inserts none of them.
    std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> guards{};
    std::array<GRP_REC, CGroupTable::kMaxJyunkaiGroups> patrolGroups{};
    std::array<GRP_REC, CGroupTable::kMaxTenantoGroups> tenantGroups{};
    std::array<INPUTDEV_REC, CInputDevTable::kTermChannels> ownInputs{};
    std::array<OUTPUTDEV_REC, COutputDevTable::kTermContacts> ownOutputs{};
    std::vector<INPUTDEV_REC> expansionInputs;    // 30 per present input expansion device, in device order
    std::vector<OUTPUTDEV_REC> inputDevOutputs;   // 6 per present input expansion device
    std::vector<OUTPUTDEV_REC> outputDevOutputs;  // 15 per present output expansion device
    // Its TERM_ID is cleared when the source has no camera row, and the writer then skips it.
    CAMERA_DEVINFO_REC cameras;
    std::array<CARDDEV_REC, CCardDevTable::kMaxRecords> controllers{};
    KIHON_REC basic;
    TOKUTEI_OUT_REC outputDests;
    std::array<TOKMAIL_REC, CTokMailTable::kMaxRecords> mailRows{};
    TOKKAISEN_REC lineSpecial;
    SIGNAL_REC signal;
    std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> pins{};
    CARDCOUNT_REC counts;
    // Each card vector is sized to what the source returned, which may differ from the counts row.
    std::vector<KOKYAKU_CARD_REC> customerCards;
    std::vector<JYUNKAI_CARD_REC> patrolCards;
    std::vector<HOSYU_CARD_REC> maintCards;
    SCHEDULE_REC schedule;
    TOKUTEIBI_REC specialDays;
    NYUTAI_REC entryExit;
    ADDRESS_REC address;
    MAIL_REC mail;
};

// A block of device channels read into the end of `rows`.
template <class Table, class Rec>
bool ReadBlock(const Table& table, const std::string& termId, const std::string& device, std::size_t size,
               std::vector<Rec>& rows) {
    // New rows are appended after any earlier block, so several devices share one vector in the
    // order they were read.
    const std::size_t at = rows.size();
    rows.resize(at + size);
    // Only the block's first row carries the key, and ReadAllRecords sees just the block's `size`
    // rows.
    rows[at].TERM_ID = termId;
    rows[at].SOUCHI_ID = device;
    // Any value but 1 fails the whole copy.
    return table.ReadAllRecords(std::span(rows).subspan(at, size)) == 1;
}

// The cards of one kind the source holds, by serial number: every one there is, whatever the source's count
// says, so that a count out of step neither drops a card nor makes one up. A kind counted without a single
// card fails the copy, as does a failed read.
template <class Rec, class Read>
bool ReadCards(const std::string& id, std::int16_t counted, std::size_t max, std::vector<Rec>& cards,
               Read&& read) {
    // cards[0] carries the terminal ID as the key; the reader is handed all `max` elements and
    // returns how many it filled.
    cards.resize(max);
    cards[0].TERM_ID = id;
    const int n = read(std::span<Rec>(cards));
    // Counted 3 with 5 read keeps 5; counted 0 with 0 read keeps none; counted 2 with 0 read
    // fails.
    if (n < 0 || (n == 0 && counted > 0)) {
        return false;
    }
    cards.resize(static_cast<std::size_t>(n));
    return true;
}

bool ReadSource(const std::string& id, SourceData& s) {
    // A missing config row ends the read at once, since the device blocks cannot be chosen without
    // it.
    s.config.TERM_ID = id;
    if (CTermConstructTable().ReadRecord(s.config) != 1) {
        return false;
    }
    s.guards[0].TERM_ID = id;
    const int guards = CKeibisakiTable().ReadAllRecords(s.guards);
    if (guards < 0) {
        return false;
    }
    if (guards == 0) {
        s.guards[0].TERM_ID.clear();
    }
    const CGroupTable groups;
    s.patrolGroups[0].TERM_ID = id;
    // The group reads' results are not checked; the writer writes only elements with a non-zero
    // GRP_NO.
    groups.ReadAllRecords(CGroupTable::kJyunkai, s.patrolGroups);
    s.tenantGroups[0].TERM_ID = id;
    groups.ReadAllRecords(CGroupTable::kTenanto, s.tenantGroups);

    const CInputDevTable inputs;
    const COutputDevTable outputs;
    s.ownInputs[0].TERM_ID = id;
    // Own channels are read under the device ID "T01".
    s.ownInputs[0].SOUCHI_ID = "T01";
    if (inputs.ReadAllRecords(s.ownInputs) != 1) {
        return false;
    }
    s.ownOutputs[0].TERM_ID = id;
    s.ownOutputs[0].SOUCHI_ID = "T01";
    if (outputs.ReadAllRecords(s.ownOutputs) != 1) {
        return false;
    }
    // Devices 1-10 become "I01"-"I10" and "O01"-"O10" and only those flagged 1 are read: flags for
    // devices 2 and 5 read "I02" and then "I05".
    for (std::size_t d = 0; d < 10; ++d) {
        if (s.config.INDEVICE_UMU[d] == 1 && !ReadBlock(inputs, id, text::StrPrintf("I%02zu", d + 1),
                                                        CInputDevTable::kDeviceChannels, s.expansionInputs)) {
            return false;
        }
    }
    for (std::size_t d = 0; d < 10; ++d) {
        if (s.config.INDEVICE_UMU[d] == 1 &&
            !ReadBlock(outputs, id, text::StrPrintf("I%02zu", d + 1), COutputDevTable::kInputDevContacts,
                       s.inputDevOutputs)) {
            return false;
        }
    }
    for (std::size_t d = 0; d < 10; ++d) {
        if (s.config.OUTDEVICE_UMU[d] == 1 &&
            !ReadBlock(outputs, id, text::StrPrintf("O%02zu", d + 1), COutputDevTable::kOutputDevContacts,
                       s.outputDevOutputs)) {
            return false;
        }
    }
    s.cameras.TERM_ID = id;
    // A failed camera read is not an error.
    if (CCameraDevInfoTable().ReadRecord(&s.cameras) != 1) {
        s.cameras.TERM_ID.clear();  // the destination keeps its own camera row
    }
    s.controllers[0].TERM_ID = id;
    const int controllers = CCardDevTable().ReadAllRecords(s.controllers);
    if (controllers < 0) {
        return false;
    }
    if (controllers == 0) {
        s.controllers[0].TERM_ID.clear();
    }
    s.basic.TERM_ID = id;
    s.outputDests.TERM_ID = id;
    s.mailRows[0].TERM_ID = id;
    s.lineSpecial.TERM_ID = id;
    s.signal.TERM_ID = id;
    s.pins[0].TERM_ID = id;
    s.counts.TERM_ID = id;
    // All six reads must return 1; the first that does not ends the read.
    if (CKihonTable().ReadRecord(&s.basic) != 1 || CTokuteiOutTable().ReadRecord(&s.outputDests) != 1 ||
        CTokMailTable().ReadAllRecords(s.mailRows) != 1 ||
        CTokKaisenTable().ReadRecord(&s.lineSpecial) != 1 || CSignalTable().ReadRecord(&s.signal) != 1 ||
        CKaijyoAnshoTable().ReadAllRecords(s.pins) != 1) {
        return false;
    }
    const CCardTable cards;
    // The counts are read before the cards because ReadCards uses them to tell an empty kind from
    // a failed one.
    if (cards.ReadCardCount(&s.counts) != 1) {
        return false;
    }
    if (!ReadCards(id, s.counts.KOKYAKU_CNT, CCardTable::kMaxKokyakuCards, s.customerCards,
                   [&](auto recs) { return cards.ReadAllKokyakuCards(recs, 0); }) ||
        !ReadCards(
            id, s.counts.JYUNKAI_CNT, CCardTable::kMaxJyunkaiCards, s.patrolCards,
            [&](auto recs) { return cards.ReadAllJyunkaiCards(CCardTable::kAllJyunkaiKinds, recs); }) ||
        !ReadCards(id, s.counts.HOSYU_CNT, CCardTable::kMaxHosyuCards, s.maintCards,
                   [&](auto recs) { return cards.ReadAllHosyuCards(recs); })) {
        return false;
    }
    // Rows the source lacks are written from their empty records all the same.
    const auto read = [&](auto& rec, auto&& fn) {
        rec.TERM_ID = id;
        if (fn(&rec) != 1) {
            rec.TERM_ID.clear();
        }
    };
    read(s.schedule, [](SCHEDULE_REC* r) { return CScheduleTable().ReadRecord(r); });
    read(s.specialDays, [](TOKUTEIBI_REC* r) { return CTokuteibiTable().ReadRecord(r); });
    read(s.entryExit, [](NYUTAI_REC* r) { return CNyutaiTable().ReadRecord(r); });
    read(s.address, [](ADDRESS_REC* r) { return CAddressTable().ReadRecord(r); });
    read(s.mail, [](MAIL_REC* r) { return CMailTable().ReadRecord(r); });
    return true;
}

class CopyWriter {
  public:
    CopyWriter(SourceData& s, std::string dest, std::string tenant, int* guardFlag)
        : s_(s), dest_(std::move(dest)), tenant_(std::move(tenant)), guardFlag_(guardFlag) {}

    // The steps run in this order and stop at the first failure; Extras' value is returned
    // unchanged, so a full run yields the mail write's result.
    int Run() {
        if (!Config() || !Cameras() || !Guards() || !Groups() || !OwnChannels() || !Blocks() ||
            !Controllers() || !Basic() || !Special() || !Pins() || !Cards()) {
            return 0;
        }
        return Extras();
    }

  private:
    template <class Rec>
    Rec& Dest(Rec& r) const {
        r.TERM_ID = dest_;
        return r;
    }

    // The config row is changed with UpdateRecord rather than written.
    bool Config() const { return CTermConstructTable().UpdateRecord(Dest(s_.config)) == 1; }

    bool Cameras() const {
        // A camera row cleared during the read is skipped, leaving the destination's own row.
        return s_.cameras.TERM_ID.empty() || CCameraDevInfoTable().WriteRecord(&Dest(s_.cameras)) == 1;
    }

    // The destination's guard destinations become the source's; unless one of them is the destination's own
    // tenant, its first guard destination is kept under the lowest number the source leaves free.
    bool Guards() const {
        const CKeibisakiTable table;
        std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> own{};
        own[0].TERM_ID = dest_;
        // The destination's rows are read before they are deleted so own[0] still holds its first
        // guard destination for the insert below.
        const int n = table.ReadAllRecords(own);
        if (n < 0) {
            return false;
        }
        for (int i = 0; i < n; ++i) {
            // DeleteRecord's results are not checked.
            table.DeleteRecord(&own[static_cast<std::size_t>(i)]);
        }
        bool ownTenant = false;
        // Source rows are inserted in order up to the first one with no TERM_ID.
        for (KEIBISAKI_REC& g : s_.guards) {
            if (g.TERM_ID.empty()) {
                break;
            }
            ownTenant = ownTenant || g.TENANTO_ID == tenant_;
            if (table.InsertRecord(&Dest(g)) != 1) {
                return false;
            }
        }
        if (ownTenant) {
            return true;
        }
        int free = 0;
        // p is the first position whose row is empty or whose number does not parse to p: numbers
        // "01", "02", "04" give 3, and "01", "02" followed by empty rows give 3 as well.
        for (int p = 1; p <= static_cast<int>(s_.guards.size()); ++p) {
            const KEIBISAKI_REC& g = s_.guards[static_cast<std::size_t>(p - 1)];
            if (g.TERM_ID.empty() || regrec::DecValue(g.KEIBISAKI_NO, -1) != p) {
                free = p;
                break;
            }
        }
        // When every position is taken in sequence there is no free number; guardFlag is set to 1
        // if given and the copy fails.
        if (free == 0) {
            if (guardFlag_ != nullptr) {
                *guardFlag_ = 1;
            }
            return false;
        }
        // own[0] is the destination's first row as read before the deletes, inserted again under
        // the free number in two digits, e.g. 3 as "03".
        KEIBISAKI_REC& first = own[0];
        first.TERM_ID = dest_;
        first.KEIBISAKI_NO = text::StrPrintf("%02d", free);
        return table.InsertRecord(&first) == 1;
    }

    // Elements no source row filled carry no number and are left out.
    bool Groups() const {
        const CGroupTable table;
        for (GRP_REC& g : s_.patrolGroups) {
            // Only elements with a non-zero GRP_NO are written.
            if (g.GRP_NO != 0 && table.WriteRecord(CGroupTable::kJyunkai, &Dest(g)) != 1) {
                return false;
            }
        }
        for (GRP_REC& g : s_.tenantGroups) {
            if (g.GRP_NO != 0 && table.WriteRecord(CGroupTable::kTenanto, &Dest(g)) != 1) {
                return false;
            }
        }
        return true;
    }

    bool OwnChannels() const {
        for (INPUTDEV_REC& r : s_.ownInputs) {
            // Elements with CHID 0 are skipped; own channels are updated, while expansion channels
            // below are written with WriteRecord.
            if (r.CHID != 0 && CInputDevTable().UpdateRecord(&Dest(r)) != 1) {
                return false;
            }
        }
        for (OUTPUTDEV_REC& r : s_.ownOutputs) {
            if (r.CHID != 0 && COutputDevTable().UpdateRecord(&Dest(r)) != 1) {
                return false;
            }
        }
        return true;
    }

    bool Blocks() const {
        for (INPUTDEV_REC& r : s_.expansionInputs) {
            if (r.CHID != 0 && CInputDevTable().WriteRecord(&Dest(r)) != 1) {
                return false;
            }
        }
        // Input-device contacts are written before output-device contacts, each in the order read.
        for (auto* rows : {&s_.inputDevOutputs, &s_.outputDevOutputs}) {
            for (OUTPUTDEV_REC& r : *rows) {
                if (r.CHID != 0 && COutputDevTable().WriteRecord(&Dest(r)) != 1) {
                    return false;
                }
            }
        }
        return true;
    }

    bool Controllers() const {
        for (CARDDEV_REC& r : s_.controllers) {
            // Writing stops at the first element with no TERM_ID, which is element 0 when the
            // source had no controllers.
            if (r.TERM_ID.empty()) {
                break;
            }
            if (CCardDevTable().InsertRecord(&Dest(r)) != 1) {
                return false;
            }
        }
        return true;
    }

    bool Basic() const {
        // The log shows the destination ID and the name the basic row now carries, then the
        // write's return value.
        WriteDebugLog("コピー開始 基本データ更新 ID:%s NAME:%s", 2, dest_.c_str(),
                      s_.basic.BUKKEN_NAME.c_str());
        const int ret = CKihonTable().WriteRecord(&Dest(s_.basic));
        WriteDebugLog("コピー開始 基本データ更新 結果 RET:%d ", 1, ret);
        return ret == 1;
    }

    bool Special() const {
        // Signal, output destinations, mail rows with a non-zero MAIL_NO and the line row are
        // written in that order.
        if (CSignalTable().WriteRecord(&Dest(s_.signal)) != 1 ||
            CTokuteiOutTable().WriteRecord(&Dest(s_.outputDests)) != 1) {
            return false;
        }
        for (TOKMAIL_REC& r : s_.mailRows) {
            if (r.MAIL_NO != 0 && CTokMailTable().WriteRecord(&Dest(r)) != 1) {
                return false;
            }
        }
        return CTokKaisenTable().WriteRecord(&Dest(s_.lineSpecial)) == 1;
    }

    bool Pins() const {
        for (KAIJYOANSHO_REC& r : s_.pins) {
            // Stops at the first element with no TERM_ID; the rows are updated, not inserted.
            if (r.TERM_ID.empty()) {
                break;
            }
            if (CKaijyoAnshoTable().UpdateRecord(&Dest(r)) != 1) {
                return false;
            }
        }
        return true;
    }

    // Cards of the general card modes get serial numbers of the new terminal; the others keep theirs. The
    // count row is the source's, its counts the cards written.
    bool Cards() const {
        // The table is built with CardCountUpkeep::ByCaller, and this method writes the count row
        // and calls RecountCards itself at the end.
        const CCardTable table(CardCountUpkeep::ByCaller);
        // Only CARD_OPEMODE 2 and 3 renumber.
        const bool renumber = s_.basic.CARD_OPEMODE == 2 || s_.basic.CARD_OPEMODE == 3;
        for (std::size_t i = 0; i < s_.customerCards.size(); ++i) {
            KOKYAKU_CARD_REC& c = Dest(s_.customerCards[i]);
            if (renumber) {
                // Customer cards get kind-0 numbers 1, 2, 3 and so on in the order read.
                FormatCardSerial(0, static_cast<int>(i) + 1, dest_, c.SERIAL_NO);
            }
            if (table.WriteKokyakuCard(&c) != 1) {
                return false;
            }
        }
        // Patrol cards with CARD_KIND 1 are numbered first, then all others, in one run from 1001:
        // two of kind 1 and one other give 1001, 1002 and 1003.
        int code = 1001;
        for (const bool patrolPass : {true, false}) {
            for (JYUNKAI_CARD_REC& c : s_.patrolCards) {
                if ((c.CARD_KIND == 1) != patrolPass) {
                    continue;
                }
                // c is bound by reference, so this changes the stored card's TERM_ID.
                Dest(c);
                if (renumber) {
                    FormatCardSerial(1, code++, dest_, c.SERIAL_NO);
                }
                if (table.WriteJyunkaiCard(&c) != 1) {
                    return false;
                }
            }
        }
        for (std::size_t i = 0; i < s_.maintCards.size(); ++i) {
            HOSYU_CARD_REC& c = Dest(s_.maintCards[i]);
            if (renumber) {
                // Maintenance cards get kind-3 numbers from 1101 in the order read.
                FormatCardSerial(3, 1101 + static_cast<int>(i), dest_, c.SERIAL_NO);
            }
            if (table.WriteHosyuCard(&c) != 1) {
                return false;
            }
        }
        // The source's count row goes out under the destination ID, then RecountCards runs for the
        // destination.
        return table.WriteCardCount(&Dest(s_.counts)) == 1 && table.RecountCards(dest_) == 1;
    }

    int Extras() const {
        // These rows are written whether or not the source had them, since Dest restores a cleared
        // TERM_ID.
        if (CScheduleTable().WriteRecord(&Dest(s_.schedule)) != 1 ||
            CTokuteibiTable().WriteRecord(&Dest(s_.specialDays)) != 1 ||
            CNyutaiTable().WriteRecord(&Dest(s_.entryExit)) != 1 ||
            CAddressTable().WriteRecord(&Dest(s_.address)) != 1) {
            return 0;
        }
        return CMailTable().WriteRecord(&Dest(s_.mail));
    }

    SourceData& s_;
    const std::string dest_;
    const std::string tenant_;
    int* guardFlag_;
};

}  // namespace

int CRegDataConv::CopyTermData(std::string_view sourceId, std::string_view destId,
                               std::string_view destTenantId, std::string_view destName, int destMode,
                               int* guardFlag) const {
    const std::string source(sourceId);
    const std::string dest(destId);
    WriteDebugLog("コピー開始 %s==>%s", 2, source.c_str(), dest.c_str());
    // Both IDs name database files; a terminal is never copied onto itself (its rows would be replaced by
    // themselves while being read).
    if (!DbPaths::IsValidTermId(source) || !DbPaths::IsValidTermId(dest) ||
        std::equal(source.begin(), source.end(), dest.begin(), dest.end(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        })) {
        // std::equal with both ranges also compares lengths, and letters are compared ignoring
        // case, so "ab12" and "AB12" count as the same terminal.
        return 0;
    }
    if (ConnectTermDb(source) != 1) {
        return 0;
    }
    // SourceData holds many fixed arrays of records, so it lives on the heap.
    auto data = std::make_unique<SourceData>();
    const bool read = ReadSource(source, *data);
    // The source is disconnected whether or not the read succeeded.
    DisconnectTermDb();
    WriteDebugLog("コピー開始 結果:%d", 1, read ? 1 : 0);
    // The destination is connected even after a failed read; result then stays 0 and the
    // connection is closed below.
    if (ConnectTermDb(dest) != 1) {
        return 0;
    }
    int result = 0;
    if (read) {
        // The new terminal's own tenant, name and mode: the basic data names the terminal as its list row
        // does, for the registration write and for a backup's restore alike.
        data->basic.TENANTO_ID = std::string(destTenantId);
        // BUKKEN_NAME set here is also what Basic() logs.
        data->basic.BUKKEN_NAME = std::string(destName);
        data->basic.PD_UMU = static_cast<std::uint8_t>(destMode);
        try {
            // All writes share one transaction on TermConn, and Commit is called only for a
            // non-zero result.
            TableTransaction transaction(*TermConn);
            result = CopyWriter(*data, dest, std::string(destTenantId), guardFlag).Run();
            if (result != 0) {
                transaction.Commit();
            }
        } catch (const sql::Error&) {
            // A database error from any write reports the connection's errors and yields 0 without
            // Commit.
            ReportAdoErrors(TermConn);
            result = 0;
        }
    }
    DisconnectTermDb();
    return result;
}
