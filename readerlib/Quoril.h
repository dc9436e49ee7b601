// The exported functions of the card reader/writer interface library (libQuoril.so).
//
// One reader at a time is driven through the "current port": COM1 to COM4 (ports 1 to 4) or the USB reader
// (port 101). Every function returns a 32-bit result (see ResultCodes.h) and never throws. Functions that
// hand reply data back copy at most kReplyDataMax bytes into the caller's buffer; a caller's buffer must have
// room for that many unless the function says otherwise.
#pragma once

#include <cstdint>

#include "readerlib/ResultCodes.h"

#define QUORIL_API extern "C" __attribute__((visibility("default")))

namespace quoril {
// The most reply data a reader frame can carry: the 4096-byte receive buffer less the head and check byte.
inline constexpr std::uint32_t kReplyDataMax = 4092;
// A port's send and receive buffers.
inline constexpr std::uint32_t kPortBufferSize = 4096;
// RwIF_GetLineSts gives the modem status bits CTS 0x10, DSR 0x20, RING 0x40, DCD 0x80; RwIF_SetLineSts takes
// these escape codes.
enum EscapeCode : std::uint32_t {
    kSetXoff = 1,
    kSetXon = 2,
    kSetRts = 3,
    kClrRts = 4,
    kSetDtr = 5,
    kClrDtr = 6,
    kResetDev = 7,
    kSetBreak = 8,
    kClrBreak = 9
};
}  // namespace quoril

// ---- Ports ----
QUORIL_API std::uint32_t RwIF_Open(std::uint8_t port, std::uint32_t a, std::uint32_t b) noexcept;
QUORIL_API std::uint32_t RwIF_RsOpen(std::uint8_t port, std::uint32_t baud, std::uint32_t byteSize,
                                     std::uint32_t stopBits, std::uint32_t parity, std::uint32_t flowType,
                                     std::int32_t replyTimeout) noexcept;
