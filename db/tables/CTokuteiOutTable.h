// M_TOKUTEI_OUT, the special-data output destinations of a terminal: for each event of the special-data event
// list (SpecialDataEvents.h) the contact output it drives. One row per terminal.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "db/TableBase.h"
#include "db/tables/SpecialDataEvents.h"

struct TOKUTEI_OUT_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TUHOSAKI_LEN = 5;
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    // TUHOSAKI[i] is column <stem>_TUHOSAKI of event i: device ID and channel ID ("O0103"); a destination
    // beginning with "_" drives no output. TEST_TUHOSAKI holds the line-break row's destination.
    std::array<std::string, kSpecialDataEventCount> TUHOSAKI;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CTokuteiOutTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every destination "____".
    void InitRecord(TOKUTEI_OUT_REC* rec) const;
    // The whole row, added or replaced. 1 done, 0 database error.
    int WriteRecord(const TOKUTEI_OUT_REC* rec) const;
    // The 28 destinations of the terminal's existing row; the stamps stay as stored. 1 changed, 0 no such row
    // (nothing written) or database error.
    int UpdateDestinations(const TOKUTEI_OUT_REC* rec) const;
    // The 28 destinations only (TERM_ID and the stamps keep what the caller passed). 1 the query ran (without
    // a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(TOKUTEI_OUT_REC* rec) const;
    // The same for a caller that needs the row itself (a registration write): 1 read, 0 no row or database
    // error.
    int ReadStoredRecord(TOKUTEI_OUT_REC* rec) const;
};
