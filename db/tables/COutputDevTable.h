// M_OUTPUTDEV, the output contacts of a terminal: its own ("T01", contacts 1-3), those of its input expansion
// devices ("I01"-"I10", 1-6) and of its output expansion devices ("O01"-"O10", 1-15). Reads, deletes and the
// name look-up work on one device at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/TableBase.h"

struct OUTPUTDEV_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t SOUCHI_ID_LEN = 3;
    static constexpr std::size_t SETTEN_NAME_LEN = 24;
    static constexpr std::size_t TIME_LEN = 14;  // OUTPUT_TIME, OUTPUT_STOP_TIME
    static constexpr std::size_t STAMP_LEN = 14;

    std::string TERM_ID;
    std::string SOUCHI_ID;           // "T01", "I01"-"I10" or "O01"-"O10"
    std::uint8_t CHID = 0;           // contact number from 1
    std::string SETTEN_NAME;         // 24 "_" when the contact has no name
    std::uint8_t OUTPUT_METHOD = 0;  // 1-9
    std::uint8_t PALSTIME_KIND = 0;  // 0 seconds, 1 minutes
    std::uint8_t PALSTIME = 0;
    std::uint8_t OUTPUT_MKBRK = 0;  // 0 break, 1 make
    std::uint8_t OUTPUT_FACTOR = 0;
    std::uint8_t OUTPUT_STOP_FACTOR = 0;
    std::string OUTPUT_TIME;
    std::string OUTPUT_STOP_TIME;
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class COutputDevTable : public TableBase {
  public:
    using TableBase::TableBase;

    static constexpr std::size_t kTermContacts = 3;        // "T01"
    static constexpr std::size_t kInputDevContacts = 6;    // an input expansion device
    static constexpr std::size_t kOutputDevContacts = 15;  // an output expansion device

    void InitRecord(OUTPUTDEV_REC* rec) const;
    // Adds or changes the contact's row. 1 done, 0 database error.
    int WriteRecord(const OUTPUTDEV_REC* rec) const;
    // 1 the existing row changed; 0 no such row or database error.
    int UpdateRecord(const OUTPUTDEV_REC* rec) const;
    // Element 0's TERM_ID and SOUCHI_ID name the device. Its contacts ascending by CHID into consecutive
    // elements, never more than the span holds; without rows the array is untouched. 1 the query ran, 0
    // database error.
    int ReadAllRecords(std::span<OUTPUTDEV_REC> recs) const;
    // Every contact of the record's device. 1 the delete ran (also when none matched), 0 database error.
    int DeleteRecord(const OUTPUTDEV_REC* rec) const;
    // SETTEN_NAME of the contact into the record (left as it is without a row or for NULL). 1 the query ran,
    // 0 database error.
    int GetContactName(OUTPUTDEV_REC* rec) const;
};
