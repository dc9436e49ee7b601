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

// The entry of a TERM_ID, scanning from the first entry up to the first empty one; nullptr when absent.
TERMINFO_REC* FindTermListEntry(std::string_view termId);
