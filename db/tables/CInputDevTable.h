// M_INPUTDEV, the input channels of a terminal: the sensors on its own contact inputs ("T01", channels 1-15)
// and on its input expansion devices ("I01"-"I10", channels 1-30). Reads, deletes and the name look-up work
// on one device at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/TableBase.h"

struct INPUTDEV_REC {
    static constexpr std::size_t TERM_ID_LEN = 8;
    static constexpr std::size_t SOUCHI_ID_LEN = 3;
    static constexpr std::size_t ERIANO_LEN = 2;
    static constexpr std::size_t SENCER_NAME_LEN = 24;
    static constexpr std::size_t OUT_LEN = 5;  // KEIHO_OUT1, KEIHO_OUT2, ANSER_OUT
    static constexpr std::size_t SINGO_LEN = 3;
    static constexpr std::size_t SUB_SINGO_LEN = 2;
    static constexpr std::size_t STAMP_LEN = 14;
    static constexpr std::size_t kMailSend = 20;

    std::string TERM_ID;
    std::string SOUCHI_ID;           // "T01" or "I01"-"I10"
    std::uint8_t CHID = 0;           // channel number from 1
    std::string ERIANO;              // "01"-"64"
    std::string SENCER_NAME;         // 24 "_" when the channel has no name
    std::uint8_t SENCER_KEITAI = 0;  // 0 break, 1 make
    std::uint8_t KENCHI_JIKAN = 0;   // detection time index 0-15
    std::uint8_t INPUT_KIND = 0;
    std::uint8_t HASSEIFUKKYU_UMU = 0;
    std::uint8_t TUHOSAKI_A = 0;
    std::uint8_t TUHOSAKI_B = 0;
    std::uint8_t TUHOSAKI_C = 0;
    std::uint8_t TUHOSAKI_E = 0;
    std::uint8_t ENDFORM = 0;  // 0 end on answer, 1 report to all
    std::uint8_t HAPPO = 0;
    std::uint8_t TUWA_USEN = 0;
    // MAIL_SEND[n-1] is column MAIL_SENDn: 1 when an alarm goes to mail destination n.
    std::array<std::uint8_t, kMailSend> MAIL_SEND{};
    std::uint8_t MIDOSA_KIND = 0;  // 0 none, 1 half hours, 2 days
    std::uint8_t MIDOSA_JIKAN = 0;
    std::string KEIHO_OUT1;  // device code and contact ("O0103"), "_____" none
    std::string KEIHO_OUT2;
    std::string ANSER_OUT;
    std::uint8_t ANSER_MKBRK = 0;
    std::uint16_t ANSER_WAITTIME = 0;  // the LONG column keeps more, the field its low 16 bits
    std::uint8_t KEIHO_STOP1 = 0;
    std::uint8_t KEIHO_STOP2 = 0;
    std::string HASSEI_SINGO;  // "___" not set
    std::string FUKKYU_SINGO;  // "___" not set
    std::string SUB_SINGO;     // "__" not set
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;
};

class CInputDevTable : public TableBase {
  public:
    using TableBase::TableBase;

    static constexpr std::size_t kTermChannels = 15;    // "T01"
    static constexpr std::size_t kDeviceChannels = 30;  // an input expansion device

    void InitRecord(INPUTDEV_REC* rec) const;
    // Adds or changes the channel's row (ELECTRICKEY_TUHOSAKI and GENBACYAKU_TUHOSAKI are not touched).
    // 1 done, 0 database error.
    int WriteRecord(const INPUTDEV_REC* rec) const;
    // 1 the existing row changed; 0 no such row or database error.
    int UpdateRecord(const INPUTDEV_REC* rec) const;
    // Element 0's TERM_ID and SOUCHI_ID name the device. Its channels ascending by CHID into consecutive
    // elements, never more than the span holds; without rows the array is untouched. 1 the query ran, 0
    // database error (a NULL MAIL_SENDn is one).
    int ReadAllRecords(std::span<INPUTDEV_REC> recs) const;
    // Every channel of the record's device. 1 the delete ran (also when none matched), 0 database error.
    int DeleteRecord(const INPUTDEV_REC* rec) const;
    // SENCER_NAME of the channel into the record (left as it is without a row or for NULL). 1 the query ran,
    // 0 database error.
    int GetSensorName(INPUTDEV_REC* rec) const;
};
