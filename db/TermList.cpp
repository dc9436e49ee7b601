#include "db/TermList.h"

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
