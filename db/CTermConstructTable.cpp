#include "db/CTermConstructTable.h"

#include <array>
#include <utility>

#include "db/ColumnName.h"
#include "db/TableRows.h"

namespace {

struct TermConstructDesc {
    using Rec = TERMCONSTRUCT_REC;
    using R = TERMCONSTRUCT_REC;
    static constexpr std::string_view kTable = "M_TERMCONSTRUCT";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        // A NULL in a numbered column cannot become a number: the read stops there as failed.
        constexpr ColumnOptions run{.nullIsError = true};
        m.Text("TERM_ID", r.TERM_ID, R::kTermIdBytes);
        m.Number("TERM_UMU", r.TERM_UMU);
        NumberRun(m, "SCHEDULER", r.SCHEDULER_UMU, run, 1, "_UMU");
        NumberRun(m, "INDEVICE", r.INDEVICE_UMU, run, 1, "_UMU");
        NumberRun(m, "INDEVICE", r.INDEVICE_KIND, run, 1, "_KIND");
        NumberRun(m, "OUTDEVICE", r.OUTDEVICE_UMU, run, 1, "_UMU");
        NumberRun(m, "OUTDEVICE", r.OUTDEVICE_KIND, run, 1, "_KIND");
        NumberRun(m, "IMGDEVICE", r.IMGDEVICE_UMU, run, 1, "_UMU");
        NumberRun(m, "IMGDEVICE", r.IMGDEVICE_KIND, run, 1, "_KIND");
        NumberRun(m, "DSPDEVICE", r.DSPDEVICE_UMU, run, 1, "_UMU");
        NumberRun(m, "ELECTRICKEY", r.ELECTRICKEY_UMU, run, 1, "_UMU");
        NumberRun(m, "ELECTRICKEY", r.ELECTRICKEY_KIND, run, 1, "_KIND");
        NumberRun(m, "CARDREADER", r.CARDREADER_UMU, run, 1, "_UMU");
        NumberRun(m, "CARDREADER", r.CARDREADER_KIND, run, 1, "_KIND");
        NumberRun(m, "KEYBOX", r.KEYBOX_UMU, run, 1, "_UMU");
        m.Text("UPDATE", r.UPDATE, R::kStampBytes);
        m.Text("READDATE", r.READDATE, R::kStampBytes);
        m.Text("WRITEDATE", r.WRITEDATE, R::kStampBytes);
    }
};

using Rows = TableRows<TermConstructDesc>;

// The row is written in these column batches, as [first, last) positions of the mapped columns: the identity,
// then the device families in stored order, the stamps with the last batch.
constexpr std::array<std::pair<std::size_t, std::size_t>, 6> kBatches{
    {{0, 2}, {2, 46}, {46, 100}, {100, 164}, {164, 228}, {228, 247}}};

}  // namespace

std::vector<MappedTable> MappedTermConstructTables() {
    return {{TermConstructDesc::kTable, Rows::ColumnNames()}};
}

void CTermConstructTable::InitRecord(TERMCONSTRUCT_REC& rec) const {
    std::string termId = std::move(rec.TERM_ID);
    rec = TERMCONSTRUCT_REC{};
    rec.TERM_ID = std::move(termId);
    rec.TERM_UMU = 1;
}

int CTermConstructTable::ReadRecord(TERMCONSTRUCT_REC& rec) const {
    return Guard(0, [&] {
        return Rows(Conn()).ReadOne(rec, "WHERE TERM_ID = ? ORDER BY TERM_ID", {rec.TERM_ID}) ? 1 : 0;
    });
}

int CTermConstructTable::UpdateRecord(const TERMCONSTRUCT_REC& rec) const {
    return WriteRow(rec, false);
}

int CTermConstructTable::InsertRecord(const TERMCONSTRUCT_REC& rec) const {
    return WriteRow(rec, true);
}

int CTermConstructTable::WriteRow(const TERMCONSTRUCT_REC& rec, bool insertOnly) const {
    const RowWriter values = Rows::Values(rec);
    std::vector<RowWriter> passes;
    for (const auto& [first, last] : kBatches) {
        passes.push_back(values.Slice(first, last));
    }
    // All batches stand or fall together: a refused batch leaves the row as it was, or absent.
    return Guard(0, [&] {
        const WriteOutcome outcome = Rows(Conn()).StoreInPasses(
            passes, Rows::kByTermId, {rec.TERM_ID}, insertOnly ? WriteMode::InsertOnly : WriteMode::Upsert);
        return outcome == WriteOutcome::Refused ? 0 : 1;
    });
}
