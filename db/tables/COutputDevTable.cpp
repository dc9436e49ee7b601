/*
 * Maps M_OUTPUTDEV, one row per contact of a device, onto OUTPUTDEV_REC and leaves the per-device
 * work to ChannelRows: writing one contact, reading every contact of a device into a span,
 * deleting a device's contacts and looking up one contact's name. Each method wraps its call in
 * Guard, so a database failure comes back as 0.
 */
#include "db/tables/COutputDevTable.h"

#include "db/tables/ChannelRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct OutputDevDesc {
    using Rec = OUTPUTDEV_REC;
    using R = OUTPUTDEV_REC;
    static constexpr std::string_view kTable = "M_OUTPUTDEV";
    static constexpr std::string_view kNameColumn = "SETTEN_NAME";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Text("SOUCHI_ID", r.SOUCHI_ID, R::SOUCHI_ID_LEN);
        m.Number("CHID", r.CHID);
        // The name is trimmed on write, unlike the other text columns here.
        m.Text("SETTEN_NAME", r.SETTEN_NAME, R::SETTEN_NAME_LEN, {.trimOnWrite = true});
        m.Number("OUTPUT_METHOD", r.OUTPUT_METHOD);
        m.Number("PALSTIME_KIND", r.PALSTIME_KIND);
        m.Number("PALSTIME", r.PALSTIME);
        m.Number("OUTPUT_MKBRK", r.OUTPUT_MKBRK);
        m.Number("OUTPUT_FACTOR", r.OUTPUT_FACTOR);
        m.Number("OUTPUT_STOP_FACTOR", r.OUTPUT_STOP_FACTOR);
        m.Text("OUTPUT_TIME", r.OUTPUT_TIME, R::TIME_LEN);
        m.Text("OUTPUT_STOP_TIME", r.OUTPUT_STOP_TIME, R::TIME_LEN);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Channels = ChannelRows<OutputDevDesc>;

}  // namespace

std::vector<MappedTable> MappedOutputDevTables() {
    // The column list comes from TableRows over the same description that ChannelRows uses.
    return {{OutputDevDesc::kTable, TableRows<OutputDevDesc>::ColumnNames()}};
}

void COutputDevTable::InitRecord(OUTPUTDEV_REC* rec) const {
    *rec = OUTPUTDEV_REC{};
    // Twenty-four "_" mark a contact without a name.
    rec->SETTEN_NAME = std::string(OUTPUTDEV_REC::SETTEN_NAME_LEN, '_');
    rec->OUTPUT_METHOD = 1;
    rec->OUTPUT_MKBRK = 1;
    rec->OUTPUT_FACTOR = 1;
    rec->OUTPUT_STOP_FACTOR = 5;
}

int COutputDevTable::WriteRecord(const OUTPUTDEV_REC* rec) const {
    // Upsert adds or replaces the contact's row; UpdateRecord differs only in passing UpdateOnly.
    return Guard(0, [&] { return Channels::Write(Conn(), *rec, WriteMode::Upsert); });
}

int COutputDevTable::UpdateRecord(const OUTPUTDEV_REC* rec) const {
    return Guard(0, [&] { return Channels::Write(Conn(), *rec, WriteMode::UpdateOnly); });
}

int COutputDevTable::ReadAllRecords(std::span<OUTPUTDEV_REC> recs) const {
    return Guard(0, [&] {
        // No per-row work is needed, so the callback does nothing; the rows fill the span as
        // ReadDevice places them.
        Channels::ReadDevice(Conn(), recs, [](const OUTPUTDEV_REC&) {});
        return 1;
    });
}

int COutputDevTable::DeleteRecord(const OUTPUTDEV_REC* rec) const {
    return Guard(0, [&] { return Channels::DeleteDevice(Conn(), *rec); });
}

int COutputDevTable::GetContactName(OUTPUTDEV_REC* rec) const {
    return Guard(0, [&] {
        // The name lands in the record's own SETTEN_NAME, bounded by the column length.
        return Channels::ReadName(Conn(), *rec, rec->SETTEN_NAME, OUTPUTDEV_REC::SETTEN_NAME_LEN);
    });
}
