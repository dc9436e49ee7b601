// M_MAIL, the e-mail settings of a terminal: its own address, the DNS server, the SMTP authentication
// switches and the receive and send servers. One row per terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/TableBase.h"

struct MAIL_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TEXT_LEN = 40;  // every text but TERM_ID and the stamps
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::uint8_t MAIL_UMU = 0;  // 0 "なし", 1 "あり"
    std::string MYMAILADDRESS;
    std::array<std::uint8_t, 4> DNSADDRESS{};  // element 0 is the first octet, column DNSADDRESS1
    std::uint8_t SMTP_LOGIN = 0;
    std::uint8_t SMTP_PLAIN = 0;
    std::uint8_t SMTP_CRAM = 0;
    std::uint8_t SMTP_DIGEST = 0;
    std::string DIGEST_STR;
    std::string RCVSRV_NAME;
    std::int32_t RCVSRV_PORTNO = 0;
    std::uint8_t POP_BEFORE_SMTP = 0;
    std::string RCVSRV_ACCOUNT;
    std::string RCVSRV_PASSWORD;  // a secret: travels to the terminal, never logged
    std::string SNDSRV_NAME;
    std::int32_t SNDSRV_PORTNO = 0;
    std::string SNDSRV_ACCOUNT;
    std::string SNDSRV_PASSWORD;  // a secret: travels to the terminal, never logged
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CMailTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every field cleared, the receive port 110 and the send port 25.
    void InitRecord(MAIL_REC* rec) const;
    // Adds or replaces the terminal's row. 1 done, 0 database error.
    int WriteRecord(const MAIL_REC* rec) const;
    // 1 the row was found and read (a NULL column leaves its field); 0 the terminal has no row (the record
    // untouched) or a database error.
    int ReadRecord(MAIL_REC* rec) const;
    // As ReadRecord, but a terminal without a row is no failure: 1 the query ran, with or without a row
    // (without one the record untouched), 0 a database error.
    int ReadRecordIfAny(MAIL_REC* rec) const;
};
