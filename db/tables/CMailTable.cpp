/*
 * Describes M_MAIL once, in MailDesc::Map, as a list of columns tied to MAIL_REC fields, and hands
 * that description to the shared row helpers for the write, the two kinds of read and the list of
 * mapped columns. CMailTable's methods only choose a helper; none of them builds a query itself.
 */
#include "db/tables/CMailTable.h"

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct MailDesc {
    using Rec = MAIL_REC;
    using R = MAIL_REC;
    static constexpr std::string_view kTable = "M_MAIL";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("MAIL_UMU", r.MAIL_UMU);
        m.Text("MYMAILADDRESS", r.MYMAILADDRESS, R::TEXT_LEN);
        // The four octets go to a run of numbered columns, element 0 to DNSADDRESS1.
        NumberRun(m, "DNSADDRESS", r.DNSADDRESS);
        m.Number("SMTP_LOGIN", r.SMTP_LOGIN);
        m.Number("SMTP_PLAIN", r.SMTP_PLAIN);
        m.Number("SMTP_CRAM", r.SMTP_CRAM);
        m.Number("SMTP_DIGEST", r.SMTP_DIGEST);
        m.Text("DIGEST_STR", r.DIGEST_STR, R::TEXT_LEN);
        m.Text("RCVSRV_NAME", r.RCVSRV_NAME, R::TEXT_LEN);
        m.Number("RCVSRV_PORTNO", r.RCVSRV_PORTNO);
        m.Number("POP_BEFORE_SMTP", r.POP_BEFORE_SMTP);
        m.Text("RCVSRV_ACCOUNT", r.RCVSRV_ACCOUNT, R::TEXT_LEN);
        m.Text("RCVSRV_PASSWORD", r.RCVSRV_PASSWORD, R::TEXT_LEN);
        m.Text("SNDSRV_NAME", r.SNDSRV_NAME, R::TEXT_LEN);
        m.Number("SNDSRV_PORTNO", r.SNDSRV_PORTNO);
        m.Text("SNDSRV_ACCOUNT", r.SNDSRV_ACCOUNT, R::TEXT_LEN);
        m.Text("SNDSRV_PASSWORD", r.SNDSRV_PASSWORD, R::TEXT_LEN);
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<MailDesc>;

}  // namespace

std::vector<MappedTable> MappedMailTables() {
    // The column names come from the same Map as reads and writes, so this list cannot drift from
    // them.
    return {{MailDesc::kTable, Rows::ColumnNames()}};
}

void CMailTable::InitRecord(MAIL_REC* rec) const {
    *rec = MAIL_REC{};
    // The standard POP3 and SMTP ports.
    rec->RCVSRV_PORTNO = 110;
    rec->SNDSRV_PORTNO = 25;
}

int CMailTable::WriteRecord(const MAIL_REC* rec) const {
    return WriteTermRow<MailDesc>(*rec);
}

int CMailTable::ReadRecord(MAIL_REC* rec) const {
    // A read that fails part-way is a failure too: the export must not send a half-read row as if complete.
    return ReadStoredTermRow<MailDesc>(*rec);
}

// Unlike ReadRecord, a terminal without a row still yields 1.
int CMailTable::ReadRecordIfAny(MAIL_REC* rec) const {
    return ReadTermRow<MailDesc>(*rec);
}
