// M_TOKKAISEN, the special-data line settings of a terminal: for each event of the special-data event list
// (SpecialDataEvents.h) a contact pattern and an end method. One row per terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/TableBase.h"
#include "db/tables/SpecialDataEvents.h"

struct TOKKAISEN_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TUHOSAKI_LEN = 4;
    static constexpr std::size_t STAMP_LEN = 14;

    // One event: columns <stem>_TUHOSAKI and <stem>_END.
    struct Slot {
        std::string TUHOSAKI;  // four characters for destinations A, B, C, E: "1" reports, any other not
        std::uint8_t END = 0;  // 0 end on answer, 1 report to all
    };

    std::string TERM_ID;
    std::array<Slot, kSpecialDataEventCount> EVENT;  // in the order of SpecialDataEvents
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CTokKaisenTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every event its default pattern and the end method 1.
    void InitRecord(TOKKAISEN_REC* rec) const;
    // The whole row, added or replaced. 1 done, 0 database error.
    int WriteRecord(const TOKKAISEN_REC* rec) const;
    // The patterns and end methods of the terminal's existing row; TERM_ID and the stamps stay as stored. 1
    // changed, 0 no such row (nothing written) or database error.
    int UpdateEvents(const TOKKAISEN_REC* rec) const;
    // TERM_ID and the events (not the stamps, which keep what the caller passed). 1 the query ran (without a
    // row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(TOKKAISEN_REC* rec) const;
    // The same for a caller that needs the row itself (a registration write): 1 read, 0 no row or database
    // error.
    int ReadStoredRecord(TOKKAISEN_REC* rec) const;
};
