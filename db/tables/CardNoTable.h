// The program-wide list of the 1110 card numbers the system can issue to the cards of the terminal being
// edited, with their in-use marks, and the flags that tell the card registration page to reload the lists of
// a terminal. Both live on the UI thread only; no lock guards them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

struct CardNoEntry {
    static constexpr std::size_t CardNo_LEN = 3;  // three upper-case hexadecimal digits
    std::string CardNo;
    std::uint8_t KokyakuUsed = 0;  // a customer card holds this number
    std::uint8_t JyunkaiUsed = 0;  // a patrol or master card holds this number
    std::uint8_t HosyuUsed = 0;    // a maintenance card holds this number
};

// Entry i stands for card number i+1, so the lowest free number of a range is its free entry of lowest index.
// Each card family draws only from its own range and sets only its own mark there.
namespace cardno {
inline constexpr std::size_t kCount = 1110;
inline constexpr std::size_t kKokyakuFirst = 0;  // customer cards: numbers 1-1000 ("001"-"3E8")
inline constexpr std::size_t kKokyakuCount = 1000;
inline constexpr std::size_t kJyunkaiFirst = 1000;  // patrol and master cards share 1001-1100 ("3E9"-"44C")
inline constexpr std::size_t kJyunkaiCount = 100;
inline constexpr std::size_t kHosyuFirst = 1100;  // maintenance cards: 1101-1110 ("44D"-"456")
inline constexpr std::size_t kHosyuCount = 10;
}  // namespace cardno

extern std::array<CardNoEntry, cardno::kCount> CardNoTable;

// Per terminal whose cards were all deleted, one flag per list of the card registration page, in
// CardListKind order (customer, patrol, master, maintenance): raised = read that list of that terminal from
// the database again the next time it is shown. The lists of every other terminal are not touched.
class CardListReloadFlags {
  public:
    // Raises all four lists of the terminal.
    void Raise(std::string_view termId);
    bool IsRaised(std::string_view termId, int list) const;
    // Lowers the list's flag of the terminal; whether it was raised.
    bool Take(std::string_view termId, int list);
    // Lowers every flag of every terminal.
    void Clear() { raised_.clear(); }

  private:
    // Only terminals with a flag raised have an entry.
    std::map<std::string, std::array<bool, 4>, std::less<>> raised_;
};

extern CardListReloadFlags CardListReload;

// Numbers every entry ("%03X" of i+1) and clears all its marks.
void InitCardNoTable();
