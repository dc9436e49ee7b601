// M_NYUTAI, the simple entry/exit reporting of a terminal: the entry/exit part (on/off, transfer method, send
// time, selected reports) and the FTP transfer part (two addresses and ports, login and password), which two
// editor pages save separately. One row per terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/TableBase.h"

struct NYUTAI_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t SEND_TIME_LEN = 4;
    static constexpr std::size_t SEND_ADDRESS_LEN = 20;
    static constexpr std::size_t LAN_TEXT_LEN = 16;  // LAN_LOGINNAME, LAN_PASSWORD
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::int32_t INOUT_UMU = 0;                 // 0 "なし", 1 "あり"
    std::int32_t SEND_TYPE = 0;                 // 0 "FTP", 1 "メール"
    std::string SEND_TIME;                      // HHMM
    std::string SEND_ADDRESS;                   // twenty flags "0"/"1", position n for report number n
    std::array<std::uint8_t, 4> LAN_PR_ADRS{};  // element 0 is the first octet, column LAN_PR_ADRS1
    std::uint16_t LAN_PR_PORT = 0;
    std::array<std::uint8_t, 4> LAN_SC_ADRS{};
    std::uint16_t LAN_SC_PORT = 0;
    std::string LAN_LOGINNAME;
    std::string LAN_PASSWORD;  // a secret: travels to the terminal, never logged
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CNyutaiTable : public TableBase {
  public:
    using TableBase::TableBase;

    // The factory FTP transfer login of new terminals; the settings [NYUTAI] LanLoginName and LanPassword
    // replace them once the application installs their source.
    static constexpr std::string_view kDeliveredLanLoginName = "vorn";
    static constexpr std::string_view kDeliveredLanPassword = "vorn_QKL";
    static void SetLanLoginSource(std::function<std::string()> loginName,
                                  std::function<std::string()> password);

    void InitRecord(NYUTAI_REC* rec) const;
    // The whole row, added or replaced. 1 done, 0 database error.
    int WriteRecord(const NYUTAI_REC* rec) const;
    // 1 the query ran (without a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(NYUTAI_REC* rec) const;
    // TERM_ID and the entry/exit part only (no stamp); a new row has every other column NULL. 1 done, 0
    // error.
    int WriteSendPart(const NYUTAI_REC* rec) const;
    // The FTP transfer part only (no stamp), on the terminal's existing row. 1 done; 0 no row (none is added:
    // it would lack SEND_ADDRESS) or database error.
    int WriteLanPart(const NYUTAI_REC* rec) const;
};
