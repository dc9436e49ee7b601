// The IDs and names of the terminals the terminal selection shows, in its row order: the copy-source chooser
// lists and searches it without touching a database. The first entry with an empty TERM_ID ends it. UI thread
// only.
#pragma once

#include <cstddef>
#include <span>
#include <string>

inline constexpr std::size_t kTermNameIndexCapacity = 30000;

struct TermNameEntry {
    std::string TERM_ID;    // 8 characters, no hyphen
    std::string TERM_NAME;  // at most 40 CP932 bytes
};

// The whole index (allocated on first use, every entry empty).
std::span<TermNameEntry> TermNameIndex();
// Empties every entry.
void ClearTermNameIndex();
