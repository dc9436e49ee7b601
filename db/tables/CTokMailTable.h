// M_TOKMAIL, the special-data mail settings of a terminal: one row per mail number 1-20 with an address and,
// for each event of the special-data event list (SpecialDataEvents.h), whether it is mailed there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/TableBase.h"
#include "db/tables/SpecialDataEvents.h"

struct TOKMAIL_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t MAIL_ADDRESS_LEN = 40;
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::uint8_t MAIL_NO = 0;  // 1-20
    std::string MAIL_ADDRESS;
    // TUHOSAKI[i] is column <stem>_TUHOSAKI of event i: 1 the event is mailed to this address.
    std::array<std::uint8_t, kSpecialDataEventCount> TUHOSAKI{};
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CTokMailTable : public TableBase {
  public:
    using TableBase::TableBase;

    static constexpr std::size_t kMaxRecords = 20;

    // Every flag 0, the address 40 blanks (stored empty: the write trims it).
    void InitRecord(TOKMAIL_REC* rec) const;
    // The row of TERM_ID and MAIL_NO, added or replaced. 1 done, 0 database error.
    int WriteRecord(const TOKMAIL_REC* rec) const;
    // The address and flags of the row of TERM_ID and MAIL_NO (added with its key when missing); its stamps
    // stay as stored. 1 done, 0 database error.
    int WriteSettings(const TOKMAIL_REC* rec) const;
    // Element 0's TERM_ID names the terminal. Its rows ascending by MAIL_NO into consecutive elements
    // (element i is mail number i+1 when all 20 exist), never more than the span holds; the stamps are not
    // read. 1 at least one row read; 0 none (the array untouched) or database error.
    int ReadAllRecords(std::span<TOKMAIL_REC> recs) const;
};
