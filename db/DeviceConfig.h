// The device configuration of the selected terminal, program-wide, on the user-interface thread. Screens read
// its fields; a device page changes a record of its own and the row reaches DeviceConfig by a reload.
#pragma once

#include "db/TermConstructRec.h"

extern TERMCONSTRUCT_REC DeviceConfig;

// Clears DeviceConfig, gives it the TERM_ID of CurrentTerminal and reads the row from TermConn: the result of
// CTermConstructTable::ReadRecord.
int LoadDeviceConfig();
