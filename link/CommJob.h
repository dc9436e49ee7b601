// The job of one communication session: what the owner dialog fills in before the session starts, what the
// session fills while it runs, and what the owner reads after WM_COMM_DONE.
#pragma once

#include "link/LinkFrame.h"

#include <array>
#include <cstdint>
#include <string>

// CommJob.Operation
enum CommOperation : int {
    kCommRegRead = 1,
    kCommRegWrite = 2,
    kCommForcedStart = 3,
    kCommForcedRelease = 4,
    kCommControlOutput = 5,
    kCommSensorBlock = 6,
    kCommSensorRelease = 7,
    kCommHistoryRead = 8,
    kCommTimeSet = 9,
    kCommErrorLogRead = 10,
};

// CommJob.Result
enum CommResult : int {
    kCommTransmissionError = 0,
    kCommSuccess = 1,
    kCommInfoReceived = 2,
    kCommUserCancel = 3,
    kCommAuthError = 4,
    kCommFtpConnectError = 10,
    kCommFtpGetError = 11,
    kCommFtpPutError = 12,
    kCommModemError = 20,
    kCommLineError = 21,
    // The telephone number holds characters a modem must not be sent; refused before the port is opened.
    kCommBadDialNumber = 22,
};

// The detail text an owner shows for a result ("伝送異常", "認証エラー", ...).
const char* CommResultText(int result);

// The operation text of control 1299.
const char* CommOperationText(int operation);

struct CommJobData {
    static constexpr int kRecordSlots = 2560;
    static constexpr int kSlotBytes = 128;
    static constexpr int kSensorEntries = 64;
    static constexpr int kPages = 1000;
    static constexpr int kPageBytes = 128;
    static constexpr std::size_t kDialNumberMax = 23;
    static constexpr std::size_t kFtpTextMax = 127;
    static constexpr int kReadRequestCount = 2351;

    using Slot = std::array<std::uint8_t, kSlotBytes>;

    std::string DisplayId;  // "%-2.2s-%-6.6s"
    std::string TermName;
    int PortNo = 0;
    int Operation = 0;
    int CommMode = 0;  // 0 modem, 1 local
    int PcMode = 0;
    std::string DialNumber;  // at most 23 dial characters
    std::array<std::uint8_t, linkframe::kIdAreaLength> IdArea{};
    int Result = kCommTransmissionError;
    std::string ModemCmd1;
    std::string ModemCmd2;
    std::string FtpServer;
    std::uint16_t FtpPort = 0;
    std::string FtpUser;
    std::string FtpPassword;
    std::string RemoteFile;
    std::string LocalFile;
    int RecordCount = 0;
    int RecordIndex = 0;
    std::array<Slot, kRecordSlots> Records{};
    std::array<std::uint8_t, linkframe::kForcedParamLength> ForcedParams{};
    int SensorCount = 0;
    int SensorIndex = 0;
    std::array<Slot, kSensorEntries> SensorEntries{};
    std::array<std::uint8_t, 128> ControlOutput{};
    int HistoryPages = 0;
    std::array<Slot, kPages> HistoryBuf{};
    int ErrorLogPages = 0;
    std::array<Slot, kPages> ErrorLogBuf{};
    std::string SetTime;  // 14 digits, YYYYMMDDhhmmss
    int CardMode = 0;
    std::uint64_t OwnerWnd = 0;  // the window that receives WM_COMM_DONE (a ui::WindowHandle)
};
