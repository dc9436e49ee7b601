/*
 * Gathers the column maps of every table class into one list for the schema test.
 */
#include "db/tables/MappedTables.h"

#include <initializer_list>

#include "db/CTermConstructTable.h"

std::vector<MappedTable> MappedTables() {
    std::vector<MappedTable> all;
    // Each entry is a function that returns its own tables, and their results are appended in this
    // order. MappedTermConstructTables is declared in CTermConstructTable.h, not in
    // MappedTables.h.
    for (auto* of : {MappedAddressTables, MappedCameraTables, MappedCardDevTables, MappedInputDevTables,
                     MappedOutputDevTables, MappedMailTables, MappedNyutaiTables, MappedScheduleTables,
                     MappedSignalTables, MappedTokKaisenTables, MappedTokMailTables, MappedTokuteiOutTables,
                     MappedTokuteibiTables, MappedKihonTables, MappedKeibisakiTables, MappedCardTables,
                     MappedKaijyoAnshoTables, MappedGroupTables, MappedTermConstructTables}) {
        for (MappedTable& table : of()) {
            all.push_back(std::move(table));
        }
    }
    return all;
}
