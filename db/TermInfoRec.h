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

// A set of the columns of a terminal's M_TERMINFO row other than TERM_ID, which names the row: the columns
// one change writes, leaving the others as they stand.
class TermInfoColumns {
  public:
    constexpr TermInfoColumns() = default;

    static constexpr TermInfoColumns TenantId() { return TermInfoColumns(1u << 0); }
    static constexpr TermInfoColumns Name() { return TermInfoColumns(1u << 1); }
    static constexpr TermInfoColumns Mode() { return TermInfoColumns(1u << 2); }
    // LAST_UPDATE<item + 1>, item 0 to 18; any other item is no column.
    static constexpr TermInfoColumns ItemStamp(std::size_t item) {
        return item < TERMINFO_REC::kItemCount ? TermInfoColumns(1u << (kFirstItemBit + item))
                                               : TermInfoColumns();
    }
    // LAST_UPDATE1 to LAST_UPDATE19.
    static constexpr TermInfoColumns ItemStamps() {
        return TermInfoColumns(((1u << TERMINFO_REC::kItemCount) - 1) << kFirstItemBit);
    }
    static constexpr TermInfoColumns ReadDate() { return TermInfoColumns(1u << kReadDateBit); }
    static constexpr TermInfoColumns WriteDate() { return TermInfoColumns(1u << (kReadDateBit + 1)); }

    constexpr TermInfoColumns operator|(TermInfoColumns other) const {
        return TermInfoColumns(bits_ | other.bits_);
    }
    // Every column of `other` is in this set (an empty `other` is in every set).
    constexpr bool Has(TermInfoColumns other) const { return (bits_ & other.bits_) == other.bits_; }
    constexpr bool IsEmpty() const { return bits_ == 0; }

  private:
    static constexpr std::uint32_t kFirstItemBit = 3;
    static constexpr std::uint32_t kReadDateBit = kFirstItemBit + TERMINFO_REC::kItemCount;

    constexpr explicit TermInfoColumns(std::uint32_t bits) : bits_(bits) {}

    std::uint32_t bits_ = 0;
};