QUORIL_API void RwIF_Close() noexcept;
QUORIL_API std::uint32_t RwIF_Close2() noexcept;
QUORIL_API std::uint32_t RwIF_Stop() noexcept;
QUORIL_API std::uint32_t RwIF_UsbGetSerial(std::uint32_t* serial) noexcept;
// The last frame sent / reply received into a buffer of kPortBufferSize bytes; their length.
QUORIL_API std::uint32_t RwIF_GetASndData(std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t RwIF_GetHSndData(std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t RwIF_GetARcvData(std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t RwIF_GetHRcvData(std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t RwIF_ChgTmo(std::int32_t milliseconds) noexcept;
QUORIL_API std::uint32_t RwIF_GetTmo(std::int32_t* milliseconds) noexcept;
QUORIL_API std::uint32_t RwIF_ChgBps(std::uint32_t baud) noexcept;
QUORIL_API std::uint32_t RwIF_GetLineSts(std::uint32_t* status) noexcept;
QUORIL_API std::uint32_t RwIF_SetLineSts(std::uint32_t function) noexcept;
QUORIL_API std::uint32_t RwIF_RwReset() noexcept;
QUORIL_API std::int32_t RwIF_RwActiveChk() noexcept;
QUORIL_API std::int32_t RwIF_Chk_PortOpen(std::uint8_t port) noexcept;
QUORIL_API std::uint32_t RwIF_ChgSetting(std::uint8_t port, std::uint32_t kind, std::uint32_t value) noexcept;

// ---- Reader commands ----
QUORIL_API std::uint32_t Nm_RwReset() noexcept;
QUORIL_API std::uint32_t Nm_RwInfoGet(std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_CardInfoGet(void* ignored) noexcept;
QUORIL_API std::uint32_t Nm_ChgBps(std::uint32_t speedCode) noexcept;
QUORIL_API std::uint32_t Nm_CarrierCtl(std::uint32_t on) noexcept;
QUORIL_API std::uint32_t Nm_CardInfoSet(std::uint32_t p1, std::uint32_t p2) noexcept;
QUORIL_API std::uint32_t Nm_RequestAllA(std::uint32_t p1, std::uint32_t p2, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_SelectA(std::uint32_t p1, std::uint32_t n, const std::uint8_t* data,
                                    std::uint8_t* length, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_AtsGet(std::uint32_t p1, std::uint8_t* length, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_ParamChg(std::uint32_t p1, std::uint32_t n, const std::uint8_t* data,
                                     std::uint8_t* length, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_HaltA(std::uint32_t p1, std::uint8_t* length, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_RequestAllB(std::uint32_t p1, std::uint32_t p2, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_Attrib(std::uint32_t n, const std::uint8_t* data, std::uint8_t* length,
                                   std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_HaltB(std::uint32_t n, const std::uint8_t* data, std::uint8_t* length,
                                  std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_WakeupAllB(std::uint32_t p1, std::uint32_t p2, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_SelfChk(std::uint32_t p1, std::uint32_t p2) noexcept;
QUORIL_API std::uint32_t Nm_RwRestart() noexcept;
QUORIL_API std::uint32_t Nm_RwLed(std::uint32_t p1, std::uint32_t p2, std::uint32_t a, std::uint32_t b,
                                  std::uint32_t c) noexcept;
QUORIL_API std::uint32_t Nm_RwBuzzer(std::uint32_t p1, std::uint32_t p2, std::uint32_t a, std::uint32_t b,
                                     std::uint32_t c) noexcept;
QUORIL_API std::uint32_t Nm_RwSts(std::uint16_t* status) noexcept;
QUORIL_API std::uint32_t Nm_AutoSearchCard(std::uint32_t p1, std::uint32_t p2, std::uint32_t n,
                                           const std::uint8_t* record, std::uint16_t* length,
                                           std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_IcReqest(std::uint32_t p1) noexcept;
QUORIL_API std::uint32_t Nm_IcSelect(std::uint16_t* status, std::uint16_t* length,
                                     std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_IcHalt() noexcept;
QUORIL_API std::uint32_t Nm_Polling(std::uint32_t systemCode, std::uint32_t timeSlot,
                                    std::uint8_t* reply) noexcept;
QUORIL_API std::uint32_t Nm_RwTypeSw(std::uint32_t p1) noexcept;
QUORIL_API std::uint32_t Nm_RwCrcCtl(std::uint32_t p1, std::uint32_t p2, std::uint32_t value) noexcept;
QUORIL_API std::uint32_t Nm_IcThrough(std::uint32_t p1, std::uint32_t p2, std::uint32_t n,
                                      const std::uint8_t* data, std::uint16_t* status, std::uint8_t* length,
                                      std::uint8_t* buffer) noexcept;
// a and b receive 8 bytes each, c 8 zero bytes.
QUORIL_API std::uint32_t Nm_HsRwInfoGet(std::uint8_t* a, std::uint8_t* b, std::uint8_t* c, std::uint16_t* d,
                                        std::uint16_t* e) noexcept;
QUORIL_API std::uint32_t Nm_HsRwSelfChk(std::uint32_t p2, std::int16_t* a, std::int16_t* b,
                                        std::int16_t* c) noexcept;
QUORIL_API std::uint32_t Nm_HsCardSearchStart(std::uint32_t p1) noexcept;
QUORIL_API std::uint32_t Nm_HsSamInfoGet(std::uint32_t p1, std::uint8_t* buffer) noexcept;
// data: 128 bytes.
QUORIL_API std::uint32_t Nm_HsSamInfoSet(const std::uint8_t* data) noexcept;
QUORIL_API std::uint32_t Nm_HsEepInfoSet(const std::uint8_t* data) noexcept;
QUORIL_API std::uint32_t Nm_RwChgIcRcvTmo(std::uint32_t value) noexcept;
QUORIL_API std::uint32_t Nm_RwRadioCtl(std::uint32_t p1, std::uint32_t p2, std::uint32_t d0, std::uint32_t d1,
                                       std::uint32_t d2, std::uint32_t d3, std::uint32_t d4) noexcept;
QUORIL_API std::uint32_t Nm_IcBitThrough(std::uint32_t p1, std::uint32_t p2, std::uint32_t d0,
                                         std::uint32_t bitCount, const std::uint8_t* data,
                                         std::uint8_t* bitCountOut, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_Ic(std::uint32_t header, std::uint32_t length, const std::uint8_t* data,
                               std::uint16_t* lengthOut, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t Nm_StdSnd(std::uint32_t count, const std::uint8_t* bytes,
                                   std::uint32_t flags) noexcept;

// ---- FeliCa commands (IDm: 8 bytes; keys: 8 bytes each) ----
QUORIL_API std::uint32_t FeliCa_SetAuthKey(const std::uint8_t* key1, const std::uint8_t* key2,
                                           const std::uint8_t* key3) noexcept;
QUORIL_API std::uint32_t FeliCa_SetAuthenticationKey(std::uint32_t p1, const std::uint8_t* key1,
                                                     const std::uint8_t* key2) noexcept;
QUORIL_API std::uint32_t FeliCa_Authentication(std::uint32_t p1, std::uint32_t p2, const std::uint8_t* idm,
                                               std::uint32_t n, const std::uint8_t* list) noexcept;
QUORIL_API std::uint32_t FeliCa_Read(std::uint32_t p2, const std::uint8_t* idm, std::uint32_t n,
                                     const std::uint8_t* list, std::uint16_t* length,
                                     std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t FeliCa_Write(std::uint32_t p2, const std::uint8_t* idm, std::uint32_t n,
                                      const std::uint8_t* list, std::uint16_t* length,
                                      std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t FeliCa_ReadWithoutEncryption(std::uint32_t p2, const std::uint8_t* idm,
                                                      std::uint32_t n, const std::uint8_t* list,
                                                      std::uint16_t* length, std::uint8_t* buffer) noexcept;
QUORIL_API std::uint32_t FeliCa_WriteWithoutEncryption(std::uint32_t p2, const std::uint8_t* idm,
                                                       std::uint32_t n, const std::uint8_t* list,
                                                       std::uint16_t* length, std::uint8_t* buffer) noexcept;

// The functions of the older reader families that this library keeps for their callers but that do nothing
// are declared in QuorilStubs.h.
