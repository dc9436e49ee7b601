// One terminal of the terminal list M_TERMINFO.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TERMINFO_REC {
    // Capacities in CP932 bytes.
    static constexpr std::size_t kTermIdBytes = 8;
    static constexpr std::size_t kTenantIdBytes = 4;
    static constexpr std::size_t kTermNameBytes = 40;
    static constexpr std::size_t kStampBytes = 14;
    // The registration items with a stamp of their own, LAST_UPDATE1 to LAST_UPDATE19.
    static constexpr std::size_t kItemCount = 19;

    std::string TERM_ID;  // empty: an unused entry of the list
    std::string TENANTO_ID;
    std::string TERM_NAME;
    std::int32_t TUHO_MODE = 0;                       // terminal mode 0 to 3
    std::array<std::string, kItemCount> LAST_UPDATE;  // LAST_UPDATE[n - 1] is column LAST_UPDATEn
    std::string LAST_READDATE;
    std::string LAST_WRITEDATE;
};
