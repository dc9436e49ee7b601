// The export of a registration write: every table of the terminal read and turned into records, placed in
// the slots from slot 0 in the order the terminal expects them.
#include <algorithm>
#include <memory>
#include <string>

#include "core/AppState.h"
#include "db/CTermConstructTable.h"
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
        return DeviceConfig() && Basic() && Guards() && Groups() && Cards() && UnlockPins() &&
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
        CRegDataConv::BuildLineOptions(basic_, out_.Next());
        return true;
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
    std::size_t mailSlot_ = 0;
};

}  // namespace

int CRegDataConv::ExportRegRecords(std::string_view termId, regrec::Slots slots, int* count) const {
    std::fill(slots.begin(), slots.end(), regrec::Slot{});
    Export run{std::string(termId), slots};
    if (!run.Run()) {
        // Records built before the failure are not to be sent by mistake.
        std::fill(slots.begin(), slots.end(), regrec::Slot{});
        return 0;
    }
    *count = static_cast<int>(run.Count());
    return 1;
}
