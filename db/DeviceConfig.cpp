/*
 * Defines DeviceConfig and reloads it from a cleared record, so fields the read leaves untouched
 * never keep another terminal's values.
 */
#include "db/DeviceConfig.h"

#include "db/CTermConstructTable.h"
#include "db/TermList.h"

TERMCONSTRUCT_REC DeviceConfig;

int LoadDeviceConfig() {
    DeviceConfig = TERMCONSTRUCT_REC{};
    DeviceConfig.TERM_ID = CurrentTerminal.TERM_ID;
    return CTermConstructTable().ReadRecord(DeviceConfig);
}
