/*
 * Holds the program-wide terminal buffers and the helpers that walk, order and mirror them. Until
 * AllocateTermLists runs, or after FreeTermLists, both span accessors return empty spans, so
 * FindTermListEntry finds nothing and SortTerminalList sorts and copies nothing.
 */
#include "db/TermList.h"

#include <algorithm>

#include "platform/text/Text.h"

std::unique_ptr<TERMINFO_REC[]> TermList;
std::unique_ptr<TERMINFO_REC[]> TermListWork;
std::int32_t TermCount = 0;
std::int32_t DbSchemaState = 0;
TERMINFO_REC CurrentTerminal;

void AllocateTermLists() {
    TermList = std::make_unique<TERMINFO_REC[]>(kTermListCapacity);
    TermListWork = std::make_unique<TERMINFO_REC[]>(kTermListCapacity);
    TermCount = 0;
}

void FreeTermLists() {
    TermList.reset();
    TermListWork.reset();
    TermCount = 0;
}

std::span<TERMINFO_REC> TermListEntries() {
    return TermList ? std::span<TERMINFO_REC>(TermList.get(), kTermListCapacity) : std::span<TERMINFO_REC>();
}

std::span<TERMINFO_REC> TermListWorkEntries() {
    return TermListWork ? std::span<TERMINFO_REC>(TermListWork.get(), kTermListCapacity)
                        : std::span<TERMINFO_REC>();
}

// The scan stops at the first empty TERM_ID, because every entry past TermCount is empty; an entry
// lying after an empty one is never reached.
TERMINFO_REC* FindTermListEntry(std::string_view termId) {
    for (TERMINFO_REC& entry : TermListEntries()) {
        if (entry.TERM_ID.empty()) {
            return nullptr;
        }
        if (entry.TERM_ID == termId) {
            return &entry;
        }
    }
    return nullptr;
}

// Compares parsed numbers, not strings, so "00012" and "12" compare equal (0) and "9" sorts before
// "10".
int CompareTermId(const TERMINFO_REC& a, const TERMINFO_REC& b) {
    const std::int32_t x = text::AtoI(a.TERM_ID);
    const std::int32_t y = text::AtoI(b.TERM_ID);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void SortTerminalList(std::span<TERMINFO_REC> display, int count) {
    // Clamps count to the span: -5 sorts nothing, and 40000 on a 30000-entry buffer sorts all
    // 30000.
    const auto n =
        static_cast<std::size_t>(std::clamp<long long>(count, 0, static_cast<long long>(display.size())));
    std::sort(display.begin(), display.begin() + static_cast<std::ptrdiff_t>(n),
              [](const TERMINFO_REC& a, const TERMINFO_REC& b) { return CompareTermId(a, b) < 0; });
    const std::span<TERMINFO_REC> work = TermListWorkEntries();
    // Skips the copy when display already is TermListWork; otherwise it copies the smaller of the
    // two sizes, so an empty display copies nothing.
    if (work.data() != display.data()) {
        std::copy_n(display.begin(), std::min(display.size(), work.size()), work.begin());
    }
}
