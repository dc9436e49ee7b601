// The export of a registration write: every table of the terminal read and turned into records, placed in
// the slots from slot 0 in the order the terminal expects them.
#include <algorithm>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/AppState.h"
#include "db/CTermConstructTable.h"
#include "db/TableTransaction.h"
#include "db/tables/CardCaches.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"
#include "regdata/RowsByNumber.h"

namespace {

constexpr std::string_view kByTerm = "WHERE TERM_ID = ?";
constexpr std::string_view kByDevice = "WHERE TERM_ID = ? AND SOUCHI_ID = ?";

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
        if (CKihonTable().ReadStoredRecord(&basic_) != 1) {
            return false;
        }
        CRegDataConv::BuildBasicData(basic_, out_.Next());
        CRegDataConv::BuildReportDestAC(basic_, out_.Next());
        CRegDataConv::BuildReportDestDE(basic_, out_.Next());
        CRegDataConv::BuildAnswerNumbersA(basic_, out_.Next());
        CRegDataConv::BuildAnswerNumbersB(basic_, out_.Next());
        return true;
    }

    // Destination n is the row of MAIL_NO n; every one of them must be there.
    bool MailAddresses() {
        TOKMAIL_REC first;
        first.TERM_ID = termId_;
        const auto read = [](std::span<TOKMAIL_REC> rows) {
            return CTokMailTable().ReadAllRecords(rows) == 1;
        };
        if (!ReadEveryNumber({"M_TOKMAIL", "MAIL_NO", kByTerm, {termId_}}, first, read, &TOKMAIL_REC::MAIL_NO,
                             mailRows_)) {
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

    // The report-destination page refuses a terminal without this row, and so does the write.
    bool LineSpecial() {
        TOKKAISEN_REC row;
        row.TERM_ID = termId_;
        if (CTokKaisenTable().ReadStoredRecord(&row) != 1) {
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

    // As the line's special data: without the row the build fails.
    bool OutputDests() {
        TOKUTEI_OUT_REC row;
        row.TERM_ID = termId_;
        if (CTokuteiOutTable().ReadStoredRecord(&row) != 1) {
            return false;
        }
        return CRegDataConv::BuildOutputDestsLow(row, out_.Next()) &&
               CRegDataConv::BuildOutputDestsHigh(row, out_.Next());
    }

    // All 64 positions travel, each from the row of its KEIBISAKI_NO; one without a row goes with the
    // defaults of a new guard destination.
    bool Guards() {
        const CKeibisakiTable table;
        std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> byNumber;
        for (KEIBISAKI_REC& r : byNumber) {
            table.InitRecord(&r);
        }
        KEIBISAKI_REC first;
        first.TERM_ID = termId_;
        const auto read = [&](std::span<KEIBISAKI_REC> rows) { return table.ReadAllRecords(rows) >= 0; };
        const auto number = [](const KEIBISAKI_REC& r) { return regrec::DecValue(r.KEIBISAKI_NO, 0); };
        if (!ReadByNumber({"M_KEIBISAKI", "KEIBISAKI_NO", kByTerm, {termId_}}, first, read, number,
                          byNumber)) {
            return false;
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

    // Group n of either kind is the row of GRP_NO n; every one of them must be there.
    bool Groups() {
        GRP_REC first;
        first.TERM_ID = termId_;
        const auto readOf = [](int selector) {
            return [selector](std::span<GRP_REC> rows) {
                return CGroupTable().ReadAllRecords(selector, rows) == 1;
            };
        };
        std::array<GRP_REC, CGroupTable::kMaxJyunkaiGroups> patrol{};
        if (!ReadEveryNumber({"M_JYUNKAI_GRP", "GRP_NO", kByTerm, {termId_}}, first,
                             readOf(CGroupTable::kJyunkai), &GRP_REC::GRP_NO, patrol)) {
            return false;
        }
        CRegDataConv::BuildPatrolGroupsLow(patrol.data(), out_.Next());
        CRegDataConv::BuildPatrolGroupsHigh(patrol.data(), out_.Next());
        std::array<GRP_REC, CGroupTable::kMaxTenantoGroups> tenant{};
        if (!ReadEveryNumber({"M_TENANTO_GRP", "GRP_NO", kByTerm, {termId_}}, first,
                             readOf(CGroupTable::kTenanto), &GRP_REC::GRP_NO, tenant)) {
            return false;
        }
        for (int k = 0; k < 16; ++k) {
            CRegDataConv::BuildTenantGroups(8002 + k, 4 * k, tenant.data(), out_.Next());
        }
        return true;
    }

    // The terminal's own channels: every one must have its row.
    bool OwnInputs() {
        std::array<INPUTDEV_REC, CInputDevTable::kTermChannels> rows{};
        if (!ReadChannels(CInputDevTable(), "M_INPUTDEV", "T01", rows, Missing::Refused)) {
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
            if (!ReadChannels(CInputDevTable(), "M_INPUTDEV", text::StrPrintf("I%02zu", d + 1), rows,
                              Missing::Defaults)) {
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
        std::array<OUTPUTDEV_REC, COutputDevTable::kTermContacts> rows{};
        if (!ReadChannels(COutputDevTable(), "M_OUTPUTDEV", "T01", rows, Missing::Refused)) {
            return false;
        }
        for (std::size_t c = 0; c < rows.size(); ++c) {
            CRegDataConv::BuildOutputContact(0, text::StrPrintf("g%03zu", c), rows[c], out_.Next());
        }
        return true;
    }

    bool InputDevOutputs() {
        return DeviceOutputs<COutputDevTable::kInputDevContacts>('i', 1, config_.INDEVICE_UMU, 'I');
    }

    bool OutputDevOutputs() {
        return DeviceOutputs<COutputDevTable::kOutputDevContacts>('j', 2, config_.OUTDEVICE_UMU, 'O');
    }

    template <std::size_t kPerDevice, class Flags>
    bool DeviceOutputs(char letter, int kind, const Flags& present, char device) {
        for (std::size_t d = 0; d < present.size(); ++d) {
            if (present[d] != 1) {
                continue;
            }
            std::array<OUTPUTDEV_REC, kPerDevice> rows{};
            if (!ReadChannels(COutputDevTable(), "M_OUTPUTDEV", text::StrPrintf("%c%02zu", device, d + 1),
                              rows, Missing::Defaults)) {
                return false;
            }
            for (std::size_t c = 0; c < kPerDevice; ++c) {
                CRegDataConv::BuildOutputContact(kind, text::StrPrintf("%c%03zu", letter, kPerDevice * d + c),
                                                 rows[c], out_.Next());
            }
        }
        return true;
    }

    // What a channel of a device gets without a row of its own: nothing (the build fails), or the table's
    // defaults, as the expansion device's page shows it.
    enum class Missing { Refused, Defaults };

    // The channels of one device, channel n from the row of CHID n.
    template <class Table, class Rec, std::size_t N>
    bool ReadChannels(const Table& table, std::string_view tableName, const std::string& device,
                      std::array<Rec, N>& channels, Missing missing) {
        for (std::size_t c = 0; c < N; ++c) {
            table.InitRecord(&channels[c]);
            channels[c].TERM_ID = termId_;
            channels[c].SOUCHI_ID = device;
            channels[c].CHID = static_cast<std::uint8_t>(c + 1);
        }
        const auto read = [&](std::span<Rec> rows) { return table.ReadAllRecords(rows) == 1; };
        const regrec::NumberedRows where{tableName, "CHID", kByDevice, {termId_, device}};
        const std::optional<std::bitset<N>> named =
            ReadByNumber(where, channels[0], read, &Rec::CHID, channels);
        return named && (missing == Missing::Defaults || named->all());
    }

    // The rows of a numbered table, each at the place its own number names (RowsByNumber.h); places no row
    // names keep what they hold. `read` fills a span from its first element, handed in as `first` (the
    // terminal, and the device of a channel table), and tells whether it ran. The places named, or nothing
    // when a read failed or a number names no place or one named already.
    template <class Rec, std::size_t N, class Read, class NumberOf>
    std::optional<std::bitset<N>> ReadByNumber(const regrec::NumberedRows& where, const Rec& first, Read read,
                                               NumberOf numberOf, std::array<Rec, N>& places) {
        const std::optional<std::size_t> count = regrec::CountNumberedRows(*TermConn, where, N);
        if (!count) {
            return std::nullopt;
        }
        auto rows = std::make_unique<std::array<Rec, N>>();
        (*rows)[0] = first;
        if (!read(std::span<Rec>(*rows))) {
            return std::nullopt;
        }
        return regrec::PlaceByNumber(std::span<const Rec>(*rows).first(*count), places, [&](const Rec& r) {
            return static_cast<long long>(std::invoke(numberOf, r));
        });
    }

    // The same for a table whose every place must have its row.
    template <class Rec, std::size_t N, class Read, class NumberOf>
    bool ReadEveryNumber(const regrec::NumberedRows& where, const Rec& first, Read read, NumberOf numberOf,
                         std::array<Rec, N>& places) {
        const std::optional<std::bitset<N>> named = ReadByNumber(where, first, read, numberOf, places);
        return named && named->all();
    }

    // Modes 2 and 3: the LAN, schedule, special-day and entry/exit records, then the mail settings into the
    // spare bytes of the guard-destination records 7010-7026 already placed. Without its row the schedule
    // and the special days go with the table's defaults, which is what their pages show then (no step time
    // or date set, every output left as it is).
    bool ModeExtras() {
        if (Settings.PcMode != 2 && Settings.PcMode != 3) {
            return true;
        }
        ADDRESS_REC address;
        address.TERM_ID = termId_;
        SCHEDULE_REC schedule;
        CScheduleTable().InitRecord(&schedule);
        schedule.TERM_ID = termId_;
        TOKUTEIBI_REC days;
        CTokuteibiTable().InitRecord(&days);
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

    // Modes 1 and 3. The signal-code page refuses a terminal without this row, and so does the write.
    bool SignalCodes() {
        if (Settings.PcMode != 1 && Settings.PcMode != 3) {
            return true;
        }
        SIGNAL_REC table;
        table.TERM_ID = termId_;
        if (CSignalTable().ReadStoredRecord(&table) != 1) {
            return false;
        }
        SIGNAL_REC term;
        PermuteSignalCodesToTerm(table, term);
        CRegDataConv::BuildSignalCodesA(term, out_.Next());
        CRegDataConv::BuildSignalCodesB(term, out_.Next());
        return true;
    }

    // Three passes over the controllers the configuration has: all k records, then all l, then all m.
    // Controller n is the row of ERIA_IDX n; one the configuration has must have its row.
    bool Controllers() {
        using Build = void (*)(std::string_view, const CARDDEV_REC&, std::uint8_t*);
        const std::array<std::pair<char, Build>, 3> passes = {{{'k', &CRegDataConv::BuildAccessCtrlK},
                                                               {'l', &CRegDataConv::BuildAccessCtrlL},
                                                               {'m', &CRegDataConv::BuildAccessCtrlM}}};
        auto rows = std::make_unique<std::array<CARDDEV_REC, CCardDevTable::kMaxRecords>>();
        CARDDEV_REC first;
        first.TERM_ID = termId_;
        const auto read = [](std::span<CARDDEV_REC> span) {
            return CCardDevTable().ReadAllRecords(span) >= 0;
        };
        const auto named = ReadByNumber({"M_CARDDEV", "ERIA_IDX", kByTerm, {termId_}}, first, read,
                                        &CARDDEV_REC::ERIA_IDX, *rows);
        if (!named) {
            return false;
        }
        static_assert(std::tuple_size_v<decltype(config_.CARDREADER_UMU)> == CCardDevTable::kMaxRecords);
        for (std::size_t d = 0; d < config_.CARDREADER_UMU.size(); ++d) {
            if (config_.CARDREADER_UMU[d] == 1 && !named->test(d)) {
                return false;
            }
        }
        for (const auto& [letter, build] : passes) {
            for (std::size_t d = 0; d < config_.CARDREADER_UMU.size(); ++d) {
                if (config_.CARDREADER_UMU[d] == 1) {
                    build(text::StrPrintf("%c%03zu", letter, d), (*rows)[d], out_.Next());
                }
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

    // Area n is the row of ERIA_NO n; every one must be there. Areas without a name are not sent, so the
    // keys sent can have gaps.
    bool UnlockPins() {
        std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> rows{};
        KAIJYOANSHO_REC first;
        first.TERM_ID = termId_;
        const auto read = [](std::span<KAIJYOANSHO_REC> span) {
            return CKaijyoAnshoTable().ReadAllRecords(span) == 1;
        };
        if (!ReadEveryNumber({"M_KAIJYOANSHO", "ERIA_NO", kByTerm, {termId_}}, first, read,
                             &KAIJYOANSHO_REC::ERIA_NO, rows)) {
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
