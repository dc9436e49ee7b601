/*
 * Resets a display-device record to its defaults, where every one of the twenty entries gets an
 * all-"_" area and display method 1.
 */
#include "db/tables/CDspDevTable.h"

void CDspDevTable::InitRecord(DSPDEV_REC* rec) const {
    *rec = DSPDEV_REC{};
    for (auto& entry : rec->ENTRY) {
        entry.TAIO_ERIA = std::string(DSPDEV_REC::TAIO_ERIA_LEN, '_');
        entry.DSP_METHOD = 1;
    }
}
