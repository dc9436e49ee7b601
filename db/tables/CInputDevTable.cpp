/*
 * Maps the M_INPUTDEV columns onto INPUTDEV_REC through InputDevDesc and passes every database
 * operation to ChannelRows. Each public method wraps its work in Guard, so a database failure
 * comes back as 0. Writes, updates and each row that is read also produce a debug log line with
 * the terminal, channel and area number. InitRecord gives the defaults a new channel starts from.
 */
#include "db/tables/CInputDevTable.h"

#include "core/DebugLog.h"
#include "db/ColumnName.h"
#include "db/tables/ChannelRows.h"
#include "db/tables/MappedTables.h"

namespace {

// Each call on m names one column and the record field it maps to, with the field's length for
// text. The descriptor also names the table and the column that holds the sensor name.
struct InputDevDesc {
    using Rec = INPUTDEV_REC;
    using R = INPUTDEV_REC;
    static constexpr std::string_view kTable = "M_INPUTDEV";
    static constexpr std::string_view kNameColumn = "SENCER_NAME";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Text("SOUCHI_ID", r.SOUCHI_ID, R::SOUCHI_ID_LEN);
        m.Number("CHID", r.CHID);
        m.Text("ERIANO", r.ERIANO, R::ERIANO_LEN);
        // The sensor name is the only column here that is trimmed on write.
        m.Text("SENCER_NAME", r.SENCER_NAME, R::SENCER_NAME_LEN, {.trimOnWrite = true});
        m.Number("SENCER_KEITAI", r.SENCER_KEITAI);
        m.Number("KENCHI_JIKAN", r.KENCHI_JIKAN);
        m.Number("INPUT_KIND", r.INPUT_KIND);
        m.Number("HASSEIFUKKYU_UMU", r.HASSEIFUKKYU_UMU);
        m.Number("TUHOSAKI_A", r.TUHOSAKI_A);
        m.Number("TUHOSAKI_B", r.TUHOSAKI_B);
        m.Number("TUHOSAKI_C", r.TUHOSAKI_C);
        m.Number("TUHOSAKI_E", r.TUHOSAKI_E);
        m.Number("ENDFORM", r.ENDFORM);
        m.Number("HAPPO", r.HAPPO);
        m.Number("TUWA_USEN", r.TUWA_USEN);
        // The twenty MAIL_SEND flags are mapped as a run of numbered columns, and a NULL in any of
        // them is treated as an error.
        NumberRun(m, "MAIL_SEND", r.MAIL_SEND, {.nullIsError = true});
        m.Number("MIDOSA_KIND", r.MIDOSA_KIND);
        m.Number("MIDOSA_JIKAN", r.MIDOSA_JIKAN);
        m.Text("KEIHO_OUT1", r.KEIHO_OUT1, R::OUT_LEN);
        m.Text("KEIHO_OUT2", r.KEIHO_OUT2, R::OUT_LEN);
        m.Text("ANSER_OUT", r.ANSER_OUT, R::OUT_LEN);
        m.Number("ANSER_MKBRK", r.ANSER_MKBRK);
        m.Number("ANSER_WAITTIME", r.ANSER_WAITTIME);
        m.Number("KEIHO_STOP1", r.KEIHO_STOP1);
        m.Number("KEIHO_STOP2", r.KEIHO_STOP2);
        m.Text("HASSEI_SINGO", r.HASSEI_SINGO, R::SINGO_LEN);
        m.Text("FUKKYU_SINGO", r.FUKKYU_SINGO, R::SINGO_LEN);
        m.Text("SUB_SINGO", r.SUB_SINGO, R::SUB_SINGO_LEN);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Channels = ChannelRows<InputDevDesc>;

// Write, update and the per-row read logging all share this helper, so their log lines give the
// terminal, channel and area in the same order.
void LogChannel(const char* format, const INPUTDEV_REC& rec) {
    WriteDebugLog(format, 3, rec.TERM_ID.c_str(), static_cast<int>(rec.CHID), rec.ERIANO.c_str());
}

}  // namespace

// Pairs the table name with the column names TableRows gives for InputDevDesc.
std::vector<MappedTable> MappedInputDevTables() {
    return {{InputDevDesc::kTable, TableRows<InputDevDesc>::ColumnNames()}};
}

void CInputDevTable::InitRecord(INPUTDEV_REC* rec) const {
    *rec = INPUTDEV_REC{};
    // A new channel points at area "01" and has an all-"_" name, detection time index 2, and A as
    // its report destination.
    rec->ERIANO = "01";
    rec->SENCER_NAME = std::string(INPUTDEV_REC::SENCER_NAME_LEN, '_');
    rec->KENCHI_JIKAN = 2;
    rec->HASSEIFUKKYU_UMU = 1;
    rec->TUHOSAKI_A = 1;
    rec->ENDFORM = 1;
    rec->TUWA_USEN = 1;
    rec->KEIHO_OUT1 = std::string(INPUTDEV_REC::OUT_LEN, '_');
    // KEIHO_OUT2 and ANSER_OUT are copied from KEIHO_OUT1, so all three outputs start as five "_",
    // meaning none.
    rec->KEIHO_OUT2 = rec->KEIHO_OUT1;
    rec->ANSER_OUT = rec->KEIHO_OUT1;
    rec->HASSEI_SINGO = std::string(INPUTDEV_REC::SINGO_LEN, '_');
    rec->FUKKYU_SINGO = rec->HASSEI_SINGO;
    rec->SUB_SINGO = std::string(INPUTDEV_REC::SUB_SINGO_LEN, '_');
}

int CInputDevTable::WriteRecord(const INPUTDEV_REC* rec) const {
    // The log line is written before the Guard, so it appears even when the write then fails.
    LogChannel("MDB ADD ID:%s CH:%d ERIANO:%s", *rec);
    return Guard(0, [&] { return Channels::Write(Conn(), *rec, WriteMode::Upsert); });
}

int CInputDevTable::UpdateRecord(const INPUTDEV_REC* rec) const {
    LogChannel("MDB UPDATE ID:%s CH:%d ERIANO:%s", *rec);
    // UpdateOnly never creates a row. Whatever Channels::Write returns is passed straight back.
    return Guard(0, [&] { return Channels::Write(Conn(), *rec, WriteMode::UpdateOnly); });
}

int CInputDevTable::ReadAllRecords(std::span<INPUTDEV_REC> recs) const {
    return Guard(0, [&] {
        // The callback runs once for each row read and logs it.
        Channels::ReadDevice(Conn(), recs, [](const INPUTDEV_REC& rec) {
            LogChannel("MDB SELECT ID:%s CH:%d ERIANO:%s", rec);
        });
        return 1;
    });
}

int CInputDevTable::DeleteRecord(const INPUTDEV_REC* rec) const {
    // The record's TERM_ID and SOUCHI_ID select the device, and all of its channels are deleted
    // together.
    return Guard(0, [&] { return Channels::DeleteDevice(Conn(), *rec); });
}

int CInputDevTable::GetSensorName(INPUTDEV_REC* rec) const {
    // The name field and its length are passed separately, so only SENCER_NAME in the record can
    // change.
    return Guard(
        0, [&] { return Channels::ReadName(Conn(), *rec, rec->SENCER_NAME, INPUTDEV_REC::SENCER_NAME_LEN); });
}
