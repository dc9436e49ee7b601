// The export of a registration write: every table of the terminal read and turned into records, placed in
// the slots from slot 0 in the order the terminal expects them.
#include <algorithm>
#include <memory>
#include <string>

#include "core/AppState.h"
#include "db/CTermConstructTable.h"
#include "db/TableTransaction.h"
#include "db/tables/CardCaches.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

namespace {

// The next free slot. Running past the last slot is a failure, never a write past the area.
class SlotCursor {
  public:
    explicit SlotCursor(regrec::Slots slots) : slots_(slots) {}

    std::uint8_t* Next() {
        if (next_ >= slots_.size()) {
            full_ = true;
            return scratch_.data();
        }
        return slots_[next_++].data();
    }
    std::size_t Count() const { return next_; }
    bool Overflowed() const { return full_; }
    std::uint8_t* At(std::size_t i) { return slots_[i].data(); }

  private:
    regrec::Slots slots_;
    std::size_t next_ = 0;
    bool full_ = false;
    regrec::Slot scratch_{};
};

// Each step returns false when a read failed or a record could not be built.
class Export {
  public:
    Export(std::string termId, regrec::Slots slots) : termId_(std::move(termId)), out_(slots) {}

    bool Run() {
        return DeviceConfig() && Basic() && MailAddresses() && LineOptions() && LineSpecial() &&
               MailFlags() && OutputDests() && Guards() && Groups() && OwnInputs() && ExpansionInputs() &&
               OwnOutputs() && ModeExtras() && SignalCodes() && InputDevOutputs() && OutputDevOutputs() &&
               Controllers() && DisplayDevices() && Cameras() && Cards() && UnlockPins() &&
               !out_.Overflowed();
    }
    std::size_t Count() const { return out_.Count(); }

  private:
    bool DeviceConfig() {
        config_.TERM_ID = termId_;
        if (CTermConstructTable().ReadRecord(config_) != 1) {
            return false;
        }
        CRegDataConv::BuildDeviceConfigA(config_, out_.Next());
        CRegDataConv::BuildDeviceConfigB(config_, out_.Next());
        CRegDataConv::BuildDeviceConfigC(config_, out_.Next());
        return true;
    }

    bool Basic() {
        basic_.TERM_ID = termId_;
        if (CKihonTable().ReadRecord(&basic_) != 1) {
            return false;
        }
        CRegDataConv::BuildBasicData(basic_, out_.Next());
        CRegDataConv::BuildReportDestAC(basic_, out_.Next());
        CRegDataConv::BuildReportDestDE(basic_, out_.Next());
        CRegDataConv::BuildAnswerNumbersA(basic_, out_.Next());
        CRegDataConv::BuildAnswerNumbersB(basic_, out_.Next());
        return true;
    }

    bool MailAddresses() {
        mailRows_[0].TERM_ID = termId_;
        if (CTokMailTable().ReadAllRecords(mailRows_) != 1) {
            return false;
        }
        for (int n = 0; n < 10; ++n) {
            CRegDataConv::BuildMailAddresses(2 * n, 4000 + n, mailRows_.data(), out_.Next());
        }
        return true;
    }

    bool LineOptions() {
        CRegDataConv::BuildLineOptions(basic_, out_.Next());
        return true;
    }

    bool LineSpecial() {
        TOKKAISEN_REC row;
        row.TERM_ID = termId_;
        if (CTokKaisenTable().ReadRecord(&row) != 1) {
            return false;
        }
        CRegDataConv::BuildLineSpecial(row, out_.Next());
        return true;
    }

    bool MailFlags() {
        for (int k = 1; k <= 6; ++k) {
            CRegDataConv::BuildMailEventFlags(k, mailRows_.data(), out_.Next());
        }
        return true;
    }

    bool OutputDests() {
        TOKUTEI_OUT_REC row;
        row.TERM_ID = termId_;
        if (CTokuteiOutTable().ReadRecord(&row) != 1) {
            return false;
        }
        return CRegDataConv::BuildOutputDestsLow(row, out_.Next()) &&
               CRegDataConv::BuildOutputDestsHigh(row, out_.Next());
    }

