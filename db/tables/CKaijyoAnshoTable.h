// M_KAIJYOANSHO, the 100 disarm-PIN entries of a terminal. The rows are created with the terminal; afterwards
// they are only updated and read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/TableBase.h"

struct KAIJYOANSHO_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t ANSHO_NO_LEN = 8;
    static constexpr std::size_t NAME_LEN = 16;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kDevices = 64;

    std::string TERM_ID;
    std::uint8_t ERIA_NO = 0;  // entry 1-100
    std::string ANSHO_NO;      // up to 8 digits; eight "_" when not entered
    std::string NAME;          // sixteen "_" when not entered
    // DEVICE[n-1] is column DEVICEn: access controller n accepts this PIN.
    std::array<std::uint8_t, kDevices> DEVICE{};
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CKaijyoAnshoTable : public TableBase {
  public:
    using TableBase::TableBase;

    static constexpr std::size_t kMaxRecords = 100;

    void InitRecord(KAIJYOANSHO_REC* rec) const;
    // 1 added; 0 the key exists (nothing written) or database error.
    int InsertRecord(const KAIJYOANSHO_REC* rec) const;
    // 1 changed; 0 no such row (nothing written) or database error.
    int UpdateRecord(const KAIJYOANSHO_REC* rec) const;
    // Element 0's TERM_ID names the terminal. Rows ascending by ERIA_NO into consecutive elements, never more
    // than the span holds; callers place an entry by its ERIA_NO. 1 the query ran (rows or none), 0 error.
    int ReadAllRecords(std::span<KAIJYOANSHO_REC> recs) const;
};
