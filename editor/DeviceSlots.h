// The device slots of a terminal's device configuration that the device pages count and fill, and the limits
// of each terminal mode.
#pragma once

struct TERMCONSTRUCT_REC;

namespace editor {

enum class DeviceKind { Transmitter = 0, Input = 1, Output = 2, Scheduler = 3, AccessCtrl = 4 };

// The devices of a kind whose flag is exactly 1; the transmitter always counts 1, an unknown kind 0.
int CountConfiguredDevices(const TERMCONSTRUCT_REC& config, int kind);
// The 1-based number of the first free slot of the kind; 0 when every slot is taken.
int FindFreeInputDevNo(const TERMCONSTRUCT_REC& config);
int FindFreeOutputDevNo(const TERMCONSTRUCT_REC& config);
int FindFreeAccessCtrlNo(const TERMCONSTRUCT_REC& config);

// Limits by terminal mode (modes 2 and 3 are the small transmitter's).
bool IsSmallMode(int terminalMode);
int GuardDestLimit(int terminalMode);
int InputDevLimit(int terminalMode);
int OutputDevLimit(int terminalMode);
int AccessCtrlLimit(int terminalMode);

}  // namespace editor
