// What a screen hands to the print dispatcher or the print thread: one report of one terminal (or a range of
// terminals), chosen by PRINT_KIND. Callers start from a default-constructed request (every text empty, every
// number 0) and set the fields of their kind.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/UiTypes.h"

struct PrintRequest {
    std::int32_t PRINT_KIND = 0;
    std::string TERM_ID;         // 8 characters
    std::string TERM_NAME;       // up to 40 bytes
    std::string TENANTO_ID;      // 4 characters: the terminal's; for kind 1 the guard destination's
    std::int32_t TUHO_MODE = 0;  // terminal kind 0-3
    std::string KEIBISAKI_NO;    // two digits (kind 1)
    std::string SOUCHI_ID;       // I01-I10 (kind 7)
    std::string DEVICE_CODE;     // I01-I10 (kind 7) or O01-O10 (kind 8)
    std::int32_t DEVICE_NO = 0;  // access controller 1-64 (kinds 9, 10)
    std::string FROM_TERM_ID;    // range of terminals (kinds 19, 20)
    std::string TO_TERM_ID;
    ui::WindowHandle OWNER_WND = 0;  // receives WM_PRINT_DONE (kinds 19 and 20 on the print thread)
};

// The reports by kind; any other value prints nothing.
namespace PrintKind {
inline constexpr std::int32_t Property = 0;
inline constexpr std::int32_t GuardDestination = 1;
inline constexpr std::int32_t SharedAreas = 2;
inline constexpr std::int32_t BasicData = 3;
inline constexpr std::int32_t SpecialLine = 4;
inline constexpr std::int32_t SpecialMail = 5;
inline constexpr std::int32_t SenderIo = 6;
inline constexpr std::int32_t InputDevice = 7;
inline constexpr std::int32_t OutputDevice = 8;
inline constexpr std::int32_t AccessController = 9;
inline constexpr std::int32_t CardPinSelect = 10;
inline constexpr std::int32_t PinSettings = 11;
inline constexpr std::int32_t TenantGroups = 12;
inline constexpr std::int32_t PatrolGroups = 13;
inline constexpr std::int32_t CustomerCards = 14;
inline constexpr std::int32_t PatrolCards = 15;
inline constexpr std::int32_t MasterCards = 16;
inline constexpr std::int32_t MaintenanceCards = 17;
inline constexpr std::int32_t Signals = 18;
inline constexpr std::int32_t TerminalList = 19;
inline constexpr std::int32_t AllTerminals = 20;
inline constexpr std::int32_t AlarmHistory = 21;
inline constexpr std::int32_t ErrorLog = 22;
inline constexpr std::int32_t Schedule = 30;
inline constexpr std::int32_t SpecialDays = 31;
inline constexpr std::int32_t EntryExit = 32;
inline constexpr std::int32_t LanMail = 33;
}  // namespace PrintKind

// To the print thread: wParam a PrintRequest* allocated with new, which the thread owns from then on.
inline constexpr unsigned WM_PRINT_START = ui::kAppMessageBase + 310;
// To OWNER_WND when a print on the print thread has ended: wParam 1 done, 0 failed or cancelled; lParam, for
// the terminal list, the ReportFailure that ended it (its caller tells WorkDb and TermDb).
inline constexpr unsigned WM_PRINT_DONE = ui::kAppMessageBase + 311;
// To OWNER_WND while a batch runs: wParam the report about to run (1 for the first), lParam how many reports
// the batch holds.
inline constexpr unsigned WM_PRINT_PROGRESS = ui::kAppMessageBase + 312;
