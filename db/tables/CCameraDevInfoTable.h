// M_CAMERA_DEVINFO, the terminal's four image IP devices: each device's number and the tenant watched by each
// of its four cameras. At most one row per terminal; a new terminal has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/TableBase.h"

struct CAMERA_DEVINFO_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t CH_LEN = 2;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kDevices = 4;
    static constexpr std::size_t kCameras = 4;

    // Image IP device n: CAMNO is column CAMNOnn, CH[m-1] column CAMnnCHmm (both numbers as two digits).
    struct Device {
        std::uint16_t CAMNO = 0;
        std::array<std::string, kCameras> CH;  // tenant number watched by camera m, at most 2 characters
    };

    std::string TERM_ID;
    std::array<Device, kDevices> CAM;  // CAM[n-1] is image IP device n
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CCameraDevInfoTable : public TableBase {
  public:
    using TableBase::TableBase;

    // 1 the query ran (without a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(CAMERA_DEVINFO_REC* rec) const;
    // Adds or replaces the terminal's row. 1 done, 0 database error.
    int WriteRecord(const CAMERA_DEVINFO_REC* rec) const;
};
