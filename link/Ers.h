// The serial port layer the session and the frame layer use: ports addressed by COM number 1 to 256, each
// opened at most once, every call answering with a small integer and never throwing.
#pragma once

#include <cstdint>

// 32-bit word of line-setting groups; a group left 0 keeps what the driver has (see ApplySerialConfigWord).
using SerialConfigWord = std::uint32_t;

inline constexpr SerialConfigWord kErsOpenWord = 0x2A225117;   // 9600 8N1, DTR and RTS on, no flow control
inline constexpr SerialConfigWord kErsCableWord = 0x2522531A;  // 38400 8E1, CTS and DSR flow control
inline constexpr SerialConfigWord kErsModemWordBase = 0x25225210;  // 8O1 with flow control; low digit = rate

int ERS_CheckPort(int port);
int ERS_Open(int port, int inQueueSize, int outQueueSize);
int ERS_Close(int port);
int ERS_SetCommMode(int port, SerialConfigWord word);
int ERS_SetReadTimeout(int port, int milliseconds);
int ERS_SetWriteTimeout(int port, int milliseconds);
int ERS_Read(int port, void* buffer, int count);
int ERS_Write(int port, const void* buffer, int count);
int ERS_Purge(int port);
