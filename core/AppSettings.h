// The program's operating settings: one record, filled from KR7720RMT.INI at start-up and written back at
// exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AppSettings {
    // Text capacities in CP932 bytes (the fields of the settings file are Shift-JIS).
    static constexpr std::size_t kCmdBytes = 255;
    static constexpr std::size_t kCodeBytes = 4;
    static constexpr std::size_t kFtpTextBytes = 16;
    static constexpr std::size_t kLineChangePinBytes = 8;  // the width of the basic data's line-change PIN
    static constexpr std::size_t kNyutaiLoginBytes = 16;   // the width of the entry/exit login and password

    std::int16_t PcMode = 0;     // terminal mode of the current terminal: 0 OLVAR, 1 PD, 2 small, 3 ZUR-2
    std::int16_t CommMode = 0;   // 0 remote (modem), 1 local (serial cable or LAN)
    std::int16_t PortNo = 0;     // COM port number
    std::int16_t Bps = 0;        // speed code of the modem port
    std::string Cmd01;           // first modem initialisation command
    std::string Cmd02;           // second modem initialisation command
    std::string Code;            // access code of remote frames
    std::int16_t Log = 0;        // not 0: write COMM/COMM.LOG and FTP/FTP.LOG
    std::uint16_t SysCode = 0;   // FeliCa system code of the second polling
    std::uint16_t SvcCode1 = 0;  // FeliCa service code of the block read
    std::int32_t IdOffset = 0;   // offset of the card serial inside the read block
    std::int32_t FtpPortno = 0;
    std::string FtpLoginname;
    std::string FtpPassword;
    std::int16_t FtpTimeOut = 0;  // milliseconds
    std::int16_t TraceLog = 0;    // not 0: daily debug and serial trace logs
    std::int16_t CardReader = 0;  // 1: a card reader/writer is attached
    // The line-change PIN a newly registered terminal's basic data starts with. A secret: never logged.
    std::string LineChangePin;
    // The FTP transfer login a newly registered terminal's entry/exit reporting starts with. The password is
    // a secret: never logged.
    std::string NyutaiLoginName;
    std::string NyutaiPassword;

    // The administrator account, which is not kept in M_USER. AdminPassword holds either the installed clear
    // value (first use) or its salted hash, which replaces the clear value in the file at exit.
    std::string AdminName;
    std::string AdminPassword;
};
