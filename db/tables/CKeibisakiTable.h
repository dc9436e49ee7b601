// M_KEIBISAKI, the guard destinations of a terminal: one row per destination number "01" to "64".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/TableBase.h"

struct KEIBISAKI_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TENANTO_ID_LEN = 4;
    static constexpr std::size_t KEIBISAKI_NO_LEN = 2;
    static constexpr std::size_t KEIBISAKI_NAME_LEN = 40;
    static constexpr std::size_t KEIBISAKI_RNAME_LEN = 24;
    static constexpr std::size_t TEIJI_INT_LEN = 4;  // the column takes 5, the record keeps 4
    static constexpr std::size_t GARDTIME_LEN = 3;   // START_GARDTIME, STOP_GARDTIME
    static constexpr std::size_t KEIBI_OUTPUT_LEN = 5;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kKyoyuEria = 64;
    static constexpr std::size_t kKeibiOutputs = 4;

    std::string TERM_ID;
    std::string TENANTO_ID;
    std::string KEIBISAKI_NO;         // "01"-"64"
    std::uint16_t KEIBISAKI_KBN = 0;  // 0 exclusive, 1 shared
    std::string KEIBISAKI_NAME;
    std::string KEIBISAKI_RNAME;
    std::uint16_t TEIJIKANSI_UMU = 0;  // 0 none, 1 always, 2 from start of guarding to its release
    std::uint16_t TEIJI_INT_KIND = 0;  // 0 hours (TEIJI_INT in minutes), 1 days
    std::string TEIJI_INT;
    std::string START_GARDTIME;
    std::string STOP_GARDTIME;
    // KYOYU_ERIA[n-1] is column KYOYU_ERIAn: destination n shares this common part.
    std::array<std::uint16_t, kKyoyuEria> KYOYU_ERIA{};
    // KEIBI_OUTPUT[n-1] is column KEIBI_OUTPUTn: kind letter, device and channel, or "_____".
    std::array<std::string, kKeibiOutputs> KEIBI_OUTPUT;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CKeibisakiTable : public TableBase {
  public:
    using TableBase::TableBase;

    // The most destinations a terminal has, and so the array every read-all caller hands in.
    static constexpr std::size_t kMaxRecords = 64;

    void InitRecord(KEIBISAKI_REC* rec) const;
    // Element 0's TERM_ID names the terminal. Rows ascending by KEIBISAKI_NO into consecutive elements, never
    // more than the span holds. The number of rows read; 0 none (the array untouched); -1 database error.
    int ReadAllRecords(std::span<KEIBISAKI_REC> recs) const;
    // 1 read, 0 no such row (record untouched), -1 database error.
    int ReadRecord(KEIBISAKI_REC* rec) const;
    // Insert or update; an exclusive destination's shared-area flags are zeroed in the caller's record first.
    // 1 done, 0 database error.
    int WriteRecord(KEIBISAKI_REC* rec) const;
    // 1 added; 0 the key exists (nothing changed) or database error.
    int InsertRecord(const KEIBISAKI_REC* rec) const;
    // Removes the destination and every shared-area reference to it. 1 when either step ran, 0 when both
    // failed.
    int DeleteRecord(const KEIBISAKI_REC* rec) const;
    // Every row of the connected database. 1 done, 0 database error.
    int DeleteAll() const;
    // The lowest destination number from 1 upward the terminal does not use (65 when 1-64 are all taken).
    int GetFreeNumber(std::string_view termId) const;
    // 1 when a row of the record's terminal carries its TENANTO_ID, else 0 (also on a database error).
    int TenantIdExists(const KEIBISAKI_REC* rec) const;
};
