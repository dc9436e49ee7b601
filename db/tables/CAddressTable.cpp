/*
 * Describes M_ADDRESS once in AddressDesc::Map, which TableRows and the read and write templates
 * use for the column names, writing and reading alike. Each four-octet array goes through
 * NumberRun, one numbered column per element as the record's comment gives.
 */
#include "db/tables/CAddressTable.h"

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct AddressDesc {
    using Rec = ADDRESS_REC;
    using R = ADDRESS_REC;
    static constexpr std::string_view kTable = "M_ADDRESS";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("DHCP_UMU", r.DHCP_UMU);
        NumberRun(m, "IPADDRESS", r.IPADDRESS);
        NumberRun(m, "SUBMASK", r.SUBMASK);
        NumberRun(m, "GATEWAY", r.GATEWAY);
        NumberRun(m, "KEI_PR_ADRS", r.KEI_PR_ADRS);
        m.Number("KEI_PR_PORT", r.KEI_PR_PORT);
        m.Number("KEI_PR_RCVTIME", r.KEI_PR_RCVTIME);
        NumberRun(m, "KEI_SC_ADRS", r.KEI_SC_ADRS);
        m.Number("KEI_SC_PORT", r.KEI_SC_PORT);
        m.Number("KEI_SC_RCVTIME", r.KEI_SC_RCVTIME);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<AddressDesc>;

}  // namespace

std::vector<MappedTable> MappedAddressTables() {
    return {{AddressDesc::kTable, Rows::ColumnNames()}};
}

// Resets the record first, so TERM_ID, the stamps and both response intervals start empty or 0
// before the new-terminal LAN defaults are set.
void CAddressTable::InitRecord(ADDRESS_REC* rec) const {
    *rec = ADDRESS_REC{};
    rec->DHCP_UMU = 1;
    rec->IPADDRESS = {192, 168, 1, 110};
    rec->SUBMASK = {255, 255, 255, 0};
    rec->GATEWAY = {192, 168, 1, 60};
    rec->KEI_PR_ADRS = {192, 168, 1, 1};
    rec->KEI_PR_PORT = 17000;
    rec->KEI_SC_ADRS = {192, 168, 1, 1};
    rec->KEI_SC_PORT = 17000;
}

// Passes the template's 1 or 0 straight through; ReadRecord does the same.
int CAddressTable::WriteRecord(const ADDRESS_REC* rec) const {
    return WriteTermRow<AddressDesc>(*rec);
}

int CAddressTable::ReadRecord(ADDRESS_REC* rec) const {
    return ReadTermRow<AddressDesc>(*rec);
}
