// M_SIGNAL, the 3-digit signal codes of a terminal, one per terminal event of SignalCodeDefaults. One row per
// terminal; its columns SIGNAL_CODE49-64 belong to no event and are left as they are.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "db/TableBase.h"

struct SignalCodeDefault {
    std::string_view name;  // the event as the signal-code page shows it
    std::string_view code;  // three digits, "___" for none
};

inline constexpr std::size_t kSignalCodeCount = 48;
// Row n-1 is event n, whose code is column SIGNAL_CODEn.
extern const std::array<SignalCodeDefault, kSignalCodeCount> SignalCodeDefaults;

struct SIGNAL_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t SIGNAL_CODE_LEN = 3;
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::array<std::string, kSignalCodeCount> SIGNAL_CODE;  // SIGNAL_CODE[n-1] is column SIGNAL_CODEn
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CSignalTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every code its default from SignalCodeDefaults; TERM_ID and the stamps empty.
    void InitRecord(SIGNAL_REC* rec) const;
    // TERM_ID, codes 1-48 and the stamps, added or replaced. 1 done, 0 database error.
    int WriteRecord(const SIGNAL_REC* rec) const;
    // 1 the query ran (without a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(SIGNAL_REC* rec) const;
    // The same for a caller that needs the row itself (a registration write): 1 read, 0 no row or database
    // error.
    int ReadStoredRecord(SIGNAL_REC* rec) const;
};
