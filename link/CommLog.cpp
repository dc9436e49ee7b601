#include "link/CommLog.h"

#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "link/Crc16.h"
#include "link/LinkState.h"
#include "link/LogFile.h"

std::string CommLogBody(bool received, bool modem, const std::uint8_t* frame, int length) {
    std::string line = received ? "受信 " : "送信 ";
    line += modem ? "R " : "L ";
    const int count = length - 4 - linkframe::kWordAt;
    if (count > 0) {
        char hex[2 * 256 + 1];
        BytesToHexText(hex, frame + linkframe::kWordAt, count);
        std::string column(hex);
        // The access code travels in clear on the line but never lands in a file.
        if (!received && modem && length == 128) {
            const auto at = static_cast<std::size_t>(2 * (linkframe::kAccessCodeAt - linkframe::kWordAt));
            column.replace(at, 8, 8, '*');
        }
        line += column;
    }
    if (length < 142) {
        line.append(static_cast<std::size_t>(142 - length) * 2, ' ');
    }
    return line;
}

void WriteCommLog(int received) {
    if (Settings.Log == 0) {
        return;
    }
    const bool rx = received != 0;
    const std::uint8_t* frame = rx ? CommLink.rxBuf.data() : CommLink.txBuf.data();
    const int length = rx ? CommLink.rxLen : CommLink.txLen;
    const std::string line =
        FormatTime("%Y/%m/%d %H:%M:%S ", LocalNow()) + CommLogBody(rx, CommLink.commMode == 0, frame, length);
    LogFile(AppFolder, "COMM", "COMM.LOG").Append(line);
}
