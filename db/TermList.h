// The program-wide terminal list: two buffers of 30000 entries allocated at start-up and freed at shut-down,
// the selected terminal's entry, and the schema level start-up found. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "db/TermInfoRec.h"

inline constexpr std::size_t kTermListCapacity = 30000;

// Entries 0 to TermCount - 1 are the terminals in TERM_ID order; every later entry is empty.
extern std::unique_ptr<TERMINFO_REC[]> TermList;
// The terminal selection dialog's copy of the whole list while it shows a filtered view in TermList.
extern std::unique_ptr<TERMINFO_REC[]> TermListWork;
extern std::int32_t TermCount;

// 2: M_TERMINFO has all 25 columns; 1: the column check failed.
inline constexpr std::int32_t kSchemaComplete = 2;
inline constexpr std::int32_t kSchemaIncomplete = 1;
extern std::int32_t DbSchemaState;

// The selected terminal's entry; its TUHO_MODE is the terminal mode.
extern TERMINFO_REC CurrentTerminal;

// Allocates both buffers with every entry empty (replacing any earlier ones) and sets TermCount to 0.
void AllocateTermLists();
void FreeTermLists();

// The whole buffers (empty spans while not allocated).
std::span<TERMINFO_REC> TermListEntries();
std::span<TERMINFO_REC> TermListWorkEntries();

// The order of the list: the numeric values of the two TERM_IDs (decimal, up to the first non-digit); -1,
// 0, 1.
int CompareTermId(const TERMINFO_REC& a, const TERMINFO_REC& b);

// Sorts the first `count` entries of `display` by CompareTermId and then copies the whole of `display` over
// TermListWork. The terminal selection sorts its display list (TermList while it is open); a caller that
// never shows it (the CSV restore after adding or removing a terminal) passes TermListEntries(). Entries with
// equal numeric IDs keep no defined order.
void SortTerminalList(std::span<TERMINFO_REC> display, int count);

// The entry of a TERM_ID, scanning from the first entry up to the first empty one; nullptr when absent.
TERMINFO_REC* FindTermListEntry(std::string_view termId);
