// The display devices of a terminal (up to 30, marked in the device configuration). The terminal database has
// no table for them: the record and its defaults exist for the registration records the export builds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/TableBase.h"

struct DSPDEV_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TAIO_ERIA_LEN = 5;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kEntries = 20;

    // Display entry n: OUTPUT_FACTORn, TAIO_ERIAn, DSP_METHODn.
    struct Entry {
        std::uint8_t OUTPUT_FACTOR = 0;
        std::string TAIO_ERIA;  // at most 5 characters
        std::uint8_t DSP_METHOD = 0;
    };

    std::string TERM_ID;
    std::uint8_t DEVNO = 0;             // the device's position 1-30
    std::array<Entry, kEntries> ENTRY;  // ENTRY[n-1] is display entry n
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CDspDevTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Every entry: output factor 0, area "_____", display method 1; DEVNO 0, texts empty.
    void InitRecord(DSPDEV_REC* rec) const;
};
