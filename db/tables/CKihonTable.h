// M_KIHON, the basic data of a terminal: one row per terminal. Older database files lack AUTO_UPLOAD (52
// columns instead of 53); the read and the write handle that column only where the table has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/TableBase.h"

// Text limits are CP932 bytes (a double-byte character takes two). Flags: 0 no, anything else yes.
struct KIHON_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t TENANTO_ID_LEN = 4;
    static constexpr std::size_t BUKKEN_NAME_LEN = 40;
    static constexpr std::size_t TELNO_LEN =
        24;  // every telephone number: `_` marks a position without digit
    static constexpr std::size_t SUBADDRESS_LEN = 12;  // every sub-address
    static constexpr std::size_t JIKOKU_LEN = 6;       // TEIJI_JIKOKU, BATTERY_CHECK_JIKOKU: DDHHMM
    static constexpr std::size_t LINE_CHANGE_ANSHO_LEN = 8;
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::string TENANTO_ID;
    std::string BUKKEN_NAME;
    std::uint8_t LINE_KIND = 0;  // 0 PB, 1 DP10, 2 DP20, 3 ISDN
    std::uint8_t PACKET_DBIT_UMU = 0;
    std::uint8_t PACKET_KAKIN_UMU = 0;
    std::string TELNO;
    std::string SUBADDRESS;
    std::string TUHOSAKI_TELNO_A;
    std::string TUHOSAKI_SUBADR_A;
    std::string TUHOSAKI_TELNO_B;
    std::string TUHOSAKI_SUBADR_B;
    std::string TUHOSAKI_TELNO_C;
    std::string TUHOSAKI_SUBADR_C;
    std::string TUHOSAKI_TELNO_D;
    std::string TUHOSAKI_SUBADR_D;
    std::string TUHOSAKI_TELNO_E;
    std::string TUHOSAKI_SUBADR_E;
    std::uint8_t TUHOSAKI_COMMFORM_A = 0;
    std::uint8_t TUHOSAKI_COMMFORM_B = 0;
    std::uint8_t TUHOSAKI_COMMFORM_C = 0;
    std::uint8_t TUHOSAKI_TEIJI_A = 0;
    std::uint8_t TUHOSAKI_TEIJI_B = 0;
    std::uint8_t TUHOSAKI_TEIJI_C = 0;
    std::uint8_t DIAL_AUTOCHANGE_UMU = 0;
    std::uint8_t CALLPRIORITY = 0;
    std::uint8_t KAIJO_CYAKUSIN_CNT = 0;
    std::uint8_t KAISHI_CYAKUSIN_CNT = 0;
    std::uint8_t NUMBER_DISPLAY_UMU = 0;  // 0 none, 1 present, 2 through an adapter
    std::string ANSER_TELNO1;
    std::string ANSER_TELNO2;
    std::string ANSER_TELNO3;
    std::string ANSER_TELNO4;
    std::string ANSER_TELNO5;
    std::string ANSER_TELNO6;
    std::string TEIJI_JIKOKU;
    std::uint8_t TEIJI_TUHO = 0;
    std::uint8_t LINE_CHANGE = 0;
    std::string LINE_CHANGE_ANSHO;
    std::uint8_t KEYBOX_KIND = 0;
    std::uint8_t KEYBOX_ERIA = 0;
    std::uint8_t LP_SET = 0;
    std::uint8_t MK_SET = 0;
    std::uint8_t _24SETMISS_UMU = 0;  // column "24SETMISS_UMU"
    std::uint8_t BATTERY_CHECK_UMU = 0;
    std::string BATTERY_CHECK_JIKOKU;
    std::uint8_t DANSEN_SET_UMU = 0;
    std::uint8_t CARD_OPEMODE =
        0;                    // 0 HITAG II, 1 FeliCa maker format, 2 FeliCa general, 3 Type A, 4 not set
    std::uint8_t PD_UMU = 0;  // the terminal's mode, TUHO_MODE 0-3
    std::uint8_t AUTO_UPLOAD = 0;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CKihonTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Columns of the current table layout; older files have one less (no AUTO_UPLOAD).
    static constexpr int kColumnCount = 53;
    static constexpr int kColumnCountWithoutAutoUpload = 52;

    // The default line-change PIN is a program setting. The application may install where it reads it from
    // (the settings record); until then the setting has its delivered value.
    static constexpr std::string_view kDeliveredLineChangePin = "9361";
    static void SetLineChangePinSource(std::function<std::string()> source);
    static std::string DefaultLineChangePin();

    void InitRecord(KIHON_REC* rec) const;
    // 1 the query ran (with or without a row; without one the record is left as handed in), 0 database error.
    int ReadRecord(KIHON_REC* rec) const;
    // The same for a caller that needs the row itself (a registration write): 1 read, 0 no row or database
    // error.
    int ReadStoredRecord(KIHON_REC* rec) const;
    // The three stamps of the terminal's row into the record, which ReadRecord leaves alone: a caller that
    // writes back a row it read keeps them. 1 the query ran (without a row the fields stay as handed in), 0
    // database error.
    int ReadStamps(KIHON_REC* rec) const;
    // 1 written, 0 database error or a table whose columns could not be told.
    int WriteRecord(const KIHON_REC* rec) const;
    // New name (as given, untrimmed) and an UPDATE stamp on the terminal's existing row. 1 done (also when
    // there is no row), 0 database error.
    int Rename(std::string_view termId, std::string_view name) const;
    // The column's value; -1 without a row, for NULL or on a database error.
    int GetCardOpeMode(std::string_view termId) const;
    int GetLineKind(std::string_view termId) const;
    // The number of columns of M_KIHON in this database file (52 or 53); -1 on a database error.
    int GetColumnCount(std::string_view termId) const;

  private:
    int SingleValue(std::string_view column, std::string_view termId) const;
    // ReadRecord and ReadStoredRecord: 0 without a row when `rowNeeded`.
    int ReadLogged(KIHON_REC& rec, bool rowNeeded) const;
    // The terminal's row into the record; false (the record untouched) without one.
    bool ReadRow(KIHON_REC& rec) const;
};
