// M_CARDDEV, the access controllers of a terminal (card-reader units with a display and buttons): one row per
// controller number ERIA_IDX 1-64. Which numbers are in use the device configuration records; this class does
// not look at it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/TableBase.h"

struct CARDDEV_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t BTN_NAME_LEN = 6;   // START_BTN_NAME, STOP_BTN_NAME, RETURN_BTN_NAME
    static constexpr std::size_t DSP_NAME_LEN = 24;  // IDLE_NAME, TEXT1_NAME, TEXT2_NAME
    static constexpr std::size_t HOLDUP_NUMBER_LEN = 8;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kEria = 64;

    std::string TERM_ID;
    std::uint8_t ERIA_IDX = 0;   // controller number 1-64
    std::uint8_t MYERIA_NO = 0;  // guard destination in the controller's charge, 0 none
    // TAIO_ERIANO[n-1] is column TAIO_ERIANOn: 1 when the controller serves guard destination n.
    std::array<std::uint8_t, kEria> TAIO_ERIANO{};
    std::string START_BTN_NAME;
    std::string STOP_BTN_NAME;
    std::string RETURN_BTN_NAME;
    std::string IDLE_NAME;
    std::string TEXT1_NAME;
    std::string TEXT2_NAME;
    std::uint8_t IDLE_DSPMODE = 0;       // 0 graphic, 1 text
    std::uint8_t ERIA_DSP_SETTING = 0;   // 0 number, 1 name
    std::uint8_t GRAPH_DSP_SETTING = 0;  // 0 8, 1 16, 2 32, 3 64 areas
    std::uint8_t TAG_SETTING = 0;        // 0 front tag, 1 rear tag
    std::uint8_t OUTPUT_MKBRK = 0;       // 0 break, 1 make
    std::uint8_t INPUT_MKBRK = 0;        // 0 break, 1 make
    std::uint8_t MODE_SETTING = 0;       // 0 start/release, 1 electric lock
    std::uint8_t KAIJO_OPE_MODE = 0;     // 0 tag, 1 tag and PIN, 2 PIN
    std::uint8_t KAIJO_KEY_MKBRK = 0;
    std::uint8_t KEY_OFF_MODE = 0;  // 0 none, 1 tag, 2 tag and PIN, 3 PIN
    std::uint8_t KEY_OFF_OUTPUT = 0;
    std::uint8_t KEY_OFF_SEND = 0;
    std::string HOLDUP_NUMBER;  // up to 8 digits, eight "_" when none
    std::uint8_t SETMISS_MEIDO =
        0;  // (index + 1) x 15 s; the LONG column keeps more, the field its low 8 bits
    std::uint8_t CARDERR_TUHO_UMU = 0;
    std::uint8_t TAIO_LEVEL = 0;  // 0-7
    // WAITDSP_UMU[n-1] is column WAITDSP_UMUn: 1 when the standby screen shows guard destination n.
    std::array<std::uint8_t, kEria> WAITDSP_UMU{};
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CCardDevTable : public TableBase {
  public:
    using TableBase::TableBase;

    static constexpr std::size_t kMaxRecords = 64;

    void InitRecord(CARDDEV_REC* rec) const;
    // 1 added; 0 the key exists (nothing changed) or database error.
    int InsertRecord(const CARDDEV_REC* rec) const;
    // Changes the existing row in two statements inside one transaction, so that either failing leaves the
    // row as it was. 1 changed; 0 no such row or database error.
    int UpdateRecord(const CARDDEV_REC* rec) const;
    // 1 the query ran (without a row the record stays as handed in), 0 database error. A NULL in a numbered
    // column (TAIO_ERIANOn, WAITDSP_UMUn) is a database error.
    int ReadRecord(CARDDEV_REC* rec) const;
    // Element 0's TERM_ID names the terminal. Rows ascending by ERIA_IDX into consecutive elements, never
    // more than the span holds. The number read; 0 none (the array untouched); -1 database error.
    int ReadAllRecords(std::span<CARDDEV_REC> recs) const;
    // 1 the delete ran (also when no row matched), 0 database error.
    int DeleteRecord(const CARDDEV_REC* rec) const;
};
