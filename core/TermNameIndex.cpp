/*
 * Holds the terminal name index in one function-local array, allocated at full capacity on first
 * access and reused after that; clearing empties each entry in place and never frees it.
 */
#include "core/TermNameIndex.h"

#include <memory>

namespace {

std::unique_ptr<TermNameEntry[]>& Entries() {
    static std::unique_ptr<TermNameEntry[]> entries;
    return entries;
}

}  // namespace

std::span<TermNameEntry> TermNameIndex() {
    std::unique_ptr<TermNameEntry[]>& entries = Entries();
    if (!entries) {
        // Later calls find the pointer set and skip this.
        entries = std::make_unique<TermNameEntry[]>(kTermNameIndexCapacity);
    }
    return {entries.get(), kTermNameIndexCapacity};
}

void ClearTermNameIndex() {
    for (TermNameEntry& e : TermNameIndex()) {
        e.TERM_ID.clear();
        e.TERM_NAME.clear();
    }
}
