/*
 * Maps M_NYUTAI onto NYUTAI_REC for whole-row reads and writes, and for two partial writes that
 * filter the mapped values by column name so each editor page stores only its own columns. The
 * default FTP login and password come from two FactoryValue objects that start with the delivered
 * values. SetLanLoginSource redirects them and InitRecord reads through them, so records
 * initialised before the sources are installed keep the delivered values.
 */
#include "db/tables/CNyutaiTable.h"

#include <utility>

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/FactoryValue.h"
#include "db/tables/MappedTables.h"

namespace {

struct NyutaiDesc {
    using Rec = NYUTAI_REC;
    using R = NYUTAI_REC;
    static constexpr std::string_view kTable = "M_NYUTAI";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("INOUT_UMU", r.INOUT_UMU);
        m.Number("SEND_TYPE", r.SEND_TYPE);
        m.Text("SEND_TIME", r.SEND_TIME, R::SEND_TIME_LEN);
        m.Text("SEND_ADDRESS", r.SEND_ADDRESS, R::SEND_ADDRESS_LEN);
        NumberRun(m, "LAN_PR_ADRS", r.LAN_PR_ADRS);
        m.Number("LAN_PR_PORT", r.LAN_PR_PORT);
        NumberRun(m, "LAN_SC_ADRS", r.LAN_SC_ADRS);
        m.Number("LAN_SC_PORT", r.LAN_SC_PORT);
        m.Text("LAN_LOGINNAME", r.LAN_LOGINNAME, R::LAN_TEXT_LEN);
        m.Text("LAN_PASSWORD", r.LAN_PASSWORD, R::LAN_TEXT_LEN);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<NyutaiDesc>;

// A function-local static is built on first use, so SetLanLoginSource and InitRecord share this
// one instance.
FactoryValue& LanLoginName() {
    static FactoryValue value(CNyutaiTable::kDeliveredLanLoginName);
    return value;
}

FactoryValue& LanPassword() {
    static FactoryValue value(CNyutaiTable::kDeliveredLanPassword);
    return value;
}

}  // namespace

std::vector<MappedTable> MappedNyutaiTables() {
    return {{NyutaiDesc::kTable, Rows::ColumnNames()}};
}

void CNyutaiTable::SetLanLoginSource(std::function<std::string()> loginName,
                                     std::function<std::string()> password) {
    LanLoginName().SetSource(std::move(loginName));
    LanPassword().SetSource(std::move(password));
}

void CNyutaiTable::InitRecord(NYUTAI_REC* rec) const {
    *rec = NYUTAI_REC{};
    rec->SEND_TIME = "0000";
    // Twenty "0" flags: no report selected.
    rec->SEND_ADDRESS = std::string(NYUTAI_REC::SEND_ADDRESS_LEN, '0');
    rec->LAN_PR_ADRS = {192, 168, 1, 200};
    rec->LAN_PR_PORT = 21;
    rec->LAN_SC_ADRS = {192, 168, 1, 200};
    rec->LAN_SC_PORT = 21;
    rec->LAN_LOGINNAME = LanLoginName().Get();
    rec->LAN_PASSWORD = LanPassword().Get();
}

int CNyutaiTable::WriteRecord(const NYUTAI_REC* rec) const {
    return WriteTermRow<NyutaiDesc>(*rec);
}

int CNyutaiTable::ReadRecord(NYUTAI_REC* rec) const {
    return ReadTermRow<NyutaiDesc>(*rec);
}

int CNyutaiTable::WriteSendPart(const NYUTAI_REC* rec) const {
    // Guard yields 0 when the body fails. Only the five named columns are stored, and any other
    // column of a newly added row stays NULL.
    return Guard(0, [&] {
        Rows rows(Conn());
        rows.StoreTermRow(*rec, Rows::Values(*rec).Only(
                                    {"TERM_ID", "INOUT_UMU", "SEND_TYPE", "SEND_TIME", "SEND_ADDRESS"}));
        return 1;
    });
}

int CNyutaiTable::WriteLanPart(const NYUTAI_REC* rec) const {
    return Guard(0, [&] {
        // Keeps TERM_ID plus every LAN_ column, including the numbered address columns; the stamps
        // are left out. UpdateOnly never adds a row, so a missing row yields an outcome other than
        // Updated and the method returns 0.
        const RowWriter lan = Rows::Values(*rec).Select(
            [](std::size_t, std::string_view name) { return name == "TERM_ID" || name.starts_with("LAN_"); });
        return Rows(Conn()).StoreTermRow(*rec, lan, WriteMode::UpdateOnly) == WriteOutcome::Updated ? 1 : 0;
    });
}
