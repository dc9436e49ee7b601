/*
 * Maps M_CARDDEV columns onto CARDDEV_REC through CardDevDesc, whose Map lists every column in
 * table order, and builds each row operation from TableRows over that descriptor. The single-row
 * operations match on TERM_ID and ERIA_IDX through kByKey and Key, while ReadAllRecords matches on
 * TERM_ID alone. Each public method runs its work inside Guard, whose first argument is the result
 * the header gives for a database error. UpdateRecord splits the column list in two and stores
 * both passes under one key.
 */
#include "db/tables/CCardDevTable.h"

#include <array>

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct CardDevDesc {
    using Rec = CARDDEV_REC;
    using R = CARDDEV_REC;
    static constexpr std::string_view kTable = "M_CARDDEV";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        // trimmed covers the button, display and HOLDUP_NUMBER texts. run makes a NULL in any
        // TAIO_ERIANOn or WAITDSP_UMUn column fail the read.
        constexpr ColumnOptions trimmed{.trimOnWrite = true};
        constexpr ColumnOptions run{.nullIsError = true};
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("ERIA_IDX", r.ERIA_IDX);
        m.Number("MYERIA_NO", r.MYERIA_NO);
        NumberRun(m, "TAIO_ERIANO", r.TAIO_ERIANO, run);
        m.Text("START_BTN_NAME", r.START_BTN_NAME, R::BTN_NAME_LEN, trimmed);
        m.Text("STOP_BTN_NAME", r.STOP_BTN_NAME, R::BTN_NAME_LEN, trimmed);
        m.Text("RETURN_BTN_NAME", r.RETURN_BTN_NAME, R::BTN_NAME_LEN, trimmed);
        m.Text("IDLE_NAME", r.IDLE_NAME, R::DSP_NAME_LEN, trimmed);
        m.Text("TEXT1_NAME", r.TEXT1_NAME, R::DSP_NAME_LEN, trimmed);
        m.Text("TEXT2_NAME", r.TEXT2_NAME, R::DSP_NAME_LEN, trimmed);
        m.Number("IDLE_DSPMODE", r.IDLE_DSPMODE);
        m.Number("ERIA_DSP_SETTING", r.ERIA_DSP_SETTING);
        m.Number("GRAPH_DSP_SETTING", r.GRAPH_DSP_SETTING);
        m.Number("TAG_SETTING", r.TAG_SETTING);
        m.Number("OUTPUT_MKBRK", r.OUTPUT_MKBRK);
        m.Number("INPUT_MKBRK", r.INPUT_MKBRK);
        m.Number("MODE_SETTING", r.MODE_SETTING);
        m.Number("KAIJO_OPE_MODE", r.KAIJO_OPE_MODE);
        m.Number("KAIJO_KEY_MKBRK", r.KAIJO_KEY_MKBRK);
        m.Number("KEY_OFF_MODE", r.KEY_OFF_MODE);
        m.Number("KEY_OFF_OUTPUT", r.KEY_OFF_OUTPUT);
        m.Number("KEY_OFF_SEND", r.KEY_OFF_SEND);
        m.Text("HOLDUP_NUMBER", r.HOLDUP_NUMBER, R::HOLDUP_NUMBER_LEN, trimmed);
        m.Number("SETMISS_MEIDO", r.SETMISS_MEIDO);
        m.Number("CARDERR_TUHO_UMU", r.CARDERR_TUHO_UMU);
        m.Number("TAIO_LEVEL", r.TAIO_LEVEL);
        NumberRun(m, "WAITDSP_UMU", r.WAITDSP_UMU, run);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<CardDevDesc>;

// Every single-row operation finds its row by terminal and controller number. TERM_ID and ERIA_IDX
// must therefore be set in the record before InsertRecord, UpdateRecord, ReadRecord or
// DeleteRecord.
constexpr std::string_view kByKey = "WHERE TERM_ID = ? AND ERIA_IDX = ?";

sql::Params Key(const CARDDEV_REC& rec) {
    return {rec.TERM_ID, sql::Num(rec.ERIA_IDX)};
}

}  // namespace