    // All 64 positions travel; one without a row goes with the defaults of a new guard destination.
    bool Guards() {
        const CKeibisakiTable table;
        std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> read{};
        read[0].TERM_ID = termId_;
        const int n = table.ReadAllRecords(read);
        if (n < 0) {
            return false;
        }
        std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> byNumber;
        for (KEIBISAKI_REC& r : byNumber) {
            table.InitRecord(&r);
        }
        for (int i = 0; i < n; ++i) {
            const KEIBISAKI_REC& r = read[static_cast<std::size_t>(i)];
            const long long g = regrec::DecValue(r.KEIBISAKI_NO, 0);
            if (g >= 1 && g <= static_cast<long long>(byNumber.size())) {
                byNumber[static_cast<std::size_t>(g - 1)] = r;
            }
        }
        for (std::size_t p = 0; p < byNumber.size(); ++p) {
            const int key = 7000 + 2 * static_cast<int>(p);
            if (key == 7010) {
                mailSlot_ = out_.Count();
            }
            CRegDataConv::BuildGuardDestA(key, byNumber[p], out_.Next());
            if (!CRegDataConv::BuildGuardDestB(key + 1, byNumber[p], out_.Next())) {
                return false;
            }
        }
        return true;
    }

    bool Groups() {
        const CGroupTable table;
        std::array<GRP_REC, CGroupTable::kMaxTenantoGroups> rows{};
        rows[0].TERM_ID = termId_;
        if (table.ReadAllRecords(CGroupTable::kJyunkai, rows) != 1) {
            return false;
        }
        CRegDataConv::BuildPatrolGroupsLow(rows.data(), out_.Next());
        CRegDataConv::BuildPatrolGroupsHigh(rows.data(), out_.Next());
        rows = {};
        rows[0].TERM_ID = termId_;
        if (table.ReadAllRecords(CGroupTable::kTenanto, rows) != 1) {
            return false;
        }
        for (int k = 0; k < 16; ++k) {
            CRegDataConv::BuildTenantGroups(8002 + k, 4 * k, rows.data(), out_.Next());
        }
        return true;
    }

    bool OwnInputs() {
        std::array<INPUTDEV_REC, CInputDevTable::kTermChannels> rows{};
        if (!ReadDevice(CInputDevTable(), "T01", rows)) {
            return false;
        }
        for (std::size_t c = 0; c < rows.size(); ++c) {
            if (!CRegDataConv::BuildOwnInput(9000 + static_cast<int>(c), rows[c], out_.Next())) {
                return false;
            }
        }
        return true;
    }

    // Devices the configuration does not have send nothing.
    bool ExpansionInputs() {
        for (std::size_t d = 0; d < 10; ++d) {
            if (config_.INDEVICE_UMU[d] != 1) {
                continue;
            }
            std::array<INPUTDEV_REC, CInputDevTable::kDeviceChannels> rows{};
            if (!ReadDevice(CInputDevTable(), text::StrPrintf("I%02zu", d + 1), rows)) {
                return false;
            }
            for (std::size_t c = 0; c < rows.size(); ++c) {
                const std::string key = text::StrPrintf("%c%03zu", "bcdef"[d / 2], 30 * (d % 2) + c);
                if (!CRegDataConv::BuildExpansionInput(key, rows[c], out_.Next())) {
                    return false;
                }
            }
        }
        return true;
    }

    bool OwnOutputs() {
        std::array<OUTPUTDEV_REC, COutputDevTable::kOutputDevContacts> rows{};
        if (!ReadDevice(COutputDevTable(), "T01", rows)) {
            return false;
        }
        for (std::size_t c = 0; c < COutputDevTable::kTermContacts; ++c) {
            CRegDataConv::BuildOutputContact(0, text::StrPrintf("g%03zu", c), rows[c], out_.Next());
        }
        return true;
    }

    bool InputDevOutputs() {
        return DeviceOutputs('i', 1, config_.INDEVICE_UMU, 'I', COutputDevTable::kInputDevContacts);
    }

    bool OutputDevOutputs() {
        return DeviceOutputs('j', 2, config_.OUTDEVICE_UMU, 'O', COutputDevTable::kOutputDevContacts);
    }

    template <class Flags>
    bool DeviceOutputs(char letter, int kind, const Flags& present, char device, std::size_t perDevice) {
        for (std::size_t d = 0; d < present.size(); ++d) {
            if (present[d] != 1) {
                continue;
            }
            std::array<OUTPUTDEV_REC, COutputDevTable::kOutputDevContacts> rows{};
            if (!ReadDevice(COutputDevTable(), text::StrPrintf("%c%02zu", device, d + 1), rows)) {
                return false;
            }
            for (std::size_t c = 0; c < perDevice; ++c) {
                CRegDataConv::BuildOutputContact(kind, text::StrPrintf("%c%03zu", letter, perDevice * d + c),
                                                 rows[c], out_.Next());
            }
        }
        return true;
    }

