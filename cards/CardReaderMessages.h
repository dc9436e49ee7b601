// What the card reader thread and the card screens say to each other: the thread messages a screen posts to
// attach and detach, the window messages the thread answers with, and the record of one card read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/UiTypes.h"

// Tick window → reader thread (thread message): one step of the reader's state machine.
inline constexpr unsigned WM_READER_TICK = ui::kAppMessageBase + 303;
// Card screen → reader thread (thread message): wParam is the handle of the window to notify.
inline constexpr unsigned WM_READER_START = ui::kAppMessageBase + 304;
// Card screen → reader thread (thread message): detach; the reader is closed.
inline constexpr unsigned WM_READER_STOP = ui::kAppMessageBase + 305;
// Reader thread → notify window: an owned CardReadRecord as the message's payload.
inline constexpr unsigned WM_CARD_READ = ui::kAppMessageBase + 306;
// Reader thread → notify window: wParam 0 the reader is open and ready, 1 not connected.
inline constexpr unsigned WM_READER_STATUS = ui::kAppMessageBase + 309;

// One card found on the reader. The message that carries it owns it; a window that has gone away meanwhile
// never sees it, and it is freed with the message.
struct CardReadRecord {
    static constexpr std::int32_t kFeliCa = 2;
    static constexpr std::int32_t kTypeA = 3;
    static constexpr std::size_t kSerialLen = 8;
    static constexpr std::size_t kIdLen = 18;

    std::int32_t kind = 0;
    std::string serialNo;  // 8 upper-case hex digits from the FeliCa service block; empty when not read
    std::string feliCaId;  // IDm as 16 hex digits and "30"; empty when the first polling found no card
    std::string typeAId;   // UID padded with zero bytes to 8 bytes, as 16 hex digits, and "20"
};
