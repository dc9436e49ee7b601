// M_ADDRESS, the LAN settings of a terminal: its own address (or DHCP) and the two receivers of its IP alarm
// reports. One row per terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/TableBase.h"

struct ADDRESS_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t STAMP_LEN = 14;
    using Octets = std::array<std::uint8_t, 4>;  // element 0 is the first octet, column <name>1

    std::string TERM_ID;
    std::int32_t DHCP_UMU = 0;  // 0 fixed address, 1 DHCP
    Octets IPADDRESS{};
    Octets SUBMASK{};
    Octets GATEWAY{};
    Octets KEI_PR_ADRS{};  // primary receiver
    std::uint16_t KEI_PR_PORT = 0;
    std::int32_t KEI_PR_RCVTIME = 0;  // response interval: 0 5 s, 1 15 s, 2 30 s
    Octets KEI_SC_ADRS{};             // secondary receiver
    std::uint16_t KEI_SC_PORT = 0;
    std::int32_t KEI_SC_RCVTIME = 0;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CAddressTable : public TableBase {
  public:
    using TableBase::TableBase;

    // The LAN settings of a new terminal; TERM_ID and the stamps empty.
    void InitRecord(ADDRESS_REC* rec) const;
    // Adds or replaces the terminal's row. 1 done, 0 database error.
    int WriteRecord(const ADDRESS_REC* rec) const;
    // 1 the query ran (without a row, and for NULL columns, the record stays as handed in), 0 database error.
    int ReadRecord(ADDRESS_REC* rec) const;
};