    template <class Table, class Rows>
    bool ReadDevice(const Table& table, const std::string& device, Rows& rows) {
        rows[0].TERM_ID = termId_;
        rows[0].SOUCHI_ID = device;
        return table.ReadAllRecords(rows) == 1;
    }

    // Modes 2 and 3: the LAN, schedule, special-day and entry/exit records, then the mail settings into the
    // spare bytes of the guard-destination records 7010-7026 already placed.
    bool ModeExtras() {
        if (Settings.PcMode != 2 && Settings.PcMode != 3) {
            return true;
        }
        ADDRESS_REC address;
        address.TERM_ID = termId_;
        SCHEDULE_REC schedule;
        schedule.TERM_ID = termId_;
        TOKUTEIBI_REC days;
        days.TERM_ID = termId_;
        NYUTAI_REC entryExit;
        entryExit.TERM_ID = termId_;
        MAIL_REC mail;
        mail.TERM_ID = termId_;
        if (CAddressTable().ReadRecord(&address) != 1) {
            return false;
        }
        CRegDataConv::BuildNetwork("h000", address, out_.Next());
        if (CScheduleTable().ReadRecord(&schedule) != 1) {
            return false;
        }
        CRegDataConv::BuildScheduleA("h001", schedule, out_.Next());
        CRegDataConv::BuildScheduleB("h002", schedule, out_.Next());
        if (CTokuteibiTable().ReadRecord(&days) != 1) {
            return false;
        }
        for (int p = 0; p < 4; ++p) {
            CRegDataConv::BuildSpecialDays(text::StrPrintf("h%03d", 3 + p), p, days, out_.Next());
        }
        if (CNyutaiTable().ReadRecord(&entryExit) != 1) {
            return false;
        }
        CRegDataConv::BuildEntryExit("h007", entryExit, out_.Next());
        if (CMailTable().ReadRecord(&mail) != 1) {
            return false;
        }
        CRegDataConv::BuildMailFlags(mail, out_.At(mailSlot_));
        for (int piece = 0; piece < 16; ++piece) {
            CRegDataConv::BuildMailText(piece, mail,
                                        out_.At(mailSlot_ + 1 + static_cast<std::size_t>(piece)));
        }
        return true;
    }

    // Modes 1 and 3.
    bool SignalCodes() {
        if (Settings.PcMode != 1 && Settings.PcMode != 3) {
            return true;
        }
        SIGNAL_REC table;
        table.TERM_ID = termId_;
        if (CSignalTable().ReadRecord(&table) != 1) {
            return false;
        }
        SIGNAL_REC term;
        PermuteSignalCodesToTerm(table, term);
        CRegDataConv::BuildSignalCodesA(term, out_.Next());
        CRegDataConv::BuildSignalCodesB(term, out_.Next());
        return true;
    }

    // Three passes over the controllers the configuration has: all k records, then all l, then all m.
    bool Controllers() {
        using Build = void (*)(std::string_view, const CARDDEV_REC&, std::uint8_t*);
        const std::array<std::pair<char, Build>, 3> passes = {{{'k', &CRegDataConv::BuildAccessCtrlK},
                                                               {'l', &CRegDataConv::BuildAccessCtrlL},
                                                               {'m', &CRegDataConv::BuildAccessCtrlM}}};
        const CCardDevTable table;
        for (const auto& [letter, build] : passes) {
            for (std::size_t d = 0; d < config_.CARDREADER_UMU.size(); ++d) {
                if (config_.CARDREADER_UMU[d] != 1) {
                    continue;
                }
                CARDDEV_REC row;
                row.TERM_ID = termId_;
                row.ERIA_IDX = static_cast<std::uint8_t>(d + 1);
                if (table.ReadRecord(&row) != 1) {
                    return false;
                }
                build(text::StrPrintf("%c%03zu", letter, d), row, out_.Next());
            }
        }
        return true;
    }

