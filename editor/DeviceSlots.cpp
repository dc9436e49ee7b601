/*
 * Counts and finds device slots in a configuration's presence arrays, where a flag of exactly 1
 * means present and 0 means free. It also gives the per-mode limits; modes 2 and 3 share the small
 * limits.
 */
#include "editor/DeviceSlots.h"

#include <algorithm>
#include <span>

#include "db/TermConstructRec.h"

namespace editor {
namespace {

// Only exactly 1 counts, so a flag of any other non-zero value is neither counted nor free.
int CountOnes(std::span<const std::uint16_t> flags) {
    return static_cast<int>(std::count(flags.begin(), flags.end(), 1));
}

int FirstFree(std::span<const std::uint16_t> flags) {
    const auto free = std::find(flags.begin(), flags.end(), 0);
    // 1-based: flags {1, 1, 0, …} give 3; a full array gives 0.
    return free == flags.end() ? 0 : static_cast<int>(free - flags.begin()) + 1;
}

}  // namespace

int CountConfiguredDevices(const TERMCONSTRUCT_REC& config, int kind) {
    // The scheduler and access-controller cases read the SCHEDULER_UMU and CARDREADER_UMU arrays;
    // a kind outside the enum falls through to 0.
    switch (static_cast<DeviceKind>(kind)) {
        case DeviceKind::Transmitter:
            return 1;
        case DeviceKind::Input:
            return CountOnes(config.INDEVICE_UMU);
        case DeviceKind::Output:
            return CountOnes(config.OUTDEVICE_UMU);
        case DeviceKind::Scheduler:
            return CountOnes(config.SCHEDULER_UMU);
        case DeviceKind::AccessCtrl:
            return CountOnes(config.CARDREADER_UMU);
    }
    return 0;
}

int FindFreeInputDevNo(const TERMCONSTRUCT_REC& config) {
    return FirstFree(config.INDEVICE_UMU);
}

int FindFreeOutputDevNo(const TERMCONSTRUCT_REC& config) {
    return FirstFree(config.OUTDEVICE_UMU);
}

int FindFreeAccessCtrlNo(const TERMCONSTRUCT_REC& config) {
    return FirstFree(config.CARDREADER_UMU);
}

bool IsSmallMode(int terminalMode) {
    return terminalMode == 2 || terminalMode == 3;
}

int GuardDestLimit(int terminalMode) {
    return IsSmallMode(terminalMode) ? 5 : 64;
}

int InputDevLimit(int terminalMode) {
    return IsSmallMode(terminalMode) ? 1 : 10;
}

// Small modes allow no output expansion devices at all.
int OutputDevLimit(int terminalMode) {
    return IsSmallMode(terminalMode) ? 0 : 10;
}

int AccessCtrlLimit(int terminalMode) {
    return IsSmallMode(terminalMode) ? 11 : 64;
}

}  // namespace editor
