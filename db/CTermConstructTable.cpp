#include "db/CTermConstructTable.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "db/DbConnection.h"
#include "db/TermDbSchema.h"
#include "platform/text/Text.h"

namespace {

constexpr const char* kTable = "M_TERMCONSTRUCT";

// The row is written in these column batches, as [first, last) positions of the table's columns: the
// identity, then the device families in stored order, the stamps with the last batch.
constexpr std::array<std::pair<std::size_t, std::size_t>, 6> kBatches{
    {{0, 2}, {2, 46}, {46, 100}, {100, 164}, {164, 228}, {228, 247}}};

const std::vector<sql::ColumnDef>& Columns() {
    return TermDbSchema::Find(kTable)->columns;
}

// The numbered fields in column order (from SCHEDULER1_UMU to KEYBOX16_UMU); Rec is the record, const or not.
template <typename Rec, typename Fn>
void ForEachNumber(Rec& rec, Fn&& fn) {
    const auto each = [&fn](auto& family) {
        for (auto& n : family) {
            fn(n);
        }
    };
    each(rec.SCHEDULER_UMU);
    each(rec.INDEVICE_UMU);
    each(rec.INDEVICE_KIND);
    each(rec.OUTDEVICE_UMU);
    each(rec.OUTDEVICE_KIND);
    each(rec.IMGDEVICE_UMU);
    each(rec.IMGDEVICE_KIND);
    each(rec.DSPDEVICE_UMU);
    each(rec.ELECTRICKEY_UMU);
    each(rec.ELECTRICKEY_KIND);
    each(rec.CARDREADER_UMU);
    each(rec.CARDREADER_KIND);
    each(rec.KEYBOX_UMU);
}

// Every column's value in column order: numbers as decimal text, texts as the record holds them.
std::vector<sql::Value> RowValues(const TERMCONSTRUCT_REC& rec) {
    std::vector<sql::Value> values;
    values.reserve(Columns().size());
    values.emplace_back(rec.TERM_ID);
    values.push_back(sql::Num(rec.TERM_UMU));
    ForEachNumber(rec, [&values](const std::uint16_t n) { values.push_back(sql::Num(n)); });
    values.emplace_back(rec.UPDATE);
    values.emplace_back(rec.READDATE);
    values.emplace_back(rec.WRITEDATE);
    return values;
}

void CopyText(const sql::Value& value, std::string& field, std::size_t maxBytes) {
    if (value) {
        field = text::Cp932Truncate(text::Trim(*value), maxBytes);
    }
}

std::uint16_t ToNumber(const std::string& value) {
    return text::WrapU16(text::AtoI(text::Trim(value)));
}

enum class WriteMode { kAddOrUpdate, kAddOnly };

// Writes the row batch by batch inside one transaction (a savepoint when the caller already has one open), so
// that a refused batch leaves the row exactly as it was.
int WriteRow(DbConnection& slot, const TERMCONSTRUCT_REC& rec, WriteMode mode) {
    // The caller's own transaction level, which a failure here must never end.
    int callerDepth = -1;
    try {
        sql::Connection& conn = *slot;
        callerDepth = conn.TransactionDepth();
        conn.BeginTrans();
        auto rs = sql::Recordset::OpenTable(conn, kTable, "WHERE \"TERM_ID\" = ?", {rec.TERM_ID});
        const bool missing = rs.RecordCount() < 1;
        if (!missing && mode == WriteMode::kAddOnly) {
            conn.RollbackTrans();
            return 0;
        }
        const std::vector<sql::Value> values = RowValues(rec);
        const std::vector<sql::ColumnDef>& columns = Columns();
        for (const auto& [first, last] : kBatches) {
            std::vector<std::string> batchNames;
            for (std::size_t i = first; i < last; ++i) {
                batchNames.push_back(columns[i].name);
            }
            const std::vector<sql::Value> batchValues(values.begin() + static_cast<std::ptrdiff_t>(first),
                                                      values.begin() + static_cast<std::ptrdiff_t>(last));
            if (first == 0 && missing) {
                rs.AddNew(batchNames, batchValues);
            } else {
                rs.Update(batchNames, batchValues);
            }
        }
        conn.CommitTrans();
        return 1;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(slot);
        try {
            while (callerDepth >= 0 && slot->TransactionDepth() > callerDepth) {
                slot->RollbackTrans();
            }
        } catch (const sql::Error&) {
            CDbAccess::ReportAdoErrors(slot);
        }
        return 0;
    }
}

}  // namespace

void CTermConstructTable::InitRecord(TERMCONSTRUCT_REC& rec) const {
    std::string termId = std::move(rec.TERM_ID);
    rec = TERMCONSTRUCT_REC{};
    rec.TERM_ID = std::move(termId);
    rec.TERM_UMU = 1;
}

int CTermConstructTable::ReadRecord(TERMCONSTRUCT_REC& rec) const {
    try {
        sql::Recordset rs(**slot_,
                          "SELECT * FROM \"M_TERMCONSTRUCT\" WHERE \"TERM_ID\" = ? ORDER BY \"TERM_ID\"",
                          {rec.TERM_ID});
        if (rs.RecordCount() < 1) {
            return 0;
        }
        const std::vector<sql::ColumnDef>& columns = Columns();
        CopyText(rs.Field("TERM_ID"), rec.TERM_ID, TERMCONSTRUCT_REC::kTermIdBytes);
        if (const sql::Value umu = rs.Field("TERM_UMU")) {
            rec.TERM_UMU = ToNumber(*umu);
        }
        // A NULL in a numbered column cannot become a number: the read stops there as failed.
        std::size_t column = 2;
        bool complete = true;
        ForEachNumber(rec, [&](std::uint16_t& n) {
            if (!complete) {
                return;
            }
            const sql::Value value = rs.Field(columns[column++].name);
            if (!value) {
                complete = false;
                return;
            }
            n = ToNumber(*value);
        });
        if (!complete) {
            return 0;
        }
        CopyText(rs.Field("UPDATE"), rec.UPDATE, TERMCONSTRUCT_REC::kStampBytes);
        CopyText(rs.Field("READDATE"), rec.READDATE, TERMCONSTRUCT_REC::kStampBytes);
        CopyText(rs.Field("WRITEDATE"), rec.WRITEDATE, TERMCONSTRUCT_REC::kStampBytes);
        return 1;
    } catch (const sql::Error&) {
        ReportAdoErrors(*slot_);
        return 0;
    }
}

int CTermConstructTable::UpdateRecord(const TERMCONSTRUCT_REC& rec) const {
    return WriteRow(*slot_, rec, WriteMode::kAddOrUpdate);
}

int CTermConstructTable::InsertRecord(const TERMCONSTRUCT_REC& rec) const {
    return WriteRow(*slot_, rec, WriteMode::kAddOnly);
}