    // The terminal database keeps no display-device rows: each present device travels empty.
    bool DisplayDevices() {
        int r = 0;
        for (std::size_t d = 0; d < config_.DSPDEVICE_UMU.size(); ++d) {
            if (config_.DSPDEVICE_UMU[d] != 1) {
                continue;
            }
            DSPDEV_REC row;
            row.DEVNO = static_cast<std::uint8_t>(d + 1);
            CRegDataConv::BuildDisplayDevLow(text::StrPrintf("n%03d", r), row, out_.Next());
            CRegDataConv::BuildDisplayDevHigh(text::StrPrintf("n%03d", r + 1), row, out_.Next());
            r += 2;
        }
        return true;
    }

    bool Cameras() {
        CAMERA_DEVINFO_REC row;
        row.TERM_ID = termId_;
        if (CCameraDevInfoTable().ReadRecord(&row) != 1) {
            return false;
        }
        CRegDataConv::BuildCameras(row, out_.Next());
        return true;
    }

    bool Cards() {
        const CCardTable table;
        CARDCOUNT_REC counts;
        counts.TERM_ID = termId_;
        if (table.ReadCardCount(&counts) != 1) {
            return false;
        }
        CRegDataConv::BuildCardCount(counts, out_.Next());

        CustomerCardCache.fill({});
        CustomerCardCache[0].TERM_ID = termId_;
        const int customers = table.ReadAllKokyakuCards(CustomerCardCache, 0);
        if (customers < 0) {
            return false;
        }
        static constexpr char kLetters[] = "qrst";
        for (int j = 0; j < customers; ++j) {
            const std::string key = text::StrPrintf("%c%03d", kLetters[j / 256], j % 256);
            CRegDataConv::BuildCustomerCard(key, CustomerCardCache[static_cast<std::size_t>(j)], out_.Next());
        }

        PatrolCardCache.fill({});
        PatrolCardCache[0].TERM_ID = termId_;
        const int patrol = table.ReadAllJyunkaiCards(CCardTable::kAllJyunkaiKinds, PatrolCardCache);
        if (patrol < 0) {
            return false;
        }
        PlacePairs('u', PatrolCardCache.data(), patrol, &CRegDataConv::BuildPatrolCards);

        MaintCardCache.fill({});
        MaintCardCache[0].TERM_ID = termId_;
        const int maint = table.ReadAllHosyuCards(MaintCardCache);
        if (maint < 0) {
            return false;
        }
        PlacePairs('v', MaintCardCache.data(), maint, &CRegDataConv::BuildMaintCards);
        return true;
    }

    template <class Build>
    void PlacePairs(char letter, const JYUNKAI_CARD_REC* cards, int n, Build build) {
        for (int i = 0; 2 * i < n; ++i) {
            const std::string key = text::StrPrintf("%c%03d", letter, i);
            build(key, cards + 2 * i, out_.Next(), std::min(2, n - 2 * i));
        }
    }

    // Areas without a name are not sent, so the numbers can have gaps.
    bool UnlockPins() {
        std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> rows{};
        rows[0].TERM_ID = termId_;
        if (CKaijyoAnshoTable().ReadAllRecords(rows) != 1) {
            return false;
        }
        for (std::size_t e = 0; e < rows.size(); ++e) {
            std::string name = rows[e].NAME;
            std::erase(name, '_');
            if (text::Trim(name).empty()) {
                continue;
            }
            CRegDataConv::BuildUnlockPins(text::StrPrintf("w%03zu", e), rows[e], out_.Next());
        }
        return true;
    }

    const std::string termId_;
    SlotCursor out_;
    TERMCONSTRUCT_REC config_;
    KIHON_REC basic_;
    std::array<TOKMAIL_REC, CTokMailTable::kMaxRecords> mailRows_{};
    std::size_t mailSlot_ = 0;
};

}  // namespace

int CRegDataConv::ExportRegRecords(std::string_view termId, regrec::Slots slots, int* count) const {
    std::fill(slots.begin(), slots.end(), regrec::Slot{});
    Export run{std::string(termId), slots};
    bool built = false;
    try {
        // Every table read from one state of the database, its file locked once for all of them.
        const TableTransaction reads(*TermConn, TableTransaction::Kind::Read);
        built = run.Run();
    } catch (const sql::Error&) {
        ReportAdoErrors(TermConn);
    }
    if (!built) {
        // Records built before the failure are not to be sent by mistake.
        std::fill(slots.begin(), slots.end(), regrec::Slot{});
        return 0;
    }
    *count = static_cast<int>(run.Count());
    return 1;
}
