// The column names every table class maps, per table, so that one test can hold each of them against the
// schema of the terminal database: a misspelt name then fails a test instead of every read at run time.
#pragma once

#include <vector>

#include "db/MappedTable.h"

// Every table class's maps, the device configuration's included.
std::vector<MappedTable> MappedTables();

// One per table class source file; MappedTables() joins them.
std::vector<MappedTable> MappedAddressTables();
std::vector<MappedTable> MappedCameraTables();
std::vector<MappedTable> MappedCardDevTables();
std::vector<MappedTable> MappedInputDevTables();
std::vector<MappedTable> MappedOutputDevTables();
std::vector<MappedTable> MappedMailTables();
std::vector<MappedTable> MappedNyutaiTables();
std::vector<MappedTable> MappedScheduleTables();
std::vector<MappedTable> MappedSignalTables();
std::vector<MappedTable> MappedTokKaisenTables();
std::vector<MappedTable> MappedTokMailTables();
std::vector<MappedTable> MappedTokuteiOutTables();
std::vector<MappedTable> MappedTokuteibiTables();
std::vector<MappedTable> MappedKihonTables();
std::vector<MappedTable> MappedKeibisakiTables();
std::vector<MappedTable> MappedCardTables();
std::vector<MappedTable> MappedKaijyoAnshoTables();
std::vector<MappedTable> MappedGroupTables();
