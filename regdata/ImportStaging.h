// The rows an import collects from the received records before it stores them, all cleared at the start
// (the mail settings start from their defaults).
#pragma once

#include <array>

#include "regdata/CRegDataConv.h"

struct ImportStaging {
    static constexpr std::size_t kInputDevices = 10;
    static constexpr std::size_t kOutputDevices = 10;

    ImportStaging() { CMailTable().InitRecord(&mail); }

    TERMCONSTRUCT_REC deviceConfig;
    KIHON_REC basic;
    std::array<TOKMAIL_REC, CTokMailTable::kMaxRecords> mailRows;
    TOKKAISEN_REC lineSpecial;
    TOKUTEI_OUT_REC outputDests;
    std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> guardDests;
    MAIL_REC mail;
    std::array<GRP_REC, CGroupTable::kMaxJyunkaiGroups> patrolGroups;
    std::array<GRP_REC, CGroupTable::kMaxTenantoGroups> tenantGroups;
    std::array<INPUTDEV_REC, CInputDevTable::kTermChannels> ownInputs;
    // Letters b-f, two devices of 30 channels each: device Id at rows 30(d−1) to 30(d−1) + 29 overall.
    std::array<INPUTDEV_REC, kInputDevices * CInputDevTable::kDeviceChannels> expansionInputs;
    std::array<OUTPUTDEV_REC, COutputDevTable::kTermContacts> ownOutputs;
    std::array<OUTPUTDEV_REC, kInputDevices * COutputDevTable::kInputDevContacts> inputDevOutputs;
    std::array<OUTPUTDEV_REC, kOutputDevices * COutputDevTable::kOutputDevContacts> outputDevOutputs;
    std::array<CARDDEV_REC, CCardDevTable::kMaxRecords> controllers;
    CAMERA_DEVINFO_REC cameras;
    CARDCOUNT_REC cardCount;
    std::array<KOKYAKU_CARD_REC, CCardTable::kMaxKokyakuCards> customerCards;
    std::array<JYUNKAI_CARD_REC, CCardTable::kMaxJyunkaiCards> patrolCards;
    std::array<HOSYU_CARD_REC, CCardTable::kMaxHosyuCards> maintCards;
    std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> unlockPins;
    ADDRESS_REC address;
    SCHEDULE_REC schedule;
    TOKUTEIBI_REC specialDays;
    NYUTAI_REC entryExit;
    SIGNAL_REC signalTermOrder;
    SIGNAL_REC signalTableOrder;
};