std::vector<MappedTable> MappedCardDevTables() {
    return {{CardDevDesc::kTable, Rows::ColumnNames()}};
}

// Starts from a value-initialized record and then sets only the non-zero defaults. TERM_ID stays
// empty and ERIA_IDX stays 0 for the caller to fill.
void CCardDevTable::InitRecord(CARDDEV_REC* rec) const {
    *rec = CARDDEV_REC{};
    rec->MYERIA_NO = 1;
    rec->START_BTN_NAME = "開  始";
    rec->STOP_BTN_NAME = "解  除";
    rec->RETURN_BTN_NAME = "戻  る";
    // The three display names start as 24 underscores and HOLDUP_NUMBER as 8, each filling its
    // full byte limit.
    rec->IDLE_NAME = std::string(CARDDEV_REC::DSP_NAME_LEN, '_');
    rec->TEXT1_NAME = rec->IDLE_NAME;
    rec->TEXT2_NAME = rec->IDLE_NAME;
    rec->INPUT_MKBRK = 1;
    rec->HOLDUP_NUMBER = std::string(CARDDEV_REC::HOLDUP_NUMBER_LEN, '_');
    rec->CARDERR_TUHO_UMU = 1;
    // Every guard destination shows on the standby screen by default, while TAIO_ERIANO stays all
    // 0.
    rec->WAITDSP_UMU.fill(1);
}

int CCardDevTable::InsertRecord(const CARDDEV_REC* rec) const {
    return Guard(0, [&] {
        // Only an Added outcome gives 1. An existing controller row leaves the table unchanged and
        // yields 0.
        return Rows(Conn()).Write(*rec, kByKey, Key(*rec), WriteMode::InsertOnly) == WriteOutcome::Added ? 1
                                                                                                         : 0;
    });
}

int CCardDevTable::UpdateRecord(const CARDDEV_REC* rec) const {
    // The row goes in two statements, the standby-screen flags last; both stand or fall together.
    const RowWriter values = Rows::Values(*rec);
    // Both passes come from the same value list, so together they cover the columns of one record.
    // Only an Updated outcome counts, so a missing row gives 0 rather than adding one.
    const std::array<RowWriter, 2> passes{values.Without("WAITDSP_UMU"), values.StartingWith("WAITDSP_UMU")};
    return Guard(0, [&] {
        return Rows(Conn()).StoreInPasses(passes, kByKey, Key(*rec), WriteMode::UpdateOnly) ==
                       WriteOutcome::Updated
                   ? 1
                   : 0;
    });
}

int CCardDevTable::ReadRecord(CARDDEV_REC* rec) const {
    return Guard(0, [&] {
        // Key reads ERIA_IDX from the same record that receives the row. ReadOne's outcome is not
        // checked, so the result is 1 with or without a row.
        Rows(Conn()).ReadOne(*rec, kByKey, Key(*rec));
        return 1;
    });
}

int CCardDevTable::ReadAllRecords(std::span<CARDDEV_REC> recs) const {
    // An empty span has no element 0 to name the terminal, so it returns 0 without any query.
    if (recs.empty()) {
        return 0;
    }
    return Guard(-1, [&] {
        // Ordering by ERIA_IDX fills elements in controller order. For example, with controllers 7
        // and 3 stored, controller 3 lands in element 0 and 7 in element 1.
        return static_cast<int>(
            Rows(Conn()).ReadAll(recs, "WHERE TERM_ID = ? ORDER BY ERIA_IDX", {recs[0].TERM_ID}));
    });
}

int CCardDevTable::DeleteRecord(const CARDDEV_REC* rec) const {
    return Guard(0, [&] {
        // The number of rows deleted is not checked, so deleting an absent controller still
        // returns 1.
        Rows(Conn()).Delete(kByKey, Key(*rec));
        return 1;
    });
}
